/*
 * Draws the old image and then the new one, sharing the requested opacity between them by
 * progress; a null side is skipped throughout.
 */
#include "graphics/image/morphing_image.h"

#include <algorithm>

namespace gool {

void morphing_image::split_opacity(float progress, uint8_t opacity, uint8_t& old_part, uint8_t& new_part) {
  // Progress 0.25 gives d = 63; with opacity 200 the old part is 192 * 200 / 255 = 150 and the new
  // 49. Both round down, so the sum can fall one short.
  int d = int(std::clamp(progress, 0.0f, 1.0f) * 255);
  old_part = uint8_t((255 - d) * opacity / 255);
  new_part = uint8_t(d * opacity / 255);
}

void morphing_image::draw(graphics* surface, const rectf& dst, const rect& src, uint8_t opacity) {
  uint8_t a = 0, b = 0;
  split_opacity(progress, opacity, a, b);
  // A part of 0 skips the draw call.
  if (old_image && a) old_image->draw(surface, dst, src, a);
  if (new_image && b) new_image->draw(surface, dst, src, b);
}

void morphing_image::draw_tiled(graphics* surface, const rect& dst, const rect& src, point offset, gool::size tile) {
  // Tiles take no opacity: the side past half-way shows.
  image* shown = progress < 0.5f ? old_image.ptr() : new_image.ptr();
  if (shown) shown->draw_tiled(surface, dst, src, offset, tile);
}

gool::size morphing_image::size() const {
  gool::size a = old_image ? old_image->size() : gool::size(), b = new_image ? new_image->size() : gool::size();
  return {std::max(a.x, b.x), std::max(a.y, b.y)};
}

void morphing_image::drop_device_resources() {
  image::drop_device_resources();
  if (old_image) old_image->drop_device_resources();
  if (new_image) new_image->drop_device_resources();
}

}  // namespace gool
