#include "dom/document.h"
#include "dom/element_state.h"
#include "view/host_view.h"

namespace html {

// ---- the deferred update queue as documents reach it --------------------------------------------

void host_view::queue_element_update(element* el, int kind) {
  if (!el || kind == UPDATE_NOTHING) return;
  if (!el->get_document() || !el->is_attached()) {
    // Out of the tree: it drops its layout and is restyled when it comes back.
    el->drop_layout(this);
    el->flags |= element_flags::STYLE_RESET_PENDING;
    return;
  }
  if (!belongs_to(el, this)) return;
  if (kind < UPDATE_RESTYLE_REPAINT || kind > UPDATE_STYLE) kind = UPDATE_RESTYLE_REPAINT;
  if (updates_.add(el, kind)) wake_pump();
}

void host_view::add_to_update_queue(element* el) {
  if (!el || !belongs_to(el, this)) return;
  updates_.queue_restyle(this, el);
}

bool host_view::push_update_scope(element* el) {
  if (!update_scopes_.is_empty() && update_scopes_.last().el.ptr() == el) return false;
  update_scope_entry e;
  e.el = el;
  update_scopes_.push(e);
  return true;
}

bool host_view::mark_update_scope(element* el, uint32_t bits) {
  if (update_scopes_.is_empty() || update_scopes_.last().el.ptr() != el) return true;
  update_scopes_.last().flags |= bits;
  return false;
}

void host_view::pop_update_scope() {
  if (update_scopes_.is_empty()) return;
  update_scope_entry top = update_scopes_.pop();
  if (!top.flags || !top.el) return;
  bool outermost = true;
  for (auto& e : update_scopes_)
    if (e.flags) outermost = false;
  // The outermost change re-lays the element out and posts one "contentchange".
  top.el->children_changed(this, top.flags, outermost);
}

// ---- refresh --------------------------------------------------------------------------------------

void host_view::refresh_element(element* el, gool::rect area) {
  if (destroyed_ == 1 || !el || !belongs_to(el, this)) return;
  gool::rect box = el->border_box(this, 4);
  if (area.empty())
    area = box;
  else
    area = {area.left + box.left, area.top + box.top, area.right + box.left, area.bottom + box.top};
  // Ancestors that are not displayed hide it.
  for (element* p = el; p; p = p->parent_element())
    if (!p->is_rendered(this)) return;
  if (area.empty()) return;
  if (window_ && !window_->is_shown()) return;
  invalidate(area);
}

void host_view::refresh_view() {
  if (update_posted_.exchange(true)) return;
  tool::handle<view> hold(this);
  post_functor(
      [this, hold] {
        if (window_) {
          invalidate(gool::rect());
          window_->update_window();
        }
        update_posted_.store(false);
        return true;
      },
      false);
}

void host_view::update_now(bool paint) {
  process_update_queue();
  after_update();
  if (paint && window_) window_->update_window();
}

void host_view::request_scroll(element* el, int alignment, int mode) {
  if (!el) return;
  for (auto& r : updates_.scrolls)
    if (r.el.lock().ptr() == el) {
      r.kind = alignment & 0xFF;
      r.option = mode > 2;
      wake_pump();
      return;
    }
  updates_.queue_scroll(el, alignment & 0xFF, {0, 0}, mode > 2, 0);
  wake_pump();
}

void host_view::scroll_request_due(element* el, int32_t, gool::point, uint8_t, uint8_t) {
  // Elements have no scroll positions of their own yet: the request repaints what it aimed at.
  refresh_element(el, gool::rect());
}

void host_view::reset_device_resources(element* el) {
  if (!el) return;
  tool::handle<element> hold(el);
  // Generated boxes and children, each once, before the element itself.
  tool::array<element*> seen;
  el->for_each_child_node([&](node* n) {
    element* child = as_element(n);
    if (child && seen.index_of(child) < 0) {
      seen.push(child);
      reset_device_resources(child);
    }
    return false;
  });
  if (html::document* d = type_cast<html::document>(el)) d->drop_device_caches();
}

void host_view::report_graphics_failure() {
  debug_output(0, 2, tool::wchars(u"the window could not be drawn: no drawing surface\n"));
}

}  // namespace html
