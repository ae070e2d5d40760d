// Painting the image of an element's background or foreground layer into a rectangle: the image is
// picked (the element's own foreground image for replaced images, else the style's, loaded on
// first use), sized (lengths, auto, cover, contain, keep-ratio), placed (left, top, right, bottom)
// and drawn once, tiled in one or two directions, stretched, or as a nine-part frame.
#pragma once
#include "dom/element.h"
#include "graphics/graphics.h"
#include "style/cascade/image_layer.h"
#include "style/cascade/style.h"

namespace html {

// The image the layer shows for the element now (null when none, or not loaded yet); starts the
// load of a style image the first time it is asked for.
gool::image* layer_image(const style& s, view* v, const image_layer& layer, bool foreground, element* el);

// Where an image of the given size goes for a layer, before tiling: the size and the offset from
// the positioning area's top-left corner (fractions kept).
struct image_placement {
  float w = 0, h = 0;
  float x = 0, y = 0;
  float right = 0, bottom = 0;  // the far insets, for stretching
};
image_placement place_layer_image(const image_layer& layer, view* v, element* el, gool::size image,
                                  const gool::rect& painted, const gool::rect& area, const gool::rect& clip);

// Paints the layer's image into `r`; false when there was nothing to draw.
bool paint_image_layer(const style& s, view* v, gool::graphics* g, const image_layer& layer,
                       const gool::rect& r, bool foreground, element* el);

}  // namespace html
