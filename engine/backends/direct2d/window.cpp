#include "backends/direct2d/window.h"

#include "backends/direct2d/path.h"
#include "backends/direct2d/popup.h"
#include "backends/direct2d/surfaces.h"
#include "base/func_proxy.h"
#include "platform/windows/frame.h"
#include "sys/user/paint.h"
#include "sys/user/window.h"
#include "view/window_view.h"

namespace d2d {

window::window(html::window_view* view, const mswin::window_params& params)
    : mswin::window(view, params), layer_(mswin::graphics_layer() == mswin::GFX_D2D_WARP ? 2 : 3) {}

window::~window() { surface_ = nullptr; }

bool window::is_layered() const { return hwnd_ && (GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYERED); }

void window::set_transparent(bool on) {
  transparent_ = on ? 1 : 0;
  drop_surface();
  if (view_) view_->on_environment_change();
}

const char* window::graphics_layer_name() const {
  return layer_ == 3 ? "direct2d" : layer_ == 2 ? "direct2d-warp" : "{unknown}";
}

void window::paint(HDC dc, const RECT& area) {
  if (is_layered())
    paint_layered();
  else
    paint_rect(dc, area);
}

void window::clear_backdrop(ID2D1RenderTarget* t) {
  D2D1_COLOR_F clear{1, 1, 1, 0};  // transparent white: opaque targets show white
  t->Clear(&clear);
}

bool window::paint_rect(HDC dc, RECT area) {
  if (painting_guard_ || !is_shown()) return false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    gool::size client = client_size();
    // A zero-sized client area paints nothing.
    if (client.x <= 0 || client.y <= 0) return true;
    if (!surface_) {
      tool::handle<window_graphics> made = window_graphics::create(is_transparent(), layer_);
      if (!made) made = window_graphics::create(is_transparent(), 2);  // the software rasterizer
      if (!made) return false;
      surface_ = made.ptr();
      layer_ = made->graphics_layer();
    }
    tool::handle<graphics> s = surface_;
    tool::handle<mswin::window> self(this);  // the view may destroy the window while it draws
    auto* ws = static_cast<window_graphics*>(s.ptr());
    if (!ws->bind(dc, client)) return false;
    ID2D1RenderTarget* t = s->render_target();
    if (area.left >= area.right || area.top >= area.bottom) area = RECT{0, 0, client.x, client.y};
    painting_scope guard(painting_guard_);
    s->reset_counter();
    t->BeginDraw();
    D2D1_RECT_F clip{float(area.left), float(area.top), float(area.right), float(area.bottom)};
    t->PushAxisAlignedClip(&clip, D2D1_ANTIALIAS_MODE_ALIASED);
    clear_backdrop(t);
    if (view_) view_->draw(s.ptr(), gool::rect(area.left, area.top, area.right, area.bottom));
    // Whatever the drawing left open is closed before the frame ends.
    s->restore_state_to(0);
    while (s->layer_depth() > 0) s->pop_layer();
    t->PopAxisAlignedClip();
    HRESULT hr = t->EndDraw(nullptr, nullptr);
    if (SUCCEEDED(hr)) return true;
    drop_surface();
    if (view_) view_->surface_lost();
    if (hr == D2DERR_RECREATE_TARGET) {
      area = RECT{0, 0, -1, -1};  // the next attempt paints everything on a new surface
      continue;
    }
    if (layer_ != 3) return true;  // the next paint starts with a new surface
    layer_ = 2;
    area = RECT{0, 0, -1, -1};
  }
  return true;
}

bool window::paint_layered() {
  if (!is_shown()) {
    drop_surface();
    return false;
  }
  gool::size client = client_size();
  if (client.x <= 0 || client.y <= 0 || !view_ || !view_->root()) return false;
  tool::handle<mswin::window> self(this);
  bool failed = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!surface_)
      surface_ = layered_window_graphics::create(layer_, client).ptr();
    else
      static_cast<layered_window_graphics*>(surface_.ptr())->prepare_for_size(client);
    auto* ls = static_cast<layered_window_graphics*>(surface_.ptr());
    tool::handle<graphics> s = surface_;
    ID2D1RenderTarget* t = s->render_target();
    if (!t) return false;
    HRESULT hr;
    {
      painting_scope guard(painting_guard_);
      s->reset_counter();
      t->BeginDraw();
      D2D1_RECT_F clip{0, 0, float(client.x), float(client.y)};
      t->PushAxisAlignedClip(&clip, D2D1_ANTIALIAS_MODE_ALIASED);
      // Until a frame has worked, every pixel keeps a trace of alpha so that the check below sees it.
      D2D1_COLOR_F clear{0, 0, 0, painted_once_ == 1 ? 0.0f : 0.01f};
      t->Clear(&clear);
      view_->draw(s.ptr(), gool::rect(0, 0, client.x, client.y));
      s->restore_state_to(0);
      while (s->layer_depth() > 0) s->pop_layer();
      t->PopAxisAlignedClip();
      hr = t->EndDraw(nullptr, nullptr);
    }
    gool::dib32* dib = ls->dib();
    if (!dib || !dib->is_valid() || !dib->dc()) {
      // No pixels to hand over: the draw has ended; drop the surface so that the next paint
      // starts clean.
      drop_surface();
      view_->report_graphics_failure();
      return true;
    }
    failed = false;
    if (SUCCEEDED(hr) && painted_once_ != 1) {
      // The first frame must have left something in the top-left corner.
      failed = true;
      for (int y = 0; y < std::min(client.y, 10) && failed; ++y)
        for (int x = 0; x < std::min(client.x, 10); ++x)
          if (reinterpret_cast<const uint32_t*>(dib->bits() + size_t(y) * size_t(dib->stride()))[x]) {
            failed = false;
            break;
          }
    }
    if (SUCCEEDED(hr) && !failed && IsWindow(hwnd_)) {
      RECT r;
      GetWindowRect(hwnd_, &r);
      POINT at{r.left, r.top}, from{0, 0};
      SIZE size{client.x, client.y};
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      UpdateLayeredWindow(hwnd_, nullptr, &at, &size, dib->dc(), &from, 0, &blend, ULW_ALPHA);
      painted_once_ = 1;
      return true;
    }
    if (SUCCEEDED(hr) && !failed) break;  // the window went while it drew
    view_->surface_lost();
    drop_surface();
    if (hr == D2DERR_RECREATE_TARGET) continue;
    if (layer_ == 3 || layer_ == 2) {
      --layer_;
      continue;
    }
    if (layer_ == 1) layer_ = 0;
    break;
  }
  painted_once_ = 1;
  if (failed) view_->report_graphics_failure();
  return true;
}

tool::handle<mswin::popup> window::make_popup(int kind, int placement) {
  return tool::handle<mswin::popup>(new popup(this, kind, placement));
}

}  // namespace d2d

namespace d2d {

dx_window::dx_window(html::window_view* view, const mswin::window_params& params, IDXGISwapChain* chain)
    : window(view, params), chain_(chain) {}

dx_window::~dx_window() {
  target_ = nullptr;
  chain_.reset();
}

bool dx_window::render_frame() {
  // The host's window: its messages reach the host's procedure, so its size is asked afresh.
  RECT r{};
  if (!hwnd_ || !GetClientRect(hwnd_, &r)) return false;
  gool::size client(r.right - r.left, r.bottom - r.top);
  if (!view_ || !chain_ || client.x <= 0 || client.y <= 0) return false;
  tool::handle<mswin::window> self(this);  // the view may destroy the window while it draws
  for (int attempt = 0; attempt < 3; ++attempt) {
    // A resized buffer needs a new render target: the old one still holds the old buffer.
    if (target_ && target_->buffer_size() != client) {
      target_ = nullptr;
      chain_->ResizeBuffers(0, UINT(client.x), UINT(client.y), DXGI_FORMAT_UNKNOWN, 0);
    }
    if (!target_) target_ = dx_window_graphics::create(chain_.get());
    if (!target_) return false;
    tool::handle<dx_window_graphics> s = target_;
    ID2D1RenderTarget* t = s->render_target();
    gool::size size = s->buffer_size();
    s->reset_counter();
    t->BeginDraw();
    D2D1_COLOR_F clear{0, 0, 0, 0};
    t->Clear(&clear);
    view_->draw(s.ptr(), gool::rect(0, 0, size.x, size.y));
    s->restore_state_to(0);
    while (s->layer_depth() > 0) s->pop_layer();
    if (SUCCEEDED(t->EndDraw(nullptr, nullptr))) return true;
    target_ = nullptr;
    view_->surface_lost();
  }
  return false;
}

}  // namespace d2d
