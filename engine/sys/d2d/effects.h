// The effects of the d2d family as the render targets see them: an image (a bitmap or an effect's
// output) computed into pixels placed in the image's own space. Internal to the d2d family.
#pragma once

#include <cairo.h>

#include "sys/d2d/d2d1_effects.h"

namespace sys::d2d {

// Premultiplied ARGB32 pixels whose top-left corner lies at (x, y) of the image's space.
class image_pixels {
 public:
  image_pixels() = default;
  ~image_pixels() { reset(); }
  image_pixels(image_pixels&& o) noexcept : surface(o.surface), x(o.x), y(o.y) { o.surface = nullptr; }
  image_pixels& operator=(image_pixels&& o) noexcept;
  image_pixels(const image_pixels&) = delete;
  image_pixels& operator=(const image_pixels&) = delete;
  void reset();
  int width() const;
  int height() const;

  cairo_surface_t* surface = nullptr;  // owned
  int x = 0, y = 0;
};

// Computes the image; false when there is nothing to draw (no pixels, an input missing, a graph
// too deep or a result larger than the largest bitmap).
bool render_image(ID2D1Image* image, image_pixels& out);

// One of the built-in effects; E_NOINTERFACE for other class ids.
HRESULT create_effect(REFCLSID id, ID2D1Effect** out);

}  // namespace sys::d2d
