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
  lexer(wchars text)
      : begin(text.start), end(text.start + text.length), cur(text.start), window(text.start) {}

  // The next token's code. Punctuation right after the previous token is half of a JSON text: it
  // is answered here, inline in the reader's loop, and the rest takes the call.
  int next() {
    if (!pushed_back && cur < end && is_structure(*cur)) {
      token = wchars();
      return *cur++;
    }
    return next_token();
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

 private:
  static constexpr bool is_structure(char16_t c) {
    constexpr uint64_t below_64 = 1ull << ',' | 1ull << ':';
    constexpr uint64_t from_64 =
        1ull << ('[' - 64) | 1ull << (']' - 64) | 1ull << ('{' - 64) | 1ull << ('}' - 64);
    return c < 128 && ((c < 64 ? below_64 : from_64) >> (c & 63) & 1);
  }
  int next_token();
  // The rest of a string from its first character on, where `stop` is the first backslash, or the
  // end of a string cut off; leaves `cur` after it.
  int quoted(const char16_t* from, const char16_t* stop);
  // Reads the token that starts at `at` and leaves `cur` after it.
  int number(const char16_t* at);
  int take_date(const char16_t* from);
  int raw_text();
  // False for an escape that stands for nothing ("\x", "\u" without four hexadecimal digits).
  bool take_escape(const char16_t*& p);
  // Where the comment starting at `at` ends.
  const char16_t* skip_comment(const char16_t* at);
  // The first `quote` or backslash from `p` on, or `end`.
  const char16_t* find_string_end(const char16_t* p, char16_t quote);

  wchars token;
  // The quotes and backslashes among 64 characters from `window` on, one bit each, kept for the
  // strings that follow: most of them end within the window an earlier one filled, and are found with
  // a shift and a bit scan instead of a pass over their characters.
  const char16_t* window;
  size_t window_size = 0;
  char16_t window_quote = 0;
  uint64_t window_stops = 0;
};

}  // namespace tool::xjson
