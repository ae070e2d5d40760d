/*
 * Converts between UTF-8 and UTF-16 one code point at a time. Each converter decodes and checks
 * its input, then passes code points to a writer that encodes them, stores what fits and counts
 * everything. One pass therefore both fills a buffer and measures the size needed, and a length
 * above the capacity means the output was cut, possibly inside a character. The whole-string forms
 * allocate for the worst case and shrink to the counted length.
 */
#include "sys/nls/utf.h"

namespace sys {
namespace {

constexpr char16_t k_replacement = 0xFFFD;

class utf16_writer {
 public:
  utf16_writer(char16_t* out, size_t capacity) : out_(out), capacity_(capacity) {}
  void put(char32_t c) {
    if (c < 0x10000) {
      unit(static_cast<char16_t>(c));
    } else {
      // U+1F600 leaves 0xF600 here: the top ten bits, 0x3D, give D83D and the low ten, 0x200, give
      // DE00.
      c -= 0x10000;
      unit(static_cast<char16_t>(0xD800 + (c >> 10)));
      unit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  size_t length() const { return length_; }

 private:
  void unit(char16_t u) {
    // Counting goes on past the capacity, so a null buffer with capacity 0 just measures.
    if (length_ < capacity_) out_[length_] = u;
    ++length_;
  }
  char16_t* out_;
  size_t capacity_;
  size_t length_ = 0;
};

class utf8_writer {
 public:
  utf8_writer(char* out, size_t capacity) : out_(out), capacity_(capacity) {}
  void put(char32_t c) {
    if (c < 0x80) {
      byte(c);
    } else if (c < 0x800) {
      byte(0xC0 | (c >> 6));
      byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      byte(0xE0 | (c >> 12));
      byte(0x80 | ((c >> 6) & 0x3F));
      byte(0x80 | (c & 0x3F));
    } else {
      byte(0xF0 | (c >> 18));
      byte(0x80 | ((c >> 12) & 0x3F));
      byte(0x80 | ((c >> 6) & 0x3F));
      byte(0x80 | (c & 0x3F));
    }
  }
  size_t length() const { return length_; }

 private:
  void byte(char32_t b) {
    if (length_ < capacity_) out_[length_] = static_cast<char>(b);
    ++length_;
  }
  char* out_;
  size_t capacity_;
  size_t length_ = 0;
};

}  // namespace

utf_result utf8_to_utf16(const char* in, size_t size, char16_t* out, size_t capacity, bool stop_on_invalid) {
  const auto* s = reinterpret_cast<const unsigned char*>(in);
  utf16_writer w(out, capacity);
  size_t i = 0;
  bool invalid = false;
  while (i < size) {
    unsigned char b = s[i];
    if (b < 0x80) {
      w.put(b);
      ++i;
      continue;
    }
    // The second byte's range is narrowed for E0, ED, F0 and F4, which is what rules out overlong
    // forms, surrogates and values past U+10FFFF without decoding them first.
    int need;
    char32_t c;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      c = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      c = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      // No sequence starts with this byte. A need of -1 skips the loop below and can't equal
      // `got`, so the byte counts as ill-formed by itself.
      need = -1;
      c = 0;
    }
    ++i;
    int got = 0;
    // E2 82 AC builds 0x02, 0x82, then 0x20AC. The narrowed range holds for the second byte alone,
    // hence the reset inside the loop. A byte that doesn't fit isn't consumed: the outer loop
    // takes it as a new start, so ED A0 80 gives three replacements.
    while (got < need && i < size && s[i] >= lo && s[i] <= hi) {
      c = (c << 6) | (s[i] & 0x3F);
      lo = 0x80;
      hi = 0xBF;
      ++i;
      ++got;
    }
    if (got == need) {
      w.put(c);
      continue;
    }
    invalid = true;
    if (stop_on_invalid) break;
    w.put(k_replacement);
  }
  return {w.length(), invalid};
}

utf_result utf16_to_utf8(const char16_t* in, size_t size, char* out, size_t capacity, bool stop_on_invalid) {
  utf8_writer w(out, capacity);
  bool invalid = false;
  for (size_t i = 0; i < size; ++i) {
    char32_t c = in[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < size && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
        ++i;
      } else {
        invalid = true;
        // The returned length then covers only the text before the lone surrogate.
        if (stop_on_invalid) break;
        c = k_replacement;
      }
    }
    w.put(c);
  }
  return {w.length(), invalid};
}

std::u16string to_utf16(std::string_view text) {
  // No input byte yields more than one unit: four bytes make a pair, and a replacement uses up at
  // least one byte.
  std::u16string out(text.size(), u'\0');
  out.resize(utf8_to_utf16(text.data(), text.size(), out.data(), out.size(), false).length);
  return out;
}

std::string to_utf8(std::u16string_view text) {
  // A single unit needs at most three bytes, U+FFFD included, and a surrogate pair needs four for
  // its two units.
  std::string out(text.size() * 3, '\0');
  out.resize(utf16_to_utf8(text.data(), text.size(), out.data(), out.size(), false).length);
  return out;
}

}  // namespace sys
