#include "controls/expandable_list.h"
#include "base/symbol_table.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "controls/list_support.h"
#include "controls/select_list.h"
#include "dom/tag_table.h"
#include "view/element_walker.h"
#include "view/event.h"

namespace html {
namespace behavior {

using namespace state_bits;

namespace {

uint32_t attribute_id(const char* name) { return tool::intern_symbol(name); }

bool is_caption(const element* e) {
  return e->tag == TAG_CAPTION || element_role(e) == u"caption" || e->has_class(u"caption");
}

element* child_with(element* list, element_state bits) {
  for (element* c = list->first_element_child(); c; c = c->next_element_sibling())
    if (c->state & bits) return c;
  return nullptr;
}

void post(view* v, element* item, uint32_t code) {
  if (host_view* hv = live_view(v)) {
    tool::handle<event_behavior> e(new event_behavior(item, item, code, 0));
    hv->post_event(e, true);
  }
}

// The "open" attribute: absent 255, "false", "no" and "off" 0, any other text 1.
int open_attribute(const element* el) {
  tool::ustring text;
  if (!el->attributes.get(attribute_id("open"), text)) return 255;
  return (text == u"false" || text == u"no" || text == u"off") ? 0 : 1;
}

}  // namespace

bool expandable_ctl::attach(view* v, element* el) {
  bool expanded = false;
  uint32_t def = attribute_id("default");
  for (element* c = el->first_element_child(); c; c = c->next_element_sibling()) {
    bool open = !expanded && c->attributes.exist(def);
    expanded |= open;
    c->state = open ? (c->state | EXPANDED) & ~COLLAPSED : (c->state | COLLAPSED) & ~EXPANDED;
    restyle_later(v, c);
  }
  return true;
}

void expandable_ctl::switch_item(view* v, element* list, element* item) {
  tool::handle<element> hold(list), item_hold(item);
  if (element* cur = child_with(list, CURRENT); cur && cur != item) clear_states(v, cur, CURRENT);
  if (element* open = child_with(list, EXPANDED)) {
    if (open == item) return;
    clear_states(v, open, EXPANDED | CURRENT);
    post(v, open, ELEMENT_COLLAPSED);
  }
  if (item) {
    set_states(v, item, EXPANDED | CURRENT);
    post(v, item, ELEMENT_EXPANDED);
  }
}

void collapsible_ctl::toggle_item(view* v, element* list, element* item) {
  tool::handle<element> hold(list), item_hold(item);
  if (item && (item->state & EXPANDED)) {
    set_states(v, item, COLLAPSED | CURRENT);
    post(v, item, ELEMENT_COLLAPSED);
    return;
  }
  if (element* cur = child_with(list, CURRENT); cur && cur != item) clear_states(v, cur, EXPANDED | CURRENT);
  if (item) {
    set_states(v, item, EXPANDED | CURRENT);
    post(v, item, ELEMENT_EXPANDED);
  }
}

bool expandable_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  if ((e->code != M_DOWN && e->code != M_DCLICK) || e->button_state != 1) return false;
  for (element* c = e->target; c && c != el; c = c->parent_element()) {
    element* parent = c->parent_element();
    if (parent && parent->parent_element() == el && is_caption(c)) {
      switch_item(v, el, parent);
      break;
    }
  }
  return true;
}

bool expandable_ctl::on_key(view* v, element* el, event_key* e) {
  if (e->code != 0 || (e->key != KEY_DOWN && e->key != KEY_UP)) return false;
  if (element* open = child_with(el, EXPANDED)) {
    element* to = e->key == KEY_DOWN ? open->next_element_sibling() : open->previous_element_sibling();
    if (to) switch_item(v, el, to);
  }
  return true;
}

bool expandable_ctl::on_focus(view*, element*, event_focus* e) {
  uint32_t code = e->code & ~uint32_t(HANDLED);
  return code == 0 || code == 1;
}

bool details_ctl::attach(view* v, element* el) {
  int open = open_attribute(el);
  if (open != 255) set_states(v, el, open ? EXPANDED : COLLAPSED);
  return true;
}

void details_ctl::on_attribute_change(view* v, element* el, uint32_t attribute) {
  if (attribute != attribute_id("open")) return;
  set_states(v, el, open_attribute(el) == 1 ? EXPANDED : COLLAPSED);
}

bool details_ctl::on_event(view* v, element* el, event_behavior* e) {
  if (e->code != BUTTON_CLICK || !e->target || e->target->tag != TAG_SUMMARY) return false;
  set_states(v, el, (el->state & EXPANDED) ? COLLAPSED : EXPANDED);
  return true;
}

void register_expandable_behaviors() {
  behavior_registry::register_factory(new control_factory<expandable_ctl>("expandable-list"));
  behavior_registry::register_factory(new control_factory<collapsible_ctl>("collapsible-list"));
  behavior_registry::register_factory(new control_factory<details_ctl>("details"));
}

}  // namespace behavior
}  // namespace html
