// qjs::script_host: what a script context asks of the view that hosts it. The script-aware view
// implements it over its thread loop; until then tests drive a context through a fake.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/debug_output.h"
#include "base/string.h"

namespace html {
class view;
}

namespace qjs {

class script_host {
 public:
  // The view of the context's document, or null.
  virtual html::view* host_view() = 0;
  // Promise jobs wait: run context::run_jobs soon on the context's thread.
  virtual void request_job_pump() = 0;
  // A timer falls due at `due_100ns` on the layer's clock (sys::now_100ns): call
  // context::run_due_timers then, or later.
  virtual void request_timer(uint64_t due_100ns) = 0;
  // An animation frame was requested: call context::run_animation_frames at the next frame.
  virtual void request_animation_frame() = 0;
  // The bytes of a script or module at an absolute URL; false when it cannot be had.
  virtual bool load_script(const tool::string& url, tool::array<uint8_t>& data) = 0;
  // Text for the debug output of the context's view; the process-wide sink when there is none.
  virtual void debug_output(unsigned subsystem, unsigned severity, tool::wchars text) {
    tool::debug_output(subsystem, severity, text.start, unsigned(text.length));
  }

 protected:
  ~script_host() = default;
};

}  // namespace qjs
