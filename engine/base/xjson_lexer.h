// Tokens of the extended JSON text (the reader's half that knows nothing of values).
#pragma once
#include "base/array.h"
#include "base/slice.h"

namespace tool::xjson {

// Codes below 256 are the character itself; 0 is the end of the text.
enum token_code : int {
  token_end = 0,
  token_number = 256,
  token_number_unit = 257,  // digits followed by unit letters: 10px, 5n
  token_date = 258,
  token_color = 259,   // the hexadecimal digits after '#'
  token_string = 260,  // quoted or parenthesised text
  token_name = 261,
  // A string with an escape that stands for nothing, or without its closing quote.
  token_bad_string = 263,
};

class lexer {
 public:
  lexer(wchars text) : begin(text.start), end(text.start + text.length), cur(text.start) {}

  int next();
  // The first character of the next token, with spaces and comments skipped so that `cur` stands
  // on it; 0 at the end (and at a NUL character, which next() reads as the end). The reader takes
  // the tokens it expects straight from there and leaves everything else to next(); a token handed
  // back with push_back is not seen here.
  char16_t peek() {
    const char16_t* p = cur;
    for (;;) {
      while (p < end && is_space(*p)) ++p;
      if (p == end) {
        cur = p;
        return 0;
      }
      if (*p != u'/' || !starts_comment(p)) break;
      p = skip_comment(p);
    }
    cur = p;
    return *p;
  }
  // Takes the character peek() answered as a token of its own.
  void skip() { ++cur; }
  // Reads the quoted text that peek() found (token_string or token_bad_string).
  int quoted_here() { return quoted(cur); }
  // Takes the name `word` when it is the whole of the next token (peek() stands on its first letter).
  template <size_t N>
  bool take_name(const char16_t (&word)[N]) {
    constexpr size_t n = N - 1;
    if (size_t(end - cur) < n) return false;
    for (size_t i = 0; i < n; ++i)
      if (cur[i] != word[i]) return false;
    if (size_t(end - cur) > n && is_name_char(cur[n])) return false;
    cur += n;
    return true;
  }
  // Hands the token back: the next call to next() answers it again with the same text.
  void push_back(int token) { pushed_back = token; }
  // The current token's text: a view into the source, or into token_text when escapes were undone.
  wchars text() const { return token; }

  const char16_t* begin;
  const char16_t* end;
  const char16_t* cur;
  array<char16_t> token_text;
  int pushed_back = 0;

  // The C locale's classes: nothing above 127 is a space, a digit or a letter.
  static constexpr bool is_digit(char16_t c) { return unsigned(c - u'0') <= 9; }
  static constexpr bool is_space(char16_t c) { return c <= u' ' && (c == u' ' || (c >= u'\t' && c <= u'\r')); }
  static constexpr bool is_letter(char16_t c) { return unsigned((c | 0x20) - u'a') <= u'z' - u'a'; }
  static constexpr bool is_name_char(char16_t c) {
    return is_letter(c) || is_digit(c) || c == u'_' || c == u'-';
  }

 private:
  bool starts_comment(const char16_t* at) const { return at + 1 < end && (at[1] == u'/' || at[1] == u'*'); }
  // Each reads the token that starts at `at` and leaves `cur` after it.
  int quoted(const char16_t* at);
  int quoted_with_escapes(const char16_t* from, const char16_t* p);
  int number(const char16_t* at);
  int take_date(const char16_t* from);
  int raw_text();
  // False for an escape that stands for nothing ("\x", "\u" without four hexadecimal digits).
  bool take_escape(const char16_t*& p);
  // Where the comment starting at `at` ends.
  const char16_t* skip_comment(const char16_t* at);

  wchars token;
};

}  // namespace tool::xjson
