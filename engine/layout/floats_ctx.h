// The floats of a floats root: left and right floats in placement order, the span of the root, and
// the operations that place a float, tell which part of a band is free of floats, find the lowest
// position where a band of a width becomes free, and report the floats' bottom. Positions are in
// the root's box coordinates; a vertical range is (top, bottom) with the bottom inclusive. The
// block flow registers floated children here and text layout asks it for the band of each line.
#pragma once
#include <cstdint>
#include <vector>
#include "dom/element.h"
#include "graphics/geom.h"

namespace html {

class floats_context : public floats_ctx {
 public:
  tool::array<tool::handle<element>> left_floats;
  tool::array<tool::handle<element>> right_floats;
  int32_t span_left = 0;
  int32_t span_right = 0;
  element* container = nullptr;  // the root; it owns the context

  struct span {
    int32_t left = 0, right = 0;
  };

  void reset();
  // Place a float whose top should be at y (root coordinates).
  void add_left_float(view* v, int32_t y, element* el) { add_float(v, y, el, true); }
  void add_right_float(view* v, int32_t y, element* el) { add_float(v, y, el, false); }
  void remove(element* el);
  // The part of the root's span no float overlapping the range covers, narrowed to the boxes of
  // the element and its ancestors below the root.
  span available_span(view* v, int32_t top, int32_t bottom, element* el);
  int32_t find_fitting_y(view* v, int32_t top, int32_t bottom, int32_t width, element* el);
  int32_t bottom(view* v);
  // The lowest bottom (inclusive) of the floats on one side, or none when the side is empty.
  bool side_bottom(bool left, int32_t& out);
  // The float under the point (root coordinates), or none.
  element* hit_test(view* v, gool::point p);

 private:
  // A float's margin box in the root's coordinates (bottom inclusive), taken when it is placed,
  // and the lowest bottom of it and the floats placed before it on its side: the floats ending
  // above a band are skipped by a search on that.
  struct placed {
    element* el = nullptr;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t reach = 0;
  };
  void add_float(view* v, int32_t y, element* el, bool left);
  // The placed floats of a side, made again from the lists when they changed otherwise.
  const std::vector<placed>& placed_of(bool left);
  // The first float of the side whose reach is past y.
  static size_t first_reaching(const std::vector<placed>& side, int64_t y);
  void note_placed(bool left, element* el);

  std::vector<placed> placed_[2];  // left, right
};

// The element whose context holds the floats met inside el (el itself when it is one).
element* floats_root(view* v, element* el);
bool is_floats_root(view* v, element* el);
// The root's context, made on first use.
floats_context* floats_of(view* v, element* root);
// Top-left of el's box in the root's box coordinates.
gool::point offset_in(element* el, element* root);
// The content area of an element: its client box less the inner borders and paddings.
gool::rect inner_box(view* v, element* el);

// For a text block at y (its own coordinates): the horizontal band [left, right] free of floats.
gool::rect line_band(view* v, element* block, int32_t y);
// Places a float met in the block's content at y (block coordinates); answers the band of y.
gool::rect place_float(view* v, element* block, element* fl, int32_t y, int side);
// The lowest y (block coordinates) at or below y where a band of the width is free.
int32_t fitting_y(view* v, element* block, int32_t y, float width);
// The lowest y (block coordinates) at or below y that lies under the floats placed so far on the
// sides that a `clear` value names (1 left, 2 right, 3 both).
int32_t cleared_y(view* v, element* block, int32_t y, int32_t clear);

}  // namespace html
