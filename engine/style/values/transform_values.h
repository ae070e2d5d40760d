// The "transform" and "transform-origin" values: the list of transform functions built from a
// declaration's terms, and the list read back for scripts.
#pragma once
#include "base/resource.h"
#include "base/slice.h"
#include "base/value.h"
#include "style/cascade/transforms.h"
#include "style/values/length_triple.h"

namespace html {

// A new list for the terms; an empty list for the none marker; null when any term is not a known
// transform function with the right arguments.
tool::handle<transforms> parse_transform_list(tool::slice<tool::value> terms);
// Only plain numbers (int, float, long integer); lengths and percentages are refused.
bool parse_scale_factor(float& out, const tool::value& v);
// One or two terms (a bare number is dips). One term sets both axes; when the second term does not
// read, x becomes undefined and y is kept. Other counts change nothing.
void parse_transform_origin(length_triple& x, length_triple& y, tool::slice<tool::value> terms);
// An array of the items' function values (empty for an empty list); undefined for no list.
tool::value transforms_to_value(const transforms* list);

}  // namespace html
