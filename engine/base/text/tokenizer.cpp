/*
 * Splits a character source into tokens, one for each next_token call, with one character of
 * lookahead. The first character after white space chooses a reader; those for names, numbers and
 * operators collect text_ until a character does not belong and give that one back through the
 * push-back slot. text_ is cleared at the start of each call, so token_text has to be read before
 * the next one. Comments, parentheses and single characters leave it empty.
 */
#include "base/text/tokenizer.h"
#include "base/char_table.h"

namespace tool {

namespace {

using char_table::is_alpha;
using char_table::is_digit;
using char_table::is_space;
using char_table::is_xdigit;

constexpr char16_t k_failure = 0xFFFF;

bool is_operator_char(char16_t c) {
  switch (c) {
    case '%':
    case '&':
    case '*':
    case '+':
    case '-':
    case '.':
    case '/':
    case ':':
    case ';':
    case '=':
    case '?':
    case '[':
    case ']':
    case '^':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

bool is_letter(char16_t c) { return c != k_failure && is_alpha(c); }
bool is_hex_digit(char16_t c) { return is_xdigit(c); }

}  // namespace

char16_t tokenizer::get() {
  // 0 marks the empty slot, so giving back the end of the input stores nothing and the source is
  // asked again.
  if (pushed_back_) {
    char16_t c = pushed_back_;
    pushed_back_ = 0;
    return c;
  }
  return src_.get();
}

wchars tokenizer::token_text() {
  int n = text_.length();
  if (n == 0) return wchars();
  text_.push(char16_t(0));
  text_.size(n);  // the terminator stays in the block, past the end
  return wchars(text_.head(), size_t(n));
}

int32_t tokenizer::next_token() {
  text_.clear();
  char16_t c;
  do {
    c = get();
    // END returns before token_start is called, so no position is reported for it.
    if (c == 0) return END;
  } while (is_space(c));
  unget(c);
  if (token_start) token_start(-1);
  c = get();

  switch (c) {
    case '"':
    case '\'':
      return read_string(c);
    case '(':
      return OPEN_PAREN;
    case ')':
      return CLOSE_PAREN;
    case '/': {
      // Only the second character decides: "/=" puts '=' back and read_operators picks it up
      // again.
      char16_t d = get();
      if (d == '/') {
        skip_line_comment();
        return COMMENT;
      }
      if (d == '*') {
        skip_block_comment();
        return COMMENT;
      }
      unget(d);
      return read_operators(c);
    }
    case k_failure:
      return SOURCE_FAILURE;
    default:
      break;
  }
  if (is_operator_char(c)) return read_operators(c);
  if (is_digit(c)) return read_number(c);
  if (is_letter(c) || c == '$' || c == '@' || c == '_' || c == '#') return read_name(c);
  return c;
}

void tokenizer::skip_line_comment() {
  for (char16_t c = get(); c != 0 && c != k_failure && c != '\n'; c = get()) {
  }
}

void tokenizer::skip_block_comment() {
  char16_t prev = 0;
  for (char16_t c = get(); c != 0 && c != k_failure; c = get()) {
    if (prev == '*' && c == '/') return;
    prev = c;
  }
}

int32_t tokenizer::read_operators(char16_t first) {
  text_.push(first);
  char16_t c = get();
  while (is_operator_char(c)) {
    text_.push(c);
    c = get();
  }
  unget(c);
  return OPERATOR;
}

int32_t tokenizer::read_name(char16_t first) {
  text_.push(first);
  // A '#' name takes dashes whatever the option: "#my-id" is one name, while "my-id" is three
  // tokens without it.
  bool dashes = dashes_in_names_ || first == '#';
  char16_t c = get();
  while (is_letter(c) || is_digit(c) || c == '_' || c == '$' || (dashes && c == '-')) {
    text_.push(c);
    c = get();
  }
  unget(c);
  return NAME;
}

int32_t tokenizer::read_string(char16_t quote) {
  for (;;) {
    char16_t c = get();
    // A failing source ends the string as the end of input does; the failure itself is not
    // reported again.
    if (c == 0 || c == k_failure) return STRING;
    if (c == quote) return STRING;
    if (c == '\n') return UNTERMINATED_STRING;
    // The character after a backslash skips the tests above, so an escaped quote or line feed goes
    // into the text instead of ending the string.
    if (c == '\\') {
      c = get();
      if (c == 0 || c == k_failure) return STRING;
      switch (c) {
        case 'b':
          c = 8;
          break;
        case 'f':
          c = 12;
          break;
        case 'n':
          c = 10;
          break;
        case 'r':
          c = 13;
          break;
        case 't':
          c = 9;
          break;
        default:
          break;
      }
    }
    text_.push(c);
  }
}

int32_t tokenizer::read_number(char16_t first) {
  text_.push(first);
  char16_t c = get();
  if (first == '0' && (c == 'x' || c == 'X')) {
    text_.push(c);
    for (c = get(); is_hex_digit(c); c = get()) text_.push(c);
    // No unit is looked for after hex digits: "0x1Fpx" gives the number "0x1F" and the name "px".
    unget(c);
    return NUMBER;
  }
  bool had_point = false;
  for (;; c = get()) {
    if (is_digit(c)) {
      text_.push(c);
    } else if (c == '.' && !had_point) {
      had_point = true;
      text_.push(c);
    } else if (c == 'e' || c == 'E') {
      text_.push(c);
      c = get();
      if (c == '+' || c == '-' || is_digit(c)) {
        text_.push(c);
        for (c = get(); is_digit(c); c = get()) text_.push(c);
      }
      break;
    } else {
      break;
    }
  }
  if (!is_letter(c)) {
    unget(c);
    return NUMBER;
  }
  do {
    text_.push(c);
    c = get();
  } while (is_letter(c));
  unget(c);
  return DIMENSION;
}

}  // namespace tool
