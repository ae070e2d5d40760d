// scanf over UTF-16 text: reads from a character source and hands each converted item to a sink
// instead of writing through pointers (the script scanf collects the items into an array). Also
// the small signed-integer reader of the path-data parser.
#pragma once
#include <cstdint>
#include "base/slice.h"

namespace tool {

// Characters to scan. `pushed_back` (0 = empty) is read before `get` is asked again.
struct scanf_source {
  virtual ~scanf_source() = default;
  // False at the end of the input.
  virtual bool get(char16_t& c) = 0;
  char16_t pushed_back = 0;
};

// The characters of a slice.
struct scanf_text_source : scanf_source {
  explicit scanf_text_source(wchars text) : text(text) {}
  bool get(char16_t& c) override {
    if (pos >= text.length) return false;
    c = text.start[pos++];
    return true;
  }
  wchars text;
  size_t pos = 0;
};

// Receives the converted items. Counts are the input characters consumed so far (%n).
struct scanf_sink {
  virtual ~scanf_sink() = default;
  virtual void put_chars(const char16_t* chars, size_t count) = 0;
  virtual void put_double(double v) = 0;
  virtual void put_float(float v) = 0;
  virtual void put_long(int32_t v) = 0;
  virtual void put_long_count(int32_t n) = 0;
  virtual void put_int(int32_t v) = 0;
  virtual void put_int_count(int32_t n) = 0;
  virtual void put_short(int16_t v) = 0;
  virtual void put_short_count(int16_t n) = 0;
};

// Scans the source by the zero-terminated format; answers the number of items handed to the sink.
// Conversions: e f g E G N (numbers; N gives an integer when the text has no fraction or
// exponent), d i u o x X b (integers), c, s, [set], n, with an optional '*', width and size letter
// (L, l, h). An unknown or unterminated conversion ends the scan.
int wide_scanf(scanf_source& source, scanf_sink& sink, const char16_t* format);

// An optional sign, white space, then decimal digits; advances the slice past them. False (slice
// unchanged) when no digit follows. Overflow wraps in 32 bits.
bool parse_signed_int(chars& text, int32_t& out);

}  // namespace tool
