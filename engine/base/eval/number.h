// Number literals with unit letters, shared by the expression compiler and the length() built-in.
#pragma once
#include "base/slice.h"
#include "base/value.h"

namespace tool::eval {

// The number the whole text reads as (an int, a long integer, or a length, duration or angle by
// its unit letters); undefined when any character is left over, such as the long-integer suffix n
// or letters after a unit.
value whole_number(wchars text);

}  // namespace tool::eval
