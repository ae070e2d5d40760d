#include "layout/positioned_list.h"
#include <algorithm>
#include <cassert>
#include "dom/element_state.h"
#include "layout/box_sizing.h"
#include "layout/floats_ctx.h"
#include "layout/layout_style.h"

namespace html {

namespace {

using entries = tool::array<layout_data::dependant>;

bool has_z(view* v, element* el) { return is_set(style_of(v, el).z_index); }

bool inside(element* el, element* owner) { return el && owner && el->is_descendant_of(owner, false); }

// Removes entry i, clearing the element's link to the owner.
void drop_entry(entries& list, int i, element* owner) {
  advance_layout_epoch();
  element* e = list[i].el;
  if (element_extras* x = e ? e->extras_if_any() : nullptr; x && x->positioning_parent.lock().ptr() == owner)
    x->positioning_parent = nullptr;
  list.remove(i);
}

// Where the element's box sits in the owner's box: its entry offset in its own positioning
// ancestor plus that ancestor's offset in the owner.
gool::point offset_from(view* v, element* owner, element* el) {
  element* a = el->extras().positioning_parent.lock().ptr();
  if (!a) return {0, 0};
  gool::point p = positioned_offset(a, el);
  if (a != owner) {
    // A positioned ancestor sits where its own entry says (a relative one is shifted from its
    // flow place); any other lies in the flow.
    element* aa = a->extras().positioning_parent.lock().ptr();
    bool listed = aa && (aa == owner || aa->is_descendant_of(owner, false));
    gool::point o = listed ? offset_from(v, owner, a) : offset_in(a, owner);
    p.x = sat(int64_t(p.x) + o.x);
    p.y = sat(int64_t(p.y) + o.y);
  }
  (void)v;
  return p;
}

bool hidden(view* v, element* el) {
  const style& s = style_of(v, el);
  return !displayed(s) || s.visibility == VISIBILITY_COLLAPSE;
}

// Measured and still valid: ensure_layout would do nothing.
bool laid_out(element* el) {
  using namespace element_flags;
  if (el->flags & NO_LAYOUT) return true;
  return (el->flags & MEASURED) && (el->flags & LAYOUT_VALID) && el->layout->measured;
}

}  // namespace

int32_t z_order(view* v, element* el) { return kw_or(style_of(v, el).z_index, 0); }

gool::point positioned_offset(element* owner, element* el) {
  if (!owner) return {0, 0};
  for (const layout_data::dependant& d : owner->layout->dependants)
    if (d.el.ptr() == el) return {d.x, d.y};
  return {0, 0};
}

void positioned_list::remove(element* owner, element* el) {
  if (!owner || owner->layout == layout_data::default_instance()) return;
  entries& list = owner->layout->dependants;
  for (int i = 0; i < list.length(); ++i)
    if (list[i].el.ptr() == el) {
      drop_entry(list, i, owner);
      return;
    }
}

void positioned_list::insert(view* v, element* owner, element* el) {
  if (!owner || !el || owner->layout == layout_data::default_instance()) return;
  if (element* old = el->extras().positioning_parent.lock().ptr()) remove(old, el);
  remove(owner, el);
  int32_t z = z_order(v, el);
  layout_data& ed = *el->layout;
  if (&ed != layout_data::default_instance()) ed.reset_intrinsic();
  el->edit_extras().positioning_parent = owner;
  advance_layout_epoch();
  entries& list = owner->layout->dependants;
  layout_data::dependant d;
  d.el = el;
  for (int i = list.length(); i-- > 0;) {
    element* e = list[i].el;
    if (!e || !e->parent_ptr()) {  // left the document
      drop_entry(list, i, owner);
      continue;
    }
    if (z_order(v, e) <= z) {
      list.insert(i + 1, d);
      return;
    }
  }
  list.insert(0, d);
}

void positioned_list::validate(view* v, element* owner) {
  if (!owner || owner->layout == layout_data::default_instance()) return;
  tool::handle<element> hold(owner);
  entries& list = owner->layout->dependants;
  for (int i = list.length() - 1; i >= 0; i = std::min(i - 1, list.length() - 1)) {
    tool::handle<element> e(list[i].el);
    if (!inside(e, owner)) {
      drop_entry(list, i, owner);
      continue;
    }
    element* pa = positioning_ancestor(v, e);
    if (pa != owner) {
      drop_entry(list, i, owner);
      if (pa) insert(v, pa, e);
      continue;
    }
    if (hidden(v, e)) continue;
    e->ensure_layout(v);
    gool::point p = place_positioned_box(v, owner, e);
    if (i < list.length() && list[i].el.ptr() == e.ptr()) list[i].x = p.x, list[i].y = p.y, list[i].placed = true;
  }
}

namespace {

enum placement_gap { ALL_PLACED, AWAITS_MEASURE, LEFT_UNPLACED };

// How far the owner's shown entries are from what painting reads: all placed; an element waiting
// to be measured again (a view measures what a restyle touched when it next draws it); or an
// element laid out that no pass placed.
placement_gap gap_of(view* v, element* owner) {
  if (!owner || owner->layout == layout_data::default_instance()) return ALL_PLACED;
  placement_gap gap = ALL_PLACED;
  for (const layout_data::dependant& d : owner->layout->dependants) {
    element* e = d.el;
    if (d.placed && laid_out(e)) continue;
    // Entries that left the owner or are not shown are dropped or skipped by the readers.
    if (!inside(e, owner) || e->extras().positioning_parent.lock().ptr() != owner || hidden(v, e)) continue;
    if (laid_out(e)) return LEFT_UNPLACED;
    gap = AWAITS_MEASURE;
  }
  return gap;
}

}  // namespace

bool positioned_list::all_placed(view* v, element* owner) { return gap_of(v, owner) == ALL_PLACED; }

void positioned_list::collect_stacking_list(view* v, element* e, std::vector<element*>& out, bool top_level) {
  if (!top_level && has_z(v, e)) return;
  if (e->layout == layout_data::default_instance()) return;
  entries& list = e->layout->dependants;
  for (int i = 0; i < list.length(); ++i) {
    tool::handle<element> c(list[i].el);
    if (!inside(c, e)) {
      drop_entry(list, i--, e);
      continue;
    }
    element* pa = c->extras().positioning_parent.lock().ptr();
    if (pa != e) {
      drop_entry(list, i--, e);
      if (pa) insert(v, pa, c);
      continue;
    }
    if (c->airborn || hidden(v, c)) continue;
    if (has_z(v, c)) out.push_back(c);
    collect_stacking_list(v, c, out, false);
  }
  if (top_level)
    std::stable_sort(out.begin(), out.end(),
                     [&](element* a, element* b) { return z_order(v, a) < z_order(v, b); });
}

void positioned_list::paint_order(view* v, element* owner, bool front_pass, std::vector<placed>& out) {
  out.clear();
  if (!owner || owner->layout == layout_data::default_instance()) return;
  if (placement_gap gap = gap_of(v, owner); gap != ALL_PLACED) {
    // A box laid out but left unplaced is a fault of the pass that laid it out; placing it here
    // keeps the picture right in a release build. A box a restyle left to be measured when drawn
    // is measured and placed now.
    assert(gap != LEFT_UNPLACED && "painting found positioned boxes that layout has not placed");
    assert(!view_paint_scope::active() && "a view's paint found positioned boxes waiting to be placed");
    validate(v, owner);
  }
  std::vector<element*> stack;
  if (owner->is_stacking_root(v)) collect_stacking_list(v, owner, stack, true);
  if (!front_pass) {
    for (element* e : stack)
      if (z_order(v, e) < 0) out.push_back({e, offset_from(v, owner, e)});
    return;
  }
  entries& list = owner->layout->dependants;
  for (int i = 0; i < list.length(); ++i) {
    element* e = list[i].el;
    if (!e || e->airborn || hidden(v, e) || has_z(v, e) || (e->state & state_bits::POPUP)) continue;
    if (position_of(style_of(v, e)) == 0) {
      drop_entry(list, i--, owner);
      continue;
    }
    out.push_back({e, {list[i].x, list[i].y}});
  }
  for (element* e : stack)
    if (z_order(v, e) >= 0) out.push_back({e, offset_from(v, owner, e)});
}

element* positioned_list::hit_test(view* v, element* owner, gool::point p, gool::point q, const hit_fn& hit) {
  if (!owner || owner->layout == layout_data::default_instance() || owner->layout->dependants.is_empty())
    return nullptr;
  const style& os = style_of(v, owner);
  if (overflow_x(os) > 0 || overflow_y(os) > 0) {
    gool::rect c = owner->client_box(v);
    if (q.x < c.left || q.x > c.right || q.y < c.top || q.y > c.bottom) return nullptr;
  }
  if (owner->is_stacking_root(v)) {
    std::vector<element*> stack;
    collect_stacking_list(v, owner, stack, true);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      gool::point o = offset_from(v, owner, *it);
      if (element* h = hit(*it, {p.x - o.x, p.y - o.y})) return h;
    }
  }
  entries& list = owner->layout->dependants;
  for (int i = list.length(); i-- > 0;) {
    tool::handle<element> e(list[i].el);
    if (!inside(e, owner)) {
      drop_entry(list, i, owner);
      continue;
    }
    if (has_z(v, e) || e->airborn || hidden(v, e)) continue;
    int32_t pos = position_of(style_of(v, e));
    gool::point at;
    if (pos == POSITION_FIXED && owner->is_document())
      at = {q.x - list[i].x, q.y - list[i].y};
    else if (pos >= 1 && pos <= 3)
      at = {p.x - list[i].x, p.y - list[i].y};
    else {
      drop_entry(list, i, owner);
      continue;
    }
    if (element* h = hit(e, at)) return h;
  }
  return nullptr;
}

}  // namespace html
