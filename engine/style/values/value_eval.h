// Values settled only in an element's context: length() reads a variable, colour functions read
// the element's colour and variables. Painting and the script bindings take lengths and colours
// through eval_length_value and eval_color_value.
#pragma once
#include "base/value.h"
#include "graphics/color.h"
#include "style/values/element_context.h"
#include "style/values/length_triple.h"

namespace html {

// "length"(name, default): the variable's value, else the default, else undefined. Any other value
// comes back unchanged.
tool::value eval_length_function(const element_context& ctx, const tool::value& f);
// The value with length() and colour functions evaluated (nested ones resolve from inside out).
tool::value eval_style_value(const element_context& ctx, const tool::value& v);
// length() evaluated, then read as a length with numbers as plain numbers.
length_triple eval_length_value(const element_context& ctx, const tool::value& v);
// Colour functions evaluated, then the colour's pixel bytes (the null colour converts as
// transparent black).
gool::argb eval_color_value(const element_context& ctx, const tool::value& v);

}  // namespace html
