// window_params: what a new engine window is made from (its kind, its parent view, flags the
// creating code gives or leaves unset, and for top-level windows the native window's styles,
// caption, placement and the host's delegate procedure).
#pragma once

#include <cstdint>
#include <string>

#include "sys/user/user_types.h"

namespace mswin {

class window;

// The host procedure called after the engine for every message of a frame window; it sets
// *handled to make its result the message's result.
using delegate_proc = LRESULT(CALLBACK*)(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, void* param,
                                         BOOL* handled);

inline constexpr int32_t NOT_GIVEN = int32_t(0x80000000);

struct window_params {
  // 1 to 4 popups (4 also child windows), 5 application window, 6 dialog.
  int kind = 5;
  HWND hwnd = nullptr;                  // an existing window the view is made for
  window* parent = nullptr;             // the parent window's object (same thread), or null
  uint8_t no_redirection_bitmap = 255;  // tri-state: 0, 1, 255 not given
  bool rtl = false;
  uint8_t debug = 255;  // tri-state
  bool main_window = false;

  // Top-level windows.
  HWND parent_hwnd = nullptr;  // parent or owner window
  bool parent_is_handle = false;
  std::u16string caption;
  int32_t left = NOT_GIVEN, top = NOT_GIVEN, width = NOT_GIVEN, height = NOT_GIVEN;
  bool client_size = false;  // width and height are the client area's
  DWORD style = 0, ex_style = 0;
  bool layered = false;
  delegate_proc delegate = nullptr;
  void* delegate_param = nullptr;

  window_params() = default;
  explicit window_params(int k) { set_kind(k); }
  // Sets the kind and its native styles.
  void set_kind(int k);
};

}  // namespace mswin
