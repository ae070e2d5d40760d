// The chain of controls attached to an element: attaching by name through the registry, attaching
// and detaching, following the computed "behavior" list, and calls offered to the controls.
#include <algorithm>
#include <vector>

#include "base/debug_output.h"
#include "base/utf.h"
#include "dom/element.h"

namespace html {

namespace {

bool same_name(tool::chars a, tool::chars b) { return a == b; }

// The next blank-separated name of the list from `at` on; empty at the end.
tool::chars next_name(tool::chars list, size_t& at) {
  while (at < list.length && (list[at] == ' ' || list[at] == '\t')) ++at;
  size_t start = at;
  while (at < list.length && list[at] != ' ' && list[at] != '\t') ++at;
  return list.sub(start, at);
}

bool listed(tool::chars list, tool::chars name) {
  size_t at = 0;
  for (tool::chars n = next_name(list, at); n.length; n = next_name(list, at))
    if (same_name(n, name)) return true;
  return false;
}

}  // namespace

ctl* element::find_behavior(tool::chars name) const {
  for (ctl* c = behaviors.ptr(); c; c = c->next.ptr())
    if (same_name(c->behavior_name(), name)) return c;
  return nullptr;
}

tool::handle<ctl> view::find_ctl_for(element* el, tool::chars name) {
  behavior_registry_port* registry = installed_behavior_registry();
  return registry && name.length ? registry->create_behavior(el, name) : nullptr;
}

bool element::attach_behavior_by_name(view* v, tool::chars name) {
  behavior_registry_port* registry = installed_behavior_registry();
  if (!name.length || (!registry && !v)) return false;
  tool::handle<element> hold(this);
  tool::handle<ctl> c = v ? v->find_ctl_for(this, name) : registry->create_behavior(this, name);
  if (!c) return false;
  if (c->is_auxiliary() && behaviors && !behaviors->is_auxiliary()) {
    c->next = behaviors->next;
    behaviors->next = c;
  } else {
    c->next = behaviors;
    behaviors = c;
  }
  if (c->attach(v, this)) return true;
  detach_behavior(v, c);
  if (v && is_visible(v)) {
    tool::string text = tool::string::format(
        "Creation of behavior %s was rejected by <%s> element. Wrong DOM model.\n",
        tool::string(name).c_str(), tool::ustring_to_utf8(descriptor()()).c_str());
    tool::ustring wide = tool::utf8_to_ustring(text());
    tool::debug_output(0, 2, wide.c_str(), unsigned(wide.length()));
  }
  return false;
}

bool element::attach_behavior(view* v, ctl* c) {
  if (!c) return false;
  tool::handle<ctl> hold(c);
  tool::handle<ctl>* slot = &behaviors;
  for (; *slot; slot = &(*slot)->next)
    if (slot->ptr() == c) return false;  // already attached
  c->next = nullptr;
  *slot = c;
  return c->attach(v, this);
}

bool element::detach_behavior(view* v, ctl* c) {
  if (!c) return false;
  tool::handle<ctl> hold(c);
  for (tool::handle<ctl>* slot = &behaviors; *slot; slot = &(*slot)->next) {
    if (slot->ptr() != c) continue;
    *slot = c->next;
    c->next = nullptr;
    c->detach(v, this);
    return true;
  }
  return false;
}

bool element::detach_behavior_by_name(view* v, tool::chars name) {
  for (ctl* c = behaviors.ptr(); c; c = c->next.ptr())
    if (same_name(c->behavior_name(), name) && !c->is_pinned()) return detach_behavior(v, c);
  return false;
}

void element::detach_all_behaviors(view* v) {
  tool::handle<ctl> c = std::move(behaviors);
  behaviors = nullptr;
  while (c) {
    tool::handle<ctl> next = std::move(c->next);
    c->next = nullptr;
    c->detach(v, this);
    c = next;
  }
}

void element::sync_behaviors(view* v, tool::chars names) {
  tool::handle<element> hold(this);
  bool none = !names.length || names == tool::chars("none");
  // Controls no longer listed go as detach by name lets them (those whose names begin with a blank
  // and pinned ones stay).
  for (tool::handle<ctl> c = behaviors; c;) {
    tool::handle<ctl> next = c->next;
    tool::chars n = c->behavior_name();
    if (!(n.length && n[0] == ' ') && !c->is_pinned() && (none || !listed(names, n))) detach_behavior(v, c);
    c = next;
  }
  if (none) return;
  bool video = false;
  size_t at = 0;
  for (tool::chars n = next_name(names, at); n.length; n = next_name(names, at))
    if (!find_behavior(n) && attach_behavior_by_name(v, n) && n == tool::chars("video")) video = true;
  if (video) {
    // A video control reorders the chain: everything is attached again in list order.
    detach_all_behaviors(v);
    at = 0;
    for (tool::chars n = next_name(names, at); n.length; n = next_name(names, at))
      attach_behavior_by_name(v, n);
  }
}

bool element::dispatch_to_behaviors(view* v, call_record& rec) {
  tool::handle<element> hold(this);
  for (tool::handle<ctl> c = behaviors; c;) {
    if ((c->subscription_mask & HANDLE_METHOD_CALL) && c->dispatch_call(v, this, rec)) return true;
    tool::handle<ctl> next = c->next;
    c = next;
  }
  // A click nobody took still focuses a focusable element; the call stays unhandled.
  if (rec.code == 0 && v && is_focusable(v)) v->set_focus(this);
  return false;
}

namespace {

// The elements whose controls are being asked for a size on this thread, innermost last. A control
// that measures its element's own content (a list adds room for its bar to the widest option)
// asks the layout again, and that layout must then measure the content, not ask the control.
thread_local std::vector<const element*> sizing_asked;

template <class Ask>
bool ask_controls_once(element* el, Ask ask) {
  if (std::find(sizing_asked.begin(), sizing_asked.end(), el) != sizing_asked.end()) return false;
  tool::handle<element> hold(el);
  sizing_asked.push_back(el);
  bool answered = false;
  for (tool::handle<ctl> c = el->behaviors; c && !answered; c = tool::handle<ctl>(c->next)) answered = ask(c.ptr());
  sizing_asked.pop_back();
  return answered;
}

}  // namespace

bool element::control_intrinsic_width(view* v, int32_t& out) {
  return ask_controls_once(this, [&](ctl* c) { return c->intrinsic_width(v, this, out); });
}

bool element::control_intrinsic_height(view* v, int32_t& out) {
  return ask_controls_once(this, [&](ctl* c) { return c->intrinsic_height(v, this, out); });
}

void element::notify_controls(view* v) {
  tool::handle<element> hold(this);
  for (tool::handle<ctl> c = behaviors; c; c = tool::handle<ctl>(c->next)) c->on_subtree_notify(v, this);
}

element* element::mutation_target() { return behaviors ? behaviors->mutation_target(this) : this; }

}  // namespace html
