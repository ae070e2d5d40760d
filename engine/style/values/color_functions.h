// Colour functions evaluated in an element's context: rgb()/rgba(), hsl()/hsv(), color() of a
// variable, currentcolor, tint() and morph(); the reading of colour text, the blending of two
// colours and the conversion of premultiplied pixels to straight alpha.
#pragma once
#include <cstdint>
#include "base/slice.h"
#include "base/value.h"
#include "graphics/color.h"
#include "style/values/element_context.h"

namespace html {

// "rgb", "rgba", "color", "hsl", "hsv", "tint", "morph" and "currentcolor" function values.
bool is_color_function(const tool::value& v);

// A colour value, the undefined value, or (rgb/rgba with unreadable components, currentcolor
// without a style) the function value unchanged.
tool::value eval_color_function(const element_context& ctx, const tool::value& f);

// One channel: an integer's low byte, a percentage or a float as a share of 255.
bool color_component(const tool::value& v, uint8_t& out);

// Colour text: "inherit", "none" (fully transparent), "#…", rgb(), hsl(), names; null otherwise.
gool::color parse_color_text(tool::wchars text);

// The colour between a and b at t, interpolated premultiplied when the alphas differ.
gool::argb blend_argb(gool::argb a, gool::argb b, double t);
gool::argb argb_demultiply(gool::argb premultiplied);

// A colour value from a colour value or the inherit marker; the null colour otherwise.
gool::color color_from_value(const tool::value& v);

}  // namespace html
