/*
 * Encodes markup text for the two output streams and replaces the characters that need references.
 * Escaping is built on the virtual write calls, so it serves both encodings.
 */
#include "dom/markup/html_ostream.h"

namespace html {

void ostream::write_escaped(tool::wchars text) {
  // Start of the stretch not yet written. Plain characters only extend it, so "a<b" takes three
  // writes: "a", the reference, "b".
  size_t run = 0;
  for (size_t i = 0; i < text.length; ++i) {
    const char* ref;
    switch (text[i]) {
      case u'"':
        ref = "&quot;";
        break;
      case u'&':
        ref = "&amp;";
        break;
      case u'<':
        ref = "&lt;";
        break;
      case u'>':
        ref = "&gt;";
        break;
      case 0xA0:
        ref = "&nbsp;";
        break;
      default:
        continue;
    }
    if (i > run) write_text(text.sub(run, i));
    write_ascii(tool::chars(ref));
    run = i + 1;
  }
  if (run < text.length) write_text(text.sub(run));
}

void ostream_8::write_text(tool::wchars text) {
  for (size_t i = 0; i < text.length; ++i) {
    uint32_t c = text.start[i];
    if (c < 0x80) {
      output.push(uint8_t(c));
    } else if (c < 0x800) {
      output.push(uint8_t(0xC0 | (c >> 6)));
      output.push(uint8_t(0x80 | (c & 0x3F)));
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.length && text.start[i + 1] >= 0xDC00 &&
               text.start[i + 1] <= 0xDFFF) {
      // A surrogate pair is one character: its four-byte form, which every reader decodes.
      c = 0x10000 + ((c - 0xD800) << 10) + (text.start[++i] - 0xDC00);
      // The increment above consumed the low surrogate as well. D83D DE00 gives 1F600, written as
      // F0 9F 98 80.
      output.push(uint8_t(0xF0 | (c >> 18)));
      output.push(uint8_t(0x80 | ((c >> 12) & 0x3F)));
      output.push(uint8_t(0x80 | ((c >> 6) & 0x3F)));
      output.push(uint8_t(0x80 | (c & 0x3F)));
    } else {
      output.push(uint8_t(0xE0 | (c >> 12)));
      output.push(uint8_t(0x80 | ((c >> 6) & 0x3F)));
      output.push(uint8_t(0x80 | (c & 0x3F)));
    }
  }
}

void ostream_8::write_ascii(tool::chars text) {
  // The bytes are copied without encoding, so they must be ASCII for the output to stay valid
  // UTF-8.
  output.push(tool::bytes(reinterpret_cast<const uint8_t*>(text.start), text.length));
}

void ostream_w::write_ascii(tool::chars text) {
  // Without the unsigned step, a byte such as E9 would become FFE9 where char is signed.
  for (char c : text) output.push(char16_t(uint8_t(c)));
}

}  // namespace html
