#include "base/xjson_lexer.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tool::xjson {

namespace {

constexpr auto is_digit = lexer::is_digit;
constexpr bool is_hex(char16_t c) { return is_digit(c) || unsigned((c | 0x20) - u'a') <= 5; }
bool is_date_char(char16_t c) {
  return is_digit(c) || c == u'-' || c == u'+' || c == u'T' || c == u'Z' || c == u't' || c == u'z' || c == u':';
}
unsigned hex_value(char16_t c) { return is_digit(c) ? unsigned(c - u'0') : unsigned((c | 0x20) - u'a' + 10); }

// A character outside Latin-1 must not pose as one of the token codes from 256 up.
constexpr int token_other = 262;

// What the first character of a token says it is; one look-up instead of a chain of tests.
enum char_class : uint8_t { k_char, k_space, k_quote, k_hash, k_paren, k_slash, k_sign, k_digit, k_name };

constexpr auto char_classes = [] {
  struct table {
    uint8_t of[256] = {};
  } t;
  for (int c = 0; c < 256; ++c) {
    char_class k = k_char;
    if (lexer::is_space(char16_t(c)))
      k = k_space;
    else if (is_digit(char16_t(c)))
      k = k_digit;
    else if (lexer::is_letter(char16_t(c)) || c == '_')
      k = k_name;
    else if (c == '"' || c == '\'')
      k = k_quote;
    else if (c == '#')
      k = k_hash;
    else if (c == '(')
      k = k_paren;
    else if (c == '/')
      k = k_slash;
    else if (c == '+' || c == '-')
      k = k_sign;
    t.of[c] = k;
  }
  return t;
}();

// Skips the run of characters that `keep` accepts. Eight characters at a time while eight are left
// (`stops` answers the movemask bits of the characters that end the run), then one at a time, so
// nothing past `end` is ever read.
#if defined(__SSE2__)
template <typename Stops, typename Keep>
inline const char16_t* skip_run(const char16_t* p, const char16_t* end, Stops stops, Keep keep) {
  for (; end - p >= 8; p += 8) {
    unsigned m = stops(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    if (m) return p + (__builtin_ctz(m) >> 1);
  }
  while (p < end && keep(*p)) ++p;
  return p;
}

// Lanes of `v` within [lo, lo + span], as movemask bits.
inline unsigned lanes_within(__m128i v, char16_t lo, char16_t span) {
  __m128i off = _mm_sub_epi16(v, _mm_set1_epi16(short(lo)));
  return unsigned(_mm_movemask_epi8(
      _mm_cmpeq_epi16(_mm_subs_epu16(off, _mm_set1_epi16(short(span))), _mm_setzero_si128())));
}
inline unsigned lanes_equal(__m128i v, char16_t c) {
  return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16(short(c)))));
}

const char16_t* skip_digits(const char16_t* p, const char16_t* end) {
  return skip_run(
      p, end, [](__m128i v) { return ~lanes_within(v, u'0', 9) & 0xffffu; }, is_digit);
}
const char16_t* skip_name(const char16_t* p, const char16_t* end) {
  return skip_run(
      p, end,
      [](__m128i v) {
        unsigned keep = lanes_within(_mm_or_si128(v, _mm_set1_epi16(0x20)), u'a', u'z' - u'a') |
                        lanes_within(v, u'0', 9) | lanes_equal(v, u'_') | lanes_equal(v, u'-');
        return ~keep & 0xffffu;
      },
      lexer::is_name_char);
}
// The closing quote or a backslash.
const char16_t* find_quote(const char16_t* p, const char16_t* end, char16_t quote) {
  return skip_run(
      p, end, [quote](__m128i v) { return lanes_equal(v, quote) | lanes_equal(v, u'\\'); },
      [quote](char16_t c) { return c != quote && c != u'\\'; });
}
#else
const char16_t* skip_digits(const char16_t* p, const char16_t* end) {
  while (p < end && is_digit(*p)) ++p;
  return p;
}
const char16_t* skip_name(const char16_t* p, const char16_t* end) {
  while (p < end && lexer::is_name_char(*p)) ++p;
  return p;
}
const char16_t* find_quote(const char16_t* p, const char16_t* end, char16_t quote) {
  while (p < end && *p != quote && *p != u'\\') ++p;
  return p;
}
#endif

}  // namespace

int lexer::next() {
  if (pushed_back) {
    int t = pushed_back;
    pushed_back = 0;
    return t;
  }
  const char16_t* p = cur;
  for (;;) {
    while (p < end && is_space(*p)) ++p;
    if (p == end) {
      cur = p;
      token = wchars();
      return token_end;
    }
    char16_t c = *p;
    switch (c < 256 ? char_classes.of[c] : unsigned(k_char)) {
      case k_quote:
        return quoted(p);
      case k_digit:
        return number(p);
      case k_name: {
        const char16_t* from = p;
        cur = skip_name(p + 1, end);
        token = wchars(from, size_t(cur - from));
        return token_name;
      }
      case k_hash: {
        const char16_t* from = ++p;
        while (p < end && is_hex(*p)) ++p;
        cur = p;
        token = wchars(from, size_t(p - from));
        return token_color;
      }
      case k_paren:
        cur = p;
        token = wchars();
        return raw_text();
      case k_slash:
        if (starts_comment(p)) {
          p = skip_comment(p);
          continue;
        }
        break;
      case k_sign:
        if (p + 1 < end && is_digit(p[1])) return number(p);
        break;
      default:
        break;
    }
    cur = p + 1;
    token = wchars();
    return c < 256 ? int(c) : token_other;
  }
}

const char16_t* lexer::skip_comment(const char16_t* p) {
  if (p[1] == u'/') {
    while (p < end && *p != u'\n') ++p;
    return p;
  }
  for (p += 2; p < end; ++p)
    if (*p == u'*' && p + 1 < end && p[1] == u'/') return p + 2;
  return p;
}

// `p` stands after a backslash; appends what the escape stands for and moves past it. An escape
// that stands for nothing is read leniently (the backslash, or the u, is dropped) and answers false.
bool lexer::take_escape(const char16_t*& p) {
  if (p == end) return false;
  char16_t c = *p++;
  bool known = true;
  switch (c) {
    case u'b':
      c = 8;
      break;
    case u'f':
      c = 12;
      break;
    case u'n':
      c = 10;
      break;
    case u'r':
      c = 13;
      break;
    case u't':
      c = 9;
      break;
    case u'u':
      if (end - p >= 4 && is_hex(p[0]) && is_hex(p[1]) && is_hex(p[2]) && is_hex(p[3])) {
        c = char16_t(hex_value(p[0]) << 12 | hex_value(p[1]) << 8 | hex_value(p[2]) << 4 | hex_value(p[3]));
        p += 4;
        break;
      }
      return false;  // the u is dropped; what follows is read as it stands
    case u'"':
    case u'\'':
    case u'\\':
    case u'/':
      break;
    default:
      known = false;
      break;
  }
  token_text.push(c);
  return known;
}

// A string that is cut off, or whose escapes stand for nothing, would change the data silently:
// it is a bad string, which the reader reports.
int lexer::quoted(const char16_t* at) {
  char16_t quote = *at;
  const char16_t* from = at + 1;
  const char16_t* p = find_quote(from, end, quote);
  if (p == end || *p != quote) return quoted_with_escapes(from, p);
  token = wchars(from, size_t(p - from));  // no escapes: the text stays in the source
  cur = p + 1;
  return token_string;
}

// The rest of quoted(), kept apart so that the common case stays small: `from` is the text's start
// and `p` the first backslash, or the end.
int lexer::quoted_with_escapes(const char16_t* from, const char16_t* p) {
  char16_t quote = from[-1];
  if (p == end) {
    token = wchars(from, size_t(p - from));
    cur = p;
    return token_bad_string;
  }
  token_text.size(0);
  token_text.push(from, int(p - from));
  bool good = true;
  while (p < end && *p != quote) {
    if (*p == u'\\') {
      if (!take_escape(++p)) good = false;
      continue;
    }
    const char16_t* run = p;
    p = find_quote(p, end, quote);
    token_text.push(run, int(p - run));
  }
  if (p == end) good = false;
  cur = p < end ? p + 1 : p;
  token = token_text();
  return good ? token_string : token_bad_string;
}

int lexer::raw_text() {
  ++cur;
  while (cur < end && is_space(*cur)) ++cur;
  if (cur == end) return token_end;
  token_text.size(0);
  int level = 1;
  while (cur < end) {
    char16_t c = *cur++;
    if (c == u'\\') {
      take_escape(cur);
      continue;
    }
    if (c == u'(') {
      ++level;
    } else if (c == u')' && --level == 0) {
      break;
    }
    token_text.push(c);
  }
  int n = token_text.length();
  while (n && is_space(token_text[n - 1])) --n;
  token = token_text(0, n);
  return token_string;
}

int lexer::take_date(const char16_t* from) {
  const char16_t* p = from;
  while (p < end && is_date_char(*p)) ++p;
  token = wchars(from, size_t(p - from));
  cur = p;
  return token_date;
}

// `at` is a digit, or a sign before one.
int lexer::number(const char16_t* at) {
  const char16_t* p = at;
  if (*p == u'+' || *p == u'-') {
    ++p;
  } else if (*p == u'0' && end - p >= 3) {
    if ((p[1] | 0x20) == u'x' && is_hex(p[2])) {
      for (p += 2; p < end && is_hex(*p);) ++p;
      token = wchars(at, size_t(p - at));
      cur = p;
      return token_number;
    }
    if ((p[1] | 0x20) == u'd' && is_digit(p[2])) return take_date(p + 2);
  }
  const char16_t* q = skip_digits(p, end);
  // A year of four digits (not starting with 0) and a dash: a date when the rest is -MM-DD.
  if (q - at == 4 && end - at >= 10 && *at != u'0' && at[4] == u'-' && at[7] == u'-' && is_digit(at[5]) &&
      is_digit(at[6]) && is_digit(at[8]) && is_digit(at[9]))
    return take_date(at);
  p = q;
  if (p < end && *p == u'.') p = skip_digits(p + 1, end);
  if (p < end && (*p | 0x20) == u'e') {
    const char16_t* e = p + 1;
    if (e < end && (*e == u'+' || *e == u'-')) ++e;
    if (e < end && is_digit(*e)) p = skip_digits(e, end);
  }
  int code = token_number;
  if (p < end && is_letter(*p)) {
    while (p < end && is_letter(*p)) ++p;
    code = token_number_unit;
  }
  token = wchars(at, size_t(p - at));
  cur = p;
  return code;
}

}  // namespace tool::xjson
