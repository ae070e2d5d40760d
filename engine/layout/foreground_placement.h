// Where an element's foreground image lies in its box: the rectangle the image (or the strip or
// area it tiles) covers, from the foreground record of its style (repeat, attachment, position,
// size) and the image's natural size. List markers are placed by it. It only measures.
#pragma once
#include "dom/element.h"

namespace html {

// In the element's own box (frame 0); all zero when the element has no foreground image.
gool::rect foreground_image_area(view* v, element* el);

}  // namespace html
