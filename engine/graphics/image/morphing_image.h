// gool::morphing_image: an image that cross-fades from an old image to a new one at a progress (0
// shows the old image, 1 the new); a transition of an element's background or foreground image
// paints it in place of the style's image. A missing side counts as nothing drawn.
#pragma once
#include "graphics/image/image.h"

namespace gool {

class morphing_image : public image {
 public:
  HALVIR_TYPE_TOKEN(morphing_image, image)
  morphing_image(image* old_img, image* new_img, float progress)
      : old_image(old_img), new_image(new_img), progress(progress) {}

  tool::chars class_name() const override { return tool::chars("morphing_image", 14); }
  // The old image at (255 - d) and the new at d of the opacity, d the progress in 0..255.
  void draw(graphics* surface, const rectf& dst, const rect& src, uint8_t opacity) override;
  void draw_tiled(graphics* surface, const rect& dst, const rect& src, point offset, gool::size tile) override;
  // The larger width and height of the two.
  gool::size size() const override;
  bool has_alpha() const override { return true; }
  void drop_device_resources() override;

  // The two opacities draw gives the old and the new image.
  static void split_opacity(float progress, uint8_t opacity, uint8_t& old_part, uint8_t& new_part);

  tool::handle<image> old_image, new_image;
  float progress = 0;
};

}  // namespace gool
