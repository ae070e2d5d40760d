#include "controls/input_parts.h"
#include "base/symbol_table.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "controls/behavior_registry.h"
#include <cstring>
#include "controls/control_support.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

element* element_child(const element* el, int n) {
  if (!el || n < 0) return nullptr;
  element* c = el->first_element_child();
  for (; c && n > 0; --n) c = c->next_element_sibling();
  return c;
}

element* first_child_tagged(const element* el, uint32_t tag) {
  for (element* c = el ? el->first_element_child() : nullptr; c; c = c->next_element_sibling())
    if (c->tag == tag) return c;
  return nullptr;
}

bool children_are(const element* el, std::initializer_list<uint32_t> tags) {
  element* c = el ? el->first_element_child() : nullptr;
  for (uint32_t t : tags) {
    if (!c || c->tag != t) return false;
    c = c->next_element_sibling();
  }
  return c == nullptr;
}

element* child_if(const element* el, int n, uint32_t tag) {
  element* c = element_child(el, n);
  return c && c->tag == tag ? c : nullptr;
}

element* append_part(view* v, element* parent, uint32_t tag, const char* cls) {
  tool::handle<element> part(new element(tag));
  if (cls) part->attributes.set(ATTR_CLASS, tool::utf8_to_ustring(tool::chars(cls)));
  part->state = (part->state | state_bits::SYNTHETIC | OUT_OF_TAB_ORDER | ENGINE_PART) & ~TAB_STOP;
  parent->append_child(part, v);
  if (v) part->used_style_for(v);
  return part.ptr();
}

void clear_content(view* v, element* el) {
  if (el->children.length()) el->remove_children(0, el->children.length(), v);
}

namespace {

template <typename E>
bool offer_chain(view* v, element* part, E* e, bool (event_handler::*op)(view*, element*, E*), uint32_t group) {
  if (!part) return false;
  tool::handle<element> hold(part);
  for (tool::handle<ctl> c = part->behaviors; c;) {
    if ((c->subscription_mask & group) && (static_cast<event_handler&>(*c).*op)(v, part, e)) return true;
    tool::handle<ctl> next = c->next;
    c = next;
  }
  return false;
}

}  // namespace

bool offer_key_to(view* v, element* part, event_key* e) { return offer_chain(v, part, e, &ctl::on_key, HANDLE_KEY); }
bool offer_focus_to(view* v, element* part, event_focus* e) {
  return offer_chain(v, part, e, &ctl::on_focus, HANDLE_FOCUS);
}
bool offer_command_to(view* v, element* part, event_command* e) {
  return offer_chain(v, part, e, &ctl::on_command, HANDLE_COMMAND);
}
bool offer_behavior_to(view* v, element* part, event_behavior* e) {
  return offer_chain(v, part, e, &ctl::on_event, HANDLE_BEHAVIOR_EVENT);
}

void notify_caption_focus(view* v, element* caption, bool gained, int32_t cause, uint32_t code) {
  if (!caption) return;
  tool::handle<event_focus> e(new event_focus(caption, code));
  e->cause = cause;
  if (gained)
    caption->state |= state_bits::CURRENT;
  else
    caption->state &= ~state_bits::CURRENT;
  if (v) v->refresh(caption);
  offer_focus_to(v, caption, e.ptr());
}

bool send_key_to(view* v, element* part, uint32_t code, uint32_t key, uint32_t key_state) {
  if (!part) return false;
  tool::handle<event_key> e(new event_key(part, code));
  e->key = key;
  e->key_state = key_state;
  return offer_key_to(v, part, e.ptr());
}

bool call_part(view* v, element* part, const char* name, std::initializer_list<tool::value> args,
               tool::value* result) {
  if (!part) return false;
  script_call_record call;
  call.name = tool::string(name);
  for (const tool::value& a : args) call.argv.push(a);
  if (!part->dispatch_to_behaviors(v, call)) return false;
  if (result) *result = call.result;
  return true;
}

tool::value part_value(view* v, element* part) {
  tool::value out;
  if (!part) return out;
  for (tool::handle<ctl> c = part->behaviors; c; c = c->next)
    if (c->get_value(v, part, out)) return out;
  return tool::value();
}

bool set_part_value(view* v, element* part, const tool::value& val) {
  if (!part) return false;
  for (tool::handle<ctl> c = part->behaviors; c; c = c->next)
    if (c->set_value(v, part, val)) return true;
  return false;
}

bool attribute_or_constant(view*, element* el, const char* name, tool::ustring& out) {
  if (!el) return false;
  if (el->attributes.get(tool::intern_symbol(name), out)) return true;
  tool::value v = element_style_param(el, tool::chars(name, std::strlen(name)));
  if (v.is_undefined() || v.is_null()) return false;
  out = tool::value_to_text(v);
  return true;
}

tool::string narrow_attribute(const element* el, const char* name, bool* found) {
  tool::ustring t;
  bool has = el && el->attributes.get(tool::intern_symbol(name), t);
  if (found) *found = has;
  tool::array<char> out;
  for (char16_t c : t) out.push(c < 0x80 ? char(c) : '?');
  return tool::string(tool::chars(out.head(), size_t(out.length())));
}

void remeasure(view* v, element* el) {
  if (!el) return;
  el->drop_layout(v);
  if (v) {
    v->queue_element_update(el, UPDATE_REMEASURE);
    v->refresh(el);
  }
}

}  // namespace behavior
}  // namespace html
