/*
 * Writes one UTF-16 diagnostic to a stream as tagged UTF-8.
 */
#include "api/debug_stream.h"

#include <cstdio>
#include "base/utf.h"

namespace halvir {

void write_debug_output(void* file, unsigned, unsigned severity, const char16_t* text, unsigned length) {
  auto* out = static_cast<std::FILE*>(file);
  // Null text is accepted with length zero and gives a line of its own.
  if (!out || (!text && length)) return;
  tool::string utf8 = tool::ustring_to_utf8(tool::wchars(text, length));
  const char* tag = severity == 2 ? "error: " : severity == 1 ? "warning: " : "";
  bool ends_line = utf8.length() && utf8.c_str()[utf8.length() - 1] == '\n';
  std::fputs(tag, out);
  std::fwrite(utf8.c_str(), 1, size_t(utf8.length()), out);
  if (!ends_line) std::fputc('\n', out);
  // Flushed each time so that the line is out even if the process ends abruptly.
  std::fflush(out);
}

}  // namespace halvir
