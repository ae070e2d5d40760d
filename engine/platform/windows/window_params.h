// window_params: what a new engine window is made from (its kind, its parent view, flags the
// creating code gives or leaves unset).
#pragma once

#include <cstdint>

#include "sys/user/user_types.h"

namespace mswin {

class window;

struct window_params {
  // 1 to 4 popups (4 also child windows), 5 application window, 6 dialog.
  int kind = 5;
  HWND hwnd = nullptr;                  // an existing window the view is made for
  window* parent = nullptr;             // the parent window's object (same thread), or null
  uint8_t no_redirection_bitmap = 255;  // tri-state: 0, 1, 255 not given
  bool rtl = false;
  uint8_t debug = 255;  // tri-state
  bool main_window = false;
};

}  // namespace mswin
