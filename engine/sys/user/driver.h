// The seam between the window manager and what shows its windows: the manager keeps every window,
// queue and message itself and tells the driver what changed; the driver waits for native events
// and feeds them back as input (sys/user/window_manager.h). The headless driver (the default) keeps
// windows in memory; an X11 driver shows them on a display.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sys/user/user_types.h"

namespace sys::user {

struct thread_state;

class driver {
 public:
  virtual ~driver() = default;
  virtual const char* name() const = 0;
  virtual void window_created(HWND) {}
  virtual void window_destroyed(HWND) {}
  // A window moved, was resized, shown or hidden (screen rectangle).
  virtual void window_placed(HWND, const RECT& /*screen*/, bool /*visible*/) {}
  // A paint ended: the part of the window's surface that changed (client coordinates).
  virtual void window_painted(HWND, const RECT& /*area*/) {}
  // The window's text (its title) changed.
  virtual void window_text_changed(HWND) {}
  // The window's style or extended style changed (SetWindowLong), or SWP_FRAMECHANGED asked to
  // apply it; window_placed follows the latter.
  virtual void window_style_changed(HWND) {}
  // The window's icons changed (WM_SETICON).
  virtual void window_icon_changed(HWND) {}
  virtual void cursor_changed(HCURSOR) {}
  virtual void capture_changed(HWND) {}
  // Waits until the thread's queue is signalled or `ms` pass (INFINITE: no limit); a driver with a
  // native connection also turns its events into input meanwhile. Called with `held` locked.
  virtual void wait(thread_state& thread, std::unique_lock<std::mutex>& held, DWORD ms) = 0;
  // Turns native events that are already waiting into input, without blocking. Called each time
  // a thread takes a message: a thread that is never idle (something animates) never waits.
  virtual void poll() {}
  // Copies the screen's pixels of the area (screen coordinates) into `pixels` (width x height
  // 32-bit BGRA words, rows top to bottom). False when the driver has no screen of its own to read:
  // the window manager then composes the windows' own pixels.
  virtual bool capture_screen(const RECT& /*area*/, uint32_t* /*pixels*/) { return false; }
};

// The screen's pixels of the area, opaque, as the driver shows them or (headless) composed of the
// visible top-level windows' surfaces over black. Empty for an empty area.
std::vector<uint32_t> capture_screen(const RECT& area);

// The installed driver (the headless one unless another was installed).
driver& current_driver();
// Installs a driver for the process (null: back to the headless one); returns the previous one.
driver* set_driver(driver* d);

}  // namespace sys::user
