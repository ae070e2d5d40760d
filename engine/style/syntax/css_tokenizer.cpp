#include "style/syntax/css_tokenizer.h"
#include "base/char_table.h"
#include "base/utf.h"

namespace html {

namespace ct = tool::char_table;

static_assert(css_tokenizer::tk_variable == 282 && css_tokenizer::tk_selector == 280);

css_source::css_source(tool::wchars text, const tool::string& source_url, int first_line)
    : url(source_url),
      line(first_line),
      begin(text.start),
      end(text.start + text.length),
      pos(text.start),
      token_start(text.start) {
  // A NUL reads as the end of the text; cutting here keeps every reader's end test to one compare.
  // Blocks of 32 units are tested by their smallest unit first, which the compiler vectorises.
  const char16_t* p = begin;
  for (; end - p >= 32; p += 32) {
    char16_t least = p[0];
    for (int i = 1; i < 32; ++i) least = p[i] < least ? p[i] : least;
    if (least == 0) break;
  }
  for (; p < end; ++p)
    if (*p == 0) {
      end = p;
      break;
    }
}

namespace {

struct unit {
  const char16_t* text;
  uint8_t length;
  int kind;
};

// Matched as prefixes in this order ("%%" before "%").
constexpr unit units[] = {
    {u"dip", 3, css_tokenizer::tk_length},     {u"px", 2, css_tokenizer::tk_length},
    {u"ppx", 3, css_tokenizer::tk_length},     {u"em", 2, css_tokenizer::tk_length},
    {u"rem", 3, css_tokenizer::tk_length},     {u"ex", 2, css_tokenizer::tk_length},
    {u"ch", 2, css_tokenizer::tk_length},      {u"in", 2, css_tokenizer::tk_length},
    {u"cm", 2, css_tokenizer::tk_length},      {u"mm", 2, css_tokenizer::tk_length},
    {u"pt", 2, css_tokenizer::tk_length},      {u"pc", 2, css_tokenizer::tk_length},
    {u"vw", 2, css_tokenizer::tk_length},      {u"vh", 2, css_tokenizer::tk_length},
    {u"vmin", 4, css_tokenizer::tk_length},    {u"vmax", 4, css_tokenizer::tk_length},
    {u"%%", 2, css_tokenizer::tk_length},      {u"%", 1, css_tokenizer::tk_length},
    {u"fx", 2, css_tokenizer::tk_length},      {u"pr", 2, css_tokenizer::tk_length},
    {u"*", 1, css_tokenizer::tk_length},       {u"#", 1, css_tokenizer::tk_length},
    {u"s", 1, css_tokenizer::tk_time},         {u"ms", 2, css_tokenizer::tk_time},
    {u"deg", 3, css_tokenizer::tk_angle},      {u"grad", 4, css_tokenizer::tk_angle},
    {u"rad", 3, css_tokenizer::tk_angle},      {u"turn", 4, css_tokenizer::tk_angle},
    {u"dpi", 3, css_tokenizer::tk_resolution},
};
static_assert(sizeof(units) / sizeof(units[0]) == 29);

// Characters that can begin a unit, so a number without one skips the table.
constexpr bool may_begin_unit(char16_t c) {
  for (const unit& u : units)
    if (u.text[0] == c) return true;
  return false;
}
struct unit_starts {
  bool v[128];
  constexpr unit_starts() : v() {
    for (char16_t c = 0; c < 128; ++c) v[c] = may_begin_unit(c);
  }
};
constexpr unit_starts unit_start;

bool starts_with(const char16_t* p, const char16_t* end, const char16_t* word, size_t length) {
  if (size_t(end - p) < length) return false;
  for (size_t i = 0; i < length; ++i)
    if (p[i] != word[i]) return false;
  return true;
}

inline bool name_start(char16_t c) { return ct::is_alpha(c) || c == '_' || c == '-'; }
inline bool name_char(char16_t c) { return ct::is_alnum(c) || c == '_' || c == '-'; }

}  // namespace

char16_t css_tokenizer::skip_space() {
  const char16_t* p = src.pos;
  while (p < src.end && ct::is_space(*p)) {
    if (*p == '\n') ++src.line;
    ++p;
  }
  src.pos = p;
  return p < src.end ? *p : 0;
}

bool css_tokenizer::skip_comment() {
  const char16_t* p = src.pos;
  const char16_t* e = src.end;
  if (e - p < 2 || p[0] != '/') return false;
  if (p[1] == '/') {
    for (p += 2; p < e; ++p)
      if (*p == '\n') {
        ++src.line;
        ++p;
        break;
      }
    src.pos = p;
    return true;
  }
  if (p[1] != '*') return false;
  for (p += 2; p < e; ++p) {
    if (*p == '\n') {
      ++src.line;
    } else if (*p == '*' && p + 1 < e && p[1] == '/') {
      src.pos = p + 2;
      return true;
    }
  }
  src.pos = e;  // left open: the comment takes the rest of the text
  return false;
}

// False when a block comment runs to the end; the token is then the "/" that opened it.
bool css_tokenizer::skip_space_and_comments() {
  for (;;) {
    skip_space();
    begin_token();
    if (src.pos < src.end && *src.pos == '/') {
      if (skip_comment()) continue;
      if (src.pos != src.token_start) return false;
    }
    return true;
  }
}

bool css_tokenizer::scan_escape(uint32_t& ch) {
  const char16_t* p = src.pos + 1;
  if (p >= src.end) return false;
  char16_t c = *p;
  switch (c) {
    case 'n':
      ch = '\n';
      src.pos = p + 1;
      return true;
    case 'r':
      ch = '\r';
      src.pos = p + 1;
      return true;
    case 't':
      ch = '\t';
      src.pos = p + 1;
      return true;
    default:
      break;
  }
  int digit = ct::hex_value(c);
  if (digit < 0) {
    ch = c;
    src.pos = p + 1;
    return true;
  }
  uint32_t v = 0;
  for (int n = 0; n < 6 && p < src.end && (digit = ct::hex_value(*p)) >= 0; ++n, ++p)
    v = v * 16 + uint32_t(digit);
  ch = v > 0x10FFFF ? 0xFFFD : v;
  src.pos = p;
  return true;
}

void css_tokenizer::put_escaped(uint32_t ch) { tool::u16::putc(ch, src.token); }

template <typename First, typename Rest>
bool css_tokenizer::read_name(First first, Rest rest, bool may_be_empty) {
  const char16_t* e = src.end;
  const char16_t* p = src.pos;
  bool escape_first = p + 1 < e && *p == '\\';
  if (!escape_first && !(p < e && first(*p))) {
    if (!may_be_empty) return false;
    src.token.clear();
    return true;
  }
  src.token.clear();
  if (!escape_first) ++p;
  for (;;) {
    const char16_t* run = src.pos;
    while (p < e && rest(*p)) ++p;
    src.token.push(run, int(p - run));
    src.pos = p;
    uint32_t ch;
    if (p < e && *p == '\\' && scan_escape(ch)) {
      if (ch == '\n' && src.pos[-1] == '\n') ++src.line;  // an escaped line break is still a line
      put_escaped(ch);
      p = src.pos;
      continue;
    }
    return true;
  }
}

bool css_tokenizer::scan_name(name_mode mode) {
  switch (mode) {
    case name_dotted:
      return read_name(
          name_start, [](char16_t c) { return name_char(c) || c == '.'; }, false);
    case name_at_sign:
      return read_name([](char16_t c) { return name_start(c) || c == '@'; },
                       [](char16_t c) { return name_char(c) || c == '@'; }, false);
    default:
      return read_name(name_start, name_char, false);
  }
}

bool css_tokenizer::scan_declaration_name() {
  return read_name(
      name_start, [](char16_t c) { return name_char(c) || c == '!'; }, false);
}

bool css_tokenizer::scan_string() {
  if (src.pos >= src.end) return false;
  char16_t quote = *src.pos++;
  src.token.clear();
  const char16_t* e = src.end;
  for (;;) {
    const char16_t* run = src.pos;
    const char16_t* p = run;
    while (p < e && *p != quote && *p != '\\') ++p;
    src.token.push(run, int(p - run));
    src.pos = p;
    if (p >= e) return false;
    if (*p == quote) {
      src.pos = p + 1;
      return true;
    }
    uint32_t ch;
    if (!scan_escape(ch)) {
      src.pos = e;
      return false;
    }
    put_escaped(ch);
  }
}

bool css_tokenizer::scan_hash() {
  if (src.pos >= src.end) return false;
  const char16_t* digits = src.pos + 1;
  const char16_t* p = digits;
  while (p < src.end && p - digits < 8 && ct::is_xdigit(*p)) ++p;
  bool too_many = p - digits == 8 && p < src.end && ct::is_xdigit(*p);
  src.token.clear();
  src.token.push(src.pos, int(p - src.pos));
  src.pos = p;
  return !too_many && p - digits >= 3;
}

int css_tokenizer::scan_number() {
  const char16_t* e = src.end;
  const char16_t* start = src.pos;
  const char16_t* p = start;
  if (p >= e) return 0;
  src.token.clear();
  if (*p == '*') {
    src.token.push(u'*');
    src.pos = p + 1;
    return tk_length;
  }
  bool dot = *p++ == '.';
  for (;;) {
    if (p >= e) break;
    char16_t c = *p;
    if (ct::is_digit(c)) {
      ++p;
    } else if (c == '.') {
      if (dot) {  // "1.2.3": the second "." starts the next token
        src.token.push(start, int(p - start));
        src.pos = p;
        return tk_number;
      }
      dot = true;
      ++p;
    } else if (c == 'e' || c == 'E') {
      char16_t n1 = p + 1 < e ? p[1] : 0, n2 = p + 2 < e ? p[2] : 0;
      if (ct::is_digit(n1))
        p += 2;
      else if ((n1 == '+' || n1 == '-') && ct::is_digit(n2))
        p += 3;
      else
        break;
    } else {
      break;
    }
  }
  if (p - start == 1 && *start == '.') {
    src.pos = p;
    return 0;
  }
  src.token.push(start, int(p - start));
  src.pos = p;
  if (p < e && *p < 128 && unit_start.v[*p]) {
    for (const unit& u : units) {
      if (u.text[0] != *p || !starts_with(p, e, u.text, u.length)) continue;
      src.token.push(u.text, u.length);
      src.pos = p + u.length;
      return u.kind;
    }
  }
  return dot ? tk_number : tk_integer;
}

tool::wchars css_tokenizer::scan_until(const char16_t* stops) {
  const char16_t* start = src.pos;
  for (const char16_t* p = start; p < src.end; ++p) {
    if (*p == '\n') {
      ++src.line;
      continue;
    }
    for (const char16_t* s = stops; *s; ++s)
      if (*p == *s) {
        src.pos = p + 1;
        return tool::wchars(start, size_t(p - start));
      }
  }
  src.pos = src.end;
  return tool::wchars();
}

tool::wchars css_tokenizer::token_text() {
  int n = src.token.length();
  if (n == 0) return tool::wchars(u"", 0);
  // Shrinking zero-fills the cell behind the content, so the text stays terminated.
  if (src.token.push(u'\0') >= 0) src.token.size(n);
  return src.token();
}

bool css_tokenizer::token_is(const char16_t* word, size_t length) const {
  return src.token() == tool::wchars(word, length);
}

// Errors always move past the token's first character, so a caller that skips errors gets ahead.
int css_tokenizer::fail() {
  if (src.pos <= src.token_start && src.token_start < src.end) src.pos = src.token_start + 1;
  return tk_error;
}

int css_tokenizer::next_token() {
  if (!skip_space_and_comments()) return '/';
  if (src.pos >= src.end) return tk_end;
  char16_t c = *src.pos;
  switch (c) {
    case '!':
      ++src.pos;
      if (scan_name(name_plain) && token_is(u"important", 9)) return tk_important;
      return fail();
    case '"':
    case '\'':
      return scan_string() ? tk_string : fail();
    case '#':
      return scan_hash() ? tk_colour : fail();
    case ')':
    case ',':
    case '/':
    case ';':
    case '{':
    case '}':
      ++src.pos;
      return c;
    case '@':
      ++src.pos;
      return scan_name(name_plain) ? int(tk_at_name) : int('@');
    case '~':
      ++src.pos;
      src.token.clear();
      src.token.push(u'~');
      return tk_name;
    case '-':
      if (src.pos + 1 < src.end && src.pos[1] == '-') break;  // "--custom-name"
      [[fallthrough]];
    case '*':
    case '+':
    case '.': {
      int kind = scan_number();
      return kind ? kind : fail();
    }
    default:
      if (ct::is_digit(c)) return scan_number();
      break;
  }
  if (!scan_name(name_dotted)) return fail();
  return after_value_name();
}

// A name directly followed by "(" is a function; url, calc and selector take their text raw.
int css_tokenizer::after_value_name() {
  const char16_t* e = src.end;
  if (src.pos >= e || *src.pos != '(' || e - src.pos < 3) return tk_name;
  if (token_is(u"url", 3)) {
    ++src.pos;
    src.token.clear();
    char16_t c = skip_space();
    if (c == '"' || c == '\'') {
      if (!scan_string()) return fail();
      if (skip_space() != ')') return fail();
      ++src.pos;
      return tk_url;
    }
    const char16_t* start = src.pos;
    const char16_t* p = start;
    while (p < e && *p != ')') ++p;
    src.token.push(start, int(p - start));
    src.pos = p < e ? p + 1 : p;
    return tk_url;
  }
  if (token_is(u"calc", 4)) {
    const char16_t* start = ++src.pos;
    const char16_t* p = start;
    for (int depth = 0; p < e; ++p) {
      if (*p == '(') {
        ++depth;
      } else if (*p == ')') {
        if (depth == 0) break;
        --depth;
      }
    }
    src.token.clear();
    src.token.push(start, int(p - start));
    src.pos = p < e ? p + 1 : p;
    return tk_calc;
  }
  if (token_is(u"selector", 8)) {
    const char16_t* start = ++src.pos;
    const char16_t* p = start;
    while (p < e && *p != ')') ++p;
    src.token.clear();
    src.token.push(start, int(p - start));
    src.pos = p < e ? p + 1 : p;
    return tk_selector;
  }
  ++src.pos;
  return tk_function;
}

int css_tokenizer::next_declaration_token() {
  if (!skip_space_and_comments()) return '/';
  if (src.pos >= src.end) return tk_end;
  char16_t c = *src.pos;
  switch (c) {
    case '(':
    case ')':
    case ',':
    case ':':
    case ';':
    case '{':
    case '}':
    case '/':
      ++src.pos;
      return c;
    case '@':
      ++src.pos;
      return scan_declaration_name() ? int(tk_at_name) : int('@');
    default:
      break;
  }
  if (!scan_declaration_name()) return fail();
  bool var = token_is(u"var", 3), attr = !var && token_is(u"attr", 4);
  if ((var || attr) && src.pos < src.end && *src.pos == '(') {
    ++src.pos;
    if (!scan_declaration_name() || src.pos >= src.end || *src.pos != ')') return fail();
    ++src.pos;
    return var ? tk_variable : tk_attribute;
  }
  tool::wchars name = src.token();
  if (name.length >= 2 && name[0] == '-' && name[1] == '-') {
    src.token.remove(0, 2);
    return tk_variable;
  }
  if (name.length >= 1 && name[0] == '-') {
    src.token.remove(0, 1);
    return tk_attribute;
  }
  return tk_name;
}

int css_tokenizer::next_selector_token(bool skip_leading_space, bool letters_only) {
  for (;;) {
    if (skip_leading_space) skip_space();
    begin_token();
    const char16_t* p = src.pos;
    const char16_t* e = src.end;
    if (p >= e) return tk_end;
    char16_t c = *p;
    switch (c) {
      case ' ':
      case '\t':
      case '\f':
        ++src.pos;
        skip_space();
        return ' ';
      case '\n':
      case '\r':
        skip_space();
        return ' ';
      case '"':
      case '\'':
        return scan_string() ? tk_string : fail();
      case '#':
      case '.':
        ++src.pos;
        read_name(name_char, name_char, true);
        return c == '#' ? tk_hash_name : tk_dot_name;
      case ':':
        if (p + 1 < e && p[1] == ':') {
          src.pos = p + 2;
          return scan_name(name_plain) ? tk_double_colon_name : fail();
        }
        ++src.pos;
        return scan_name(name_plain) ? tk_colon_name : fail();
      case '@':
        ++src.pos;
        return scan_name(name_plain) ? int(tk_at_name) : int('@');
      case '(':
      case ')':
      case '+':
      case ',':
      case '>':
      case '[':
      case ']':
      case '{':
      case '}':
        ++src.pos;
        return c;
      case '~':
      case '|':
      case '^':
      case '$':
      case '*':
      case '%':
      case '=':
        if (p + 1 < e && p[1] == '=') {
          src.pos = p + 2;
          switch (c) {
            case '~':
              return tk_includes;
            case '|':
              return tk_dash_match;
            case '^':
              return tk_prefix_match;
            case '$':
              return tk_suffix_match;
            case '*':
              return tk_substring_match;
            case '%':
              return tk_percent_match;
            default:
              return tk_equals;
          }
        }
        ++src.pos;
        return c;
      case '-':
        if (starts_with(p, e, u"-->", 3)) {
          src.pos = p + 3;
          letters_only = false;
          continue;
        }
        ++src.pos;
        return '-';
      case '<':
        if (starts_with(p, e, u"<!--", 4)) {
          src.pos = p + 4;
          letters_only = false;
          continue;
        }
        ++src.pos;
        return '<';
      case '/':
        if (skip_comment()) {
          letters_only = false;
          continue;
        }
        if (src.pos == p) ++src.pos;  // otherwise a comment left open took the rest
        return '/';
      default:
        break;
    }
    if (ct::is_digit(c)) {
      while (p < e && ct::is_digit(*p)) ++p;
      src.token.clear();
      src.token.push(src.pos, int(p - src.pos));
      src.pos = p;
      return tk_integer;
    }
    if (letters_only) {
      auto letter = [](char16_t ch) { return ct::is_alpha(ch); };
      // a character that starts no name is consumed as an error, so that callers' loops end
      return read_name(letter, letter, false) ? tk_name : fail();
    }
    return scan_name(name_plain) ? tk_name : fail();
  }
}

}  // namespace html
