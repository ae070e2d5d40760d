// Paints frames into a Direct2D surface that it makes on demand and keeps between frames, the way
// a window paints: at most three attempts per frame. A lost device (EndDraw answering
// D2DERR_RECREATE_TARGET) drops the surface, and the next attempt paints the whole frame on a new
// one; any other failure steps the graphics layer down from 3 (the device) to 2 (software) and
// tries again, or drops the surface and leaves the frame to the next paint.
#pragma once

#include <functional>

#include "backends/direct2d/graphics.h"

namespace d2d {

class frame_painter {
 public:
  // Makes a surface for the graphics layer (3 or 2), with its render target set; null when none.
  using surface_maker = std::function<tool::handle<graphics>(int32_t layer)>;
  // Draws one frame; `full` is true when the whole area must be painted (a new surface).
  using frame_drawer = std::function<void(graphics* surface, bool full)>;

  explicit frame_painter(surface_maker make, int32_t layer = 3) : make_(std::move(make)), layer_(layer) {}

  // True when a frame was drawn and ended well; false when no surface could be made or every
  // attempt failed.
  bool paint(const gool::rect& area, const frame_drawer& draw);
  void drop() { surface_ = nullptr; }

  graphics* surface() const { return surface_.ptr(); }
  int32_t layer() const { return layer_; }
  int surfaces_made() const { return made_; }
  static constexpr int attempts = 3;

 private:
  surface_maker make_;
  tool::handle<graphics> surface_;
  int32_t layer_;
  int made_ = 0;
};

}  // namespace d2d
