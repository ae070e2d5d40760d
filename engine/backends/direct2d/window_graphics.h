// The drawing surfaces of engine windows. window_graphics draws straight into the window's own
// pixels: a DC render target kept between frames and bound, for each frame, to the pixels of the
// paint DC. layered_window_graphics draws into a 32-bit DIB of its own that a layered window hands
// to UpdateLayeredWindow; its render target is kept and re-bound when the size changes.
#pragma once

#include "backends/direct2d/graphics.h"
#include "graphics/image/dib32.h"

namespace d2d {

// Guards a paint of a window or popup against re-entry and clears the flag on every way out.
class painting_scope {
 public:
  explicit painting_scope(bool& flag) : flag_(flag) { flag_ = true; }
  ~painting_scope() { flag_ = false; }
  painting_scope(const painting_scope&) = delete;
  painting_scope& operator=(const painting_scope&) = delete;

 private:
  bool& flag_;
};

class window_graphics : public graphics {
 public:
  // Null when the render target cannot be made. `layer` 2 asks for software rendering.
  static tool::handle<window_graphics> create(bool transparent, int32_t layer);
  // Binds the target to the pixels of a DC (the window's, from BeginPaint) for one frame; false
  // for an empty size or a DC without pixels.
  bool bind(HDC dc, gool::size client);
  int32_t graphics_layer() const override { return layer_; }

 protected:
  window_graphics(bool transparent, int32_t layer) : graphics(transparent), layer_(layer) {}
  // Makes the DC render target and answers the layer it supports (3 hardware, 2 software); 0 when
  // it cannot be made.
  int32_t make_target(D2D1_RENDER_TARGET_USAGE usage);

  int32_t layer_;
  sys::com_ptr<ID2D1DCRenderTarget> dc_target_;
};

class layered_window_graphics : public window_graphics {
 public:
  // Always a surface; its render target may be missing.
  static tool::handle<layered_window_graphics> create(int32_t layer, gool::size client);
  // A new DIB for another size, with the same render target bound to it.
  void prepare_for_size(gool::size s);
  gool::dib32* dib() const { return dib_.ptr(); }

 private:
  explicit layered_window_graphics(int32_t layer) : window_graphics(true, layer) {}
  tool::handle<gool::dib32> dib_;
};

}  // namespace d2d
