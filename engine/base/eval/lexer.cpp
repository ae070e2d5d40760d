// The lexer of the expression compiler.
#include "base/char_table.h"
#include "base/eval/compiler.h"

namespace tool::eval {

namespace {

// Names are made of the narrow (ASCII) letters and digits only.
bool is_digit(char16_t c) { return c >= '0' && c <= '9'; }
bool is_letter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// As '-' belongs to names, a-b is one name and a subtraction of names needs spaces: a - b.
bool is_name_char(char16_t c) { return is_letter(c) || is_digit(c) || c == '$' || c == '-' || c == '_'; }

// What the character after a backslash stands for: \n, \r and \t, or the character itself.
char16_t unescape(char16_t c) { return c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c; }

struct keyword {
  const char16_t* text;
  uint32_t token;
};
// Compared with a complete name and in this exact case, so order does not match or.
constexpr keyword keywords[] = {
    {u"or", T_OR},     {u"and", T_AND},     {u"true", T_TRUE},     {u"null", T_NULL},     {u"self", T_SELF},
    {u"like", T_LIKE}, {u"false", T_FALSE}, {u"cancel", T_CANCEL}, {u"return", T_RETURN},
};

}  // namespace

ustring token_name(uint32_t t) {
  if (t == 0) return ustring(u"<eof>");
  if (t < 256) return ustring(char16_t(t), 1);
  // Indexed by the code minus 256, so the order must follow the token enum; the codes 259 and 273,
  // which it does not define, hold a filler.
  static const char16_t* const names[] = {
      u"number", u"length", u"string", u"<?>",    u"char", u"const", u"name",     u"true",  u"false",
      u"null",   u"cancel", u"self",   u"->",     u"<=",   u">=",    u"==",       u"!=",    u"<?>",
      u"@(",     u"&&",     u"||",     u"return", u"::",   u"..",    u"duration", u"angle", u"like"};
  if (t - 256 < sizeof(names) / sizeof(names[0])) return ustring(names[t - 256]);
  return ustring(u"<?>");
}

// Keeps pointers into the text without copying it, so the text must outlive the reading and the
// result of rest(). line_ carries on from its current value.
void eval_compiler::set_text(wchars text) {
  begin_ = cur_ = text.start;
  end_ = text.start + text.length;
  token_text_.clear();
  pushed_back_ = 0;
  // Makes the next emit write a LINE marker even if the line is the same as before.
  last_line_marked_ = -1;
}

void eval_compiler::skip_space_and_comments() {
  while (!at_end()) {
    char16_t c = *cur_;
    if (char_table::is_space(c)) {
      if (c == '\n') ++line_;
      ++cur_;
    } else if (c == '/' && cur_ + 1 < end_ && cur_[1] == '/') {
      cur_ += 2;
      while (!at_end() && *cur_ != '\n') ++cur_;
      if (!at_end()) {
        ++line_;
        ++cur_;
      }
    } else if (c == '/' && cur_ + 1 < end_ && cur_[1] == '*') {
      cur_ += 2;
      // Block comments do not nest, and an unterminated one runs to the end of the input.
      while (!at_end() && !(*cur_ == '*' && cur_ + 1 < end_ && cur_[1] == '/')) {
        if (*cur_ == '\n') ++line_;
        ++cur_;
      }
      cur_ = at_end() ? end_ : cur_ + 2;
    } else {
      return;
    }
  }
}

// Reads a quoted text after its opening quote up to the terminator, which is consumed; an
// unterminated text ends with the input.
void eval_compiler::read_quoted(char16_t terminator) {
  while (!at_end()) {
    char16_t c = *cur_++;
    if (c == terminator) return;
    // The escaped character is taken here, after the terminator test, so an escaped quote does not
    // end the text.
    if (c == '\\' && !at_end()) c = unescape(*cur_++);
    if (c == '\n') ++line_;
    token_text_.push(c);
  }
}

// The raw text of a text call: up to a '<' or to the closing parenthesis of the call, neither
// consumed; nested parentheses are kept.
void eval_compiler::read_raw_text() {
  token_text_.clear();
  int nesting = 0;
  while (!at_end()) {
    char16_t c = *cur_;
    if (c == '<') return;
    if (c == ')') {
      // Only an unnested ')' ends the text: $f(a(b)c) yields a(b)c. An escaped parenthesis is not
      // counted, as the backslash branch below skips it.
      if (nesting == 0) return;
      --nesting;
    } else if (c == '(') {
      ++nesting;
    }
    ++cur_;
    if (c == '\\' && !at_end()) c = unescape(*cur_++);
    if (c == '\n') ++line_;
    token_text_.push(c);
  }
}

// '#', '%' and '*' right after a number are unit characters (5%, 50%%, 2*) unless an operand
// follows them, so that 8/2*2, -7%3 and c?1#2 stay operators.
bool eval_compiler::starts_operand(const char16_t* p) const {
  if (p >= end_) return false;
  // Looks at the directly following character alone, so in 2* 3 the '*' is read as a unit, while
  // in 2*3 it is an operator.
  char16_t c = *p;
  return is_name_char(c) || c == '.' || c == '(' || c == '@' || c == '"' || c == '\'';
}

uint32_t eval_compiler::read_number() {
  bool point = false, units = false;
  token_text_.push(*cur_++);
  while (!at_end()) {
    char16_t c = *cur_;
    if (is_digit(c)) {
      token_text_.push(c);
    } else if (c == '.') {
      // The first point of 1..5 is left for the range token, and a second point, as in 1.2.3, ends
      // the number.
      if (point || (cur_ + 1 < end_ && cur_[1] == '.')) break;
      point = true;
      token_text_.push(c);
    } else if (c == 's') {
      ++cur_;
      return T_DURATION;
    } else if (is_letter(c) || ((c == '#' || c == '%' || c == '*') && !starts_operand(cur_ + 1))) {
      units = true;
      token_text_.push(c);
    } else {
      break;
    }
    ++cur_;
  }
  return units ? T_LENGTH : T_NUMBER;
}

uint32_t eval_compiler::eval_next_token() {
  // The slot holds one token, and 0 means empty. Pushing back T_EOF therefore stores nothing, but
  // the next call finds the end of the input again.
  if (pushed_back_) {
    uint32_t t = pushed_back_;
    pushed_back_ = 0;
    return t;
  }
  token_text_.clear();
  skip_space_and_comments();
  if (at_end()) return T_EOF;

  char16_t c = *cur_;
  char16_t next = cur_ + 1 < end_ ? cur_[1] : 0;
  switch (c) {
    case '"':
      ++cur_;
      read_quoted('"');
      return T_STRING;
    case '\'': {
      ++cur_;
      read_quoted('\'');
      // Reduced to what primary expects: '^C' keeps both units, any other pair keeps the second,
      // and a longer text becomes a single zero unit.
      size_t n = size_t(token_text_.length());
      if (n == 2) {
        char16_t first = token_text_[0], second = token_text_[1];
        token_text_.clear();
        if (first == '^') token_text_.push(first);
        token_text_.push(second);
      } else if (n > 2) {
        token_text_.clear();
        token_text_.push(char16_t(0));
      }
      return T_CHAR;
    }
    case '-':
      if (next == '>') {
        cur_ += 2;
        return T_ARROW;
      }
      // So a -b reads as two names, while a -1 gives a minus and a number.
      if (is_letter(next)) break;  // a name such as -webkit-box
      ++cur_;
      return c;
    case '!':
    case '<':
    case '>':
    case '=':
      if (next == '=') {
        cur_ += 2;
        return c == '!' ? T_NE : c == '<' ? T_LE : c == '>' ? T_GE : T_EQ;
      }
      ++cur_;
      return c;
    case '&':
    case '|':
    case ':':
    case '.':
      if (next == c) {
        cur_ += 2;
        return c == '&' ? T_AND : c == '|' ? T_OR : c == ':' ? T_PROP : T_RANGE;
      }
      ++cur_;
      return c;
    case '@':
      ++cur_;
      if (!at_end() && *cur_ == '(') {
        ++cur_;
        return T_FUNCTION;
      }
      while (!at_end() && is_name_char(*cur_)) token_text_.push(*cur_++);
      return T_CONST;
    case '#':
    case '%':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '?':
    case '[':
    case ']':
    case '^':
    case '{':
    case '}':
    case '/':
      ++cur_;
      return c;
    default:
      // Must precede the name test, because is_name_char accepts digits too.
      if (is_digit(c)) return read_number();
      if (!is_name_char(c)) fail(PE_UNKNOWN_CHARACTER, "unknown character with code 0x%x", unsigned(c));
      break;
  }
  // a name
  while (!at_end() && is_name_char(*cur_)) token_text_.push(*cur_++);
  wchars name = token_text_();
  for (const keyword& k : keywords)
    if (name == wchars(k.text)) return k.token;
  return T_NAME;
}

}  // namespace tool::eval
