// Value parsing: the tokens of a property value become tool::values: the list a declaration stores
// (later converted property by property), the arguments of functions, single values for at-rules,
// and values scripts parse from text. Markers stand for bare "none", "inherit" and "auto"; comma
// groups and slash pairs become arrays marked by their unit word; calc() compiles to a length
// expression.
#pragma once
#include "base/array.h"
#include "base/eval/conduit.h"
#include "base/string.h"
#include "base/value.h"
#include "style/syntax/css_tokenizer.h"

namespace html {

// Unit words of the arrays the parser makes.
constexpr uint32_t GROUP_ARRAY = 0;       // a comma-separated group
constexpr uint32_t LAST_GROUP_ARRAY = 1;  // the last group of a comma-separated list
constexpr uint32_t SLASH_PAIR = 3;        // a / b

using value_list = tool::array<tool::value>;

// Where constant references (@name) are looked up; null resolves none.
using constants_bag = tool::eval::const_resolver;

// One declaration value up to ";" or "}" (left for the caller) or the end of the text. With
// as_list the result is a list of groups even without commas. False (the declaration is dropped)
// when a term fails; the tokenizer is then past the declaration.
bool parse_css_property_value(const tool::string& base_url, css_tokenizer& tz, value_list& out,
                              bool& important, constants_bag* constants, bool as_list = false);
// One term appended to the list (nothing for the end of the value).
bool parse_css_value_term(const tool::string& base_url, css_tokenizer& tz, value_list& list, bool& important,
                          constants_bag* constants);
// Terms up to ";" or the end (consumed) or ")" or "}" (left): one term gives its value, several an
// array. The closed form fails at the end of the text.
bool parse_css_value_terms(const tool::string& base_url, css_tokenizer& tz, tool::value& out,
                           constants_bag* constants);
bool parse_css_value_terms_closed(const tool::string& base_url, css_tokenizer& tz, tool::value& out,
                                  constants_bag* constants);
// The next token as one value.
bool css_token_to_value(const tool::string& base_url, css_tokenizer& tz, tool::value& out,
                        constants_bag* constants);
// After a function-start token: its arguments up to ")".
bool parse_css_function(const tool::string& base_url, css_tokenizer& tz, tool::value& out,
                        constants_bag* constants);
// One argument up to "," or ")" (left); a name when it is written "name: value".
bool parse_css_function_argument(const tool::string& base_url, css_tokenizer& tz, tool::value& name,
                                 tool::value& out, constants_bag* constants);
// Compiles the text of calc() and appends the length expression; a compile error is reported on
// the debug output with its position and fails.
bool parse_css_calc(constants_bag* constants, const tool::string& base_url, css_tokenizer& tz,
                    tool::wchars text, value_list& list);
// Undefined becomes the value; anything else becomes (or stays) an array the value is added to.
void value_append(tool::value& target, const tool::value& v);
// One value from a text, for scripts.
bool parse_css_value_text(const tool::string& base_url, tool::wchars text, tool::value& out,
                          constants_bag* constants = nullptr);

}  // namespace html
