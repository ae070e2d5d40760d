// The X11 driver of the window manager: each top-level window is shown as an Xlib window whose
// contents are the pixels the window painted; exposure repaints, configuration moves and resizes
// the window, and keys (through XKB, with set-1 scan codes), pointer, wheel, focus and closing come
// back as the input and messages Windows would give. Popups with an owner are override-redirect
// windows, layered windows take a 32-bit ARGB visual, and maximised, minimised and full-screen
// states are published through _NET_WM_STATE.
#pragma once

#include <string>
#include <vector>

#include "sys/user/user_types.h"

namespace sys::x11 {

// Opens the display (null or empty: $DISPLAY) and installs the driver for the process; false with
// a message naming the display when the X server cannot be reached.
bool install(const char* display, std::string* error);
// Destroys the driver's X windows, closes the display and puts the headless driver back.
void uninstall();
bool installed();
// Whether drivers installed from now on present painted pixels through shared memory when the
// server offers it (the default), or always in plain image requests (tests of that path).
void use_shared_memory(bool share);
// What the X server holds for a top-level window, read back from it (hosts and tests).
struct native_info {
  unsigned long id = 0;  // 0: the window is not shown by the driver
  int depth = 0;
  bool override_redirect = false;
  bool viewable = false;
  RECT rect{};                      // root coordinates
  std::string title;                // _NET_WM_NAME
  std::string name;                 // WM_NAME
  std::string state;                // the _NET_WM_STATE atom names, separated by spaces
  long decorations = -1;            // of _MOTIF_WM_HINTS (-1: none set)
  bool fixed_size = false;          // WM_NORMAL_HINTS give equal minimum and maximum sizes
  std::vector<unsigned long> icon;  // _NET_WM_ICON: width, height, ARGB pixels, then the next icon
  bool presented_shared = false;    // its last pixels reached the server through shared memory
};
native_info describe(HWND hwnd);

// What a window manager or the user does to the X window (tests): moves and resizes it, sends a key
// (X key code, modifier mask) or a pointer button (window coordinates; 4 and 5 are the wheel), or
// asks it to close.
void move_native(HWND hwnd, const RECT& root_rect);
void send_key(HWND hwnd, unsigned keycode, bool down, unsigned modifiers = 0);
void send_button(HWND hwnd, unsigned button, int x, int y, bool down);
void send_close(HWND hwnd);
// Sets the window's _NET_WM_STATE atoms and its WM_STATE (1 normal, 3 iconic; 0 leaves it), as a
// window manager does when the user minimises, maximises or restores the window.
void set_manager_state(HWND hwnd, const std::vector<std::string>& atoms, long wm_state = 0);
// Handles the X events waiting now on the calling thread (the drivers's wait does this too).
void process_events();

}  // namespace sys::x11

namespace sys::user {

// The process's driver choice: the X11 driver when DISPLAY is set (false with a message when the
// display cannot be opened), the headless one otherwise.
bool choose_driver(std::string* error);

}  // namespace sys::user
