/*
 * Lets the user drag the borders between header cells to change column widths. Mouse events enter
 * through on_mouse, which hit-tests them with find_gap and gap_of; a hit leaves the cell and the
 * grab offset in the control's fields for a drag to read. A main-button press starts run_drag,
 * which pumps messages inside the press handler, so on_mouse is re-entered and passes events to
 * on_drag_mouse while dragging is set. Clearing dragging, on release, on a failed check or in
 * detach, ends that loop.
 */
#include "controls/column_resizer.h"
#include <algorithm>
#include <cmath>
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "dom/css_property.h"
#include "dom/layout_data.h"
#include "dom/tag_table.h"
#include "dom/ports/style.h"
#include "layout/layout_style.h"
#include "style/cascade/style.h"
#include "style/selectors/selector_query.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

constexpr uint32_t SINK = 0x8000;
constexpr int32_t MIN_GRAB = 3;  // pixels either side of a border

bool rtl(view* v, element* el) { return style_of(v, el).direction == 1; }
bool flex_width(view* v, element* el) { return is_flex(style_of(v, el).width); }
bool same_length(const length_triple& a, const length_triple& b) {
  return a.unit() == b.unit() && a.number() == b.number();
}
// The cell itself is not looked at, so callers test it separately.
bool any_sibling_flex(view* v, element* cell, bool earlier) {
  for (element* s = earlier ? cell->previous_element_sibling() : cell->next_element_sibling(); s;
       s = earlier ? s->previous_element_sibling() : s->next_element_sibling())
    if (flex_width(v, s)) return true;
  return false;
}
// The cell's x relative to the resizer's element.
int32_t cell_x(view* v, element* resizer, element* cell) {
  return cell->border_box(v, 4).left - resizer->border_box(v, 4).left;
}
// The pointer's x relative to the resizer's element, in its scrolled content.
int32_t pointer_x(view* v, element* resizer, event_mouse* e) {
  return e->pos_view.x - resizer->border_box(v, 4).left + resizer->scroll_position().x;
}
int32_t pixels(view* v, element* el, const length_triple& l) { return to_px(v, el, l, {0, 0}, true); }

}  // namespace

// Clearing dragging makes a running run_drag leave its loop; that loop has its own handle to the
// cell, so dropping held_cell does not affect it.
void column_resizer_ctl::detach(view* v, element* el) {
  dragging = false;
  held_cell = nullptr;
  ctl::detach(v, el);
}

element* column_resizer_ctl::find_gap(view* v, element* el, element* target, int32_t p) {
  element* cell = target ? find_element_by_selector(target, tool::wchars(u"thead>tr>th,thead>tr>td"), 0) : nullptr;
  if (!cell || cell == el || !cell->is_inside(el, false)) return nullptr;
  if (gap_of(v, el, cell, p)) return cell;
  // Just past the border, over the neighbour: the border belongs to the cell before it.
  element* before = rtl(v, cell) ? cell->next_element_sibling() : cell->previous_element_sibling();
  return before && gap_of(v, el, before, p) ? before : nullptr;
}

// A hit also overwrites grab_offset and held_cell, even on plain hovering; a miss leaves the
// earlier values, so only the result tells whether they fit this pointer position.
bool column_resizer_ctl::gap_of(view* v, element* el, element* cell, int32_t p) {
  if (!cell->layout) return false;
  const style& s = style_of(v, cell);
  bool right_to_left = rtl(v, cell);
  gool::rect border = cell->border_box(v, 0), margin = cell->margin_box(v, 0);
  int32_t edge = right_to_left ? border.left : border.right;
  int32_t m = right_to_left ? border.left - margin.left : margin.right - border.right;
  // The last cell on the grabbed side follows the flexible ones: it has no border to drag.
  bool last = right_to_left ? !cell->previous_element_sibling() : !cell->next_element_sibling();
  if (last && (flex_width(v, cell) || any_sibling_flex(v, cell, !right_to_left))) return false;
  // A cell whose width cannot change.
  if (!s.min_width.is_undefined()) {
    if (same_length(s.min_width, s.max_width)) return false;
    if (pixels(v, cell, s.min_width) == 0 && (s.max_width.is_undefined() || pixels(v, cell, s.max_width) == 0))
      return false;
  }
  int32_t x = p - cell_x(v, el, cell);
  // The zone spans the margin but is at least MIN_GRAB on both sides: with a margin of 2 and an
  // edge at 100, x from 97 to 103 hits.
  int32_t zone = std::max(m, MIN_GRAB);
  if (x < edge - zone || x > edge + zone) return false;
  // Keeps the distance from pointer to edge, so the border does not jump to the pointer when the
  // drag starts: a press 2 pixels before the edge adds 2 to each later left-to-right width.
  grab_offset = cell->inner_insets().left + edge - x;
  held_cell = cell;
  return true;
}

bool column_resizer_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  if (dragging) return on_drag_mouse(v, el, e);
  tool::handle<element> hold(el);
  // The element may hear an event sinking and again bubbling: what one phase took, the other
  // leaves.
  if (e->code & HANDLED) return false;
  uint32_t code = e->code & ~uint32_t(HANDLED | SINK);
  switch (code) {
    case M_MOVE:
    case M_CHECK:
      if (!find_gap(v, el, e->target.ptr(), pointer_x(v, el, e))) return false;
      e->cursor_kind = RESIZE_WE_CURSOR;
      return true;
    case M_DCLICK:
    case M_TCLICK: {
      // Scripts hear the gap's clicks once: when they bubble.
      if (e->code & SINK) return false;
      element* cell = find_gap(v, el, e->target.ptr(), pointer_x(v, el, e));
      host_view* hv = live_view(v);
      if (!cell || !hv) return false;
      tool::handle<element> held(cell);
      tool::handle<event_behavior> named(new event_behavior(cell, cell, NAMED_BEHAVIOR_EVENT, 0));
      named->name = tool::ustring(code == M_DCLICK ? u"doubleclick-gap" : u"tripleclick-gap");
      return hv->send_event(named);
    }
    case M_DOWN:
      if (e->button_state != 1 || !find_gap(v, el, e->target.ptr(), pointer_x(v, el, e))) return false;
      e->cursor_kind = RESIZE_WE_CURSOR;
      // Returns only when the drag is over, so the cursor is set beforehand; the press counts as
      // handled however the drag ended.
      run_drag(v, el);
      return true;
    default:
      return false;
  }
}

bool column_resizer_ctl::run_drag(view* v, element* el) {
  if (!held_cell) return false;
  host_view* hv = live_view(v);
  // The loop dispatches anything: the view, the element, the cell and this control may all go
  // meanwhile. They stay alive for the loop, which ends when the view goes.
  tool::handle<view> keep_view(v);
  tool::handle<element> keep_element(el);
  tool::handle<element> cell = held_cell;
  tool::handle<ctl> self(this);
  dragging = true;
  if (!hv) {
    dragging = false;
    return true;
  }
  hv->capture_strict(cell.ptr());
  while (dragging) {
    if (!hv->process_pending_messages()) break;
    // Capture taken by something else cancels the drag; widths already written stay.
    if (hv->capture() != cell.ptr()) {
      dragging = false;
      return false;
    }
  }
  dragging = false;
  // The view may have been destroyed while messages ran, and capture is given up only if the cell
  // still holds it.
  if (!hv->is_destroyed() && hv->capture() == cell.ptr()) hv->set_capture(nullptr);
  return true;
}

bool column_resizer_ctl::on_drag_mouse(view* v, element* el, event_mouse* e) {
  tool::handle<element> hold(el);
  if (e->code & HANDLED) return false;
  uint32_t code = e->code & ~uint32_t(HANDLED | SINK);
  switch (code) {
    case M_UP:
      dragging = false;
      e->cursor_kind = RESIZE_WE_CURSOR;
      return true;
    case M_CHECK:
      e->cursor_kind = RESIZE_WE_CURSOR;
      return true;
    case M_MOVE:
      break;
    default:
      return false;
  }
  e->cursor_kind = RESIZE_WE_CURSOR;
  tool::handle<element> cell = held_cell;
  // A move without exactly the main button down ends the drag, as does a cell that lost its layout
  // or left el.
  if (e->button_state != 1 || !cell || !cell->layout || !cell->is_inside(el, false)) {
    dragging = false;
    return false;
  }
  const style& s = style_of(v, cell);
  int32_t p = pointer_x(v, el, e), c = cell_x(v, el, cell);
  gool::rect insets = cell->inner_insets();
  int32_t l = insets.left, r = insets.right;
  // Pointer travel maps one to one to width: with the cell's opposite side in place, 10 pixels to
  // the right add 10, or take off 10 when el is right-to-left. Both insets come off because
  // layout->width, compared below, excludes them.
  int32_t w = rtl(v, el) ? grab_offset + c + cell->border_box(v, 0).right - p - l - r : (p - c) + grab_offset - l - r;
  // Limits apply in the order minimum, zero, maximum, so the maximum wins a conflict: w 30 with
  // min 50 and max 40 becomes 50, then 40.
  if (!s.min_width.is_undefined()) w = std::max(w, pixels(v, cell, s.min_width));
  w = std::max(w, 0);
  if (!s.max_width.is_undefined()) w = std::min(pixels(v, cell, s.max_width), w);
  int32_t current = cell->layout->width;
  if (w == current) return true;
  element* resized = cell.ptr();
  element* next = cell->next_element_sibling();
  // When this cell or an earlier one is flexible, the next cell is resized the opposite way
  // instead: current 100, wanted 120 and a next width of 80 give the next cell 60.
  if (next && next->layout && (flex_width(v, cell) || any_sibling_flex(v, cell, true))) {
    w = std::max(next->layout->width + current - w, 0);
    resized = next;
  }
  tool::handle<element> resized_hold(resized);
  resized->set_runtime_style(css_property::PROP_WIDTH,
                             tool::value::make_thousandths(w * 1000, tool::length_unit(tool::ppx)));
  // The nearest table at or above the cell, up to the resizer's element.
  element* table = nullptr;
  for (element* t = cell->parent_element(); t; t = t == el ? nullptr : t->parent_element()) {
    int32_t flow = style_of(v, t).flow;
    if (flow == FLOW_TABLE || flow == FLOW_TABLE_FIXED || t->tag == TAG_TABLE) {
      table = t;
      break;
    }
  }
  // Without a table there is nothing to lay out again; the drag ends, though the width is already
  // set.
  if (!table) {
    dragging = false;
    return true;
  }
  host_view* hv = live_view(v);
  // With a live view the layout is redone before returning, because the next move compares against
  // layout->width.
  table->drop_layout(v);
  table->queue_update(v);
  if (hv) {
    hv->update_now(false);
    hv->refresh_element(table, gool::rect());
  }
  // The event goes to the cell whose width was written, which may be the neighbour.
  post_behavior_event(v, resized, resized, ELEMENT_STATE_CHANGED, 0);
  return true;
}

void register_column_resizer_behavior() {
  behavior_registry::register_factory(new control_factory<column_resizer_ctl>("column-resizer"));
}

}  // namespace behavior
}  // namespace html
