// Top-level windows made for a host from a word of creation flags (the launcher's and the public
// API's create-window call): the flags become the window's kind, styles and roles.
#pragma once

#include <cstdint>

#include "platform/windows/window_params.h"

namespace mswin {

// Creation flags of a host window.
enum host_window_flags : uint32_t {
  HOST_CHILD = 0x001,
  HOST_TITLEBAR = 0x002,
  HOST_RESIZEABLE = 0x004,
  HOST_TOOL = 0x008,
  HOST_CONTROLS = 0x010,  // the system menu
  HOST_GLASSY = 0x020,    // accepted, no effect
  HOST_ALPHA = 0x040,     // layered
  HOST_MAIN = 0x080,
  HOST_POPUP = 0x100,
  HOST_ENABLE_DEBUG = 0x200,
  HOST_OWNS_VM = 0x400,  // accepted, no effect
};

// The window parameters that the flags, rectangle (null, empty or inverted: default placement),
// delegate and parent give.
window_params host_window_params(uint32_t flags, const RECT* rect, delegate_proc delegate,
                                 void* delegate_param, HWND parent);
// Makes the window (hidden; showing it is the host's business); null when none could be made.
HWND create_host_window(uint32_t flags, const RECT* rect, delegate_proc delegate, void* delegate_param,
                        HWND parent);

}  // namespace mswin
