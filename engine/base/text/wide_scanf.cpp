/*
 * Runs a scanf format over UTF-16 input. The scanner walks the format and hands each conversion to
 * convert, which gathers the accepted characters into a local array, converts that text and passes
 * the value to the sink; a step that fails ends the scan with the items counted so far. Input goes
 * through reader, whose push-back slot lives in the source, so the character that stopped one scan
 * is still there for the next scan of the same source. parse_signed_int stands apart and works on
 * a byte slice.
 */
#include "base/text/wide_scanf.h"
#include "base/array.h"
#include "base/number_read.h"

namespace tool {

namespace {

// The longest numeric field in characters; a larger width in the format is cut to it.
constexpr int k_number_width = 512;
constexpr int k_text_width = 65535;

bool is_c_space(char16_t c) { return c == ' ' || (c >= 9 && c <= 13); }
bool is_decimal(char16_t c) { return c >= '0' && c <= '9'; }

int digit_value(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Above every radix used here, so a character that is no digit fails each "< radix" test.
  return 99;
}

// The input side: reads through the push-back slot and counts what was consumed.
class reader {
 public:
  explicit reader(scanf_source& s) : src_(s) {}
  bool get(char16_t& c) {
    if (src_.pushed_back) {
      c = src_.pushed_back;
      src_.pushed_back = 0;
    } else if (!src_.get(c)) {
      return false;
    }
    ++consumed_;
    return true;
  }
  void unget(char16_t c) {
    src_.pushed_back = c;
    // Taking the count back keeps %n at the characters really consumed.
    --consumed_;
  }
  // Skips white space; false when the input ends.
  bool skip_space() {
    char16_t c;
    while (get(c))
      if (!is_c_space(c)) {
        unget(c);
        return true;
      }
    return false;
  }
  int32_t consumed() const { return consumed_; }

 private:
  scanf_source& src_;
  int32_t consumed_ = 0;
};

// One parsed conversion: "%*5ld" gives suppress, width 5, size 'l' and kind 'd'.
struct conversion {
  bool suppress = false;
  int width = 0;  // 0: none given
  char16_t size = 0;
  char16_t kind = 0;
};

// The 256 members of a scan set; characters above 255 never match.
struct scan_set {
  bool member[256] = {};
  bool matches(char16_t c) const { return c < 256 && member[c]; }
};

// Reads the set after '['; `f` ends past its ']'. False when the set is not closed.
bool read_scan_set(const char16_t*& f, scan_set& set) {
  bool negate = false;
  if (*f == '^') {
    negate = true;
    ++f;
  }
  bool in[256] = {};
  // A ']' in first place is a member, not the end: "[]a]" holds ']' and 'a'.
  bool first = true;
  for (;; first = false) {
    char16_t c = *f;
    if (c == 0) return false;
    if (c == ']' && !first) break;
    ++f;
    // A '-' makes a range only between two characters; in "[a-]" it is a member itself.
    if (*f == '-' && f[1] != ']' && f[1] != 0) {
      char16_t to = f[1];
      f += 2;
      // A reversed range adds nothing, and the 256 bound keeps a high upper end inside the table.
      for (unsigned x = c; x <= to && x < 256; ++x) in[x] = true;
    } else if (c < 256) {
      in[c] = true;
    }
  }
  ++f;
  for (int i = 0; i < 256; ++i) set.member[i] = in[i] != negate;
  return true;
}

// The state of one scan. items_ grows only when a value reached the sink, so suppressed fields and
// %n do not count.
class scanner {
 public:
  scanner(scanf_source& src, scanf_sink& sink) : in_(src), sink_(sink) {}

  int run(const char16_t* f) {
    while (*f) {
      char16_t fc = *f;
      if (is_c_space(fc)) {
        while (is_c_space(*f)) ++f;
        in_.skip_space();  // the end of the input here still lets a %n report
        continue;
      }
      // A literal, or "%%" for one percent sign, must match exactly, with no white space skipped
      // before it.
      if (fc != '%' || f[1] == '%') {
        f += fc == '%' ? 2 : 1;
        char16_t c;
        if (!in_.get(c)) return items_;
        if (c != fc) {
          in_.unget(c);
          return items_;
        }
        continue;
      }
      ++f;
      conversion cv;
      if (*f == '*') {
        cv.suppress = true;
        ++f;
      }
      while (is_decimal(*f)) {
        // Testing before the multiplication keeps the width from overflowing: the largest value
        // stored is 65534 * 10 + 9, and further digits are passed over.
        if (cv.width < k_text_width) cv.width = cv.width * 10 + (*f - '0');
        ++f;
      }
      if (*f == 'L' || *f == 'l' || *f == 'h') cv.size = *f++;
      cv.kind = *f;
      // The format ended inside a conversion; returning here keeps f from stepping past the
      // terminator.
      if (cv.kind == 0) return items_;
      ++f;
      if (!convert(cv, f)) return items_;
    }
    return items_;
  }

 private:
  void item() { ++items_; }

  bool convert(const conversion& cv, const char16_t*& f) {
    switch (cv.kind) {
      case 'n': {
        if (cv.suppress) return true;
        int32_t n = in_.consumed();
        if (cv.size == 'h')
          sink_.put_short_count(int16_t(n));
        else if (cv.size == 'l')
          sink_.put_long_count(n);
        else
          sink_.put_int_count(n);
        return true;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'E':
      case 'G':
      case 'N':
        return in_.skip_space() && read_real(cv);
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
      case 'b':
        return in_.skip_space() && read_integer(cv);
      case 's':
        return in_.skip_space() && read_word(cv);
      // Unlike the numbers and %s, %c and %[ take white space as input instead of skipping it.
      case 'c':
        return read_chars(cv);
      case '[': {
        scan_set set;
        if (!read_scan_set(f, set)) return false;
        return read_set(cv, set);
      }
      default:
        return false;
    }
  }

  static int number_width(const conversion& cv) {
    return cv.width == 0 || cv.width > k_number_width ? k_number_width : cv.width;
  }
  static int text_width(const conversion& cv) { return cv.width == 0 ? k_text_width : cv.width; }

  // Takes the next character into `text` when it passes `test` and the width allows.
  template <typename Test>
  bool take(array<char16_t>& text, int width, Test test) {
    // The width is tested before reading, so a full field leaves the next character in the source.
    if (text.length() >= width) return false;
    char16_t c;
    if (!in_.get(c)) return false;
    if (!test(c)) {
      in_.unget(c);
      return false;
    }
    text.push(c);
    return true;
  }

  int take_digits(array<char16_t>& text, int width, int radix) {
    int n = 0;
    while (take(text, width, [radix](char16_t c) { return digit_value(c) < radix; })) ++n;
    return n;
  }

  bool read_real(const conversion& cv) {
    int width = number_width(cv);
    array<char16_t> text;
    take(text, width, [](char16_t c) { return c == '+' || c == '-'; });
    int digits = take_digits(text, width, 10);
    bool integral = true;
    if (take(text, width, [](char16_t c) { return c == '.'; })) {
      integral = false;
      digits += take_digits(text, width, 10);
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." fails. Characters
    // taken before a failure stay consumed, since the slot holds just one.
    if (digits == 0) return false;
    if (take(text, width, [](char16_t c) { return c == 'e' || c == 'E'; })) {
      integral = false;
      take(text, width, [](char16_t c) { return c == '+' || c == '-'; });
      take_digits(text, width, 10);
    }
    // Tested after the reading, so that a suppressed field is still consumed.
    if (cv.suppress) return true;
    wchars t = text();
    if (cv.kind == 'N' && integral) {
      int32_t v = 0;
      to_int(t, v, 10);
      sink_.put_int_count(v);
    } else {
      double v = 0;
      // Text that does not convert to its end counts as 0 and is still handed over as an item.
      if (!to_double(t, v) || !t.empty()) v = 0;
      if (cv.size == 'l' || cv.size == 'L')
        sink_.put_double(v);
      else
        sink_.put_float(float(v));
    }
    item();
    return true;
  }

  bool read_integer(const conversion& cv) {
    int width = number_width(cv);
    array<char16_t> text;
    take(text, width, [](char16_t c) { return c == '+' || c == '-'; });
    int radix = cv.kind == 'x' || cv.kind == 'X' ? 16 : cv.kind == 'b' ? 2 : cv.kind == 'o' ? 8 : 10;
    // %i starts out decimal and lets the prefix choose the radix: "17" is 17, "017" is 15 and
    // "0x1F" is 31.
    bool prefixable = radix == 16 || cv.kind == 'i';
    int limit = width;  // for the digits and sign kept in `text`
    int digits = 0;
    if (prefixable && take(text, width, [](char16_t c) { return c == '0'; })) {
      // The leading 0 counts as a digit, so a lone "0" passes the test below.
      digits = 1;
      // The 'x' goes into an array of its own, so it never gets into the digits to convert.
      array<char16_t> x;
      if (take(x, width - text.length(), [](char16_t c) { return c == 'x' || c == 'X'; })) {
        radix = 16;
        text.size(text.length() - 1);  // "0x" is a prefix, not a digit
        // The prefix still uses up two places of the width: with "%4x" the input "0x1F2" leaves
        // room for "1F", and the '2' stays unread.
        limit = width - 2;
        if (take_digits(text, limit, 16) == 0) text.push(u'0');  // "0x" alone reads as 0
      } else if (cv.kind == 'i') {
        radix = 8;
      }
    }
    digits += take_digits(text, limit, radix);
    if (digits == 0) return false;
    if (cv.suppress) return true;
    wchars t = text();
    int32_t v = 0;
    if (cv.kind == 'd' || cv.kind == 'i') {
      to_int(t, v, unsigned(radix));
    } else {
      // The unsigned reader has no sign: apply it here, wrapping as C does.
      bool negative = t.length && t[0] == '-';
      if (t.length && (t[0] == '-' || t[0] == '+')) ++t;
      uint32_t u = 0;
      to_uint(t, u, unsigned(radix));
      // For "-1" u is 1, and 0u - 1 is 0xFFFFFFFF, handed over as -1.
      v = int32_t(negative ? 0u - u : u);
    }
    if (cv.size == 'l')
      sink_.put_long(v);
    else if (cv.size == 'h')
      sink_.put_short(int16_t(v));
    else
      sink_.put_int(v);
    item();
    return true;
  }

  // convert has run skip_space first, which succeeds only on a character that is not white space,
  // so an empty word is not tested for here.
  bool read_word(const conversion& cv) {
    array<char16_t> text;
    int width = text_width(cv);
    while (take(text, width, [](char16_t c) { return !is_c_space(c); })) {
    }
    return put_text(cv, text);
  }

  // Accepts fewer characters than the width when the input ends early; only none at all is a
  // failure.
  bool read_chars(const conversion& cv) {
    array<char16_t> text;
    int width = cv.width == 0 ? 1 : cv.width;
    char16_t c;
    while (text.length() < width && in_.get(c)) text.push(c);
    if (text.is_empty()) return false;
    return put_text(cv, text);
  }

  bool read_set(const conversion& cv, const scan_set& set) {
    array<char16_t> text;
    int width = text_width(cv);
    while (take(text, width, [&set](char16_t c) { return set.matches(c); })) {
    }
    if (text.is_empty()) return false;
    return put_text(cv, text);
  }

  // The characters lie in the caller's local array, so a sink has to copy what it wants to keep.
  bool put_text(const conversion& cv, const array<char16_t>& text) {
    if (cv.suppress) return true;
    sink_.put_chars(text.head(), size_t(text.length()));
    item();
    return true;
  }

  reader in_;
  scanf_sink& sink_;
  int items_ = 0;
};

}  // namespace

int wide_scanf(scanf_source& source, scanf_sink& sink, const char16_t* format) {
  if (!format) return 0;
  return scanner(source, sink).run(format);
}

bool parse_signed_int(chars& text, int32_t& out) {
  // Works on a copy that is stored back only on success.
  chars t = text;
  bool negative = false;
  if (t.length && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    ++t;
  }
  while (t.length && (t[0] == ' ' || (t[0] >= 9 && t[0] <= 13))) ++t;
  if (!t.length || !is_decimal(char16_t(t[0]))) return false;
  // Unsigned, so that overflow wraps: "4294967297" reads as 1.
  uint32_t v = 0;
  while (t.length && is_decimal(char16_t(t[0]))) {
    v = v * 10 + uint32_t(t[0] - '0');
    ++t;
  }
  out = int32_t(negative ? 0u - v : v);
  text = t;
  return true;
}

}  // namespace tool
