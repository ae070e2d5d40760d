// The fonts of text layout: the request a computed style makes (family, pixel size, weight,
// italic), the font the backend gives for it (kept in the style record), and the few metrics the
// line layout reads.
#pragma once
#include "dom/element.h"
#include "graphics/font.h"
#include "layout/ports/text_analysis.h"
#include "style/cascade/style.h"

namespace html::tflow {

font_request font_request_of(view* v, element* el, const style& s);
// Null without a text analysis service.
gool::font* font_of(view* v, element* el, const style& s);
// Advance of the digit zero at the font's size; 0 when the font cannot tell.
float zero_digit_width(gool::font* f);

}  // namespace html::tflow
