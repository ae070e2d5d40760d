// A multi-frame image (animated PNG and GIF): the frames as the file gives them, each a bitmap
// covering part of the canvas with its position, delay, disposal code and blend mode, composed on
// demand. Composition state is kept per client (the element showing the image), so one decoded
// image can run at different phases in different places.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "graphics/image/bitmap.h"
#include "graphics/image/image.h"

namespace gool {

struct animation_frame {
  int32_t x = 0, y = 0;
  // Applied to the previous frame's area before this frame is drawn: 0 nothing said, 1 leave it,
  // 2 clear it to transparent, 3 restore what was under it.
  int32_t disposal = 0;
  int32_t delay = 0;    // milliseconds
  int32_t replace = 0;  // 1: the pixels replace the canvas pixels; 0: blended over them
  tool::handle<bitmap> bmp;
  uint8_t restored = 0;
};

struct animation_client_state {
  int32_t plays = 0;   // finished plays of all the frames
  int32_t index = -1;  // current frame
  int32_t spare = 0;
  const void* client = nullptr;  // compared by identity, not counted
  tool::handle<bitmap> canvas;
  // What the current frame covered before it was drawn, kept when the next frame restores it.
  tool::handle<bitmap> under;
};

class animated_image : public image {
 public:
  HALVIR_TYPE_TOKEN(animated_image, image)
  tool::chars class_name() const override { return tool::chars("animated_image", 14); }

  animated_image(int32_t width, int32_t height, int32_t loop_count);
  ~animated_image() override;

  // True for ever when the loop count is 0; otherwise while the client has plays left.
  bool is_animating(const void* client) const override;
  tool::handle<bitmap> get_bitmap(const html::element*, gool::size) override { return nullptr; }
  gool::size size() const override { return {width, height}; }
  bool has_alpha() const override { return true; }
  void drop_device_resources() override;
  // Advances the client frame by frame (at most one round) until it shows `index`.
  bool set_frame(int index, const void* client) override;
  // The client's composed canvas of its current frame, without advancing.
  virtual tool::handle<bitmap> current_frame(const void* client);

  void add_frame(bitmap* bmp, int32_t delay, int32_t disposal, point position, int32_t replace);
  // False (with a debug message) when a frame of this size would take the frames of the animation
  // past the limit of all frames' pixels.
  bool frame_fits(int64_t frame_width, int64_t frame_height, const char* format);
  animation_client_state& client_state_for(const void* client);
  void advance(animation_client_state& state);
  // Advances the client and gives the delay of its new frame in milliseconds (capped).
  int32_t step(const void* client);
  tool::handle<bitmap> first_frame_bitmap() const;
  void forget_client(const void* client);

  static constexpr int32_t max_delay = 100000;

  tool::array<animation_frame> frames;
  tool::array<animation_client_state> states;
  int32_t width = 0;
  int32_t height = 0;
  int32_t loop_count = 0;  // plays; 0 for ever

 private:
  int64_t frame_pixels_ = 0;
};

}  // namespace gool
