/*
 * Paints a popup's element through Direct2D along three routes: into a window surface kept between
 * paints, into a new bitmap for layered windows, or into a device context supplied by the caller.
 * Each route refuses to run inside another paint, holds a reference to the popup, and wraps
 * draw_element between BeginDraw and EndDraw. Open states and layers are unwound before EndDraw,
 * because Direct2D reports an error for a frame whose layers are not balanced.
 */
#include "backends/direct2d/popup.h"

#include "backends/direct2d/surfaces.h"
#include "base/os.h"
#include "platform/windows/application.h"
#include "platform/windows/window.h"
#include "sys/user/paint.h"
#include "sys/user/window.h"
#include "view/window_view.h"

namespace d2d {
namespace {

// Ends what the drawing left open before the frame ends.
void close_open_states(graphics* s) {
  s->restore_state_to(0);
  while (s->layer_depth() > 0) s->pop_layer();
}

}  // namespace

popup::~popup() { surface_ = nullptr; }  // before the native half goes

int32_t popup::surface_layer() const {
  const int os = tool::os_version();
  // Below 305 the answer is always 2; from 305 to 335 it is 2 only for layered popups. Otherwise
  // the application's value decides if it is 2 or 3, and anything else, including no application,
  // gives 3.
  if (os < 336 && (os < 305 || layered())) return 2;
  mswin::application* app = mswin::get_application();
  int32_t caps = app ? app->graphics_caps() : 0;
  return caps == 2 || caps == 3 ? caps : 3;
}

window_graphics* popup::get_surface() {
  if (surface_) return surface_.ptr();
  const int32_t layer = surface_layer();
  surface_ = window_graphics::create(false, layer);
  // Layer 2 is the fallback, tried only if the first attempt used another one. If both fail, the
  // result is null and the next paint tries again.
  if (!surface_ && layer != 2) surface_ = window_graphics::create(false, 2);
  return surface_.ptr();
}

bool popup::draw_element(graphics* s) {
  html::window_view* view = owner() ? owner()->view() : nullptr;
  if (!view || !element_) return false;
  // Drawing may make the owner drop its view or the popup its element; the handles keep both alive
  // until it returns.
  tool::handle<html::window_view> hold(view);
  tool::handle<html::element> el = element_;
  if (kind() == 4) return view->draw_window_element(s, el.ptr());  // an element's child window
  return view->draw_popup_element(s, el.ptr());
}

bool popup::paint_rect(HDC dc, const RECT&) {
  if (painting_guard_) return false;
  tool::handle<mswin::popup> self(this);  // the view may close the popup while it draws
  window_graphics* s = get_surface();
  if (!s) return false;
  // Keeps the surface and its render target valid to the end of this paint, even when surface_ is
  // cleared on the way.
  tool::handle<window_graphics> held(s);
  gool::size size = client_size();
  if (size.x <= 0 || size.y <= 0 || !s->bind(dc, size)) return true;  // nothing to show
  // Declared after the self handle, so the guard is released while the popup that contains
  // painting_guard_ still exists.
  painting_scope guard(painting_guard_);
  ID2D1RenderTarget* t = s->render_target();
  s->reset_counter();
  t->BeginDraw();
  D2D1_COLOR_F clear{1, 1, 1, 0};  // transparent white
  t->Clear(&clear);
  draw_element(s);
  close_open_states(s);
  if (FAILED(t->EndDraw(nullptr, nullptr))) surface_ = nullptr;  // the next paint makes a new one
  return true;
}

bool popup::paint_layered() {
  gool::size size = client_size();
  if (!element_ || size.x < 1 || size.y < 1 || painting_guard_) return false;
  tool::handle<mswin::popup> self(this);
  // A fresh bitmap each time: nothing of the previous frame shows through.
  tool::handle<layered_window_graphics> s = layered_window_graphics::create(surface_layer(), size);
  if (!s || !s->render_target() || !s->dib() || !s->dib()->is_valid()) return false;
  painting_scope guard(painting_guard_);
  ID2D1RenderTarget* t = s->render_target();
  s->reset_counter();
  t->BeginDraw();
  D2D1_COLOR_F clear{0, 0, 0, 0};
  t->Clear(&clear);
  draw_element(s.ptr());
  close_open_states(s.ptr());
  HRESULT hr = t->EndDraw(nullptr, nullptr);
  // Drawing may have destroyed the window, so it is checked again. A failed frame is not handed
  // over.
  if (SUCCEEDED(hr) && IsWindow(hwnd())) {
    RECT r;
    GetWindowRect(hwnd(), &r);
    POINT at{r.left, r.top}, from{0, 0};
    SIZE sz{size.x, size.y};
    // The constant alpha of 255 leaves transparency entirely to the bitmap's own alpha channel.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(hwnd(), nullptr, &at, &sz, s->dib()->dc(), &from, 0, &blend, ULW_ALPHA);
  }
  return true;
}

// Uses a temporary target and leaves the kept surface alone. Nothing is cleared first, and the
// result tells whether the view drew the element.
bool popup::paint_dc(HDC dc, const RECT& area) {
  if (!element_ || painting_guard_) return false;
  tool::handle<mswin::popup> self(this);
  tool::handle<dc_graphics> s(new dc_graphics(dc, area));
  ID2D1RenderTarget* t = s->render_target();
  if (!t) return false;
  painting_scope guard(painting_guard_);
  s->reset_counter();
  t->BeginDraw();
  bool drawn = draw_element(s.ptr());
  close_open_states(s.ptr());
  t->EndDraw(nullptr, nullptr);
  return drawn;
}

}  // namespace d2d
