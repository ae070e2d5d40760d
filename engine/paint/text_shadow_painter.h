// Text shadows: each shadow of a style's text-shadow list is the text drawn again, moved by the
// shadow's offsets in its colour, and blurred through a filter layer when it has a blur radius
// (a Gaussian of half the radius, as box shadows are). The last listed shadow is drawn first, so
// the first lies on top; the text itself is drawn after all of them.
#pragma once
#include <functional>
#include "dom/element.h"
#include "graphics/graphics.h"
#include "style/cascade/style.h"

namespace html {

bool has_text_shadow(const style& s);

// Draws the text in a colour with its pen moved by an offset.
using shadow_text_fn = std::function<void(gool::pointf offset, gool::argb color)>;

// The shadows of the style for text covering `text_box` (surface coordinates).
void paint_text_shadows(const style& s, view* v, element* el, gool::graphics* g, const gool::rectf& text_box,
                        const shadow_text_fn& draw);

}  // namespace html
