/*
 * Moves through the element tree relative to a root and looks up roles along the ancestors.
 * element_walker yields descendants in document order, with one filter that skips single elements
 * and one that cuts off whole subtrees; the delivery of a disabled change uses it to reach
 * everything below an element. The backward helpers give the mirrored order.
 */
#include "view/element_walker.h"

#include "dom/attribute_names.h"
#include "view/event_dispatch.h"
#include "view/host_view.h"

namespace html {
namespace {

constexpr uint32_t WALKING = 177;
constexpr uint32_t WALKER_DISABLED_STATE_CHANGE = 18;

}  // namespace

// Climbs until some ancestor has an earlier sibling, and gives null on reaching the root, so the
// walk never leaves the subtree.
element* previous_after_subtree(const element* el, const element* root) {
  for (const element* e = el; e && e != root; e = e->parent_element())
    if (element* s = e->previous_element_sibling()) return s;
  return nullptr;
}

// Parents still come before their children, but siblings run from last to first: for children a
// and b, where b contains c, the order from the root is b, c, a.
element* previous_in_subtree(const element* el, const element* root) {
  if (element* c = el->last_element_child()) return c;
  return previous_after_subtree(el, root);
}

element_walker::element_walker(host_view* v, element* root, filter accept, filter prune, bool skip_children)
    : view_(v),
      root_(root),
      accept_(std::move(accept)),
      prune_(std::move(prune)),
      skip_children_(skip_children) {}

// After the end both the state and the position are reset, so a further call starts again at the
// first child.
bool element_walker::next(tool::handle<element>& out) {
  if (!root_) return false;
  if (state_ == 0 && !current_)
    current_ = root_->first_element_child();
  else if (state_ == WALKING && current_)
    current_ = skip_children_ ? current_->next_after_subtree(root_) : current_->next_in_subtree(root_);
  for (;;) {
    while (current_ && prune_ && prune_(view_, current_)) current_ = current_->next_after_subtree(root_);
    if (!current_) {
      state_ = 0;
      return false;
    }
    if (accept_ && !accept_(view_, current_)) {
      // A rejected element is still descended into, even with skip_children_, which only applies
      // below elements that were returned.
      current_ = current_->next_in_subtree(root_);
      continue;
    }
    state_ = WALKING;
    out = current_;
    return true;
  }
}

bool deliver_disabled_change(host_view* v, element* el, int32_t reason) {
  if (!el) return true;
  tool::handle<element> hold(el);
  // Handlers may restyle the element, so its three style records are held until the whole subtree
  // has been told.
  tool::handle<style_port> used(el->used_style), computed(el->computed_style), previous(el->previous_style);
  tool::handle<event_behavior> e(new event_behavior(el, el, WALKER_DISABLED_STATE_CHANGE, reason));
  handle_behavior_event(v, el, e);
  element_walker w(v, el);
  // The same event object goes to each descendant, still naming el as its target.
  for (tool::handle<element> d; w.next(d);) handle_behavior_event(v, d, e);
  return true;
}

tool::ustring element_role(const element* el) { return el->attributes.find(ATTR_ROLE); }

// The role is tested before the handlers on each element, so one that has both counts as a match.
// A nearer element whose control handles the mouse ends the search, as a button inside a caption
// would.
bool has_role_before_mouse_handler(const element* el, tool::wchars role) {
  for (const element* e = el; e; e = e->parent_element()) {
    if (element_role(e)() == role) return true;
    for (const ctl* c = e->behaviors; c; c = c->next)
      if (c->subscription_mask & HANDLE_MOUSE) return false;
  }
  return false;
}

bool is_window_caption(const element* el) { return has_role_before_mouse_handler(el, u"window-caption"); }

}  // namespace html
