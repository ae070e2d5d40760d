/*
 * Keeps a drop-down's caption in step with an option list in a popup and turns presses, keys and
 * focus changes into opening and closing it. Attaching finds or builds the parts; a press then
 * posts an open request, and show_dropdown answers it. The list reports back through sinking
 * events, which refresh the caption and are passed on as value changes. Three handles carry the
 * state: shown_option is what the caption displays, option_at_open what it displayed on opening,
 * and chosen_option the latest report. Dismissal compares the last two to decide whether a change
 * is announced.
 */
#include "controls/dropdown_select.h"
#include <algorithm>
#include <cstdio>
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "controls/list_support.h"
#include "controls/select_list.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "style/selectors/selector_query.h"
#include "view/commands.h"
#include "view/event.h"
#include "view/element_walker.h"
#include "view/event_dispatch.h"
#include "view/focus_navigation.h"

namespace html {
namespace behavior {

using namespace state_bits;

namespace {

// A press on the button within this time after a dismissal does not open the popup again: the
// press outside that closed it must not reopen it.
constexpr uint32_t REOPEN_DELAY_MS = 402;
constexpr uint32_t PLACEMENT_BELOW = 18;

// Ignores EXTENDED_KEY, so a key counts as unmodified when that is the only bit set in its state.
bool plain(uint32_t keys) { return (keys & ~uint32_t(EXTENDED_KEY)) == 0; }

// Null on either side gives false, so callers can pass a missing part or target unchecked.
bool inside(const element* e, const element* container) { return e && container && e->is_inside(container, true); }

// Walks the element's chain of controls, since an element can carry several. The result is null
// for a null list and for an element that has no select_ctl yet, so callers need another way in
// that case.
select_ctl* list_control(element* list) {
  for (ctl* c = list ? list->behaviors.ptr() : nullptr; c; c = c->next.ptr())
    if (auto* s = dynamic_cast<select_ctl*>(c)) return s;
  return nullptr;
}

// The checked cast accepts the multiple form too, as it derives from dd_select_ctl, and gives null
// for other controls.
dd_select_ctl* dd_of(hom_asset_t* a) { return dynamic_cast<dd_select_ctl*>(ctl::from_asset(a)); }

// The argument decides whether the popup takes the focus, not whether it opens: without one, focus
// moves. As show_dropdown toggles, a call while the popup is open closes it. A detached control or
// a dead view puts false in the result.
bool call_show(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  dd_select_ctl* d = dd_of(a);
  tool::handle<view> v = d ? d->owner.lock() : nullptr;
  bool ok = d && d->self && v;
  if (ok) d->show_dropdown(v, d->self, argc == 0 || argv[0].get_bool(true));
  result = tool::value(ok);
  return true;
}

bool call_hide(hom_asset_t* a, unsigned, const tool::value*, tool::value& result) {
  dd_select_ctl* d = dd_of(a);
  tool::handle<view> v = d ? d->owner.lock() : nullptr;
  bool ok = d && d->self && v;
  if (ok) d->hide_dropdown(v, d->self, true);
  result = tool::value(ok);
  return true;
}

// The script property "options" is the popup element itself, not a copy of its options.
bool get_popup(hom_asset_t* a, tool::value& out) {
  dd_select_ctl* d = dd_of(a);
  if (!d) return false;
  out = element_value(d->popup_element());
  return true;
}

}  // namespace

// The record is handed out by pointer, so it and its tables are static and are built once. The
// multiple form does not override this and shares the class "select".
const hom_class_record* dd_select_ctl::script_class() {
  static const hom_property_entry properties[] = {{nullptr, "options", get_popup, nullptr}};
  static const hom_method_entry methods[] = {{nullptr, "showPopup", 1, call_show}, {nullptr, "hidePopup", 0, call_hide}};
  static const hom_class_record record = make_class_record("select", properties, methods);
  return &record;
}

// ---- attach -------------------------------------------------------------------------------------

bool dd_select_ctl::attach(view* v, element* el) {
  // Script calls arrive with only the asset, so the element and view are remembered here. The
  // element pointer is raw and has to be cleared in detach.
  self = el;
  owner = v;
  // "novalue" wins over "placeholder". Either one, if not empty, keeps update_caption from falling
  // back to the first option when nothing is checked.
  tool::ustring hint = el->attributes.find(ATTR_NOVALUE);
  if (hint.is_empty()) hint = el->attributes.find(ATTR_PLACEHOLDER);
  has_placeholder = !hint.is_empty();
  as = el->attributes.find(ATTR_AS);
  caption = select_first_element(v, el, tool::wchars(u"caption"), false, false);
  button = select_first_element(v, el, tool::wchars(u"[role='dropdown']"), false, false);
  element* found = nullptr;
  tool::ustring popup_id;
  // The popup may be named by id and stand elsewhere in the document. If the id finds nothing, the
  // search goes on inside the element.
  if (el->attributes.get(ATTR_POPUP, popup_id))
    if (element* doc = el->get_document()) found = doc->find_by_id(popup_id(), false, true);
  if (!found) found = select_first_element(v, el, tool::wchars(u"popup.list,[type='select']"), false, false);
  popup = found;
  // With complete markup nothing is built. This also ends the second attach that CONTENT_CHANGED
  // triggers when the parts are still in place.
  if (caption && button && found) return true;

  el->queue_update(v);
  el->drop_layout(v);
  if (!found) {
    // The local handle keeps the new popup alive until it is in the tree, because the popup member
    // is only a weak handle.
    tool::handle<element> p = element::make_synthetic(TAG_POPUP);
    p->attributes.set(ATTR_CLASS, tool::ustring(u"list"));
    p->state |= SYNTHETIC;
    // The style sheet gives the popup of a multiple drop-down a list that checks several.
    if (is_multiple()) p->attributes.set(ATTR_MULTIPLE, tool::ustring());
    // The children are copied into handles first, so they survive removal from the element and can
    // move into the popup in their old order.
    tool::array<tool::handle<node>> kids;
    for (auto& c : el->children) kids.push(c);
    el->remove_children(0, el->children.length(), v);
    p->append_children(kids(), v);
    el->append_child(p, v);
    popup = p.ptr();
  }
  // Caption and button are built after the children have moved; built earlier, they would be swept
  // into the popup with the options.
  if (!caption) {
    caption = element::make_synthetic(TAG_CAPTION);
    el->append_child(caption, v);
  }
  if (!button) {
    button = element::make_synthetic(TAG_BUTTON);
    button->attributes.set(ATTR_ROLE, tool::ustring(u"dropdown"));
    el->append_child(button, v);
  }
  // Extras come before the caption, because the multiple form's update_caption fills the counter
  // made here.
  build_extras(v, el);
  update_caption(v, el);
  if (v) v->queue_element_update(el, UPDATE_CHILDREN_CHANGED);
  return true;
}

void dd_select_ctl::detach(view* v, element* el) {
  // Clearing self makes later script calls answer false, and clearing popup makes the handlers
  // that need one return early. The option handles are dropped so that the control does not keep
  // detached options alive.
  self = nullptr;
  caption = nullptr;
  button = nullptr;
  popup = nullptr;
  shown_option = nullptr;
  chosen_option = nullptr;
  option_at_open = nullptr;
  ctl::detach(v, el);
}

void dd_multi_select_ctl::detach(view* v, element* el) {
  counter = nullptr;
  dd_select_ctl::detach(v, el);
}

void dd_multi_select_ctl::build_extras(view* v, element* el) {
  // Attach can run more than once, and this keeps it from adding a second counter.
  if (counter) return;
  counter = element::make_synthetic(TAG_VAR);
  // When all parts were built the children are popup, caption, button, so index 2 puts the counter
  // between caption and button. The minimum keeps the index valid for an element with fewer
  // children.
  el->insert_child(std::min(2, el->children.length()), counter, v);
}

bool dd_select_ctl::collect_child_elements(element* el, tool::array<tool::handle<element>>& out) {
  element* p = popup_element();
  if (!p || !(el->state & OWNS_POPUP)) return false;
  out.push(p);
  return true;
}

bool dd_select_ctl::adjust_state_flags(view*, element* el, uint64_t& bits) {
  if (!popup_element()) return false;
  // Exactly one of EXPANDED and COLLAPSED is set afterwards, and the other bits pass through
  // unchanged.
  bits = (bits & ~(EXPANDED | COLLAPSED)) | ((el->state & OWNS_POPUP) ? EXPANDED : COLLAPSED);
  return true;
}

// Asked afresh on each call instead of cached, so a caption that gains or loses the "edit"
// behavior later is treated accordingly.
bool dd_select_ctl::caption_editable() const { return caption && caption->find_behavior(tool::chars("edit")); }

bool dd_select_ctl::is_trigger(element* target) const {
  return inside(target, button.ptr()) || inside(target, caption.ptr());
}

bool dd_multi_select_ctl::is_trigger(element* target) const {
  return dd_select_ctl::is_trigger(target) || inside(target, counter.ptr());
}

// Content changes aimed at the drop-down are redirected to the popup, where the options live, so
// they do not disturb the caption and button. Without a popup the element itself is the target.
element* dd_select_ctl::reconciliation_target(element* el) {
  element* p = popup_element();
  return p ? p : el;
}

// ---- caption ------------------------------------------------------------------------------------

bool dd_select_ctl::update_caption(view* v, element* el) {
  // Picks the option to show, fills the caption from it and returns whether shown_option changed.
  // Callers run it after the list has moved, since it reads the CHECKED and CURRENT bits.
  if (!caption) return false;
  tool::handle<element> hold(el);
  host_view* hv = live_view(v);
  // Resolved first because a style can bring a behavior, and caption_editable() below depends on
  // the one the caption has.
  if (hv && belongs_to(caption, hv)) caption->used_style_for(v);
  element* p = popup_element();
  // The popup's style gives it its list control, which checks the options marked "selected".
  if (hv && p && belongs_to(p, hv)) p->used_style_for(v);
  element* option = nullptr;
  if (p) {
    element* first = nullptr;
    element* first_current = nullptr;
    for (element* e = p->next_in_subtree(p); e; e = e->next_in_subtree(p)) {
      // The second test lets disabled options through as well, so one that is checked can still be
      // shown.
      if (!is_enabled_option(e) && !(e->tag == TAG_OPTION || element_role(e) == u"option")) continue;
      if (e->state & CHECKED) {
        option = e;
        break;
      }
      if (!first) first = e;
      if (!first_current && (e->state & CURRENT)) first_current = e;
    }
    // With nothing checked, a plain drop-down shows the first current option, or else the first
    // one. Multiple, placeholder and editable forms stay without an option.
    if (!option && !(is_multiple() || has_placeholder || caption_editable()))
      option = first_current ? first_current : first;
  }
  // An option that contains further options would put its whole branch in the caption, so only its
  // first child element is shown.
  element* source = option;
  if (option)
    for (element* c = option->first_element_child(); c; c = c->next_element_sibling())
      if (c->tag == TAG_OPTION) {
        source = option->first_element_child();
        break;
      }
  if (caption_editable()) {
    caption->state |= CURRENT;
    // The text is written even when it is empty, then selected so that the next typed character
    // replaces it.
    tool::value text = tool::value(option ? option->text_content() : tool::ustring());
    if (hv) hv->set_element_value(caption, text);
    if (hv) exec_command(hv, el, caption, cmd_edit_selectall(), tool::value());
  } else if (source) {
    caption->replace_content_with_clones(v, source);
    caption->attributes.merge(source->attributes);
    // The clone must not repeat the name and id of the option it came from, or lookups could find
    // the caption instead. The same goes for its first child.
    caption->attributes.remove(ATTR_NAME);
    caption->attributes.remove(ATTR_ID);
    if (element* first = caption->first_element_child()) {
      first->attributes.remove(ATTR_NAME);
      first->attributes.remove(ATTR_ID);
    }
    caption->queue_update(v);
  } else {
    caption->remove_children(0, caption->children.length(), v);
    caption->append_child(new html::text(tool::wchars(u" ", 1)), v);
  }
  bool changed;
  if (option) {
    // Compared before shown_option is overwritten; the other order would report no change each
    // time.
    changed = shown_option.ptr() != option;
    shown_option = option;
    if (!is_multiple()) option->state |= CURRENT;
  } else {
    changed = shown_option != nullptr;
    shown_option = nullptr;
  }
  if (hv && belongs_to(el, hv)) {
    hv->refresh_element(el, gool::rect());
    hv->queue_element_update(el, UPDATE_REMEASURE);
  }
  return changed;
}

bool dd_multi_select_ctl::update_caption(view* v, element* el) {
  // The returned flag follows the shown option only. Checking a third option below the first
  // checked one moves the counter from "+1" to "+2" yet returns false.
  bool changed = dd_select_ctl::update_caption(v, el);
  if (!counter) return changed;
  int checked = 0;
  if (element* p = popup_element())
    for (element* e = p->next_in_subtree(p); e; e = e->next_in_subtree(p))
      if ((e->tag == TAG_OPTION || element_role(e) == u"option") && (e->state & CHECKED)) ++checked;
  char16_t text[16] = u" ";
  // The caption already shows one checked option, so the counter gives the rest: three checked
  // read "+2", while one or none leaves a single space.
  if (checked > 1) {
    char narrow[16];
    std::snprintf(narrow, sizeof narrow, "+%d", checked - 1);
    // Widens the digits one by one and stops after copying the terminator, which snprintf places
    // within the 16 characters.
    for (int i = 0; i < 16; ++i)
      if (!(text[i] = char16_t(narrow[i]))) break;
  }
  counter->remove_children(0, counter->children.length(), v);
  counter->append_child(new html::text(tool::wchars(text, std::char_traits<char16_t>::length(text))), v);
  return changed;
}

bool dd_select_ctl::get_text_value(view*, element*, tool::ustring& out) {
  if (!caption) return false;
  out = caption->text_content();
  return true;
}

// ---- values -------------------------------------------------------------------------------------

bool dd_select_ctl::get_value(view* v, element*, tool::value& out) {
  host_view* hv = live_view(v);
  element* p = popup_element();
  // The order of sources matters: a multiple form answers with the list's value, an editable one
  // with the caption's text, and only then does the shown option count. The first two fail without
  // a live view.
  if (is_multiple() && p) return hv && hv->get_element_value(p, out);
  if (caption_editable()) return hv && hv->get_element_value(caption, out);
  if (shown_option) {
    out = option_value(shown_option, as);
    return true;
  }
  // With no option shown, the list is asked for its own value; the empty value is left for a
  // missing popup or view.
  if (p && hv) return hv->get_element_value(p, out);
  out = tool::value();
  return true;
}

bool dd_select_ctl::set_value(view* v, element* el, const tool::value& val) {
  host_view* hv = live_view(v);
  if (element* p = popup_element()) {
    // The list's control is called directly if it exists; otherwise the value goes through the
    // view.
    if (select_ctl* list = list_control(p))
      list->set_value(v, p, val);
    else if (hv)
      hv->set_element_value(p, val);
    update_caption(v, el);
  }
  // update_caption has just emptied an editable caption if no option is shown, so the value is
  // written back as free text.
  if (caption_editable() && !shown_option && hv) hv->set_element_value(caption, val);
  return true;
}

bool dd_select_ctl::on_script_call(view* v, element* el, const tool::string& name, unsigned argc,
                                   const tool::value* argv, tool::value& result) {
  // Here a false argument closes the popup, unlike the class method of the same name, where it
  // only leaves the focus alone.
  if (name != tool::chars("showPopup") || argc > 1) return false;
  if (argc == 0 || argv[0].get_bool(false))
    show_dropdown(v, el, true);
  else
    hide_dropdown(v, el, true);
  result = tool::value(true);
  return true;
}

bool dd_select_ctl::intrinsic_width(view* v, element* el, int32_t& out) {
  element* p = popup_element();
  if (!caption || !button || !p) return false;
  // Sized for the widest option, so the width does not jump with the choice. With a popup of 120
  // pixels including extras, a button of 20 and caption insets of 4 and 6, the sum is 146. The
  // element's own content width wins if it is larger.
  int32_t w = p->horizontal_box_extras(v) + p->max_content_width(v);
  w += button->horizontal_box_extras(v) + std::max(0, button->width_px(v));
  gool::rect ins = caption->inner_insets();
  w += std::max(ins.left, ins.right);
  out = std::max(w, el->max_content_width(v));
  return true;
}

bool dd_multi_select_ctl::intrinsic_width(view* v, element* el, int32_t& out) {
  if (!dd_select_ctl::intrinsic_width(v, el, out)) return false;
  if (counter) {
    // Added after the base has taken its maximum, and with both insets, so the counter always gets
    // room of its own.
    gool::rect ins = counter->inner_insets();
    out += counter->max_content_width(v) + ins.left + ins.right;
  }
  return true;
}

// ---- popup --------------------------------------------------------------------------------------

void dd_select_ctl::show_dropdown(view* v, element* el, bool take_focus) {
  host_view* hv = live_view(v);
  tool::handle<element> p(popup_element());
  if (!p || !hv) return;
  // Asking for an open popup closes it.
  if (p->state & POPUP) {
    hide_dropdown(v, el, true);
    return;
  }
  // Zero means no recent dismissal, which switches off the reopen delay.
  closed_at = 0;
  set_states(v, el, EXPANDED);
  hv->show_popup(p, el, 2, PLACEMENT_BELOW, nullptr, 1);
  // Both start from the same option, so a popup closed without a new choice announces nothing.
  option_at_open = shown_option;
  chosen_option = shown_option;
  if (shown_option) exec_command(hv, el, shown_option, tool::ustring(u"set-current"), tool::value());
  if (take_focus) hv->set_focus(p, FOCUS_CAUSE_POINTER, false);
}

void dd_select_ctl::hide_dropdown(view* v, element* el, bool refocus) {
  host_view* hv = live_view(v);
  tool::handle<element> p(popup_element());
  // Does nothing unless the popup is open, so callers such as on_focus need not check.
  if (!p || !hv || !(p->state & POPUP)) return;
  tool::handle<element> hold(el);
  hv->close_popup(p, false);
  // An editable caption takes the focus itself, because wants_focus is false for the element in
  // that case. COLLAPSED is set later, when POPUP_DISMISSED arrives.
  if (refocus) hv->set_focus(caption_editable() ? caption.ptr() : el, FOCUS_CAUSE_POINTER, false);
}

// ---- events -------------------------------------------------------------------------------------

bool dd_select_ctl::on_event(view* v, element* el, event_behavior* e) {
  host_view* hv = live_view(v);
  element* p = popup_element();
  // Handled and prevented events are matched like fresh ones. SINKING stays in the code, which is
  // why some cases below include it.
  uint32_t code = e->code & ~uint32_t(HANDLED | PREVENTED);
  element* target = e->target.ptr();
  // Does nothing without a live view or with a null element, so callers pass option handles
  // unchecked.
  auto post = [&](element* source, uint32_t c, int32_t reason, bool once) {
    if (!hv || !source) return;
    tool::handle<event_behavior> ev(new event_behavior(source, el, c, reason));
    hv->post_event(ev, once);
  };
  switch (code) {
    case BUTTON_PRESS:
      if (!is_trigger(target)) return false;
      // The press only posts a request, so opening passes through the case below and its reopen
      // delay.
      post(el, DROPDOWN_OPEN_REQUEST, 0, true);
      return true;
    case ACCESS_KEY_ACTIVATION:
      if (target != el) return false;
      if (p && (p->state & POPUP))
        hide_dropdown(v, el, true);
      else
        post(el, DROPDOWN_OPEN_REQUEST, 0, true);
      return true;
    case DROPDOWN_OPEN_REQUEST:
      if (target != el || !p || (p->state & POPUP)) return false;
      // After a dismissal at 1000, a request at 1402 is swallowed and one at 1403 opens the popup.
      if (hv && closed_at && hv->clock_ms() - closed_at <= REOPEN_DELAY_MS) return true;
      show_dropdown(v, el, true);
      return true;
    case POPUP_READY:
      if (target == p && shown_option && hv && belongs_to(shown_option, hv)) hv->request_scroll(shown_option, 0, 2);
      return false;
    case POPUP_DISMISSED: {
      if (!p || e->source() != p) return false;
      // At least 1, because a clock reading of 0 would look like no dismissal at all.
      closed_at = hv ? std::max<uint32_t>(1, hv->clock_ms()) : 1;
      set_states(v, el, COLLAPSED);
      // Choices made while the popup is open are announced once, here. Opening on A and moving to
      // B and then C posts one change for C; going back to A posts none.
      if (chosen_option && chosen_option != option_at_open) post(chosen_option, LIST_VALUE_CHANGED, e->reason(), true);
      return false;
    }
    case CONTENT_CHANGED:
      if (p && target && target != p && target->is_inside(p, false)) {
        // The widest option may have changed: the drop-down measures itself again.
        el->drop_layout(v);
        if (v) v->queue_element_update(el, UPDATE_REMEASURE);
      } else if (target == el) {
        // The element's own content was replaced, so the parts are found or built again.
        attach(v, el);
        if (v) v->queue_element_update(el, UPDATE_CHILDREN_CHANGED);
      }
      return false;
    case uint32_t(SINKING) | EDIT_VALUE_CHANGED: {
      if (!caption_editable() || target != caption.ptr()) return false;
      // Typed text is no longer a listed option, so both handles are dropped before the list
      // receives the text.
      shown_option = nullptr;
      chosen_option = nullptr;
      if (p && hv) {
        tool::value text;
        hv->get_element_value(caption, text);
        hv->set_element_value(p, text);
      }
      post(caption, LIST_VALUE_CHANGED, e->reason(), true);
      return true;
    }
    case uint32_t(SINKING) | OPTION_CHANGED: {
      if (!p || target != p) return false;
      // Held by handle, since the caption update and the posted events come after it is read from
      // the event.
      tool::handle<element> source(e->source());
      update_caption(v, el);
      chosen_option = source;
      // While the popup is open the change waits for POPUP_DISMISSED; with it closed, as when
      // arrow keys move the list, it is announced at once.
      if (!(p->state & POPUP)) post(source, LIST_VALUE_CHANGED, e->reason(), true);
      post(source, ELEMENT_CURRENT, 0, true);
      return true;
    }
    case uint32_t(SINKING) | DROPDOWN_LIST_CHANGED:
      if (!p || target != p) return false;
      update_caption(v, el);
      post(p, LIST_VALUE_CHANGED, e->reason(), true);
      return true;
    default:
      return false;
  }
}

bool dd_select_ctl::on_command(view* v, element* el, event_command* e) {
  // Acts only on a command already marked HANDLED, so the caption is read after the command has
  // been carried out.
  if (e->command != u"set-current" || e->code != (1 | HANDLED)) return false;
  update_caption(v, el);
  return true;
}

bool dd_select_ctl::on_key(view* v, element* el, event_key* e) {
  element* p = popup_element();
  host_view* hv = live_view(v);
  if (!caption || !button || !p || !hv || e->is_sinking()) return false;
  tool::handle<element> popup_hold(p);
  bool shown = (p->state & POPUP) != 0;
  if (e->code == KEY_DOWN_EVENT) {
    if (shown) {
      // Enter closes only without modifiers and brings the focus back. Tab closes with any
      // modifier and leaves the focus alone.
      if (e->key == KEY_TAB || (e->key == KEY_ENTER && plain(e->key_state))) {
        hide_dropdown(v, el, e->key == KEY_ENTER);
        return true;
      }
      if (e->key == KEY_ESCAPE && plain(e->key_state)) {
        if (select_ctl* list = list_control(p); list && option_at_open) {
          // The list goes back to the option it had on opening, with its busy mark raised for the
          // length of the call.
          busy_guard guard(list->busy);
          list->set_current(v, p, option_at_open, 0, true);
        }
        update_caption(v, el);
        // Cleared before the popup closes, so the dismissal finds no choice to announce and Escape
        // counts as a cancel.
        chosen_option = nullptr;
        hide_dropdown(v, el, true);
        return true;
      }
      return handle_key_event(hv, p, e);
    }
    // Down with a modifier, such as Alt+Down, opens the popup; plain Down goes to the closed list
    // below and changes the option in place.
    if (e->key == KEY_DOWN && !plain(e->key_state)) {
      show_dropdown(v, el, true);
      return true;
    }
    switch (e->key) {
      case KEY_DOWN:
      case KEY_UP:
      case KEY_PAGE_UP:
      case KEY_PAGE_DOWN:
      case KEY_HOME:
      case KEY_END:
        return handle_key_event(hv, p, e);
      default:
        return false;
    }
  }
  if (e->code == KEY_CHAR_EVENT && !shown && plain(e->key_state)) {
    // Typing on a closed drop-down goes to the list, and the caption follows only if the list used
    // the character.
    if (!handle_key_event(hv, p, e)) return false;
    update_caption(v, el);
    return true;
  }
  return false;
}

bool dd_select_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  element* p = popup_element();
  host_view* hv = live_view(v);
  if (!p || !hv || !(p->state & POPUP)) return false;
  // Caught while sinking, before the element under the pointer sees the press, and consumed.
  if (e->code == (uint32_t(SINKING) | M_DOWN) && !inside(e->target, p)) {
    hide_dropdown(v, el, true);
    return true;
  }
  // Both press and release must fall inside the popup, so a press that began on the button and
  // ends over the list does not close it.
  if (e->code == M_UP && inside(hv->pressed_element(), p) && inside(e->target, p)) {
    // In a multiple list, a release on an enabled option's icon keeps the popup open, so several
    // can be checked in a row.
    if (is_multiple() && e->icon_element && is_enabled_option(e->icon_element)) return true;
    hide_dropdown(v, el, true);
    return true;
  }
  return false;
}

bool dd_select_ctl::on_focus(view* v, element* el, event_focus* e) {
  if (!caption || !button) return false;
  host_view* hv = live_view(v);
  if (!hv) return false;
  uint32_t code = e->code & ~uint32_t(HANDLED);
  if (code == SINKING) {
    element* to = hv->focus_element();
    // Focus has gone outside the drop-down, so the popup closes without refocus; taking it back
    // would undo the user's move.
    if (!to || !inside(to, el)) hide_dropdown(v, el, false);
    return false;
  }
  if (code != 0 && code != 1) return false;
  // When an editable caption holds the focus, the element mirrors it in its own state bits, so
  // that styles on the drop-down apply.
  if (hv->focus_element() == caption.ptr()) {
    if (code == 1) {
      set_states(v, el, FOCUS);
      if (e->cause == 2 || e->cause == 3) set_states(v, el, TAB_FOCUS);
    } else {
      clear_states(v, el, FOCUS | TAB_FOCUS);
    }
  } else {
    caption->used_style_for(v);
    caption->state |= CURRENT;
  }
  hv->refresh_element(el, gool::rect());
  return true;
}

// The names given to the factories are the ones the two classes return from behavior_name().
void register_dropdown_behaviors() {
  behavior_registry::register_factory(new control_factory<dd_select_ctl>("dropdown-select"));
  behavior_registry::register_factory(new control_factory<dd_multi_select_ctl>("dropdown-multi-select"));
}

}  // namespace behavior
}  // namespace html
