// The element's scroll position, scroll metrics, scroll requests and the mapping of points through
// its transform. The position is the content offset the bars show, or the one kept in the layout
// data on an axis whose second-flag-word bit says so.
#include <algorithm>
#include <cmath>
#include "dom/element.h"
#include "dom/ports/element_painting.h"

namespace html {

namespace {

// Null until install_element_painting is called, so both point mappings test it before use;
// nothing here deletes it.
element_painting* painting = nullptr;

bool has_layout_of_its_own(const element* el) { return el->layout && el->layout != layout_data::default_instance(); }

int32_t or_zero(int32_t v) { return v == UNDEFINED_SIZE ? 0 : v; }

// The largest position on an axis: the content extent less the client size, at least 0.
int32_t scroll_limit(int32_t extent, int32_t client) {
  // The subtraction runs in 64 bits so that a negative client size cannot overflow it. An extent
  // of 500 in a client of 200 gives 300; 150 in 200 gives -50, which becomes 0.
  return int32_t(std::clamp<int64_t>(int64_t(or_zero(extent)) - client, 0, INT32_MAX));
}

// Clamping first keeps the conversion in range, since converting a float too large for int32_t is
// undefined. The fraction is dropped toward zero: -1.5 gives -1.
int32_t truncate(float f) { return int32_t(std::clamp(f, -2.0e9f, 2.0e9f)); }

}  // namespace

void install_element_painting(element_painting* p) { painting = p; }
element_painting* installed_element_painting() { return painting; }

gool::point element::scroll_position() const {
  if (!has_layout_of_its_own(this)) return {0, 0};
  const layout_data& d = *layout;
  // Each axis picks its source separately, so x may be the kept position while y is the bars'
  // offset. set_scroll_position chooses its target by the same two bits; if the two disagreed, a
  // position written would not be the one read back.
  int32_t x = (flags2 & element_flags::KEEPS_X_POSITION) ? d.kept_scroll_x : d.content_offset_x;
  int32_t y = (flags2 & element_flags::KEEPS_Y_POSITION) ? d.kept_scroll_y : d.content_offset_y;
  return {x, y};
}

void element::set_scroll_position(view* v, gool::point pos, bool unclamped) {
  if (!has_layout_of_its_own(this)) return;
  tool::handle<element> hold(this);
  layout_data& d = *layout;
  int32_t x = pos.x, y = pos.y;
  if (!unclamped) {
    gool::rect cb = client_box(v);
    // The range covers the larger of the scroll extent and the minimum size, an undefined one
    // counting as 0. With both undefined the limit is 0, and a clamped request lands on 0.
    x = std::clamp(x, 0, scroll_limit(std::max(or_zero(d.scroll_width), or_zero(d.min_width)), cb.width()));
    y = std::clamp(y, 0, scroll_limit(std::max(or_zero(d.scroll_height), or_zero(d.min_height)), cb.height()));
  }
  bool changed = false;
  auto set_axis = [&](uint32_t keep_bit, int32_t& kept, int32_t& offset, int32_t value) {
    int32_t& target = (flags2 & keep_bit) ? kept : offset;
    if (target != value) target = value, changed = true;
  };
  set_axis(element_flags::KEEPS_X_POSITION, d.kept_scroll_x, d.content_offset_x, x);
  set_axis(element_flags::KEEPS_Y_POSITION, d.kept_scroll_y, d.content_offset_y, y);
  // An unmoved position ends here without a repaint. Otherwise the bars are brought in line before
  // the repaint is requested.
  if (!changed) return;
  scrollbars_follow_offset(this);
  if (v) v->refresh(this);
}

bool element::has_horizontal_scrollbar() const { return has_layout_of_its_own(this) && layout->horizontal_scrollbar; }
bool element::has_vertical_scrollbar() const { return has_layout_of_its_own(this) && layout->vertical_scrollbar; }

gool::point element::view_to_content(view*, gool::point p) const {
  gool::point s = scroll_position();
  return {p.x - s.x, p.y - s.y};
}

gool::point element::transform_point(view* v, gool::point p) {
  gool::matrix m;
  if (!has_layout_of_its_own(this) || !painting || !painting->transform_matrix(v, this, m)) return p;
  gool::pointf q = m.apply(gool::pointf{float(p.x), float(p.y)});
  return {truncate(q.x), truncate(q.y)};
}

gool::point element::untransform_point(view* v, gool::point p) {
  gool::matrix m;
  if (!has_layout_of_its_own(this) || !painting || !painting->transform_matrix(v, this, m)) return p;
  float det = m.m11 * m.m22 - m.m12 * m.m21;
  // The negated comparison also refuses a NaN determinant. A matrix that flattens the plane cannot
  // be inverted, so the point is returned as it came.
  if (!(std::fabs(det) > 1e-7f) || !std::isfinite(det)) return p;
  float x = float(p.x) - m.dx, y = float(p.y) - m.dy;
  // Applies the inverse of the 2x2 part once the translation is taken off. With m11 = m22 = 2, no
  // skew and dx = 10, an x of 30 becomes 20, then 20 * 2 / 4 = 10.
  return {truncate((x * m.m22 - y * m.m21) / det), truncate((y * m.m11 - x * m.m12) / det)};
}

void element::refresh_painted(view* v) {
  element* p = sized_block_ancestor();
  if (p && v) v->refresh(p);
}

bool element::scroll_metrics(view* v, scroll_metrics_rec& out) {
  ensure_layout(v);
  if (!has_layout_of_its_own(this)) {
    out = {};
    return true;
  }
  layout_data& d = *layout;
  // Without both minimum sizes the content extent below would be too small, so the element is
  // measured and laid out again at its present width and height.
  if (d.min_width == UNDEFINED_SIZE || d.min_height == UNDEFINED_SIZE) {
    calc_intrinsic_widths(v);
    layout_width(v, d.width);
    layout_height(v, d.height);
  }
  out.pos = scroll_position();
  gool::rect cb = client_box(v);
  out.client = {cb.width(), cb.height()};
  out.content = {0, 0, std::max(or_zero(d.scroll_width), or_zero(d.min_width)),
                 std::max(or_zero(d.scroll_height), or_zero(d.min_height))};
  // The controls may adjust the record; the first that does has the last word.
  for (tool::handle<ctl> c = behaviors; c; c = c->next)
    if (c->get_scroll_metrics(v, this, out.pos, out.client, out.content)) break;
  return true;
}

void element::scroll_to(view* v, gool::point pos, int mode, bool flag) {
  bool measured = has_layout_of_its_own(this) && layout->min_width != UNDEFINED_SIZE && layout->min_height != UNDEFINED_SIZE;
  // A request already waiting sends this one to the view as well, so that it does not run ahead of
  // the earlier one.
  if (measured && !(v && v->has_pending_scroll(this))) {
    scroll_now(v, pos, mode, flag);
    return;
  }
  // Before layout the range is not known: the request waits in the view's list.
  if (!v || !v->queue_pending_scroll(this, pos, mode, flag)) scroll_now(v, pos, mode, flag);
}

bool element::scroll_now(view* v, gool::point pos, int mode, bool flag) {
  tool::handle<element> hold(this);
  // The view gets the request first, with the mode shifted by 2. Only if it declines is the
  // position set directly, and then the result says whether it really moved: a request past the
  // limit returns false when the element is already at the limit.
  if (v && v->scroll_element(this, pos, mode + 2, flag)) return true;
  gool::point before = scroll_position();
  set_scroll_position(v, pos, flag);
  return scroll_position() != before;
}

}  // namespace html
