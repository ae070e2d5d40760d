// The common message handler: every native window that hosts a view sends its messages through
// window_message_handler, which finds the window object, turns the message into calls of the window
// and its view and says whether it handled it; the caller then runs the host's procedure and the
// default one. Also the child window class "PORVANE-CHILD" and the engine's registered messages.
#pragma once

#include "sys/user/user_types.h"

namespace mswin {

inline constexpr const char16_t* CHILD_WINDOW_CLASS = u"PORVANE-CHILD";
inline constexpr LRESULT WHOIS_ANSWER = 175;
// wParam of WM_CREATE that asks for a child window in debug mode.
inline constexpr WPARAM CHILD_DEBUG_MARKER = 0x5B17E3C9;

// Registered once per process by register_child_window_class.
UINT whois_message();  // "HalvirWhois": which view a window belongs to
UINT idle_message();   // "HalvirIdle": run the view's posted work
UINT tray_message();   // "HalvirTrayCallback": the tray icon's callback

// Registers the class and the messages once; true when the class exists.
bool register_child_window_class();

// Sets *handled to 0, or to non-zero when the message was handled, and answers the result.
LRESULT window_message_handler(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, int* handled);
LRESULT CALLBACK child_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The window object whose message is being handled on this thread (null outside the handler).
class window;
window* current_window();

}  // namespace mswin
