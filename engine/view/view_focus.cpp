// Focus and tab order: the focus element changes only through change_focus, which asks the new
// element first (focus request), walks focus-out from the old element and focus-in from the new
// one up to their common ancestor, then sends blur and focus. Keyboard navigation walks the tab
// order of the events root (or the document); the window's own focus saves and restores the last
// focused element.
#include <algorithm>

#include "dom/attribute_names.h"
#include "dom/element_state.h"
#include "layout/layout_style.h"
#include "style/cascade/style.h"
#include "style/selectors/selector_query.h"
#include "view/element_state_change.h"
#include "view/element_walker.h"
#include "view/event_dispatch.h"
#include "view/focus_navigation.h"
#include "view/host_view.h"

namespace html {
namespace {

using namespace state_bits;

constexpr int32_t NO_TAB_INDEX = int32_t(0x80000000u);
constexpr int32_t INHERITED_TAB_INDEX = int32_t(0x80000001u);

bool tristate_set(int32_t v) { return v != 0 && v != UNSET_TRISTATE && v != -1; }

// Ready to take the focus: it has its used style and a layout record of its own.
bool is_ready(const element* el) {
  if (el->is_document() || (el->state & READY)) return true;
  return el->used_style && !is_null_style(el->used_style) && el->layout &&
         el->layout.ptr() != layout_data::default_instance();
}

struct tab_entry {
  element* el;
  int32_t key;
  int32_t order;
};

// The focus event offered to one element: its default handling and its chain.
void offer_focus_to(host_view* v, element* el, event_focus* e, element*& first) {
  if (handle_focus_event(v, el, e)) {
    e->code |= HANDLED;
    if (!first) first = el;
  }
}

// Restores a value when the scope ends.
class focus_changing_scope {
 public:
  explicit focus_changing_scope(int32_t& flag) : flag_(flag), saved_(flag) { flag_ = 1; }
  ~focus_changing_scope() { flag_ = saved_; }

 private:
  int32_t& flag_;
  int32_t saved_;
};

}  // namespace

// ---- delivery -------------------------------------------------------------------------------------

bool sink_focus_event(host_view* v, element* start, element* stop, event_focus* e) {
  if (!start || start == stop || !belongs_to(start, v)) return e->is_handled();
  tool::handle<element> hold(start);
  element* first = nullptr;
  if (e->bubbles()) {
    sink_focus_event(v, event_parent(v, start), stop, e);
    if (!belongs_to(start, v)) return e->is_handled();
  }
  offer_focus_to(v, start, e, first);
  return e->is_handled();
}

bool bubble_focus_event(host_view* v, element* start, element* stop, event_focus* e) {
  element* first = nullptr;
  if (!e->bubbles()) {
    if (start) offer_focus_to(v, start, e, first);
    return e->is_handled();
  }
  for (tool::handle<element> el(start); el && el.ptr() != stop && belongs_to(el, v);) {
    offer_focus_to(v, el.ptr(), e, first);
    tool::handle<element> next(event_parent(v, el.ptr()));
    el = next;
  }
  return e->is_handled();
}

bool send_focus_event(host_view* v, element* el, event_focus* e) {
  tool::handle<view> hold(v);
  element* root = v->events_root();
  if (root && e->bubbles() && !(el == root || (el && el->is_inside(root, false)))) {
    delivery_context ctx{v, nullptr};
    if (dispatch_focus_event(ctx, root, e, true)) return true;
  }
  delivery_context ctx{v, nullptr};
  return dispatch_focus_event(ctx, el, e, true);
}

void notify_view_handlers(host_view* v, event_focus* e) {
  for (tool::handle<ctl> c(v->attached_controls()); c;) {
    if ((c->subscription_mask & HANDLE_FOCUS) && c->on_focus(v, v->document(), e)) e->code |= HANDLED;
    tool::handle<ctl> next = c->next;
    c = next;
  }
}

// ---- queries ----------------------------------------------------------------------------------------

tool::ustring element_role_of(host_view* v, element* el) {
  if (!el) return tool::ustring();
  tool::ustring r;
  if (el->attributes.get(ATTR_ROLE, r)) return r;
  if (!el->layout && !el->used_style) return r;
  return style_of(v, el).role;
}

bool can_take_focus(host_view* v, element* el) {
  if (!el) return false;
  if (el->is_focusable(v)) return true;
  int32_t ti = el->tab_index();
  return ti != NO_TAB_INDEX && ti < 0 && !el->is_disabled() && el->is_visible_up_to(v, nullptr);
}

bool wants_text_input(const element* el) {
  if (!el) return false;
  switch (el->control_type()) {
    case 2:   // edit, masked edit
    case 3:   // numbers
    case 11:  // text area
    case 13:  // password
    case 20:  // rich text
    case 40:  // plain text
      return true;
    default:
      return (el->state & CONTENT_EDITABLE) != 0;
  }
}

element* focus_delegate(host_view* v, element* el) {
  if (!el) return el;
  tool::ustring for_text;
  if (!el->attributes.get(ATTR_FOR, for_text)) return el;
  tool::ustring at_text;
  el->attributes.get(tool::intern_symbol("at"), at_text);
  element* base = nullptr;
  if (!at_text.is_empty())
    base = find_element_by_selector(el, at_text(), 0);
  else
    base = el->get_document();
  if (for_text.is_empty()) return (!at_text.is_empty() && base && base != el) ? base : el;
  if (!base) return el;
  element* found = select_first_element(v, base, for_text(), false, false);
  return found ? found : el;
}

// ---- tab order --------------------------------------------------------------------------------------

element* traverse_tab_order(host_view* v, int32_t kind, element* start, bool& wrapped) {
  wrapped = false;
  if (!start) {
    element* f = v->focus_element();
    start = belongs_to(f, v) ? f : v->previous_focus();
  }
  element* scope = v->events_root();
  if (!scope) scope = v->document();
  if (!scope) return nullptr;
  tool::handle<element> hold(scope);
  tool::array<tab_entry> list;
  element_walker walk(
      v, scope, {},
      [](host_view* hv, element* e) {
        bool displayed = e->is_rendered(hv) || (e->state & POPUP);
        return !displayed || e->is_disabled();
      });
  for (tool::handle<element> e; walk.next(e);) {
    int32_t ti = e->tab_index();
    if (ti == NO_TAB_INDEX) continue;
    if (ti == INHERITED_TAB_INDEX) ti = 0;
    if (ti < 0 || !e->is_focusable(v) || !e->is_visible(v)) continue;
    list.push(tab_entry{e.ptr(), ti > 0 ? ti : 0x7FFFFFFF, list.length() + 1});
  }
  if (list.is_empty()) list.push(tab_entry{scope, 0, 1});
  std::stable_sort(list.begin(), list.end(), [](const tab_entry& a, const tab_entry& b) {
    return a.key != b.key ? a.key < b.key : a.order < b.order;
  });
  int at = -1;
  for (int i = list.length(); i-- > 0;)
    if (list[i].el == start) {
      at = i;
      break;
    }
  int n = list.length();
  switch (kind) {
    case NAVIGATE_NEXT:
      if (at < 0) return list[0].el;
      if (at + 1 < n) return list[at + 1].el;
      wrapped = true;
      return v->can_wrap_focus() ? list[0].el : nullptr;
    case NAVIGATE_PRIOR:
      if (at < 0) return list[n - 1].el;
      if (at > 0) return list[at - 1].el;
      wrapped = true;
      return v->can_wrap_focus() ? list[n - 1].el : nullptr;
    case NAVIGATE_FIRST:
    case NAVIGATE_HOME:
      return list[0].el;
    case NAVIGATE_LAST:
    case NAVIGATE_END:
      return list[n - 1].el;
    default:
      return at < 0 ? nullptr : list[at].el;
  }
}

bool advance_focus(host_view* v, int32_t kind) {
  tool::handle<view> hold(v);
  bool wrapped = false;
  tool::handle<element> candidate(traverse_tab_order(v, kind, nullptr, wrapped));
  tool::handle<event_focus> request(new event_focus(candidate.ptr(), FOCUS_ADVANCE_REQUEST));
  request->cause = kind + (wrapped ? FOCUS_CAUSE_WRAPPED : 0);
  if (send_focus_event(v, candidate.ptr(), request.ptr())) return false;
  int32_t cause = (kind == NAVIGATE_NEXT || kind == NAVIGATE_FIRST)   ? FOCUS_CAUSE_FORWARD
                  : (kind == NAVIGATE_PRIOR || kind == NAVIGATE_LAST) ? FOCUS_CAUSE_BACKWARD
                                                                      : FOCUS_CAUSE_NONE;
  if ((kind == NAVIGATE_NEXT || kind == NAVIGATE_PRIOR) && wrapped && v->can_leave_view(kind == NAVIGATE_NEXT))
    return true;
  if (candidate && candidate.ptr() != v->focus_element()) return v->set_focus(candidate.ptr(), cause, false);
  return false;
}

bool post_focus_change(host_view* v, element* el, int32_t cause, bool by_window) {
  tool::handle<element> target(el);
  tool::handle<view> hold(v);
  v->post_functor(
      [v, hold, target, cause, by_window] {
        v->change_focus(target.ptr(), cause, by_window);
        return true;
      },
      false);
  return true;
}

// ---- the view's operations ----------------------------------------------------------------------------

bool host_view::set_focus(element* el, int32_t cause, bool by_window) {
  tool::handle<element> hold(el);
  focus_changing_scope changing(focus_changing_);
  if (el && !is_ready(el)) return post_focus_change(this, el, cause, by_window);
  return change_focus(el, cause, by_window);
}

bool host_view::change_focus(element* requested, int32_t cause, bool by_window) {
  tool::handle<view> hold_view(this);
  tool::handle<element> r(requested);
  if (r && (r->state & FOCUS) && focus_.lock() == r) return true;
  if (r && !belongs_to(r, this)) return true;
  if (!accepts_input()) {
    previous_focus_ = r.ptr();
    return false;
  }
  tool::handle<element> old = focus_.lock();
  if (old && !belongs_to(old, this)) {
    focus_ = nullptr;
    old = nullptr;
  }
  event_scope scope(this, nullptr, false, false);
  if (r) {
    tool::handle<event_focus> req(new event_focus(r.ptr(), FOCUS_REQUEST));
    req->cause = cause;
    req->by_window = by_window ? 1 : 0;
    if (send_focus_event(this, r.ptr(), req.ptr())) {
      if (req->code & PREVENTED) return true;
      r = req->target;
      focus_redirected_ = 1;
    }
    tool::handle<element> delegated(focus_delegate(this, r.ptr()));
    if (delegated != r) {
      r = delegated;
      focus_redirected_ = 1;
    }
  }
  if (r && r.ptr() != doc_.ptr()) {
    while (r) {
      if (can_take_focus(this, r.ptr())) break;
      element* next = nullptr;
      if ((r->state & POPUP)) next = find_popup_owner(r.ptr());
      if (!next) next = r->parent_element();
      tool::handle<element> up(next);
      r = up;
    }
  }
  tool::handle<element> n = r;
  if (n == old && !by_window) {
    if (n && !(n->state & FOCUS)) mark_focused(this, n.ptr(), false);
    return true;
  }
  if (requested && !n && old) return true;
  if (!n && !old) n = doc_;
  tool::handle<element> common(common_ancestor(this, n.ptr(), old.ptr()));
  if (old && old->get_view()) {
    tool::handle<event_focus> out(new event_focus(n.ptr(), uint32_t(SINKING) | FOCUS_OUT));
    out->cause = cause;
    out->by_window = by_window ? 1 : 0;
    sink_focus_event(this, old.ptr(), common.ptr(), out.ptr());
    out->code = FOCUS_OUT;
    bubble_focus_event(this, old.ptr(), common.ptr(), out.ptr());
    if (out->code & PREVENTED) return true;
    if (focus_.lock() != old) return true;
  }
  focus_ = n.ptr();
  if (wants_text_input(n.ptr()) != wants_text_input(old.ptr()))
    focus_input_changed(n.ptr(), wants_text_input(n.ptr()));
  focus_changed(old.ptr(), false);
  if (n) {
    tool::handle<event_focus> in(new event_focus(old.ptr(), uint32_t(SINKING) | FOCUS_IN));
    in->cause = cause;
    in->by_window = by_window ? 1 : 0;
    sink_focus_event(this, n.ptr(), common.ptr(), in.ptr());
    in->code = FOCUS_IN;
    bubble_focus_event(this, n.ptr(), common.ptr(), in.ptr());
    if (previous_focus_.lock() != n && !(n->state & POPUP)) request_scroll(n.ptr(), 0, 0);
    previous_focus_ = n.ptr();
    if (!(in->code & PREVENTED)) wants_caret_ = in->wants_caret;
    focus_changed(n.ptr(), true);
  }
  if (old) {
    tool::handle<event_focus> blur(new event_focus(old.ptr(), FOCUS_LOST));
    blur->cause = cause;
    blur->by_window = by_window ? 1 : 0;
    send_focus_event(this, old.ptr(), blur.ptr());
    unmark_focused(this, old.ptr());
  }
  if (tool::handle<element> now = focus_.lock()) {
    tool::handle<event_focus> got(new event_focus(now.ptr(), FOCUS_GOT));
    got->cause = cause;
    got->by_window = by_window ? 1 : 0;
    send_focus_event(this, now.ptr(), got.ptr());
    if (!(got->code & PREVENTED)) wants_caret_ = got->wants_caret;
  }
  return true;
}

void host_view::focus_changed(element* el, bool gained) {
  if (el && gained && window_) window_->notify_focus(el, true);
  if (!el || gained) return;
  element* f = focus_element();
  for (element* p = f; p; p = event_parent(this, p))
    if (p == el) return;
  on_element_removed(el);
}

bool host_view::focus_input_changed(element*, bool) { return false; }

bool host_view::on_window_focus(bool gained) {
  if (!doc_) return false;
  tool::handle<view> hold(this);
  if (gained) {
    if (tristate_set(focus_changing_)) return true;
    tool::handle<element> candidate = previous_focus_.lock();
    if (!candidate || !candidate->is_attached()) {
      candidate = nullptr;
      if (frame_type() == 2)
        candidate = select_first_element(this, doc_.ptr(), tool::wchars(u"[role='default-button']"), false, false);
      if (candidate)
        set_focus(candidate.ptr(), FOCUS_CAUSE_NONE, false);
      else
        advance_focus(this, NAVIGATE_HOME);
    } else {
      set_focus(candidate.ptr(), FOCUS_CAUSE_NONE, false);
    }
    tool::handle<event_focus> e(new event_focus(focus_element(), FOCUS_IN));
    e->by_window = 1;
    notify_view_handlers(this, e.ptr());
    return true;
  }
  set_focus(nullptr, FOCUS_CAUSE_NONE, true);
  tool::handle<event_focus> e(new event_focus(focus_element(), FOCUS_OUT));
  e->by_window = 1;
  notify_view_handlers(this, e.ptr());
  return true;
}

bool host_view::on_activate(int state) {
  if (doc_) {
    if (state)
      set_element_state(this, doc_.ptr(), OWNS_FOCUS);
    else
      clear_element_state(this, doc_.ptr(), OWNS_FOCUS);
  }
  invalidate(gool::rect());
  return false;
}

bool host_view::invoke_default_action(element* el) {
  if (!el) return false;
  // No control takes method calls yet: the press falls back to the focus.
  if (can_take_focus(this, el)) set_focus(el, FOCUS_CAUSE_NONE, false);
  return false;
}

}  // namespace html
