// UTF-8 and UTF-16 conversions of the engine's text.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/slice.h"
#include "base/string.h"

namespace tool {

namespace u8 {
// Appends the UTF-8 form of a code point: 1 to 4 bytes up to 0x1FFFFF; larger values write nothing.
void putc(uint32_t cp, array<char>& out);
// Reads one code point; a malformed, overlong or surrogate-encoding sequence gives '?' and is skipped.
uint32_t getc(chars& text);
// Decodes UTF-8 and appends UTF-16. Lenient mode goes on after errors, strict mode stops at the first
// one. Overlong forms, encoded surrogates and values beyond U+10FFFF are errors that never decode to
// what they disguise (lenient mode writes U+FFFD for them). A leading U+FEFF is dropped.
bool to_utf16(chars text, array<char16_t>& out, bool strict = false);
inline bool to_utf16(bytes text, array<char16_t>& out, bool strict = false) {
  return to_utf16(chars(reinterpret_cast<const char*>(text.start), text.length), out, strict);
}
ustring to_ustring(chars text);
// UTF-16 to UTF-8; an unpaired surrogate is written as its own three-byte sequence.
string from_utf16(wchars text, bool with_bom = false);
}  // namespace u8

namespace u16 {
// Reads one code point, joining surrogate pairs; 0 at the end or for a high surrogate as the last unit.
uint32_t getc(wchars& text);
// Appends one code point: one unit up to 0xFFFF, a pair up to 0x10FFFF; larger values write nothing.
void putc(uint32_t cp, array<char16_t>& out);
void putc(uint32_t cp, ustring& out);
// Moves pos by n code points (negative: backwards) over surrogate pairs, clamped to the text;
// answers whether the whole count was moved.
bool advance(wchars text, size_t& pos, long n);
}  // namespace u16

ustring utf8_to_ustring(chars text);
string ustring_to_utf8(wchars text);

// The ANSI code page: lengths measured with the thread's code page, converted with the process's.
ustring ansi_to_ustring(chars text);
string ustring_to_ansi(wchars text);

}  // namespace tool
