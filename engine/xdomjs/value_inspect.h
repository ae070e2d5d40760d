// The text console output gives a script value: strings as they are, objects and arrays with
// their contents ({a: 2, list: [1, "x"]}), functions by name, errors by name and message. Bounded
// for hostile values: nesting, entries per container and the length of the text are capped, cycles
// print as [Circular], and accessors are named, never called.
#pragma once
#include "base/string.h"
#include "quickjs.h"

namespace qjs {

// `quote_strings`: a string is written as a literal ("text"), as it is inside containers.
tool::ustring inspect_value(JSContext* ctx, JSValueConst v, bool quote_strings = false);

}  // namespace qjs
