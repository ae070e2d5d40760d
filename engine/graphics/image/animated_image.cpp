/*
 * Composes an animation onto a canvas held separately for each client, one frame at a time.
 * client_state_for finds or creates a client's state and composes frame 0 at once if there are
 * frames; set_frame and step then move it on through advance, which does the disposal, drawing and
 * play counting. A canvas builds on the frames drawn before it, so reaching a frame means passing
 * through those in between, and going back means wrapping into a new play.
 */
#include "graphics/image/animated_image.h"

#include "base/debug_output.h"
#include "graphics/image/image_limits.h"
#include "graphics/image/pixels.h"

namespace gool {

animated_image::animated_image(int32_t w, int32_t h, int32_t loops)
    : width(w), height(h), loop_count(loops) {}

animated_image::~animated_image() {
  frames.release();
  states.release();
}

// Asking about an unknown client creates its state, hence the const_cast; with a loop count of 0
// no state is touched.
bool animated_image::is_animating(const void* client) const {
  if (loop_count == 0) return true;
  auto* self = const_cast<animated_image*>(this);
  const animation_client_state& st = self->client_state_for(client);
  return frames.length() > 1 && st.plays < loop_count;
}

void animated_image::drop_device_resources() {
  image::drop_device_resources();
  for (int i = states.length() - 1; i >= 0; --i)
    if (bitmap* c = states[i].canvas) c->drop_device_resources();
}

bool animated_image::set_frame(int index, const void* client) {
  animation_client_state& st = client_state_for(client);
  // With plays left, going from frame 3 of 4 to frame 1 advances twice, by way of frame 0. With
  // none left the state stays on the last frame and the countdown ends the loop.
  for (int n = frames.length(); n > 0 && st.index != index; --n) advance(st);
  return bool(st.canvas);
}

tool::handle<bitmap> animated_image::current_frame(const void* client) {
  return client_state_for(client).canvas;
}

void animated_image::add_frame(bitmap* bmp, int32_t delay, int32_t disposal, point position, int32_t replace) {
  animation_frame f;
  f.x = position.x;
  f.y = position.y;
  f.disposal = disposal;
  f.delay = delay;
  f.replace = replace;
  f.bmp = bmp;
  if (bmp) frame_pixels_ += int64_t(bmp->width()) * bmp->height();
  frames.push(std::move(f));
}

// Reserves nothing: add_frame raises the total, so ask before each add.
bool animated_image::frame_fits(int64_t w, int64_t h, const char* format) {
  if (frame_pixels_ + w * h <= get_image_limits().max_animation_pixels) return true;
  debug_printf(0, 2, "%s image: the frames together are beyond the limit of %lld pixels\n", format,
               (long long)get_image_limits().max_animation_pixels);
  return false;
}

animation_client_state& animated_image::client_state_for(const void* client) {
  for (int i = states.length() - 1; i >= 0; --i)
    if (states[i].client == client) return states.target()[i];
  animation_client_state st;
  st.client = client;
  int at = states.push(std::move(st));
  animation_client_state& added = states.target()[at];
  // Gives a new client a canvas to show; the returned reference points into states and holds only
  // until that array changes.
  advance(added);
  return added;
}

void animated_image::advance(animation_client_state& st) {
  const int n = frames.length();
  if (n == 0) return;
  int index = st.index + 1;
  if (index >= n) {
    // The end of a play: a finite loop count stops on the last frame once it is used up.
    if (loop_count > 0 && st.index >= 0) {
      // With a loop count of 2, the first end raises plays to 1 and wraps to frame 0; the second
      // sets it to 2 and stays on the last frame, so is_animating turns false.
      if (st.plays + 1 >= loop_count) {
        st.plays = loop_count;
        if (st.canvas) return;
      } else {
        ++st.plays;
      }
    }
    index = 0;
  }
  if (!st.canvas) st.canvas = new bitmap(gool::size(width, height), true, true);
  bitmap* canvas = st.canvas;
  pixel_view cv = canvas->view();
  const rect canvas_rect(0, 0, width, height);
  const animation_frame& f = frames[index];
  if (index > 0) {
    const animation_frame& prev = frames[index - 1];
    rect area = rect(point(prev.x, prev.y), prev.bmp ? prev.bmp->size() : gool::size()) & canvas_rect;
    if (f.disposal == 2 && !area.empty() && cv.pixels) {
      for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x) cv.at(x, y) = argb::from_value(0);
      canvas->touch();
    } else if (f.disposal == 3 && st.under && !area.empty()) {
      copy_pixels(canvas, area.origin(), st.under, rect(0, 0, area.width(), area.height()));
      frames.target()[index - 1].restored = 1;
    }
  } else if (cv.pixels) {
    // A new play starts from the empty canvas, not from what the last frame left around frame 0.
    for (size_t i = 0; i < cv.count(); ++i) cv.pixels[i] = argb::from_value(0);
  }
  st.under.release();
  if (f.bmp) {
    rect area = rect(point(f.x, f.y), f.bmp->size()) & canvas_rect;
    // Saved after the previous frame's disposal and before this one is drawn, as that is the state
    // the next frame brings back. A 20 x 20 frame at (90, 90) on a 100 x 100 canvas keeps just the
    // clipped 10 x 10.
    if (index + 1 < n && frames[index + 1].disposal == 3 && !area.empty()) {
      st.under = new bitmap(area.dimension(), true, true);
      copy_pixels(st.under, point(0, 0), canvas, area);
    }
    rect src(0, 0, f.bmp->width(), f.bmp->height());
    if (index == 0 || f.replace == 1)
      copy_pixels(canvas, point(f.x, f.y), f.bmp, src);
    else
      blend_pixels(canvas, point(f.x, f.y), f.bmp, src);
  }
  st.index = index;
}

int32_t animated_image::step(const void* client) {
  if (frames.is_empty()) return 0;
  animation_client_state& st = client_state_for(client);
  advance(st);
  if (frames.length() == 1) return max_delay;
  int32_t d = frames[st.index].delay;
  return d > max_delay ? max_delay : d;
}

tool::handle<bitmap> animated_image::first_frame_bitmap() const {
  return frames.is_empty() ? tool::handle<bitmap>() : frames[0].bmp;
}

void animated_image::forget_client(const void* client) {
  // Backwards, so a removal does not shift entries still to be visited.
  for (int i = states.length() - 1; i >= 0; --i)
    if (states[i].client == client) states.remove(i, 1);
}

}  // namespace gool
