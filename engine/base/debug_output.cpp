#include "base/debug_output.h"

#include <cstdarg>
#include "base/scope.h"
#include "base/string.h"
#include "base/utf.h"
#include "sys/windows.h"

namespace tool {

namespace {

// The callback and its parameter change together, so a message never reaches one sink with the
// other's parameter.
struct debug_sink {
  critical_section lock;
  debug_output_callback callback = &default_debug_output;
  void* parameter = nullptr;

  static debug_sink& instance() {
    static debug_sink* sink = new debug_sink;  // static destructors may still print
    return *sink;
  }
};

}  // namespace

void default_debug_output(void*, unsigned, unsigned, const char16_t* text, unsigned length) {
  if (!text) return;
  // Copied rather than probed for a terminator at text[length]: that cell may lie past the buffer.
  ustring terminated(text, length);
  OutputDebugStringW(terminated.c_str());
}

void set_debug_output(debug_output_callback callback, void* parameter) {
  debug_sink& sink = debug_sink::instance();
  critical_section::guard g(sink.lock);
  sink.callback = callback;
  sink.parameter = parameter;
}

void debug_output(unsigned subsystem, unsigned severity, const char16_t* text, unsigned length) {
  debug_sink& sink = debug_sink::instance();
  debug_output_callback callback;
  void* parameter;
  {
    critical_section::guard g(sink.lock);
    callback = sink.callback;
    parameter = sink.parameter;
  }
  if (callback) callback(parameter, subsystem, severity, text, length);
}

}  // namespace tool

void debug_printf(unsigned subsystem, unsigned severity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  tool::string bytes = tool::string::format_args(format, args);
  va_end(args);
  tool::ustring text = tool::ansi_to_ustring(bytes());
  tool::debug_output(subsystem, severity, text.c_str(), unsigned(text.length()));
}
