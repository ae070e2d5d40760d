#include "base/xjson_lexer.h"
#include "base/string.h"

namespace tool::xjson {

namespace {

// Character classes of the C locale: nothing above 127 is a space, letter or digit here.
bool is_space(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool is_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool is_hex(char16_t c) { return is_digit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
bool is_name_char(char16_t c) { return is_letter(c) || is_digit(c) || c == u'_' || c == u'-'; }
bool is_date_char(char16_t c) {
  return is_digit(c) || c == u'-' || c == u'+' || c == u'T' || c == u'Z' || c == u't' || c == u'z' || c == u':';
}
unsigned hex_value(char16_t c) { return is_digit(c) ? unsigned(c - u'0') : unsigned((c | 0x20) - u'a' + 10); }

// A character outside Latin-1 must not pose as one of the token codes from 256 up.
constexpr int token_other = 262;

}  // namespace

int lexer::next() {
  if (pushed_back) {
    int t = pushed_back;
    pushed_back = 0;
    return t;
  }
  for (;;) {
    token = wchars();
    while (cur < end && is_space(*cur)) ++cur;
    if (cur == end) return token_end;
    char16_t c = *cur;
    switch (c) {
      case u'"':
      case u'\'':
        return quoted(c);
      case u'#': {
        const char16_t* p = ++cur;
        while (cur < end && is_hex(*cur)) ++cur;
        token = wchars(p, size_t(cur - p));
        return token_color;
      }
      case u'(':
        return raw_text();
      case u'/':
        if (cur + 1 < end && (cur[1] == u'/' || cur[1] == u'*')) {
          skip_comment();
          continue;
        }
        ++cur;
        return c;
      case u'+':
      case u'-':
        if (cur + 1 < end && is_digit(cur[1])) return number();
        ++cur;
        return c;
      default:
        if (is_digit(c)) return number();
        if (is_letter(c) || c == u'_') {
          const char16_t* p = cur++;
          while (cur < end && is_name_char(*cur)) ++cur;
          token = wchars(p, size_t(cur - p));
          return token_name;
        }
        ++cur;
        return c < 256 ? int(c) : token_other;
    }
  }
}

void lexer::skip_comment() {
  if (cur[1] == u'/') {
    while (cur < end && *cur != u'\n') ++cur;
    return;
  }
  for (cur += 2; cur < end; ++cur)
    if (*cur == u'*' && cur + 1 < end && cur[1] == u'/') {
      cur += 2;
      return;
    }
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
int lexer::quoted(char16_t quote) {
  const char16_t* from = ++cur;
  const char16_t* p = from;
  while (p < end && *p != quote && *p != u'\\') ++p;
  if (p == end || *p == quote) {  // no escapes: the text stays in the source
    token = wchars(from, size_t(p - from));
    cur = p < end ? p + 1 : p;
    return p < end ? token_string : token_bad_string;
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
    while (p < end && *p != quote && *p != u'\\') ++p;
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

void lexer::take_date(const char16_t* from) {
  const char16_t* p = from;
  while (p < end && is_date_char(*p)) ++p;
  token = wchars(from, size_t(p - from));
  cur = p;
}

int lexer::number() {
  const char16_t* start = cur;
  const char16_t* p = cur;
  if (*p == u'+' || *p == u'-') {
    ++p;
  } else {
    if ((*p != u'0' || end - p < 3) && end - p >= 10 && p[4] == u'-' && p[7] == u'-' &&
        like(wchars(p, 10), u"####-##-##") == 0) {
      take_date(p);
      return token_date;
    }
    if (*p == u'0' && end - p >= 3 && (p[1] == u'x' || p[1] == u'X') && is_hex(p[2])) {
      for (p += 2; p < end && is_hex(*p);) ++p;
      token = wchars(start, size_t(p - start));
      cur = p;
      return token_number;
    }
    if (*p == u'0' && end - p >= 3 && (p[1] == u'd' || p[1] == u'D') && is_digit(p[2])) {
      take_date(p + 2);
      return token_date;
    }
  }
  while (p < end && is_digit(*p)) ++p;
  if (p < end && *p == u'.')
    for (++p; p < end && is_digit(*p);) ++p;
  if (p < end && (*p == u'e' || *p == u'E')) {
    const char16_t* q = p + 1;
    if (q < end && (*q == u'+' || *q == u'-')) ++q;
    if (q < end && is_digit(*q)) {
      for (p = q; p < end && is_digit(*p);) ++p;
    }
  }
  int code = token_number;
  if (p < end && is_letter(*p)) {
    while (p < end && is_letter(*p)) ++p;
    code = token_number_unit;
  }
  token = wchars(start, size_t(p - start));
  cur = p;
  return code;
}

}  // namespace tool::xjson
