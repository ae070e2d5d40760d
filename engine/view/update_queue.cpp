/*
 * Collects elements whose style, size or scroll position has to change and applies the changes in
 * passes. Requests are merged per element; process then lets apply drop styles and mark layouts,
 * lays out what measure_list holds, and runs the scroll requests last, because they depend on the
 * new layout. Marking climbs from the changed element to an ancestor whose size does not follow
 * its content, which limits how much is laid out again. The lists have no lock, so they must be
 * used from one thread.
 */
#include "view/update_queue.h"

#include "dom/element_state.h"
#include "view/host_view.h"

namespace html {
namespace {

bool is_popup(const element* el) { return (el->state & state_bits::POPUP) != 0; }

// Measured again at the next layout check.
void request_measure(element* el) {
  el->flags &= ~element_flags::LAYOUT_VALID;
  advance_layout_epoch();
}

// An element whose size does not follow its content stops the re-measure walk.
bool is_layout_boundary(element* el) { return is_popup(el) || el->airborn || el->has_fixed_size(); }

bool in_view(element* el, host_view* v) { return el && belongs_to(el, v); }

}  // namespace

bool update_queue::add(element* el, int32_t kind) {
  bool was_empty = is_empty();
  for (entry& e : queue)
    if (e.el.ptr() == el) {
      // An element is queued once, with the highest kind asked for, so the numeric order of the
      // kinds decides which request survives.
      if (kind > e.kind) e.kind = kind;
      return false;
    }
  entry e;
  e.el = el;
  e.kind = kind;
  queue.push(e);
  // True only for a new entry that found nothing waiting, so a caller can tell when the first work
  // arrives.
  return was_empty;
}

void update_queue::queue_scroll(element* el, int32_t kind, gool::point to, uint8_t option, uint8_t option2) {
  for (scroll_request& r : scrolls) {
    tool::handle<element> h = r.el.lock();
    // The latest request for an element replaces the earlier one. A request whose element has died
    // locks to null and matches no living element.
    if (h.ptr() == el) {
      r.kind = kind;
      r.x = to.x;
      r.y = to.y;
      r.option = option;
      r.option2 = option2;
      return;
    }
  }
  scroll_request r;
  r.el = el;
  r.kind = kind;
  r.x = to.x;
  r.y = to.y;
  r.option = option;
  r.option2 = option2;
  scrolls.push(r);
}

void update_queue::clear() {
  measure_list.clear();
  spare.clear();
  queue.clear();
  scrolls.clear();
}

void update_queue::add_measure(element* el) {
  for (auto& m : measure_list)
    if (m.ptr() == el) return;
  measure_list.push(tool::handle<element>(el));
}

void update_queue::queue_restyle(host_view* v, element* el) {
  tool::handle<element> pending = v->pending_element_.lock();
  if (pending) {
    // One pending element stands for its whole subtree: an element inside it adds nothing, while
    // an ancestor of it takes its place.
    if (el->is_inside(pending.ptr(), false) || el == pending.ptr()) return;
    if (pending->is_inside(el, false)) v->pending_element_ = el;
  } else {
    v->pending_element_ = el;
    v->wake_pump();
  }
  check_restyle(v, el);
}

// Drops the element's resolved styles (and those of its subtree) so that the next resolution
// recomputes them; an element still on the shared null style has nothing to drop. Layouts stay:
// they are what hit testing finds until the restyle's changes are laid out.
void update_queue::check_restyle(host_view* v, element* el) {
  if (is_null_style(el->used_style) && is_null_style(el->computed_style)) return;
  el->request_restyle(v);
  el->flags &= ~element_flags::STYLE_RESET_PENDING;
}

void update_queue::remeasure(host_view* v, element* start) {
  // Pseudo-elements only tell their owner.
  if (start->flags & element_flags::SYNTHETIC) {
    request_measure(start);
    return;
  }
  for (auto& m : measure_list)
    if (m.ptr() == start || start->is_inside(m.ptr(), false)) {
      // An ancestor is already waiting to be measured, so marking the chain up to it is enough. A
      // popup on the way is listed by itself, because layout from outside does not reach its
      // content.
      for (element* e = start; e && e != m.ptr(); e = e->ui_layout_parent(v)) {
        request_measure(e);
        if (is_popup(e)) {
          add_measure(e);
          return;
        }
      }
      request_measure(m.ptr());
      return;
    }
  for (element* e = start;;) {
    request_measure(e);
    if (is_popup(e)) {
      add_measure(e);
      return;
    }
    // The start does not count as a boundary even with a fixed size: it is what changed, and its
    // parent may have to place it again.
    if (e != start && is_layout_boundary(e)) {
      v->refresh_element(e, gool::rect());
      add_measure(e);
      return;
    }
    element* next = e->ui_layout_parent(v);
    // The walk reached the top without a boundary, so the whole view is repainted.
    if (!next) {
      v->invalidate(gool::rect());
      add_measure(e);
      return;
    }
    e = next;
  }
}

void update_queue::relayout(host_view* v, element* el) {
  // The parent's layout depends on this element unless the element is a boundary.
  if (!is_layout_boundary(el))
    if (element* p = el->ui_layout_parent(v)) request_measure(p);
  check_restyle(v, el);
  request_measure(el);
  remeasure(v, el);
}

void update_queue::apply(host_view* v, element* el, int32_t kind) {
  // The element may have left the document or moved to another view since it was queued.
  if (!el->get_document() || !in_view(el, v)) return;
  ++processed;
  switch (kind) {
    case UPDATE_MEASURE_POSITIONED: {
      element* anchor = el->extras().positioning_parent.lock().ptr();
      // The anchor's area is invalidated before its layout is marked. Without an anchor the
      // element itself is measured.
      if (anchor) anchor->invalidate_area(v);
      remeasure(v, anchor ? anchor : el);
      break;
    }
    case UPDATE_MEASURE:
      remeasure(v, el);
      break;
    case UPDATE_RELAYOUT:
      relayout(v, el);
      break;
    case UPDATE_STYLE:
      el->restyle(v);
      ++counts.restyles;
      break;
    default:
      if (element* lp = el->ui_layout_parent(v)) {
        v->refresh_element(lp, gool::rect());
        queue_restyle(v, el);
      }
      break;
  }
}

void update_queue::process(host_view* v) {
  // Work done during a pass may ask for another one; the inner call returns at once, and its
  // entries stay queued.
  if (processing) return;
  processing = true;
  ++counts.passes;
  // Entries queued while this pass runs wait for the next one.
  tool::array<entry> now = std::move(queue);
  queue.clear();
  for (entry& e : now) apply(v, e.el.ptr(), e.kind);

  // Laying out can list more elements, hence the rounds. The limit of ten stops layouts that keep
  // invalidating each other from holding the thread; what remains stays in measure_list.
  for (int round = 0; round < 10 && !measure_list.is_empty(); ++round) {
    spare = std::move(measure_list);
    measure_list.clear();
    for (auto& h : spare) {
      element* el = h.ptr();
      // An earlier layout in this round may have taken the element out of the view.
      if (!belongs_to(el, v)) continue;
      // Styles are resolved before layout, which measures with them.
      el->used_style_for(v);
      el->ensure_layout(v);
      // Nothing lays out a shown popup's content from outside: its window's place gives its size.
      if (is_popup(el)) v->refit_popup(el);
      ++counts.relayouts;
      v->refresh_element(el, gool::rect());
    }
    spare.clear();
  }

  // The requests are moved out first, so that one queued while scrolling waits for the next pass.
  tool::array<scroll_request> requests = std::move(scrolls);
  scrolls.clear();
  for (scroll_request& r : requests) {
    tool::handle<element> el = r.el.lock();
    if (!el || !in_view(el.ptr(), v)) continue;
    v->scroll_request_due(el.ptr(), r.kind, {r.x, r.y}, r.option, r.option2);
  }

  if (processed) {
    processed = 0;
    // Changed elements may have shifted under a resting pointer.
    mouse_recheck = true;
  }
  // Whatever was queued during this pass needs another one, so the pump is woken again.
  if (!is_empty()) v->wake_pump();
  processing = false;
}

}  // namespace html
