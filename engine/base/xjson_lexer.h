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
  // Hands the token back: the next call to next() answers it again with the same text.
  void push_back(int token) { pushed_back = token; }
  // The current token's text: a view into the source, or into token_text when escapes were undone.
  wchars text() const { return token; }

  const char16_t* begin;
  const char16_t* end;
  const char16_t* cur;
  array<char16_t> token_text;
  int pushed_back = 0;

 private:
  // Each reads the token that starts at `at` and leaves `cur` after it.
  int quoted(const char16_t* at);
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
