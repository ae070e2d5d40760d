// html::subscription: parsing event names and deciding which events a subscription receives.
#include "dom/ports/view.h"
#include "style/selectors/selector_query.h"
#include "view/event.h"
#include "view/event_names.h"

namespace html {
namespace {

constexpr int32_t COMMAND_GROUP = 0x8000;
constexpr int32_t CLICK = 22;
constexpr int32_t INPUT = 32;

// Unset values (-1 and -2) compare as 0.
int32_t norm(int32_t v) { return v == -1 || v == -2 ? 0 : v; }

bool starts_with(tool::wchars s, const char16_t* prefix) { return s.starts_with(tool::wchars(prefix)); }

// Whether a subscription's (group, code) takes an event's (group, code): some names stand for
// several codes.
bool takes_code(int32_t sub_group, int32_t sub_code, uint32_t group, uint32_t code) {
  // A click subscription is decided here for good: it takes mouse code 255 and the behavior codes
  // 0, 11, 22 and 128, and no others.
  if (sub_code == CLICK && norm(sub_group) == int32_t(HANDLE_BEHAVIOR_EVENT))
    return (group == HANDLE_MOUSE && code == 255) ||
           (group == HANDLE_BEHAVIOR_EVENT && (code == 0 || code == 11 || code == 22 || code == 128));
  // Unlike the click case, a miss here goes on to the exact comparison, which is how code 32
  // itself is still accepted.
  if (sub_code == INPUT && norm(sub_group) == int32_t(HANDLE_BEHAVIOR_EVENT) &&
      group == HANDLE_BEHAVIOR_EVENT && (code == 2 || code == 4 || code == 6 || code == 13))
    return true;
  // An unset group or code is compared as 0 and is not a wildcard.
  return uint32_t(norm(sub_group)) == group && uint32_t(norm(sub_code)) == code;
}

// Every non-empty part of `names` occurs among the parts of `among`.
bool parts_within(tool::wchars names, tool::wchars among) {
  size_t i = 0;
  while (i <= names.length) {
    size_t j = i;
    while (j < names.length && names.start[j] != u'.') ++j;
    // Order does not matter and empty parts are skipped: "a..b" lies within "b.c.a", "a.d" does
    // not. An empty list lies within any other.
    tool::wchars part = names.sub(i, j);
    if (part.length) {
      bool found = false;
      size_t a = 0;
      while (a <= among.length && !found) {
        size_t b = a;
        while (b < among.length && among.start[b] != u'.') ++b;
        if (among.sub(a, b) == part) found = true;
        a = b + 1;
      }
      if (!found) return false;
    }
    i = j + 1;
  }
  return true;
}

}  // namespace

void subscription::parse(tool::wchars name) {
  // The other fields are not cleared, so parse expects a new subscription. As an example,
  // "~exec:copy.edit" sets sinking, the command name "copy" and the namespace "edit".
  group = code = -1;
  if (name.length && (name.start[0] == u'~' || name.start[0] == u'^')) {
    sinking = true;
    name = name.sub(1);
  }
  if (!name.length) return;
  int dot = name.index_of(u'.');
  tool::wchars ev = dot < 0 ? name : name.sub(0, size_t(dot));
  ns = dot < 0 ? tool::ustring() : tool::ustring(name.sub(size_t(dot) + 1));
  // A name such as ".edit" leaves the code at -1 and sets just the namespace; equals_pattern reads
  // that as any code within the namespace.
  if (!ev.length) return;
  // Known names win over the prefixes and custom names below.
  if (const event_name_entry* e = find_event_name(ev)) {
    group = int32_t(e->group);
    code = int32_t(e->type);
    reason = e->reason;
    return;
  }
  if (starts_with(ev, u"exec:")) {
    group = COMMAND_GROUP;
    code = 1;
    command_name = tool::ustring(ev.sub(5));
  } else if (starts_with(ev, u"query:") || starts_with(ev, u"check:")) {
    group = COMMAND_GROUP;
    code = 0;
    // Both prefixes are six characters long, so one cut serves both.
    command_name = tool::ustring(ev.sub(6));
  } else {
    group = int32_t(HANDLE_BEHAVIOR_EVENT);
    code = int32_t(CUSTOM);
    custom_name = tool::ustring(ev);
  }
}

bool subscription::accepts(const event* e) const {
  if (!e || e->is_handled()) return false;
  if (e->is_sinking() != sinking) return false;
  if (!takes_code(group, code, e->group(), e->type())) return false;
  if (!command_name.is_empty() && !(e->command_name() == command_name)) return false;
  // A reason of -1 accepts any reason, whereas -2 is compared as 0.
  if (reason != -1 && norm(reason) != norm(e->reason())) return false;
  if (!custom_name.is_empty() && !(e->type_name() == custom_name)) return false;
  // The event's parts must all be the subscription's: an event in "a" reaches a subscription in
  // "a.b", and so does one without a namespace.
  if (!ns.is_empty() && !parts_within(e->ns(), ns())) return false;
  return true;
}

bool subscription::matches(const event* e, tool::handle<element>& matched, element* root) const {
  if (!accepts(e)) return false;
  element* target = e->target.ptr();
  if (selector.is_empty()) {
    // Without a selector the target is passed on as it is, even when null.
    matched = target;
    return true;
  }
  if (!target) return false;
  if (!root) root = target->get_document();
  selector_context sel(root, selector(), false, false);
  // The search goes from the target upwards, so the nearest matching element wins. The root is
  // still tested before the walk stops, and on failure matched is left untouched.
  for (element* el = target; el; el = el->parent_element()) {
    if (sel.accept(target->get_view(), el)) {
      matched = el;
      return true;
    }
    if (el == root) break;
  }
  return false;
}

bool subscription::equals_pattern(const subscription& p) const {
  // The pattern's code is treated like an event's, so a click subscription also equals a pattern
  // with code 0 or 11 in the behavior group.
  if (p.code != -1 && !takes_code(group, code, uint32_t(norm(p.group)), uint32_t(norm(p.code)))) return false;
  if (!command_name.is_empty() && !(p.command_name == command_name)) return false;
  if (reason != -1 && norm(reason) != norm(p.reason)) return false;
  if (!custom_name.is_empty() && !p.custom_name.is_empty() && !(custom_name == p.custom_name)) return false;
  if (p.ns.is_empty()) return true;
  if (ns.is_empty()) return false;
  // The pattern's parts must be among the subscription's: "a" finds "a.b", but "a.b" does not find
  // "a".
  return parts_within(p.ns(), ns());
}

event_behavior::event_behavior(tool::wchars name) : event(nullptr, 0) {
  subscription s;
  s.parse(name);
  // An unset code becomes 0 instead of wrapping to a huge unsigned number.
  code = s.code < 0 ? 0 : uint32_t(s.code);
  this->name = s.custom_name;
  ns = s.ns;
}

}  // namespace html
