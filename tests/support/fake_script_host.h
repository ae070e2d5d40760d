// A script context's host for tests: records what the context asks for, serves scripts and modules
// from a table of URLs (counting the loads), and captures the debug output.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include "base/debug_output.h"
#include "xdomjs/script_host.h"

namespace script_test {

class fake_script_host : public qjs::script_host {
 public:
  html::view* host_view() override { return view; }
  void request_job_pump() override { ++job_pump_requests; }
  void request_timer(uint64_t due_100ns) override { timer_due = due_100ns; }
  void request_animation_frame() override { ++frame_requests; }
  bool load_script(const tool::string& url, tool::array<uint8_t>& data) override {
    std::string key(url.c_str());
    ++loads[key];
    auto it = files.find(key);
    if (it == files.end()) return false;
    data.clear();
    data.push(tool::bytes(reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size()));
    return true;
  }

  html::view* view = nullptr;
  int job_pump_requests = 0;
  int frame_requests = 0;
  uint64_t timer_due = 0;
  std::map<std::string, std::string> files;
  std::map<std::string, int> loads;
};

// Captures the process-wide debug output (as UTF-8) while it lives; puts the default sink back.
class captured_output {
 public:
  captured_output() { tool::set_debug_output(&captured_output::sink, this); }
  ~captured_output() { tool::set_debug_output(&tool::default_debug_output, nullptr); }
  captured_output(const captured_output&) = delete;
  captured_output& operator=(const captured_output&) = delete;

  std::string text;
  unsigned last_severity = 0;

 private:
  static void sink(void* self, unsigned, unsigned severity, const char16_t* chars, unsigned length) {
    auto* me = static_cast<captured_output*>(self);
    me->last_severity = severity;
    for (unsigned i = 0; i < length; ++i) {
      char16_t c = chars[i];
      if (c < 0x80) {
        me->text += char(c);
      } else if (c < 0x800) {
        me->text += char(0xC0 | (c >> 6));
        me->text += char(0x80 | (c & 0x3F));
      } else {
        me->text += char(0xE0 | (c >> 12));
        me->text += char(0x80 | ((c >> 6) & 0x3F));
        me->text += char(0x80 | (c & 0x3F));
      }
    }
  }
};

}  // namespace script_test
