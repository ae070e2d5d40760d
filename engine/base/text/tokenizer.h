// A small lexer for CSS- and script-like source: numbers (with units), strings, names, comments,
// runs of operator characters, parentheses and single characters. The script Tokenizer class maps
// its token codes to token kinds and reads each token's text.
#pragma once
#include <cstdint>
#include <functional>
#include "base/array.h"
#include "base/slice.h"

namespace tool {

class tokenizer {
 public:
  // Where the characters come from: `get` answers the next UTF-16 unit, 0 at the end of the input
  // and 0xFFFF when reading failed.
  struct source {
    virtual ~source() = default;
    virtual char16_t get() = 0;
  };

  // Characters of a slice; a 0 inside it ends the input.
  struct text_source : source {
    explicit text_source(wchars text) : text(text) {}
    char16_t get() override { return pos < text.length ? text.start[pos++] : 0; }
    wchars text;
    size_t pos = 0;
  };

  enum token : int32_t {
    END = 0,
    NUMBER = 256,
    DIMENSION = 257,  // a number followed by a unit's letters
    STRING = 259,
    NAME = 260,
    COMMENT = 261,
    OPERATOR = 262,  // a run of operator characters
    OPEN_PAREN = 263,
    CLOSE_PAREN = 264,
    UNTERMINATED_STRING = 265,  // a line feed came before the closing quote
    SOURCE_FAILURE = 266,
    // Any other code is a single character token: the character itself.
  };

  // The source outlives the tokenizer.
  explicit tokenizer(source& src, bool dashes_in_names = false)
      : src_(src), dashes_in_names_(dashes_in_names) {}

  int32_t next_token();
  // The current token's text, zero-terminated behind the slice.
  wchars token_text();

  // Called at the start of every token (after white space) with -1; owners record positions.
  std::function<void(int)> token_start;

 private:
  char16_t get();
  void unget(char16_t c) { pushed_back_ = c; }
  int32_t read_string(char16_t quote);
  int32_t read_number(char16_t first);
  int32_t read_name(char16_t first);
  int32_t read_operators(char16_t first);
  void skip_line_comment();
  void skip_block_comment();

  source& src_;
  bool dashes_in_names_;
  char16_t pushed_back_ = 0;
  array<char16_t> text_;
};

}  // namespace tool
