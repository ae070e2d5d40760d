// The character set a "filter" text names, as an editor and the inputs built on it read it: items
// are single characters, "a~z" ranges and "\x" escapes; a leading "^" makes the set everything
// but the items.
#pragma once
#include <cstdint>
#include "base/string.h"

namespace html {

class element;

namespace behavior {

struct char_filter {
  // Empty text: no filter (every character passes).
  void compile(tool::wchars pattern);
  bool contains(char16_t c) const { return (bits[c >> 3] >> (c & 7)) & 1; }

  bool active = false;
  uint8_t bits[8192];
};

// The filter of an editor's element (its "filter" attribute, or its outer input's for the caption
// such an input builds).
char_filter filter_of(const element* el);
// An editor's named value as text ("filter", "password-char"): the element's attribute, else the
// value of that name its style gives; the caption an outer input builds reads the outer element's.
tool::ustring editor_text_value(element* el, const char* name);

}  // namespace behavior
}  // namespace html
