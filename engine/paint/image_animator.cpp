/*
 * Plays animated images per element, with the element's pointer as the key to its frame state
 * inside the shared image. Painting calls animated_layer_frame, which attaches an animator when
 * the image is animating for the element and none runs for that layer. From then on start and step
 * return the delay to the next step, or 0 when there is nothing more to play.
 */
#include "paint/image_animator.h"

#include <algorithm>

#include "dom/element.h"
#include "dom/ports/view.h"
#include "paint/image_layer_painter.h"
#include "style/cascade/style.h"
#include "style/sheets/element_cascade.h"

namespace html {

namespace {

// The layer's fixed frame, counted from 1; 0 when it plays.
int32_t fixed_frame(const image_layer& layer) {
  int32_t f = layer.frame;
  // Unset, negative and 0 all mean that the image plays.
  return f == UNDEFINED_VALUE || f < 0 ? 0 : f;
}

const image_layer& layer_of(const style& s, bool foreground) { return foreground ? s.foreground : s.background; }

}  // namespace

gool::image* image_animator::effective_image(view* v, element* el) {
  style* s = as_style_record(el->used_style);
  return s ? layer_image(*s, v, layer_of(*s, foreground_), foreground_, el) : nullptr;
}

uint32_t image_animator::start(view* v, element* el, style_port*, style_port*) {
  image = tool::type_cast<gool::animated_image>(effective_image(v, el));
  if (!image || image->frames.is_empty()) return 0;
  // A frame already shown for the element (painted before the animator came) stays for its delay.
  const gool::animation_client_state& st = image->client_state_for(el);
  if (st.index >= 0 && st.index < image->frames.length()) {
    // A single frame waits the longest delay, and longer delays are cut to it.
    int32_t d = image->frames.length() == 1 ? gool::animated_image::max_delay
                                             : std::min(image->frames[st.index].delay, gool::animated_image::max_delay);
    // At least 1, since 0 would end the animation.
    return d > 0 ? uint32_t(d) : 1;
  }
  return step(v, el, v->current_time());
}

uint32_t image_animator::step(view* v, element* el, uint32_t) {
  if (!image) return 0;
  // Once the element is hidden or its layer shows another image, its frame state is dropped, so
  // the old image keeps nothing for it.
  if (!el->is_rendered(v) || effective_image(v, el) != image.ptr()) {
    image->forget_client(el);
    return 0;
  }
  style* s = as_style_record(el->used_style);
  if (int32_t frame = s ? fixed_frame(layer_of(*s, foreground_)) : 0) {
    // The style counts frames from 1, the image from 0.
    image->set_frame(frame - 1, el);
    v->refresh(el);
    return 0;
  }
  if (image->frames.is_empty()) return 0;
  int32_t delay = image->step(el);
  v->refresh(el);
  // Checked after the step and the refresh, so the last frame still gets painted.
  if (!image->is_animating(el)) return 0;
  return delay > 0 ? uint32_t(delay) : 1;
}

void image_animator::stop(view* v, element* el) {
  animation::stop(v, el);
  if (image) image->forget_client(el);
}

tool::handle<gool::image> animated_layer_frame(view* v, element* el, gool::animated_image* anim,
                                               const image_layer& layer, bool foreground) {
  if (!anim || anim->frames.is_empty()) return nullptr;
  const void* client = el;
  if (int32_t frame = fixed_frame(layer)) {
    // A number past the end shows the last frame: 9 in an image of 4 frames gives index 3.
    anim->set_frame(std::min(frame, anim->frames.length()) - 1, client);
  } else if (v && el && anim->is_animating(client)) {
    // Background and foreground are looked up by separate classes, so both layers can play at once
    // and repeated paints do not attach a second animator.
    bool running = foreground ? find_animation<fore_image_animator>(el->animations.ptr()) != nullptr
                              : find_animation<back_image_animator>(el->animations.ptr()) != nullptr;
    if (!running) {
      tool::handle<image_animator> a;
      if (foreground)
        a = new fore_image_animator();
      else
        a = new back_image_animator();
      v->start_animation(el, a.ptr(), el->used_style, el->previous_style);
    }
  }
  // Covers an element that still has no frame, whether or not an animator was attached above.
  if (!anim->current_frame(client)) anim->set_frame(0, client);
  tool::handle<gool::bitmap> canvas = anim->current_frame(client);
  if (!canvas) return nullptr;
  return tool::handle<gool::image>(canvas.ptr());
}

}  // namespace html
