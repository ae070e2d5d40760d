// The engine's printf: one formatter behind every formatted string and diagnostic.
//
// Conversions: d i u o x X p c C s S f e E g G % and w (skips the next format character).
// Lengths: h (16-bit u/o/x), l (32 bits), ll (64 bits), L (long double for floating point).
// 's' takes text of the format's own width (char16_t* in a wide format), 'S' and 'C' the other
// width, converted through the ANSI code page. Floating point is always written in fixed notation;
// 'g' drops trailing zeros. "%n" is not supported: format strings can come from documents and
// scripts, so the formatter never writes through an argument pointer.
// Widths and integer precisions are capped at format_max_field characters.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include "base/array.h"

namespace tool {

inline constexpr int format_max_field = 0x7FFF;

// Formats into a buffer: characters at indexes below the limit are stored, the rest only counted.
// With a non-zero limit the text is terminated with a zero at min(count, limit - 1). Returns the
// length of the complete output, whatever the limit.
size_t format_engine(char* buffer, size_t limit, const char* format, va_list args);
size_t format_engine(char16_t* buffer, size_t limit, const char16_t* format, va_list args);

// Formats into a stream character by character; the count grows only for characters the stream
// accepted.
size_t format_engine(stream_o<char>& out, const char* format, va_list args);
size_t format_engine(stream_o<uint8_t>& out, const char* format, va_list args);
size_t format_engine(stream_o<char16_t>& out, const char16_t* format, va_list args);

// Fixed buffers: the narrow one formats with the limit 1,023, so it keeps at most 1,022 characters
// and the terminator; the wide one takes the caller's limit.
size_t format_fixed(char (&buffer)[1024], const char* format, ...);
size_t format_fixed(char16_t* buffer, size_t limit, const char16_t* format, ...);

}  // namespace tool
