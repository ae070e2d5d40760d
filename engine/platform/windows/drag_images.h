// The pictures shown under the pointer while something is dragged out of a view: the dragged
// content, faded, with the arrow over it, plain for a move, with a copy sign for a copy and with a
// no-entry sign where nothing takes the drop.
#pragma once
#include "graphics/geom.h"
#include "graphics/image/bitmap.h"

namespace mswin {

struct drag_pictures {
  tool::handle<gool::bitmap> plain, copy, none;
  // Where the pointer is in each picture.
  gool::point hot_spot;
};

// Puts the content (the pointer `offset` inside it) and the arrow (its own hot spot) on one canvas
// that covers both, the signs' top-left corners at the arrow's middle. False when the canvas
// cannot be drawn.
bool compose_drag_pictures(gool::image* content, gool::point offset, gool::image* arrow, gool::point arrow_hot,
                           gool::image* copy_sign, gool::image* none_sign, drag_pictures& out);

}  // namespace mswin
