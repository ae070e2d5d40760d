// The process's drag loop: while a view drags an element, the mouse is held by the source window
// and each engine window under the pointer is told as the drag enters it, moves over it, leaves it
// and is dropped on it. Drags do not cross into other applications here.
#include "graphics/cursor.h"
#include "graphics/graphics.h"
#include "graphics/ports/application.h"
#include "platform/windows/drag_data_object.h"
#include "platform/windows/drag_images.h"
#include "platform/windows/load_image.h"
#include "platform/windows/window.h"
#include "sys/user/input.h"
#include "sys/user/message.h"
#include "sys/user/window.h"

namespace mswin {

namespace {

// The engine window at a point of the screen (a child of one counts as its window).
tool::handle<window> engine_window_at(POINT screen) {
  for (HWND h = WindowFromPoint(screen); h; h = GetParent(h))
    if (tool::handle<window> w = window::from_hwnd(h); w && w->view()) return w;
  return {};
}

gool::point view_point(window* w, POINT screen) {
  POINT p = screen;
  screen_to_view_point(w->hwnd(), p, w->frame_type() == 0);
  return {p.x, p.y};
}

constexpr uint32_t DROP_COPY = 1, DROP_MOVE = 2;

// The picture as a bitmap (drawn onto one when it is not); null when it has no pixels.
tool::handle<gool::bitmap> drag_bitmap_of(gool::image* img) {
  if (!img) return {};
  if (img->is_bitmap()) return tool::handle<gool::bitmap>(static_cast<gool::bitmap*>(img));
  gool::size sz = img->size();
  gool::application* app = gool::get_application();
  if (sz.x <= 0 || sz.y <= 0 || sz.x > 4096 || sz.y > 4096 || !app) return {};
  tool::handle<gool::bitmap> b(new gool::bitmap(sz, true, true));
  tool::handle<gool::graphics> g = app->surface_for(b.ptr(), gool::argb::from_value(0), false);
  if (!g) return {};
  g->draw_image(img, gool::point{0, 0}, 255);
  return b;
}

// The system's arrow as a picture with its hot spot; null when the arrow has no pixels of its own.
tool::handle<gool::bitmap> arrow_picture(gool::point& hot_spot) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  ICONINFO info{};
  if (!arrow || !GetIconInfo(arrow, &info)) return {};
  tool::handle<gool::bitmap> picture;
  if (info.hbmColor) picture = new gool::bitmap(info.hbmColor, true);
  hot_spot = {int32_t(info.xHotspot), int32_t(info.yHotspot)};
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return picture;
}

}  // namespace

drag_pictures window::make_drag_images(gool::image* content, gool::point offset) {
  drag_pictures out;
  gool::point arrow_hot;
  tool::handle<gool::bitmap> arrow = arrow_picture(arrow_hot);
  if (arrow) {
    tool::handle<gool::image> copy_sign = load_image_sync(dynamic_cast<html::view*>(view()), "halvir:icon-copy-sign.png");
    tool::handle<gool::image> none_sign = load_image_sync(dynamic_cast<html::view*>(view()), "halvir:icon-none-sign.png");
    if (compose_drag_pictures(content, offset, arrow.ptr(), arrow_hot, copy_sign.ptr(), none_sign.ptr(), out))
      return out;
  }
  // Without an arrow to draw, the content itself stands for all three, held where it was taken.
  out.plain = out.copy = out.none = drag_bitmap_of(content);
  out.hot_spot = offset;
  return out;
}

bool window::begin_drag(tool::resource* data, uint32_t effects, html::element* source, gool::image* picture,
                        gool::point offset, uint32_t& chosen) {
  chosen = 0;
  auto* set = dynamic_cast<html::clipboard::data*>(data);
  if (!hwnd_ || !IsWindow(hwnd_) || !set) return false;
  tool::handle<window> self(this);
  tool::handle<tool::resource> keep(data);
  // The pointer shows the dragged picture: plain over a target that takes a move, with the copy
  // sign over one that takes a copy, with the no-entry sign elsewhere.
  tool::handle<gool::cursor> move_cursor, copy_cursor, none_cursor;
  if (picture) {
    drag_pictures pictures = make_drag_images(picture, offset);
    gool::point hot = pictures.hot_spot;
    if (pictures.plain) move_cursor = gool::cursor::from_image(pictures.plain.ptr(), hot, tool::ustring());
    if (pictures.copy) copy_cursor = gool::cursor::from_image(pictures.copy.ptr(), hot, tool::ustring());
    if (pictures.none) none_cursor = gool::cursor::from_image(pictures.none.ptr(), hot, tool::ustring());
  }
  HCURSOR shown_before = GetCursor();
  auto feedback = [&](uint32_t effect) {
    gool::cursor* c = (effect & DROP_MOVE) ? move_cursor.ptr() : (effect & DROP_COPY) ? copy_cursor.ptr()
                                                                                       : none_cursor.ptr();
    if (c && c->handle()) SetCursor(c->handle());
  };
  // The windows under the pointer get what the data object offers, in its formats, as any drop
  // target would.
  sys::com_ptr<IDataObject> offered;
  *offered.put() = new html::drag_data_object(set);
  tool::handle<html::clipboard::data> dropped = html::read_drag_data(offered.get());
  data = dropped.ptr();
  SetCapture(hwnd_);
  tool::handle<window> over;
  // Entering, leaving and moving, as the pointer reaches a screen point.
  auto track = [&](POINT screen, int32_t mode) {
    tool::handle<window> now = engine_window_at(screen);
    bool taken = false;
    if (now != over) {
      if (over && over->view()) over->view()->on_drag_leave(source);
      over = now;
      if (over) taken = over->view()->on_drag_enter(mode, data, view_point(over.ptr(), screen), source);
    } else if (over) {
      taken = over->view()->on_drag_over(mode, data, view_point(over.ptr(), screen), source);
    }
    feedback(taken ? uint32_t(mode) >> 16 : 0);
  };
  MSG m;
  bool done = false;
  while (!done && hwnd_ && GetMessageW(&m, nullptr, 0, 0) > 0) {
    bool mouse = m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP;
    if (mouse) {
      POINT screen{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      ClientToScreen(m.hwnd, &screen);
      // With both allowed, Ctrl proposes a copy, otherwise a move.
      uint32_t proposed = effects;
      if ((effects & DROP_COPY) && (effects & DROP_MOVE))
        proposed = (m.wParam & MK_CONTROL) ? DROP_COPY : DROP_MOVE;
      int32_t mode = int32_t(effects | proposed << 16);
      if (m.message == WM_MOUSEMOVE || engine_window_at(screen) != over) track(screen, mode);
      if (m.message != WM_MOUSEMOVE) {
        if (over && over->view()->on_drop(mode, data, view_point(over.ptr(), screen), source)) chosen = proposed;
        done = true;
      }
      continue;
    }
    if (m.message == WM_KEYDOWN && m.wParam == WPARAM(VK_ESCAPE)) {
      if (over && over->view()) over->view()->on_drag_cancel(source);
      done = true;
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  if (GetCapture() == hwnd_) ReleaseCapture();
  SetCursor(shown_before);
  return true;
}

}  // namespace mswin
