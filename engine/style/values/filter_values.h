// The filter values of a style: the "filter" and "backdrop-filter" lists (validated function values
// that the rendering backends turn into effects) and the image-transformation chains of the
// background and foreground layers (gool::image_filter objects that rewrite a bitmap's pixels).
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "base/slice.h"
#include "base/string.h"
#include "base/value.h"
#include "graphics/image/filter.h"
#include "style/cascade/image_layer.h"
#include "style/cascade/style_attachments.h"

namespace html {

// True and a new list of copies of the terms when every term is a filter function the renderers
// know ("none" first gives an empty list). False leaves the handle as it was; no terms leave it too.
bool parse_filter_list(tool::handle<filter_v::list_t>& out, tool::slice<tool::value> terms);

// Fills the layer's transformation chain from the terms, in source order; "~" sets the layer's
// append flag. A term that makes no filter empties the chain, clears the flag and ends the reading.
void parse_image_transformation(image_layer& layer, tool::slice<tool::value> terms);

// One filter for a function value (or the none marker); null for anything else. A known function
// with bad arguments, and an unknown function, write a diagnostic (subsystem 2, severity 2).
tool::handle<gool::image_filter> make_image_filter(const tool::value& v);

// The value a string argument spells: "--name" an identifier, "none" the none marker, a length
// (thousandths in an int whose unit word is the unit, or the calc expression as a resource), a
// colour, else an identifier.
tool::value parse_value_text(tool::wchars text);

// The number with the given count of decimals, as "%.*f" writes it.
tool::ustring format_fixed_number(double n, int decimals);

}  // namespace html
