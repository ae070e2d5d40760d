// Scopes painting keeps open on a drawing surface while it draws an element's children: a clip of
// the children's area (with ClearType text over opaque backgrounds and a fresh count of outlines
// met inside it).
#pragma once
#include <cstdint>
#include "graphics/graphics.h"
#include "style/cascade/style.h"

namespace html {

class graphics_clip_scope {
 public:
  // `clip`: push the rectangle as a clip. `transparency` 0 or -1: the element paints an opaque
  // background, so text over it may use ClearType.
  graphics_clip_scope(gool::graphics* g, const gool::rect& r, bool clip, int32_t transparency);
  ~graphics_clip_scope();
  graphics_clip_scope(const graphics_clip_scope&) = delete;
  graphics_clip_scope& operator=(const graphics_clip_scope&) = delete;

  bool clipped() const { return clipped_; }

 private:
  gool::graphics* g_;
  gool::clip_node node_;
  int32_t saved_outlines_;
  bool clipped_ = false;
  bool cleartype_ = false;
};

// The style paints an opaque box: a background colour without transparency and square corners.
bool is_opaque_background(const style& s);

}  // namespace html
