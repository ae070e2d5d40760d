// Marks the animation tick that the paint path runs before drawing: the drawing brings the updates
// up to date itself, so the tick leaves the posted work (restyles of state changes among it) to
// the pump instead of running it inside a paint.
#pragma once

namespace html {

class painting_tick_scope {
 public:
  painting_tick_scope();
  ~painting_tick_scope();
  painting_tick_scope(const painting_tick_scope&) = delete;
  painting_tick_scope& operator=(const painting_tick_scope&) = delete;
  static bool active();
};

}  // namespace html
