// The process's drag loop: while a view drags an element, the mouse is held by the source window
// and each engine window under the pointer is told as the drag enters it, moves over it, leaves it
// and is dropped on it. Drags do not cross into other applications here.
#include "platform/windows/drag_data_object.h"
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

}  // namespace

bool window::begin_drag(tool::resource* data, uint32_t effects, html::element* source, gool::point,
                        uint32_t& chosen) {
  chosen = 0;
  auto* set = dynamic_cast<html::clipboard::data*>(data);
  if (!hwnd_ || !IsWindow(hwnd_) || !set) return false;
  tool::handle<window> self(this);
  tool::handle<tool::resource> keep(data);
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
    if (now != over) {
      if (over && over->view()) over->view()->on_drag_leave(source);
      over = now;
      if (over) over->view()->on_drag_enter(mode, data, view_point(over.ptr(), screen), source);
    } else if (over) {
      over->view()->on_drag_over(mode, data, view_point(over.ptr(), screen), source);
    }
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
  return true;
}

}  // namespace mswin
