// Keeps the process debug output as UTF-8 text while alive, instead of writing it out.
#pragma once
#include <string>
#include "base/debug_output.h"
#include "base/utf.h"

namespace test_support {

class debug_text {
 public:
  debug_text() { tool::set_debug_output(&keep, this); }
  ~debug_text() { tool::set_debug_output(&tool::default_debug_output, nullptr); }
  debug_text(const debug_text&) = delete;
  debug_text& operator=(const debug_text&) = delete;

  std::string text;

 private:
  static void keep(void* self, unsigned, unsigned, const char16_t* t, unsigned n) {
    static_cast<debug_text*>(self)->text += tool::ustring_to_utf8(tool::wchars(t, n)).c_str();
  }
};

}  // namespace test_support
