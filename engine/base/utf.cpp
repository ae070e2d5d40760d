/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page. UTF-8 is decoded in stages:
 * lead_shape classifies the lead byte, the continuation bits are gathered, disguised rejects
 * forbidden results, and put16 writes the units. One-at-a-time readers consume the slice passed to
 * them, while the bulk converters walk the whole text and append to a buffer. The ANSI conversions
 * call Windows twice, first to measure and then to fill the string.
 */
#include "base/utf.h"
#include "sys/windows.h"

namespace tool {

namespace {

constexpr uint32_t replacement = 0xFFFD;

bool is_surrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool is_high(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Shape of a lead byte: continuation count and the smallest code point that form may carry.
bool lead_shape(uint8_t b, int& need, uint32_t& cp, uint32_t& min) {
  // Example: 0xE2 & 0xF0 is 0xE0, so two continuations follow and cp starts as 2. Overlong leads
  // such as 0xC0 pass here and are caught later by disguised, through min.
  if ((b & 0xE0) == 0xC0) {
    need = 1;
    cp = b & 0x1F;
    min = 0x80;
    return true;
  }
  if ((b & 0xF0) == 0xE0) {
    need = 2;
    cp = b & 0x0F;
    min = 0x800;
    return true;
  }
  if ((b & 0xF8) == 0xF0) {
    need = 3;
    cp = b & 0x07;
    min = 0x10000;
    return true;
  }
  // The outputs are unset on this path, so callers must test the result before reading them.
  return false;
}

// A decoded value that must not stand for itself: an overlong form (which could smuggle '/', '.'
// or NUL past a filter), an encoded surrogate, or a value beyond Unicode.
bool disguised(uint32_t cp, uint32_t min) { return cp < min || is_surrogate(cp) || cp > 0x10FFFF; }

template <typename Out>
void put16(uint32_t cp, Out& out) {
  if (cp <= 0xFFFF) {
    out.push(char16_t(cp));
  } else if (cp <= 0x10FFFF) {
    // Example: U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give 0xD83D and its lower ten
    // bits 0x200 give 0xDE00.
    cp -= 0x10000;
    out.push(char16_t(0xD800 + (cp >> 10)));
    out.push(char16_t(0xDC00 + (cp & 0x3FF)));
  }
}

// Gives a ustring the push that put16 expects. It only refers to the string, which must outlive
// it.
struct ustring_pusher {
  ustring& s;
  void push(char16_t c) { s.append(c); }
};

}  // namespace

namespace u8 {

// Surrogates are not filtered here; from_utf16 relies on that to write an unpaired one as three
// bytes.
void putc(uint32_t cp, array<char>& out) {
  if (cp < 0x80) {
    out.push(char(cp));
  } else if (cp < 0x800) {
    out.push(char(0xC0 | (cp >> 6)));
    out.push(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push(char(0xE0 | (cp >> 12)));
    out.push(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push(char(0x80 | (cp & 0x3F)));
  } else if (cp <= 0x1FFFFF) {
    out.push(char(0xF0 | (cp >> 18)));
    out.push(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push(char(0x80 | (cp & 0x3F)));
  }
}

// A byte that breaks a sequence is not consumed: C3 41 gives '?' and then 'A' on the next call.
// The 0 given at the end looks like a NUL in the text, so callers that care must test the length.
uint32_t getc(chars& text) {
  if (text.length == 0) return 0;
  uint8_t b = uint8_t(text.start[0]);
  ++text;
  if (b < 0x80) return b;
  int need;
  uint32_t cp, min;
  if (!lead_shape(b, need, cp, min)) return '?';
  for (int k = 0; k < need; ++k) {
    if (text.length == 0 || (uint8_t(text.start[0]) & 0xC0) != 0x80) return '?';
    cp = (cp << 6) | (uint8_t(text.start[0]) & 0x3F);
    ++text;
  }
  return disguised(cp, min) ? '?' : cp;
}

bool to_utf16(chars text, array<char16_t>& out, bool strict) {
  bool ok = true;
  bool first = true;
  size_t i = 0, n = text.length;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text.start);
  while (i < n) {
    uint8_t b = p[i++];
    if (b < 0x80) {
      out.push(char16_t(b));
      first = false;
      continue;
    }
    int need;
    uint32_t cp, min;
    if (!lead_shape(b, need, cp, min)) {  // stray continuation or 0xF8-0xFF: skipped
      ok = false;
      if (strict) return false;
      continue;
    }
    bool broken = false;
    for (int k = 0; k < need; ++k) {
      if (i < n && (p[i] & 0xC0) == 0x80) {
        cp = (cp << 6) | (p[i++] & 0x3F);
      } else {
        // Lenient example: E2 82 followed by 'A' gives 0x82 shifted to 0x2080, which is written,
        // and 'A' is then decoded on its own.
        cp <<= 6;  // a missing continuation contributes 0 bits
        broken = true;
      }
    }
    if (broken) {
      ok = false;
      if (strict) return false;
    }
    if (disguised(cp, min)) {
      ok = false;
      if (strict) return false;
      out.push(char16_t(replacement));
      first = false;
      continue;
    }
    // Only a mark before any output is dropped; later ones are kept as characters. Skipped stray
    // bytes leave first set, so a mark right after them still goes.
    if (cp == 0xFEFF && first && need == 2) {
      first = false;
      continue;
    }
    first = false;
    put16(cp, out);
  }
  return ok;
}

ustring to_ustring(chars text) {
  array<char16_t> buf;
  to_utf16(text, buf, false);
  return ustring(buf());
}

string from_utf16(wchars text, bool with_bom) {
  array<char> out;
  if (with_bom) {
    out.push('\xEF');
    out.push('\xBB');
    out.push('\xBF');
  }
  for (size_t i = 0; i < text.length; ++i) {
    uint32_t c = text.start[i];
    if (is_high(c) && i + 1 < text.length && is_low(text.start[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text.start[i + 1] - 0xDC00);
      ++i;
    }
    putc(c, out);
  }
  return string(out());
}

}  // namespace u8

namespace u16 {

uint32_t getc(wchars& text) {
  if (text.length == 0) return 0;
  uint32_t c = text.start[0];
  ++text;
  // A high surrogate followed by some other unit is returned alone, and that unit stays for the
  // next call.
  if (is_high(c)) {
    if (text.length == 0) return 0;
    if (is_low(text.start[0])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text.start[0] - 0xDC00);
      ++text;
    }
  }
  return c;
}

void putc(uint32_t cp, array<char16_t>& out) { put16(cp, out); }
void putc(uint32_t cp, ustring& out) {
  ustring_pusher p{out};
  put16(cp, p);
}

bool advance(wchars text, size_t& pos, long n) {
  if (pos > text.length) pos = text.length;
  while (n > 0 && pos < text.length) {
    // Two units are stepped over only when both halves are present, so an unpaired surrogate
    // counts as one code point and the index never runs past the end.
    pos += (is_high(text.start[pos]) && pos + 1 < text.length && is_low(text.start[pos + 1])) ? 2 : 1;
    --n;
  }
  while (n < 0 && pos > 0) {
    pos -= (is_low(text.start[pos - 1]) && pos >= 2 && is_high(text.start[pos - 2])) ? 2 : 1;
    ++n;
  }
  return n == 0;
}

}  // namespace u16

ustring utf8_to_ustring(chars text) { return u8::to_ustring(text); }
string ustring_to_utf8(wchars text) { return u8::from_utf16(text, false); }

ustring ansi_to_ustring(chars text) {
  // Windows takes the length as an int and fails on 0, so empty texts and lengths that would turn
  // negative in the cast stop here.
  if (text.length == 0 || text.length > 0x7FFFFFFF) return ustring();
  int n = MultiByteToWideChar(CP_THREAD_ACP, 0, text.start, int(text.length), nullptr, 0);
  ustring out;
  if (n <= 0 || !out.set_length(size_t(n), false)) return ustring();
  int got = MultiByteToWideChar(CP_ACP, 0, text.start, int(text.length), out.buffer(), n);
  if (got <= 0) return ustring();
  if (got < n) out.set_length(size_t(got), true);
  return out;
}

string ustring_to_ansi(wchars text) {
  if (text.length == 0 || text.length > 0x7FFFFFFF) return string();
  int n = WideCharToMultiByte(CP_THREAD_ACP, 0, text.start, int(text.length), nullptr, 0, nullptr, nullptr);
  string out;
  if (n <= 0 || !out.set_length(size_t(n), false)) return string();
  int got = WideCharToMultiByte(CP_ACP, 0, text.start, int(text.length), out.buffer(), n, nullptr, nullptr);
  if (got <= 0) return string();
  if (got < n) out.set_length(size_t(got), true);
  return out;
}

}  // namespace tool
