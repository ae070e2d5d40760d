// Moving a window between the states shown, minimised, maximised, hidden and full screen.
#include "platform/windows/window.h"
#include "sys/user/window.h"

namespace mswin {

bool window::set_window_state(int target) {
  if (!hwnd_ || !IsWindow(hwnd_)) return false;
  // Styles belong to the engine only when it does not draw a frame of its own without one.
  const bool own_styles = frame_type_ == 0 || frame_type_ == 4;
  const int current = window_state();
  auto style = [this] { return DWORD(GetWindowLongW(hwnd_, GWL_STYLE)); };
  auto ex_style = [this] { return DWORD(GetWindowLongW(hwnd_, GWL_EXSTYLE)); };
  auto set = [this](int index, DWORD old_value, DWORD value) {
    if (value != old_value) SetWindowLongW(hwnd_, index, LONG(value));
  };

  if (current == 5 && target != 5) {
    if (own_styles) set(GWL_STYLE, style(), (style() & 0x7F30FFFF) | WS_OVERLAPPEDWINDOW);
    set(GWL_EXSTYLE, ex_style(), ex_style() & ~WS_EX_TOPMOST);
  }
  full_screen_ = false;
  const int shown_before = show_command;
  switch (target) {
    case 1:
      if (controls_ && current == 4) apply_frame_styles();
      ShowWindow(hwnd_, current == 3 || current == 5 ? SW_RESTORE : SW_SHOWNORMAL);
      break;
    case 2:
      minimised_ = true;
      // Hover states end before the window goes.
      if (view_) view_->process_mouse_input(html::window_view::MOUSE_MOVE, 0, 0, gool::point{-1, -1});
      ShowWindow(hwnd_, SW_SHOWMINIMIZED);
      break;
    case 3:
      ShowWindow(hwnd_, SW_SHOWMAXIMIZED);
      break;
    case 4:
      ShowWindow(hwnd_, SW_HIDE);
      break;
    case 5:
      full_screen_ = true;
      if (own_styles) set(GWL_STYLE, style(), (style() & 0xFF30FFFF) | WS_POPUP);
      set(GWL_EXSTYLE, ex_style(), ex_style() | WS_EX_TOPMOST);
      ShowWindow(hwnd_, SW_SHOWMAXIMIZED);
      break;
    default:
      break;
  }
  // Full screen and maximised share the show command: the state change is told here.
  if (show_command == shown_before && window_state() != current) on_state_change();
  return true;
}

}  // namespace mswin
