// Animators of animated images (GIF, APNG) shown as an element's background or foreground: the
// first paint of such an image for an element attaches one, and it advances the element's own
// frame of the image one frame delay at a time until the image runs out of frames, changes, gets a
// fixed frame ("background-image-frame", "foreground-image-frame") or the element is no longer
// shown. Elements showing the same image keep separate frames.
#pragma once
#include "dom/ports/animation.h"
#include "dom/ports/view.h"
#include "graphics/image/animated_image.h"

namespace html {

class style;
struct image_layer;

class image_animator : public animation {
 public:
  HALVIR_TYPE_TOKEN(image_animator, animation)
  explicit image_animator(bool foreground) : foreground_(foreground) {}

  tool::chars name() const override { return tool::chars("image", 5); }
  bool stops_when_hidden(view*, element*) override { return false; }
  uint32_t start(view* v, element* el, style_port* now, style_port* before) override;
  uint32_t step(view* v, element* el, uint32_t now) override;
  void stop(view* v, element* el) override;
  // The element paints itself; a tick is asked for so that the next frame comes on time.
  bool paint_element(view* v, gool::graphics*, element*, gool::point) override {
    v->request_animation_tick();
    return false;
  }

  bool foreground() const { return foreground_; }
  tool::handle<gool::animated_image> image;

 private:
  // The image of the layer the animator follows, as the element paints it now.
  gool::image* effective_image(view* v, element* el);
  bool foreground_;
};

class back_image_animator : public image_animator {
 public:
  HALVIR_TYPE_TOKEN(back_image_animator, image_animator)
  back_image_animator() : image_animator(false) {}
  tool::chars class_name() const override { return tool::chars("back_image_animator"); }
};

class fore_image_animator : public image_animator {
 public:
  HALVIR_TYPE_TOKEN(fore_image_animator, image_animator)
  fore_image_animator() : image_animator(true) {}
  tool::chars class_name() const override { return tool::chars("fore_image_animator"); }
};

// The picture of an animated image for the element as a layer paints it: the fixed frame the layer
// asks for, else the element's current frame, attaching the animator that plays it on the first
// paint. Null when the image has no frames.
tool::handle<gool::image> animated_layer_frame(view* v, element* el, gool::animated_image* anim,
                                               const image_layer& layer, bool foreground);

}  // namespace html
