// The "box-shadow" and "text-shadow" values: shadow lists parsed from a declaration's terms and
// read back for scripts.
#pragma once
#include "base/resource.h"
#include "base/slice.h"
#include "base/value.h"
#include "style/cascade/shadow_def.h"

namespace html {

// One shadow, or a comma-separated list of them, into the handle (chained in source order).
// The none marker gives no shadows (a null handle, true). Any other failure leaves the handle as it
// was and answers false: a list that fails half-way never replaces the previous value.
bool parse_shadow_list(tool::handle<shadow_def>& out, tool::slice<tool::value> terms);
// One shadow: "inset" once, one colour, two to four lengths (a bare number is dips; the int 0 is a
// length); other kinds of terms are skipped. Null for "none" and for terms that break those rules.
tool::handle<shadow_def> parse_shadow(tool::slice<tool::value> terms);
// One shadow as an array ("inset", x, y, blur, spread when defined; no colour); several as an
// array of those; undefined for none.
tool::value shadows_to_value(const shadow_def* first);

}  // namespace html
