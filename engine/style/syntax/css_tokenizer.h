// Style-sheet tokenizer: cuts UTF-16 style-sheet text into tokens for the style-sheet parser, the
// selector parser and the value parser, which all read through one scanner.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/slice.h"
#include "base/string.h"

namespace html {

// The text being read. The scanner does not own the text: the caller keeps it alive.
struct css_source {
  tool::string url;  // for messages
  int32_t line = 0;  // line of pos; strings and raw url/calc/selector text do not count
  const char16_t* begin = nullptr;
  const char16_t* end = nullptr;          // a NUL in the text ends it early
  const char16_t* pos = nullptr;          // next character to read
  const char16_t* token_start = nullptr;  // first character of the token last returned
  tool::array<char16_t> token;            // text of the token last returned

  css_source(tool::wchars text, const tool::string& source_url, int first_line);
};

class css_tokenizer {
 public:
  // Token kinds; kinds below 256 are single characters and equal their code.
  enum : int {
    tk_end = 0,
    tk_error = -1,
    tk_name = 256,
    tk_hash_name,
    tk_colon_name,
    tk_double_colon_name,
    tk_dot_name,
    tk_at_name,
    tk_string,
    tk_integer,
    tk_length,
    tk_number,
    tk_time,
    tk_angle,
    tk_resolution,
    tk_includes,
    tk_percent_match,
    tk_dash_match,
    tk_prefix_match,
    tk_suffix_match,
    tk_substring_match,
    tk_equals,
    tk_url,
    tk_calc,
    tk_function,
    tk_colour,
    tk_selector,
    tk_important,
    tk_variable,
    tk_attribute = 284,
  };
  enum name_mode { name_plain = 0, name_dotted = 1, name_at_sign = 2 };

  css_source src;

  explicit css_tokenizer(tool::wchars text, const tool::string& url = tool::string(), int first_line = 1)
      : src(text, url, first_line) {}

  // Property values and at-rule parameters: numbers with units, colours, strings, names, functions
  // (url, calc and selector read raw), "!important".
  int next_token();
  // Rule bodies and at-rules: property, variable and attribute names, at-keywords, punctuation.
  int next_declaration_token();
  // Selectors. Space is a token (32) unless skip_leading_space; letters_only reads names of letters
  // only for the first token of the call (the "an+b" arguments).
  int next_selector_token(bool skip_leading_space, bool letters_only);

  // Raw text from pos up to the first of the zero-terminated stop characters, which is consumed.
  // Empty with pos at the end when none is found. Line feeds are counted and never stop.
  tool::wchars scan_until(const char16_t* stops);
  // Text of the token last read, zero-terminated behind its length.
  tool::wchars token_text();
  // Puts the token last read back: the next call of any reader reads it again.
  void unget_token() {
    src.pos = src.token_start;
    src.line = token_line_;
  }

  // Building blocks of the readers, for parsers that read a construct of their own.
  char16_t skip_space();           // character at the new pos, 0 at the end
  bool scan_name(name_mode mode);  // false (token text kept) when no name starts at pos
  bool scan_declaration_name();
  bool scan_string();              // pos on the quote; false when the text ends first
  int scan_number();               // pos on * + - . or a digit; 0 for a lone "."
  bool scan_hash();                // pos on "#"; false unless 3 to 8 hex digits
  bool skip_comment();             // pos on "/"; false when no comment or left open
  bool scan_escape(uint32_t& ch);  // pos on a backslash; false at the end of the text

 private:
  int32_t token_line_ = 0;

  bool skip_space_and_comments();
  void begin_token() {
    src.token_start = src.pos;
    token_line_ = src.line;
  }
  int fail();
  int after_value_name();
  template <typename First, typename Rest>
  bool read_name(First first, Rest rest, bool may_be_empty);
  bool token_is(const char16_t* word, size_t length) const;
  void put_escaped(uint32_t ch);
};

}  // namespace html
