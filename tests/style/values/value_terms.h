// Declaration values for the converter tests: text run through the style-sheet value parser.
#pragma once
#include "base/value.h"
#include "style/syntax/css_tokenizer.h"
#include "base/utf.h"
#include "style/values/value_parser.h"

namespace style_test {

// The terms of one declaration value; empty when the text does not parse.
inline html::value_list terms(const char16_t* text) {
  tool::string url("http://host/dir/sheet.css");
  html::css_tokenizer tz{tool::wchars(text), url};
  html::value_list out;
  bool important = false;
  if (!html::parse_css_property_value(url, tz, out, important, nullptr)) out.clear();
  return out;
}

// The first term of the value.
inline tool::value term(const char16_t* text) {
  html::value_list t = terms(text);
  return t.length() ? t[0] : tool::value();
}

inline tool::value ident(const char16_t* w) {
  return tool::value::make_string(tool::wchars(w), tool::string_kind::plain_narrow);
}

}  // namespace style_test
