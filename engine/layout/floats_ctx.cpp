/*
 * Places floats and answers where text and further floats fit beside them. A block finds its
 * floats root, whose layout data holds the context; the block functions at the end convert between
 * block and root coordinates around calls to it. The two float lists are the authority, and
 * placed_ caches their margin boxes for searching. Placing a float looks up the free span, moves
 * down if that is too narrow, sets the box position and only then records the box, so later
 * queries see it.
 */
#include "layout/floats_ctx.h"
#include <algorithm>
#include <vector>
#include "layout/layout_style.h"

namespace html {

namespace {

struct extent {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // bottom inclusive
};

// The float's margin box in the root's coordinates.
extent margin_extent(element* fl, element* root) {
  const layout_data& d = *fl->layout;
  gool::point o{0, 0};
  element* p = fl->layout_parent_ptr();
  // The float's position is relative to its layout parent, so the parent's own offset is added
  // unless the parent is the root.
  if (p && p != root) o = offset_in(p, root);
  extent e;
  e.left = sat(int64_t(o.x) + d.x - outer(d, 0));
  e.right = sat(int64_t(o.x) + d.x + d.width + outer(d, 2));
  e.top = sat(int64_t(o.y) + d.y - outer(d, 1));
  // With y 10, height 20 and no outer sides the bottom is 29, the last row covered; right is the
  // first column past the box.
  e.bottom = sat(int64_t(o.y) + d.y + d.height + outer(d, 3) - 1);
  return e;
}

// Both ranges include their ends, so 10..20 and 20..30 overlap on row 20. A float of no height has
// its bottom one above its top and overlaps nothing.
bool overlaps(int32_t top, int32_t bottom, int32_t a, int32_t b) {
  return std::min(b, bottom) >= std::max(top, a);
}

bool not_displayed(view* v, element* el) {
  const style& s = style_of(v, el);
  return !displayed(s) || s.visibility == VISIBILITY_COLLAPSE;
}

bool remove_from(tool::array<tool::handle<element>>& list, element* el) {
  for (int i = 0; i < list.length(); ++i)
    if (list[i].ptr() == el) {
      list.remove(i);
      return true;
    }
  return false;
}

}  // namespace

gool::point offset_in(element* el, element* root) {
  int64_t x = 0, y = 0;
  // The root's own position is left out of the sum. The root has to be an ancestor of el, or el
  // itself, for the result to be relative to it.
  for (element* e = el; e && e != root; e = e->layout_parent_ptr()) {
    x += e->layout->x;
    y += e->layout->y;
  }
  return {sat(x), sat(y)};
}

gool::rect inner_box(view* v, element* el) {
  const layout_data& d = *el->layout;
  gool::rect c = el->client_box(v);
  return {sat(int64_t(c.left) + d.insets_a[0] + d.insets_b[0]),
          sat(int64_t(c.top) + d.insets_a[1] + d.insets_b[1]),
          sat(int64_t(c.right) - d.insets_a[2] - d.insets_b[2]),
          sat(int64_t(c.bottom) - d.insets_a[3] - d.insets_b[3])};
}

bool is_floats_root(view* v, element* el) {
  element* p = el->layout_parent_ptr();
  if (!p || el->is_document()) return true;
  const style& s = style_of(v, el);
  if (overflow_x(s) > 0 || overflow_y(s) > 0) return true;
  if (s.get_float() == 1 || s.get_float() == 2 || position_of(s) >= 2) return true;
  if (s.display != DISPLAY_BLOCK && s.display != DISPLAY_LIST_ITEM) return true;
  // A child of a container with a flow other than text keeps its floats to itself, whatever its
  // own style says.
  return kw_or(style_of(v, p).flow, 0) != 0 && kw_or(style_of(v, p).flow, 0) != FLOW_TEXT;
}

element* floats_root(view* v, element* el) {
  int depth = 0;
  // The depth limit ends the climb on very deep trees by taking the element reached as the root. A
  // null el gives null, which several callers test for.
  for (element* e = el; e; e = e->layout_parent_ptr())
    if (is_floats_root(v, e) || ++depth > 256) return e;
  return el;
}

floats_context* floats_of(view* v, element* root) {
  floats_context* c = static_cast<floats_context*>(root->layout->floats.ptr());
  if (!c) {
    tool::handle<floats_context> fresh(new floats_context());
    fresh->container = root;
    // The span is read once, at creation; after a change of the root's width, reset() has to run
    // to pick up the new one.
    fresh->span_right = root->layout->box_width;
    root->layout->floats = fresh.ptr();
    c = fresh.ptr();
  }
  (void)v;
  return c;
}

void floats_context::reset() {
  left_floats.clear();
  right_floats.clear();
  placed_[0].clear();
  placed_[1].clear();
  span_left = 0;
  span_right = container ? container->layout->box_width : 0;
}

void floats_context::remove(element* el) {
  // The whole record of the side is dropped, not one entry, because the reach of later entries may
  // come from the float taken out.
  if (remove_from(left_floats, el))
    placed_[0].clear();
  else if (remove_from(right_floats, el))
    placed_[1].clear();
}

const std::vector<floats_context::placed>& floats_context::placed_of(bool left) {
  std::vector<placed>& side = placed_[left ? 0 : 1];
  const tool::array<tool::handle<element>>& list = left ? left_floats : right_floats;
  // The lists are also trimmed by painting (floats that left the document).
  bool same = side.size() == size_t(list.length());
  // Only identity and order are compared, so a recorded float that is moved or resized keeps its
  // old box here until it is removed or the context is reset.
  for (size_t i = side.size(); same && i-- > 0;)
    if (side[i].el != list[int(i)].ptr()) same = false;
  if (same) return side;
  side.clear();
  for (const auto& f : list) {
    extent x = margin_extent(f, container);
    // A running maximum: bottoms 50, 30 and 80 give reaches 50, 50 and 80. It cannot decrease
    // along the side, which the binary search in first_reaching() depends on.
    int32_t reach = side.empty() ? x.bottom : std::max(side.back().reach, x.bottom);
    side.push_back(placed{f.ptr(), x.left, x.top, x.right, x.bottom, reach});
  }
  return side;
}

// For reaches 50, 50, 80 a y of 50 gives index 2 and a y of 49 gives 0. Callers that want floats
// touching row top therefore pass top - 1, in 64 bits so that the subtraction cannot overflow.
size_t floats_context::first_reaching(const std::vector<placed>& side, int64_t y) {
  auto it =
      std::upper_bound(side.begin(), side.end(), y, [](int64_t v, const placed& p) { return v < p.reach; });
  return size_t(it - side.begin());
}

void floats_context::note_placed(bool left, element* el) {
  std::vector<placed>& side = placed_[left ? 0 : 1];
  const tool::array<tool::handle<element>>& list = left ? left_floats : right_floats;
  // Kept in step only while the record matches the list up to the new float.
  if (side.size() + 1 != size_t(list.length())) return;
  // Reads the position from the layout data, so it has to follow set_box_position().
  extent x = margin_extent(el, container);
  int32_t reach = side.empty() ? x.bottom : std::max(side.back().reach, x.bottom);
  side.push_back(placed{el, x.left, x.top, x.right, x.bottom, reach});
}

floats_context::span floats_context::available_span(view* v, int32_t top, int32_t bottom, element* el) {
  span s{span_left, span_right};
  // Each box between el and the container narrows the span to its own width; inline elements are
  // passed over. Boxes that do not meet leave an empty span instead of a reversed one.
  for (element* e = el; e && e != container; e = e->layout_parent_ptr()) {
    if (style_of(v, e).display == DISPLAY_INLINE) continue;
    gool::point o = offset_in(e, container);
    s.left = std::max(s.left, o.x);
    s.right = std::min(s.right, sat(int64_t(o.x) + e->layout->box_width));
    if (s.right < s.left) s.right = s.left;
  }
  const std::vector<placed>& lefts = placed_of(true);
  // Reach only skips the floats before the first candidate; later ones may still end above the
  // band, hence the overlap test. Floats from both sides can leave right below left, so users of
  // the span clamp its width to 0.
  for (size_t i = first_reaching(lefts, int64_t(top) - 1); i < lefts.size(); ++i)
    if (overlaps(top, bottom, lefts[i].top, lefts[i].bottom)) s.left = std::max(s.left, lefts[i].right);
  const std::vector<placed>& rights = placed_of(false);
  for (size_t i = first_reaching(rights, int64_t(top) - 1); i < rights.size(); ++i)
    if (overlaps(top, bottom, rights[i].top, rights[i].bottom)) s.right = std::min(s.right, rights[i].left);
  return s;
}

// Tries the row after each float edge below top, in ascending order. When floats exist top itself
// is not measured, as add_float() has done that before calling. If no candidate is wide enough,
// the last one tried is the answer.
int32_t floats_context::find_fitting_y(view* v, int32_t top, int32_t bottom, int32_t width, element* el) {
  if (left_floats.is_empty() && right_floats.is_empty()) return top;
  std::vector<int32_t> candidates;
  for (bool left : {true, false}) {
    const std::vector<placed>& side = placed_of(left);
    // Floats that end at or above the top offer no candidate.
    for (size_t i = first_reaching(side, top); i < side.size(); ++i) {
      if (side[i].bottom > top) candidates.push_back(side[i].bottom);
      if (side[i].top > top) candidates.push_back(side[i].top);
    }
  }
  std::sort(candidates.begin(), candidates.end());
  int32_t y = top;
  int32_t h = bottom > top ? bottom - top : 0;
  for (int32_t c : candidates) {
    y = sat(int64_t(c) + 1);
    span s = available_span(v, y, sat(int64_t(y) + h), el);
    // The full root span also ends the search, since going lower cannot widen it, even for a width
    // larger than the root.
    if ((s.left == span_left && s.right == span_right) || std::max(0, s.right - s.left) >= width) break;
  }
  return y;
}

int32_t floats_context::bottom(view*) {
  int32_t b = 0;
  for (bool left : {true, false}) {
    const std::vector<placed>& side = placed_of(left);
    if (!side.empty()) b = std::max(b, side.back().reach);
  }
  return b;
}

bool floats_context::side_bottom(bool left, int32_t& out) {
  const std::vector<placed>& side = placed_of(left);
  if (side.empty()) return false;
  out = side.back().reach;
  return true;
}

void floats_context::add_float(view* v, int32_t y, element* el, bool left) {
  // A float placed again must not be an obstacle to itself, and one no longer displayed has to
  // leave the lists.
  remove(el);
  if (not_displayed(v, el)) return;
  const layout_data& d = *el->layout;
  int32_t h = sat(int64_t(outer(d, 1)) + d.height + outer(d, 3));
  int32_t w = sat(int64_t(outer(d, 0)) + d.width + outer(d, 2));
  int32_t clear = kw_or(style_of(v, el).clear, 0);
  // When the side used differs from the styled one, the clear value is swapped too: a float styled
  // right but put on the left clears its own side with 2.
  bool mirrored = el->float_side(v) != style_of(v, el).get_float();
  bool clears_own =
      left ? (clear == (mirrored ? 2 : 1) || clear == 3) : (clear == (mirrored ? 1 : 2) || clear == 3);
  auto& own = left ? left_floats : right_floats;
  const std::vector<placed>& own_placed = placed_of(left);
  // Clearing moves a float down past the last one of its side, never up above its own place.
  if (clears_own && !own_placed.empty()) y = std::max(y, sat(int64_t(own_placed.back().bottom) + 1));
  // A float may not start above one placed earlier, on either side. Tops do not decrease within a
  // side, so its last entry is enough.
  for (bool side : {true, false})
    if (const std::vector<placed>& p = placed_of(side); !p.empty()) y = std::max(y, p.back().top);
  element* parent = el->layout_parent_ptr();
  int32_t y2 = sat(int64_t(y) + h - 1);
  span s = available_span(v, y, y2, parent);
  if (std::max(0, s.right - s.left) < w) {
    y = find_fitting_y(v, y, y2, w, parent);
    s = available_span(v, y, sat(int64_t(y) + h - 1), parent);
  }
  own.push(tool::handle<element>(el));
  // The span edge is where the margin box goes, while x is that of the box. For a right float 80
  // wide with 10 outside on each side and a span ending at 300, x is 300 - 100 + 10 = 210.
  int32_t x = left ? sat(int64_t(s.left) + outer(d, 0)) : sat(int64_t(s.right) - w + outer(d, 0));
  gool::point o{0, 0};
  if (parent && parent != container) o = offset_in(parent, container);
  el->set_box_position({sat(int64_t(x) - o.x), sat(int64_t(y) + outer(d, 1) - o.y)});
  note_placed(left, el);
}

element* floats_context::hit_test(view* v, gool::point p) {
  for (auto* list : {&left_floats, &right_floats})
    for (const auto& f : *list) {
      // Measures the current layout rather than the placed record, then takes the outer sides off
      // again: a point in the margin does not hit.
      extent x = margin_extent(f, container);
      const layout_data& d = *f->layout;
      int32_t l = x.left + outer(d, 0), t = x.top + outer(d, 1);
      if (p.x >= l && p.x < l + d.width && p.y >= t && p.y < t + d.height && !not_displayed(v, f)) return f;
    }
  return nullptr;
}

// ---- text lines ---------------------------------------------------------------------------------

gool::rect line_band(view* v, element* block, int32_t y) {
  gool::rect in = inner_box(v, block);
  gool::rect band{in.left, y, in.right, y};
  element* root = floats_root(v, block);
  // Reads the pointer directly instead of through floats_of(), so asking for a band does not
  // create a context.
  floats_context* c = root ? static_cast<floats_context*>(root->layout->floats.ptr()) : nullptr;
  if (!c || (c->left_floats.is_empty() && c->right_floats.is_empty())) return band;
  gool::point o = root == block ? gool::point{0, 0} : offset_in(block, root);
  floats_context::span s = c->available_span(v, sat(int64_t(y) + o.y), sat(int64_t(y) + o.y), block);
  // With the block 20 to the right of the root's edge, a float ending at 100 in the root moves the
  // band's left to 80. A fully covered row gives a band of no width.
  band.left = std::max(band.left, sat(int64_t(s.left) - o.x));
  band.right = std::min(band.right, sat(int64_t(s.right) - o.x));
  if (band.right < band.left) band.right = band.left;
  return band;
}

gool::rect place_float(view* v, element* block, element* fl, int32_t y, int side) {
  element* root = floats_root(v, block);
  floats_context* c = floats_of(v, root);
  gool::point o = root == block ? gool::point{0, 0} : offset_in(block, root);
  if (side == 1)
    c->add_left_float(v, sat(int64_t(y) + o.y), fl);
  else
    c->add_right_float(v, sat(int64_t(y) + o.y), fl);
  // The float may have ended up below y, in which case the band of y is not narrowed by it.
  return line_band(v, block, y);
}

int32_t fitting_y(view* v, element* block, int32_t y, float width) {
  element* root = floats_root(v, block);
  floats_context* c = root ? static_cast<floats_context*>(root->layout->floats.ptr()) : nullptr;
  if (!c) return y;
  gool::point o = root == block ? gool::point{0, 0} : offset_in(block, root);
  int32_t ry = sat(int64_t(y) + o.y);
  // Clamped before the cast, because converting a float outside the int32_t range is undefined.
  int32_t w = int32_t(std::clamp(width, 0.f, 1e9f));
  return sat(int64_t(c->find_fitting_y(v, ry, ry, w, block)) - o.y);
}

int32_t cleared_y(view* v, element* block, int32_t y, int32_t clear) {
  if (clear < 1 || clear > 3) return y;
  element* root = floats_root(v, block);
  floats_context* c = root ? static_cast<floats_context*>(root->layout->floats.ptr()) : nullptr;
  if (!c) return y;
  gool::point o = root == block ? gool::point{0, 0} : offset_in(block, root);
  int64_t lowest = int64_t(y) + o.y;
  for (bool left : {true, false}) {
    int32_t b;
    // Bottoms are inclusive, hence the + 1. For y 10 in a block at 30 and a left float ending on
    // row 99, the lowest is 100 and the answer 70.
    if ((clear == 3 || clear == (left ? 1 : 2)) && c->side_bottom(left, b))
      lowest = std::max(lowest, int64_t(b) + 1);
  }
  return sat(lowest - o.y);
}

}  // namespace html
