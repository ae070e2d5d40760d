// The positioned descendants a positioning ancestor lays out: its list of entries (element and
// offset in the owner's box, kept in the layout data's `dependants`), ordered by z-index with
// insertion order among equals; validation after the owner's height pass; the stacking list of a
// stacking root; the order painting draws them in around the owner's children; and hit testing
// from the front. Entries of elements that left the owner, moved to another ancestor or lost
// their position are dropped lazily.
#pragma once
#include <functional>
#include <vector>
#include "dom/element.h"
#include "graphics/geom.h"

namespace html {

class positioned_list {
 public:
  struct placed {
    element* el = nullptr;
    gool::point at;  // offset of the element's box in the owner's box
  };
  // Tests one element with the point relative to its box; answers the element hit or none.
  using hit_fn = std::function<element*(element*, gool::point)>;

  static void insert(view* v, element* owner, element* el);
  static void remove(element* owner, element* el);
  static void validate(view* v, element* owner);
  // Every shown entry placed by the last validation and laid out since: painting reads them as
  // they are.
  static bool all_placed(view* v, element* owner);
  // The positioned descendants with a z-index that the stacking root e paints and hit-tests,
  // sorted by z-index at the top level.
  static void collect_stacking_list(view* v, element* e, std::vector<element*>& out, bool top_level);
  // What the owner paints before its children (front pass clear: stacking-list elements with a
  // negative z-index) or after them (the other entries, then the stacking list from z-index 0).
  static void paint_order(view* v, element* owner, bool front_pass, std::vector<placed>& out);
  // p in the owner's content coordinates, q the same point unscrolled.
  static element* hit_test(view* v, element* owner, gool::point p, gool::point q, const hit_fn& hit);
};

// z-index with unset as 0.
int32_t z_order(view* v, element* el);
// The entry offset of el in the owner's list; (0, 0) when it has none.
gool::point positioned_offset(element* owner, element* el);

}  // namespace html
