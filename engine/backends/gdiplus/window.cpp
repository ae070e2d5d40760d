/*
 * Paints windows and popups with GDI+, either into a given device context or, for layered ones,
 * into a DIB whose pixels and alpha are then handed to the window. While the view or element
 * draws, a flag is up that turns a nested paint away. A window also publishes the graphics in use
 * through surface_ and puts the previous one back afterwards. Where the graphics is created here,
 * states and layers that drawing left open are closed before it is released.
 */
#include "backends/gdiplus/window.h"

#include "graphics/image/dib32.h"
#include "sys/user/paint.h"
#include "sys/user/window.h"
#include "view/window_view.h"

namespace gdi {

namespace {

class gdi_painting_scope {
 public:
  explicit gdi_painting_scope(bool& flag) : flag_(flag) { flag_ = true; }
  // The flag drops on every way out, early returns and exceptions included. It is not counted, so
  // a paint method tests it before making a scope; a nested scope would clear it too soon.
  ~gdi_painting_scope() { flag_ = false; }
  gdi_painting_scope(const gdi_painting_scope&) = delete;
  gdi_painting_scope& operator=(const gdi_painting_scope&) = delete;

 private:
  bool& flag_;
};

// Hands a premultiplied DIB of the window rectangle's size to the layered window.
void update_layered(HWND hwnd, gool::dib32& dib) {
  // The drawing that came before may have destroyed the window.
  if (!IsWindow(hwnd)) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  POINT at{r.left, r.top}, from{0, 0};
  SIZE size{dib.width(), dib.height()};
  // The constant alpha of 255 leaves the DIB's own per-pixel alpha to decide the transparency.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(hwnd, nullptr, &at, &size, dib.dc(), &from, 0, &blend, ULW_ALPHA);
}

}  // namespace

void close_open_states(graphics* s) {
  s->restore_state_to(0);
  while (s->layer_depth() > 0) s->pop_layer();
}

bool window::is_layered() const { return hwnd_ && (GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYERED); }

void window::set_transparent(bool on) {
  transparent_ = on ? 1 : 0;
  surface_ = nullptr;
  if (view_) view_->on_environment_change();
}

// A layered window is replaced as a whole, so dc and area play no part for it.
void window::paint(HDC dc, const RECT& area) {
  if (is_layered())
    paint_layered();
  else
    paint_rect(dc, area);
}

bool window::paint_rect(HDC dc, RECT area) {
  if (painting_guard_ || !is_shown()) return false;
  gool::size client = client_size();
  if (client.x <= 0 || client.y <= 0) return true;
  // An empty area stands for the whole client area.
  if (area.left >= area.right || area.top >= area.bottom) area = RECT{0, 0, client.x, client.y};
  int32_t w = area.right - area.left, h = area.bottom - area.top;
  GpGraphics* target = nullptr;
  if (GdipCreateFromHDC(dc, &target) != Ok) return false;
  GpBitmap* back = nullptr;
  if (GdipCreateBitmapFromGraphics(w, h, target, &back) != Ok) {
    GdipDeleteGraphics(target);
    return false;
  }
  tool::handle<mswin::window> self(this);  // the view may destroy the window while it draws
  {
    // Opaque windows show white where the document draws nothing.
    tool::handle<graphics> s = graphics::for_gdiplus_bitmap(
        back, is_transparent() ? gool::argb(255, 255, 255, 0) : gool::argb(255, 255, 255));
    if (!s) {
      GdipDisposeImage(back);
      GdipDeleteGraphics(target);
      return false;
    }
    tool::handle<graphics> previous = surface_;
    surface_ = s;
    // The bitmap is only as large as the area, while the view draws in client coordinates. For an
    // area from (100,50) to (300,150) the bitmap is 200 x 100, and client point (100,50) lands on
    // its pixel (0,0).
    s->set_offset(gool::point(-area.left, -area.top));
    gdi_painting_scope guard(painting_guard_);
    GdipSetClipRectI(s->handle(), area.left, area.top, w, h, CombineModeReplace);
    gool::clip_node node;
    s->push_clip_rect(gool::rect(area.left, area.top, area.right, area.bottom), &node);
    if (view_) view_->draw(s.ptr(), gool::rect(area.left, area.top, area.right, area.bottom));
    s->pop_clip();
    close_open_states(s);
    surface_ = previous;
  }
  // The block above has ended, so s is released and surface_ is back to its previous value before
  // the bitmap is copied and disposed of.
  GdipDrawImageI(target, back, area.left, area.top);
  GdipDisposeImage(back);
  GdipDeleteGraphics(target);
  return true;
}

bool window::paint_layered() {
  if (!is_shown() || !view_ || !view_->root() || painting_guard_) return false;
  // The size is the whole window's and not the client area's, because update_layered places the
  // image at the corner of the window rectangle.
  gool::size size = window_size();
  if (size.x <= 0 || size.y <= 0) return false;
  tool::handle<mswin::window> self(this);
  gool::dib32 dib(size);
  if (!dib.is_valid() || !dib.dc()) return false;
  {
    tool::handle<graphics> s = graphics::create_for_dc(dib.dc());
    if (!s) return false;
    tool::handle<graphics> previous = surface_;
    surface_ = s;
    gdi_painting_scope guard(painting_guard_);
    view_->draw(s.ptr(), gool::rect(0, 0, size.x, size.y));
    close_open_states(s);
    surface_ = previous;
  }
  // The graphics over the DIB's device context is released by now, so the pixels are complete when
  // they are handed over.
  update_layered(hwnd_, dib);
  return true;
}

bool window::paint_into(graphics* surface, const gool::rect& area) {
  if (!surface || painting_guard_) return false;
  tool::handle<graphics> previous = surface_;
  surface_ = surface;
  {
    gdi_painting_scope guard(painting_guard_);
    // An empty area sets no clip and makes the view draw the whole client area.
    if (!area.empty())
      GdipSetClipRectI(surface->handle(), area.left, area.top, area.width(), area.height(), CombineModeReplace);
    gool::size client = client_size();
    if (view_) view_->draw(surface, area.empty() ? gool::rect(0, 0, client.x, client.y) : area);
  }
  surface_ = previous;
  return true;
}

tool::handle<mswin::popup> window::make_popup(int kind, int placement) {
  return tool::handle<mswin::popup>(new popup(this, kind, placement));
}

bool popup::draw_element(graphics* s) {
  html::window_view* view = owner() ? owner()->view() : nullptr;
  if (!view || !element_) return false;
  // These handles keep the view and the element alive if drawing makes the popup or its owner drop
  // them.
  tool::handle<html::window_view> hold(view);
  tool::handle<html::element> el = element_;
  return view->draw_popup_element(s, el.ptr());
}

// No back buffer: the element goes straight into the device context.
bool popup::paint_rect(HDC dc, const RECT& area) {
  if (painting_guard_) return false;
  tool::handle<mswin::popup> self(this);
  gool::size size = client_size();
  // A popup without any size has nothing to paint, which counts as success.
  if (size.x <= 0 || size.y <= 0) return true;
  tool::handle<graphics> s = graphics::create_for_dc(dc);
  if (!s) return false;
  gdi_painting_scope guard(painting_guard_);
  RECT r = area;
  if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, size.x, size.y};
  GdipSetClipRectI(s->handle(), r.left, r.top, r.right - r.left, r.bottom - r.top, CombineModeReplace);
  draw_element(s);
  close_open_states(s);
  return true;
}

bool popup::paint_layered() {
  gool::size size = client_size();
  if (!element_ || size.x < 1 || size.y < 1 || painting_guard_) return false;
  tool::handle<mswin::popup> self(this);
  gool::dib32 dib(size);
  if (!dib.is_valid() || !dib.dc()) return false;
  {
    tool::handle<graphics> s = graphics::create_for_dc(dib.dc());
    if (!s) return false;
    gdi_painting_scope guard(painting_guard_);
    draw_element(s);
    close_open_states(s);
  }
  // A popup without a view still updates its layered window, fully transparent.
  update_layered(hwnd(), dib);
  return true;
}

bool popup::paint_dc(HDC dc, const RECT& area) {
  if (!element_ || painting_guard_) return false;
  tool::handle<mswin::popup> self(this);
  tool::handle<graphics> s = graphics::create_for_dc(dc);
  if (!s) return false;
  gdi_painting_scope guard(painting_guard_);
  // Unlike in paint_rect, an empty area leaves the clip as it is.
  if (area.left < area.right && area.top < area.bottom)
    GdipSetClipRectI(s->handle(), area.left, area.top, area.right - area.left, area.bottom - area.top,
                     CombineModeReplace);
  // The result is kept so that open states can be closed first; it is false when the popup has no
  // view to draw with.
  bool drawn = draw_element(s);
  close_open_states(s);
  return drawn;
}

}  // namespace gdi
