#include "base/format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include "base/string.h"
#include "base/utf.h"

namespace tool {

namespace {

// Sinks take single characters, runs of one character and runs of text, and keep the count.

template <typename C>
struct buffer_sink {
  C* buffer;
  size_t limit;
  size_t count = 0;

  // count runs past limit once the output is cut, so it is compared first; otherwise limit - count
  // would wrap. With limit 8 and count 5, a run of 10 gets room for 3.
  size_t room(size_t n) const { return count < limit ? std::min(n, limit - count) : 0; }
  void put(C c) {
    if (count < limit) buffer[count] = c;
    ++count;
  }
  void fill(C c, size_t n) {
    if (size_t r = room(n)) std::fill_n(buffer + count, r, c);
    count += n;
  }
  void write(const C* s, size_t n) {
    if (size_t r = room(n)) std::memcpy(buffer + count, s, r * sizeof(C));
    count += n;
  }
};

template <typename C, typename T>
struct stream_sink {
  stream_o<T>& out;
  size_t count = 0;

  void put(C c) {
    // T may differ from C: a byte stream is fed by the narrow formatter, hence the cast.
    if (out.put(T(c))) ++count;
  }
  void fill(C c, size_t n) {
    while (n--) put(c);
  }
  void write(const C* s, size_t n) {
    for (size_t i = 0; i < n; ++i) put(s[i]);
  }
};

// The output of format_args: a stack buffer that spills into a growable array.
template <typename C>
struct local_sink {
  static constexpr size_t small_size = 256;
  C small[small_size];
  size_t used = 0;
  array<C> spill;
  size_t count = 0;

  // Spilled text comes before whatever is in the small buffer, so anything that goes straight to
  // spill must flush first to keep the order.
  void flush() {
    if (used) spill.push(small, int(used));
    used = 0;
  }
  void put(C c) {
    if (used == small_size) flush();
    small[used++] = c;
    ++count;
  }
  void fill(C c, size_t n) {
    count += n;
    while (n) {
      if (used == small_size) flush();
      size_t k = std::min(n, small_size - used);
      std::fill_n(small + used, k, c);
      used += k;
      n -= k;
    }
  }
  void write(const C* s, size_t n) {
    count += n;
    // With 200 used and 100 to write, the 200 are flushed and the 100 start the buffer again. A
    // run of 256 or more would not fit even then and goes directly to the array.
    if (n > small_size - used) {
      flush();
      if (n >= small_size) {
        spill.push(s, int(n));
        return;
      }
    }
    std::memcpy(small + used, s, n * sizeof(C));
    used += n;
  }
  template <typename S>
  S result() {
    // Output of up to 256 characters never spills, so the result is built from the stack buffer
    // alone. Once something has spilled, the tail must join it first.
    if (spill.is_empty()) return S(small, used);
    flush();
    return S(spill());
  }
};

// Text of the other width, converted through the ANSI code page.
string convert_other(wchars text) { return ustring_to_ansi(text); }
ustring convert_other(chars text) { return ansi_to_ustring(text); }

template <typename T>
size_t bounded_length(const T* s, size_t bound) {
  // The bound is tested before the character is read, so s[bound] is never touched.
  size_t n = 0;
  while (n < bound && s[n]) ++n;
  return n;
}

// Indexed by the number of fraction digits, 0 to 16; floating() caps its precision to match the
// last entry.
const uint64_t powers_of_ten[17] = {1,
                                    10,
                                    100,
                                    1000,
                                    10000,
                                    100000,
                                    1000000,
                                    10000000,
                                    100000000,
                                    1000000000,
                                    10000000000ull,
                                    100000000000ull,
                                    1000000000000ull,
                                    10000000000000ull,
                                    100000000000000ull,
                                    1000000000000000ull,
                                    10000000000000000ull};

struct field {
  // When flags conflict, zero wins over left for numbers, and plus wins over space.
  bool left = false, plus = false, space = false, zero = false;
  int width = 0;
  int precision = -1;  // unset
  char length = 0;     // 'h', 'l', 'q' (ll) or 'L'
};

template <typename C, typename Sink>
class formatter {
  using other = std::conditional_t<std::is_same_v<C, char>, char16_t, char>;
  Sink& out_;
  va_list* args_;

  template <size_t N>
  void write_ascii(const char (&text)[N]) {
    for (size_t i = 0; i + 1 < N; ++i) out_.put(C(text[i]));
  }

  // Zero means no sign: callers test it both before writing the sign and when counting it into the
  // body.
  C sign_of(const field& f, bool negative) const {
    if (negative) return C('-');
    if (f.plus) return C('+');
    if (f.space) return C(' ');
    return 0;
  }

  // The sign travels apart from the magnitude so that zeros can go between them. "%+8.5d" with 42
  // has n 2, lead 3, body 6 and pad 2, giving two spaces and "+00042". "%08d" with -42 has body 3
  // and pad 5, giving "-0000042".
  void integer(const field& f, uint64_t magnitude, C sign, unsigned base, bool upper) {
    char ascii[24];  // 22 octal digits for 64 bits
    char* end = std::to_chars(ascii, ascii + sizeof ascii, magnitude, int(base)).ptr;
    size_t n = size_t(end - ascii);
    C digits[24];
    // to_chars writes lowercase hex digits, so 'X' shifts the letters here while widening to C.
    for (size_t i = 0; i < n; ++i) digits[i] = C(upper && ascii[i] >= 'a' ? ascii[i] - 'a' + 'A' : ascii[i]);
    size_t precision = f.precision < 0 ? 0 : size_t(std::min(f.precision, format_max_field));
    size_t lead = precision > n ? precision - n : 0;
    size_t body = std::max(precision, n) + (sign ? 1 : 0);
    size_t pad = size_t(f.width) > body ? size_t(f.width) - body : 0;
    if (f.zero) {
      if (sign) out_.put(sign);
      out_.fill(C('0'), std::max(lead, pad));
      out_.write(digits, n);
    } else if (f.left) {
      if (sign) out_.put(sign);
      out_.fill(C('0'), lead);
      out_.write(digits, n);
      out_.fill(C(' '), pad);
    } else {
      out_.fill(C(' '), pad);
      if (sign) out_.put(sign);
      out_.fill(C('0'), lead);
      out_.write(digits, n);
    }
  }

  // The budget is the precision (the text's length when unset), or the width when that is
  // greater; padding and text together never exceed it.
  size_t budget(const field& f, size_t length) const {
    size_t p = f.precision < 0 ? length : size_t(f.precision);
    return size_t(f.width) > p ? size_t(f.width) : p;
  }
  // How far a text may be read: with a precision it need not be terminated.
  size_t scan_bound(const field& f) const { return f.precision < 0 ? SIZE_MAX : budget(f, 0); }

  void text(const field& f, const C* s, size_t length) {
    // Example: "%5.3s" with "ab" has b 5, pad 3 and n 2. "%.3s" with "abcdef" is scanned to length
    // 3 and writes "abc". pad is held to b, so b - pad cannot wrap.
    size_t b = budget(f, length);
    size_t pad = std::min(size_t(f.width) > length ? size_t(f.width) - length : 0, b);
    size_t n = std::min(length, b - pad);
    if (!f.left) out_.fill(C(' '), pad);
    out_.write(s, n);
    if (f.left) out_.fill(C(' '), pad);
  }

  void own_text(const field& f, const C* s) {
    static const C null_text[] = {'<', 'N', 'U', 'L', 'L', '>', 0};
    // The replacement obeys the field like any other text: "%.3s" with null writes "<NU".
    if (!s) s = null_text;
    text(f, s, bounded_length(s, scan_bound(f)));
  }

  void other_text(const field& f, const other* s) {
    if (!s) return own_text(f, nullptr);
    // The budget also bounds the source characters read, so unterminated text stays in bounds.
    auto converted = convert_other(slice<other>(s, bounded_length(s, scan_bound(f))));
    // Conversion can change the length, so padding and the final cut are measured on the converted
    // text.
    text(f, converted.chars(), converted.length());
  }

  void other_char(int value) {
    if constexpr (sizeof(C) == 1) {
      char16_t w = char16_t(value);
      // Low codes skip the code-page call. The rest may convert to several bytes, which is why
      // they go through write and not put.
      if (w < 127) return out_.put(C(w));
      string a = ustring_to_ansi(wchars(&w, 1));
      out_.write(a.chars(), a.length());
    } else {
      uint8_t b = uint8_t(value);
      out_.put(b < 127 ? C(b) : C('?'));
    }
  }

  void floating(const field& f, C conversion, double v) {
    // NaN is handled first because v < 0 is false for it. Neither it nor infinity is padded to the
    // width.
    if (std::isnan(v)) return write_ascii("#NAN");
    C sign = sign_of(f, v < 0);
    if (v < 0) v = -v;
    if (std::isinf(v)) {
      if (sign) out_.put(sign);
      return write_ascii("#INF");
    }
    int precision = f.precision < 0 ? 6 : std::min(f.precision, 16);
    char int_digits[320];  // DBL_MAX has 309
    size_t ni = 0;
    uint64_t fraction = 0;
    // Below 2^63 the whole part fits a uint64_t, which the cast needs. Larger doubles have no
    // fraction, so fraction stays 0 for them.
    if (v < 9223372036854775808.0) {
      double whole = std::trunc(v);
      uint64_t ip = uint64_t(whole);
      uint64_t scale = powers_of_ten[precision];
      // Half up on the binary value: 2.5 gives 3 with no fraction digits.
      fraction = uint64_t(std::floor((v - whole) * double(scale) + 0.5));
      // Rounding can carry into the whole part: 0.999 with two digits scales to 99.9, rounds to
      // 100, and becomes whole 1 with fraction 0, written "1.00".
      if (fraction >= scale) {
        fraction -= scale;
        ++ip;
      }
      ni = size_t(std::to_chars(int_digits, int_digits + sizeof int_digits, ip).ptr - int_digits);
    } else {
      // Integral from here on: the exact decimal digits.
      auto r = std::to_chars(int_digits, int_digits + sizeof int_digits, v, std::chars_format::fixed, 0);
      ni = size_t(r.ptr - int_digits);
    }
    // Room for the integer digits, the point and the 16 fraction digits that the precision cap
    // allows.
    C digits[320 + 1 + 16];
    size_t n = 0;
    for (size_t i = 0; i < ni; ++i) digits[n++] = C(int_digits[i]);
    size_t body = n + (sign ? 1 : 0) + (precision > 0 ? size_t(precision) + 1 : 0);
    size_t pad = size_t(f.width) > body ? size_t(f.width) - body : 0;
    if (precision > 0) {
      digits[n] = C('.');
      // Filled from the right so that leading zeros of the fraction appear: 1.05 with three digits
      // has fraction 50, stored as 0, 5, 0.
      for (int i = precision; i > 0; --i) {
        digits[n + size_t(i)] = C('0' + fraction % 10);
        fraction /= 10;
      }
      size_t nf = size_t(precision);
      if (conversion == 'g' || conversion == 'G')
        while (nf > 0 && digits[n + nf] == C('0')) --nf;
      // When 'g' strips every fraction digit, n stays at the integer part and the point is dropped
      // too: 3.0 becomes "3".
      if (nf > 0) n += nf + 1;
    }
    if (f.zero) {
      if (sign) out_.put(sign);
      out_.fill(C('0'), pad);
      out_.write(digits, n);
    } else if (f.left) {
      if (sign) out_.put(sign);
      out_.write(digits, n);
      out_.fill(C(' '), pad);
    } else {
      out_.fill(C(' '), pad);
      if (sign) out_.put(sign);
      out_.write(digits, n);
    }
  }

  static bool is_digit(C c) { return c >= C('0') && c <= C('9'); }

  // Reads digits, saturating at the cap.
  static int read_number(const C*& p, int cap) {
    int n = 0;
    while (is_digit(*p)) {
      // The 64-bit product cannot overflow, as n is at most INT_MAX. Digits past the cap are still
      // consumed, so "%99999d" has width 32767 and parsing resumes at the 'd'. With no digits the
      // result is 0, so "%.f" means precision 0.
      n = int(std::min<int64_t>(int64_t(n) * 10 + (*p - C('0')), cap));
      ++p;
    }
    return n;
  }

  void convert(const field& f, C c) {
    va_list& ap = *args_;
    switch (c) {
      case 'd':
      case 'i': {
        // The type given to va_arg must match what the caller passed after promotion; a mismatch
        // would misread this argument and the following ones.
        int64_t v = f.length == 'q'   ? int64_t(va_arg(ap, long long))
                    : f.length == 'l' ? int64_t(va_arg(ap, long))
                                      : int64_t(va_arg(ap, int));
        // Negating as unsigned also works for the most negative value, whose magnitude, 2^63, no
        // int64_t can hold.
        uint64_t magnitude = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
        return integer(f, magnitude, sign_of(f, v < 0), 10, false);
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        uint64_t v = f.length == 'q'   ? uint64_t(va_arg(ap, unsigned long long))
                     : f.length == 'l' ? uint64_t(va_arg(ap, unsigned long))
                                       : uint64_t(va_arg(ap, unsigned));
        // A short arrives promoted to int, so -1 with "%hx" must be cut to 16 bits to give "ffff".
        if (f.length == 'h') v = uint16_t(v);
        // A zero sign is passed, so '+' and space have no effect on unsigned conversions.
        return integer(f, v, 0, c == 'u' ? 10 : c == 'o' ? 8 : 16, c == 'X');
      }
      case 'p':
        return integer(f, uint64_t(uintptr_t(va_arg(ap, void*))), 0, 16, false);
      case 'c':
        // Characters ignore width and precision.
        return out_.put(C(va_arg(ap, int)));
      case 'C':
        return other_char(va_arg(ap, int));
      case 's':
        return own_text(f, va_arg(ap, const C*));
      case 'S':
        return other_text(f, va_arg(ap, const other*));
      case 'f':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
        // A float argument has already been promoted to double; long double must be taken as its
        // own type.
        return floating(f, c, f.length == 'L' ? double(va_arg(ap, long double)) : va_arg(ap, double));
      case '%':
        return out_.put(C('%'));
      default:  // unknown conversions, and 'n': nothing written, no argument taken
        return;
    }
  }

 public:
  formatter(Sink& out, va_list* args) : out_(out), args_(args) {}

  void run(const C* p) {
    if (!p) return;
    for (;;) {
      const C* run_start = p;
      while (*p && *p != C('%')) ++p;
      if (p != run_start) out_.write(run_start, size_t(p - run_start));
      if (!*p) return;
      ++p;
      field f;
      // Flags may come in any order and repeat; '#' is accepted without effect. A '0' here is
      // always a flag, so a width starts at the first nonzero digit.
      for (;; ++p) {
        if (*p == C('-'))
          f.left = true;
        else if (*p == C('+'))
          f.plus = true;
        else if (*p == C(' '))
          f.space = true;
        else if (*p == C('0'))
          f.zero = true;
        else if (*p != C('#'))
          break;
      }
      if (*p == C('*')) {
        ++p;
        int w = va_arg(*args_, int);
        if (w < 0) {  // a negative width from an argument left-justifies
          f.left = true;
          // INT_MIN has no positive counterpart, so it maps to INT_MAX before the cap.
          w = w == INT_MIN ? INT_MAX : -w;
        }
        f.width = std::min(w, format_max_field);
      } else {
        f.width = read_number(p, format_max_field);
      }
      if (*p == C('.')) {
        ++p;
        if (*p == C('*')) {
          ++p;
          int v = va_arg(*args_, int);
          // A negative precision from an argument counts as unset, so each conversion uses its
          // default.
          f.precision = v < 0 ? -1 : v;
        } else {
          // Only the int range limits it here, since text may be long; integer() and floating()
          // apply their own caps.
          f.precision = read_number(p, INT_MAX);
        }
      }
      if (*p == C('h')) {
        f.length = 'h';
        while (*p == C('h')) ++p;
      } else if (*p == C('l')) {
        ++p;
        f.length = 'l';
        if (*p == C('l')) {
          ++p;
          f.length = 'q';
        }
      } else if (*p == C('L')) {
        ++p;
        f.length = 'L';
      }
      C c = *p;
      // A format that ends inside a conversion stops quietly: "50%" writes "50".
      if (!c) return;
      ++p;
      if (c == C('w')) {
        // The check keeps p from stepping past the terminator when 'w' is the last character.
        if (*p) ++p;
        continue;
      }
      convert(f, c);
    }
  }
};

template <typename C, typename Sink>
void run_engine(Sink& sink, const C* format, va_list args) {
  // The formatter needs a pointer to a real va_list, but a parameter of that type may have decayed
  // to a pointer. The copy solves this and leaves the caller's list to the caller.
  va_list ap;
  va_copy(ap, args);
  formatter<C, Sink>(sink, &ap).run(format);
  va_end(ap);
}

template <typename C>
size_t to_buffer(C* buffer, size_t limit, const C* format, va_list args) {
  // A null buffer turns the call into a pure length count.
  if (!buffer) limit = 0;
  buffer_sink<C> sink{buffer, limit};
  run_engine(sink, format, args);
  // When the output fills the buffer, the terminator replaces the last stored character. With
  // limit 8 and 10 characters, 7 remain and 10 is returned.
  if (limit) buffer[std::min(sink.count, limit - 1)] = 0;
  return sink.count;
}

template <typename C, typename T>
size_t to_stream(stream_o<T>& out, const C* format, va_list args) {
  stream_sink<C, T> sink{out};
  run_engine(sink, format, args);
  return sink.count;
}

}  // namespace

size_t format_engine(char* buffer, size_t limit, const char* format, va_list args) {
  return to_buffer(buffer, limit, format, args);
}
size_t format_engine(char16_t* buffer, size_t limit, const char16_t* format, va_list args) {
  return to_buffer(buffer, limit, format, args);
}
size_t format_engine(stream_o<char>& out, const char* format, va_list args) {
  return to_stream(out, format, args);
}
size_t format_engine(stream_o<uint8_t>& out, const char* format, va_list args) {
  return to_stream(out, format, args);
}
size_t format_engine(stream_o<char16_t>& out, const char16_t* format, va_list args) {
  return to_stream(out, format, args);
}

size_t format_fixed(char (&buffer)[1024], const char* format, ...) {
  va_list args;
  va_start(args, format);
  // A result above 1,022 tells the caller that the text was cut.
  size_t n = to_buffer(buffer, 1023, format, args);
  va_end(args);
  return n;
}

size_t format_fixed(char16_t* buffer, size_t limit, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  size_t n = to_buffer(buffer, limit, format, args);
  va_end(args);
  return n;
}

template <>
string string::format_args(const char* fmt, va_list args) {
  local_sink<char> sink;
  run_engine(sink, fmt, args);
  return sink.result<string>();
}

template <>
ustring ustring::format_args(const char16_t* fmt, va_list args) {
  local_sink<char16_t> sink;
  run_engine(sink, fmt, args);
  return sink.result<ustring>();
}

template <>
string string::format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  string s = format_args(fmt, args);
  va_end(args);
  return s;
}

template <>
ustring ustring::format(const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  ustring s = format_args(fmt, args);
  va_end(args);
  return s;
}

}  // namespace tool
