// The origin key of a style element: the narrow string stamped on every rule its sheet adds to the
// document's style store. The store orders rules of equal specificity by these keys and takes an
// element's rules out again by prefix, so keys must sort in the order the elements were numbered
// and no key may be a prefix of another (nor of "z", the key of sheets loaded for style sets, nor
// of " ", the master sheet's).
#pragma once
#include <cstdint>
#include "base/string.h"

namespace html {

// The first style unit a document hands out (its counter starts one below).
constexpr uint32_t FIRST_STYLE_UNIT = 65;

// The key of the style unit: "A" to "Y" for the first 25 units, then "Z", a letter giving the
// number of digits that follow ('A' for one), and the unit's ordinal past the 25th in base 26
// with the digits 'A' to 'Z'. Every byte is an uppercase ASCII letter.
tool::string style_origin_key(uint32_t unit);

}  // namespace html
