/*
 * Turns mouse, key, focus and method-call input on an element into press, click and state-change
 * events for the button family. The controls keep nearly all their state in the element's own
 * state bits: a press sets PRESSED, and a release clicks only if that bit is still there. The
 * shared mouse and key handling runs through press() and click(), which is where checkboxes,
 * radios and switches change their checked state before the click is posted. A label holds no
 * value of its own and passes its clicks to another control as a method call.
 */
#include "controls/buttons.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include <algorithm>
#include "base/symbol_table.h"
#include "base/value_text.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "view/event.h"
#include "view/focus_navigation.h"

namespace html {
namespace behavior {

using namespace state_bits;

namespace {

enum focus_code : uint32_t { BLUR = 3 };

// Whether the pointer of the event lies on the element or one of its descendants.
bool pointer_on(view* v, element* el, event_mouse* e) {
  host_view* hv = live_view(v);
  if (!hv) return false;
  element* hit = hv->hit_test(e->pos_view);
  return hit && (hit == el || hit->is_inside(el, true));
}

// The reason of a press or click: 0 from the pointer, 1 otherwise.
int32_t reason_of(bool from_pointer) { return from_pointer ? 0 : 1; }

bool is_enter(uint32_t key) { return key == KEY_ENTER || key == KEY_NUMPAD_ENTER; }

// The attribute text with white space trimmed off both ends.
tool::ustring trimmed_attribute(const element* el, uint32_t id, bool& present) {
  tool::ustring text;
  // `present` is true for an empty attribute as well, which lets checkbox::attach tell a bare
  // "checked" from none at all.
  present = el->attributes.get(id, text);
  return tool::ustring(tool::trim(text()));
}

// The kind of the first control of the element whose kind is its own (not generic).
int own_control_kind(const element* el) {
  for (const ctl* c = el->behaviors; c; c = c->next)
    if (c->type_code() != CTL_GENERIC) return c->type_code();
  return 0;
}

// Looks at this element alone; collect_focusable() stops descending where it answers true, which
// is how everything below is left out too.
bool skipped_subtree(view* v, element* e) {
  return (e->state & DISABLED) || !e->is_visible(v);
}

// The focusable elements below `root`, in document order, leaving out subtrees that are not
// shown or are disabled.
void collect_focusable(view* v, element* root, tool::array<element*>& out) {
  for (element* c = root->first_element_child(); c; c = c->next_element_sibling()) {
    if (skipped_subtree(v, c)) continue;
    // A tab index of 0x80000000 keeps the element itself out of the list, but its children are
    // still searched.
    if (c->tab_index() != int32_t(0x80000000)) out.push(c);
    collect_focusable(v, c, out);
  }
}

}  // namespace

// ---- clickable ----------------------------------------------------------------------------------

bool clickable::on_mouse(view* v, element* el, event_mouse* e) {
  if (!main_button(e)) return false;
  switch (e->code) {
    case M_DOWN: {
      el->state |= PRESSED;
      repaint(v, el);
      bool prevented = false;
      // This press is sent rather than posted, because the answer in `prevented` is needed at once
      // to mark the mouse event before it returns to its dispatcher.
      send_behavior_event(v, el, el, BUTTON_PRESS, 0, &prevented);
      if (prevented) e->code |= PREVENTED;
      return true;
    }
    case M_DCLICK:
      post_behavior_event(v, el, el, BUTTON_PRESS, 0);
      return true;
    case M_TICK:
      // Ticks repeat the press only while the button is held and the pointer is still on the
      // element; moving off pauses the repeats and moving back resumes them.
      if (!(el->state & PRESSED) || !pointer_on(v, el, e)) return false;
      post_behavior_event(v, el, el, BUTTON_PRESS, 0);
      return true;
    case M_UP:
      if (!(el->state & PRESSED)) return false;
      post_behavior_event(v, el, el, BUTTON_CLICK, 0);
      return true;
    default:
      return false;
  }
}

bool clickable::on_event(view* v, element* el, event_behavior* e) {
  // Once, as the event comes back up (it passes the target going down as well).
  if (e->is_sinking() || e->type() != ACCESS_KEY_ACTIVATION || e->target.ptr() != el) return false;
  post_behavior_event(v, el, el, BUTTON_CLICK, 2);
  return true;
}

bool clickable::on_method_call(view* v, element* el, call_record& rec) {
  // Code 0 is the request to click, the same one a label sends to its target; other codes are left
  // unhandled.
  if (rec.code != 0) return false;
  post_behavior_event(v, el, el, BUTTON_CLICK, 0);
  return true;
}

// ---- abutton ------------------------------------------------------------------------------------

bool abutton::attach(view*, element* el) {
  mark_active_control(el, true);
  return true;
}

void abutton::detach(view* v, element* el) {
  mark_active_control(el, false);
  ctl::detach(v, el);
}

bool abutton::get_value(view*, element* el, tool::value& out) {
  out = tool::value((el->state & PRESSED) != 0);
  return true;
}

bool abutton::on_method_call(view* v, element* el, call_record& rec) {
  if (rec.code != 0) return false;
  // Goes through click() instead of posting the event directly, so a checkbox or radio called this
  // way also changes its state.
  click(v, el, el, false);
  return true;
}

bool abutton::on_event(view* v, element* el, event_behavior* e) {
  // Once, as the event comes back up (it passes the target going down as well).
  if (e->is_sinking() || e->type() != ACCESS_KEY_ACTIVATION || e->target.ptr() != el) return false;
  post_behavior_event(v, el, el, BUTTON_CLICK, 2);
  return true;
}

bool abutton::on_focus(view*, element* el, event_focus* e) {
  // The code may carry the HANDLED flag, so it is masked off before the comparison. Dropping
  // PRESSED here means that a key or mouse release arriving after the focus has gone no longer
  // clicks. The event stays unhandled so that others see the blur too.
  if ((e->code & ~uint32_t(HANDLED)) == BLUR) el->state &= ~PRESSED;
  return false;
}

// Called twice in a full press: with `notify` on the way down, which posts the event, and without
// it on release, just before click(). An override must therefore cope with the second call.
bool abutton::press(view* v, element* el, element* target, bool notify, bool from_pointer) {
  if (notify) post_behavior_event(v, el, target, BUTTON_PRESS, reason_of(from_pointer));
  return true;
}

bool abutton::click(view* v, element* el, element* target, bool from_pointer) {
  post_behavior_event(v, el, target, BUTTON_CLICK, reason_of(from_pointer));
  return true;
}

bool abutton::on_mouse(view* v, element* el, event_mouse* e) {
  // Event handlers and focus changes may remove the element from the document, so it is held until
  // the method returns.
  tool::handle<element> hold(el);
  host_view* hv = live_view(v);
  switch (e->code) {
    case M_LEAVE:
      el->state &= ~PRESSED;
      return false;
    case M_MOVE:
      // With the button down, HOVER and ACTIVE are made to follow the pointer, and the release
      // reads HOVER to decide on the click. They are touched only when the pointer crosses the
      // edge, not on each move.
      if (main_button(e)) {
        bool on = pointer_on(v, el, e);
        if (on != ((el->state & HOVER) != 0)) {
          if (on) {
            set_states(v, el, HOVER);
            set_states(v, el, ACTIVE);
          } else {
            clear_states(v, el, HOVER | ACTIVE);
          }
        }
      }
      return false;
    case M_DOWN:
    case M_DCLICK:
      if (!main_button(e)) return false;
      el->state |= PRESSED;
      repaint(v, el);
      if (hv) {
        hv->set_focus(el, FOCUS_CAUSE_POINTER, false);
        // Capture keeps the moves and the release coming to this element when the pointer is
        // dragged off it.
        hv->set_capture(el);
      }
      return press(v, el, el, true, true);
    case M_TICK:
      if (!main_button(e) || !pointer_on(v, el, e)) return false;
      return press(v, el, el, true, true);
    case M_UP: {
      if (!main_button(e)) return false;
      repaint(v, el);
      // Only this element's own capture is released; one that has since passed to another element
      // is left alone.
      if (hv && hv->capture() == el) hv->set_capture(nullptr);
      // Read before PRESSED is cleared below. Press and release on the button clicks; press, drag
      // off and release finds HOVER gone, so nothing is clicked, though the release still counts
      // as handled.
      bool clicked = (el->state & PRESSED) && (el->state & HOVER);
      el->state &= ~PRESSED;
      if (!clicked) return true;
      press(v, el, el, false, true);
      return click(v, el, el, false);
    }
    default:
      return false;
  }
}

bool abutton::on_key(view* v, element* el, event_key* e) {
  // Keys meant for a focused descendant are not taken as presses of the button around it.
  if (e->target.ptr() != el) return false;
  tool::handle<element> hold(el);
  uint32_t key = e->key;
  if (e->code == KEY_DOWN_EVENT) {
    // Any modifier refuses the key, so combinations stay free for others; the extended-key flag is
    // no modifier and is ignored.
    if (e->key_state & ~uint32_t(EXTENDED_KEY)) return false;
    if (key == KEY_SPACE || is_enter(key)) {
      // A second key while one holds the button pressed presses again but does not take over
      // the release: the first key's release clicks.
      bool held = (el->state & PRESSED) && pressed_key;
      // With Space held, pressing Enter presses again but `pressed_key` stays Space: releasing
      // Enter does nothing and releasing Space clicks. A code left over from a press that a blur
      // ended does not count as held, since PRESSED is gone by then.
      if (!held) pressed_key = int32_t(key);
      if (key != KEY_SPACE && !enter_activates(v, el)) return false;
      set_states(v, el, ACTIVE);
      el->state |= PRESSED;
      press(v, el, e->target, true, false);
      return true;
    }
    if (key == KEY_RIGHT || key == KEY_LEFT) return move_focus(v, el, key == KEY_RIGHT);
    return false;
  }
  if (e->code == KEY_UP_EVENT) {
    // Ignores a release whose key press went elsewhere, for example when the focus arrived while
    // the key was already down.
    if (!(el->state & PRESSED) || int32_t(key) != pressed_key) return false;
    if (key == KEY_SPACE || (is_enter(key) && enter_activates(v, el))) {
      clear_states(v, el, ACTIVE);
      // The pressed state is reset before press() and click() run, so what they trigger finds the
      // button already released.
      el->state &= ~PRESSED;
      pressed_key = 0;
      tool::handle<element> target(e->target);
      press(v, el, target, false, false);
      click(v, el, target, false);
      return true;
    }
  }
  return false;
}

// Moves the focus among all focusable elements below the parent, nested ones included, and wraps
// at both ends. With three of them, forward from index 2 gives (2 + 1) % 3 = 0 and backward from 0
// gives (0 + 3 - 1) % 3 = 2; adding n keeps the dividend from going negative. False leaves the
// arrow key unhandled.
bool abutton::move_focus(view* v, element* el, bool forward) {
  if (el->tag != TAG_INPUT && el->tag != TAG_BUTTON) return false;
  element* parent = el->parent_element();
  host_view* hv = live_view(v);
  if (!parent || !hv) return false;
  tool::array<element*> all;
  collect_focusable(v, parent, all);
  int at = -1;
  for (int i = 0; i < all.length(); ++i)
    if (all[i] == el) at = i;
  // The element may be missing from the list, for instance when it is disabled itself, or be the
  // only one in it.
  if (at < 0 || all.length() < 2) return false;
  int n = all.length();
  element* next = all[forward ? (at + 1) % n : (at + n - 1) % n];
  if (next == el) return false;
  return hv->set_focus(next, forward ? FOCUS_CAUSE_FORWARD : FOCUS_CAUSE_BACKWARD, false);
}

// ---- button -------------------------------------------------------------------------------------

bool button::attach(view* v, element* el) {
  tool::ustring text;
  // An input shows its value attribute as a caption child. The test for children keeps existing
  // content and stops a second attach from adding another caption.
  if (el->tag == TAG_INPUT && !el->has_children() && el->attributes.get(ATTR_VALUE, text) && text.length()) {
    tool::handle<element> caption(new element(TAG_TEXT));
    caption->append_child(new html::text(text), v);
    el->append_child(caption, v);
  }
  return abutton::attach(v, el);
}

// ---- checkbox -----------------------------------------------------------------------------------

bool checkbox::is_tristate(const element* el) const { return el->attributes.exist(tool::intern_symbol("mixed")); }

// Works out the starting state from the "checked" attribute, with white space trimmed. A bare
// attribute or "true" checks; "false" unchecks, which for a three-state box means neither bit;
// "undefined" or "null" makes a three-state box mixed. Any other text clears both bits.
bool checkbox::attach(view* v, element* el) {
  abutton::attach(v, el);
  bool present = false;
  tool::ustring text = trimmed_attribute(el, ATTR_CHECKED, present);
  if (!present) return true;
  // The document gives every element "checked" or "unchecked" from the plain reading of the
  // attribute; only a state that differs from that reading was set by someone and is kept.
  element_state now = el->state & (CHECKED | UNCHECKED);
  element_state plain = el->attributes.get_bool(ATTR_CHECKED, false) ? CHECKED : UNCHECKED;
  if (now && now != plain) return true;
  bool three = is_tristate(el);
  element_state set = 0;
  if (!text.length() || text == u"true")
    set = CHECKED;
  else if (text == u"false")
    set = three ? 0 : UNCHECKED;
  else if (text == u"undefined" || text == u"null")
    set = three ? (UNCHECKED | EMPTY) : 0;
  if (set)
    set_states(v, el, set);
  else if (now)
    clear_states(v, el, CHECKED | UNCHECKED);
  return true;
}

// A three-state box goes from mixed to checked, to unchecked and back to mixed. EMPTY is tested
// first because attach() can set it together with UNCHECKED. A two-state box flips, and one with
// neither bit set becomes checked. The state is changed before either event is posted, and the
// state change is posted ahead of the click.
bool checkbox::click(view* v, element* el, element* target, bool from_pointer) {
  tool::handle<element> hold(el);
  if (is_tristate(el)) {
    if (el->state & EMPTY) {
      clear_states(v, el, EMPTY);
      set_states(v, el, CHECKED);
    } else if (el->state & CHECKED) {
      set_states(v, el, UNCHECKED);
    } else {
      clear_states(v, el, CHECKED | UNCHECKED);
      set_states(v, el, EMPTY);
    }
  } else {
    clear_states(v, el, EMPTY);
    set_states(v, el, (el->state & CHECKED) ? UNCHECKED : CHECKED);
  }
  repaint(v, el);
  post_behavior_event(v, target, el, BUTTON_STATE_CHANGE, reason_of(from_pointer));
  return abutton::click(v, el, target, from_pointer);
}

// A string replaces the value attribute and leaves the check state alone, so even the text "true"
// does not check the box. Null or undefined makes a three-state box mixed; other values are read
// as a boolean. No event is posted for a change made here.
bool checkbox::set_value(view* v, element* el, const tool::value& val) {
  if (val.is_string()) {
    el->set_attribute(ATTR_VALUE, val.get_string(), v);
    return true;
  }
  if (is_tristate(el) && (val.is_undefined() || val.is_null())) {
    clear_states(v, el, CHECKED | UNCHECKED);
    set_states(v, el, EMPTY);
    return true;
  }
  clear_states(v, el, EMPTY);
  set_states(v, el, val.get_bool(false) ? CHECKED : UNCHECKED);
  return true;
}

// With a value attribute a checked box answers that value and an unchecked one undefined; without
// it they answer true and false. The mixed state comes first and answers null either way.
bool checkbox::get_value(view*, element* el, tool::value& out) {
  bool has_value = el->attributes.exist(ATTR_VALUE);
  if (is_tristate(el) && (el->state & EMPTY))
    out = tool::value::make_null();
  else if (el->state & CHECKED)
    out = has_value ? typed_value_attribute(el) : tool::value(true);
  else if (el->state & UNCHECKED)
    out = has_value ? tool::value() : tool::value(false);
  return true;
}

bool checkbox::is_empty(const element* el, bool& empty) const {
  // Only the mixed state is empty; an unchecked box has a value.
  empty = is_tristate(el) && (el->state & EMPTY);
  return true;
}

// ---- toggle -------------------------------------------------------------------------------------

bool toggle::intrinsic_width(view* v, element* el, int32_t& out) {
  int32_t widest = 0;
  for (element* c = el->first_element_child(); c; c = c->next_element_sibling()) {
    gool::rect margin = c->margin_box(v, 0);
    gool::rect border = c->border_box(v, 0);
    // Negative margins can make the margin box narrower than the border box, so the larger of the
    // two counts. Children of 80 and 120 give 120; with no children, or only zero-width ones, the
    // width is 150.
    widest = std::max(widest, std::max(margin.width(), border.width()));
  }
  out = widest ? widest : 150;
  return true;
}

// ---- radio --------------------------------------------------------------------------------------

bool radio::attach(view* v, element* el) {
  abutton::attach(v, el);
  // The attribute counts only while neither bit is set, so a state given earlier survives
  // attaching again.
  if (!(el->state & (CHECKED | UNCHECKED)) && el->attributes.exist(ATTR_CHECKED) &&
      el->attributes.get_bool(ATTR_CHECKED, false))
    set_states(v, el, CHECKED);
  return true;
}

// Checking unchecks the rest of the group; unchecking touches this element alone and may leave the
// group with none checked. A named radio is grouped with those of the same name in the whole
// document, an unnamed one with elements of the same tag below its parent. Members must carry the
// same behavior, so radios and switches sharing a name stay apart.
void radio::check(view* v, element* el, bool on) {
  tool::handle<element> hold(el);
  if (!on) {
    set_states(v, el, UNCHECKED);
    return;
  }
  tool::chars kind = behavior_name();
  tool::ustring name = el->attributes.find(ATTR_NAME);
  // The members are gathered first and changed after the walk, so that state changes cannot
  // disturb the traversal; the handles keep them alive until then.
  tool::array<tool::handle<element>> members;
  auto member = [&](element* e) {
    if (e == el || !(e->state & CHECKED) || !e->find_behavior(kind)) return false;
    if (name.length()) return e->attributes.find(ATTR_NAME) == name;
    return e->tag == el->tag;
  };
  element* scope = nullptr;
  if (name.length())
    scope = el->get_document();
  else
    scope = el->parent_element();
  if (scope)
    scope->for_each_element([&](element* e) {
      if (member(e)) members.push(e);
      return false;
    });
  for (auto& m : members) set_states(v, m, UNCHECKED);
  set_states(v, el, CHECKED);
}

bool radio::click(view* v, element* el, element* target, bool from_pointer) {
  tool::handle<element> hold(el);
  // Clicking a radio that is already checked leaves it checked and posts the click without a state
  // change.
  if (!(el->state & CHECKED)) {
    check(v, el, true);
    post_behavior_event(v, target, el, BUTTON_STATE_CHANGE, reason_of(from_pointer));
  }
  return abutton::click(v, el, target, from_pointer);
}

bool radio::set_value(view* v, element* el, const tool::value& val) {
  // Only a real boolean changes the check state; a number such as 1 is written to the value
  // attribute as text.
  if (val.is_bool())
    check(v, el, val.get_bool());
  else
    el->set_attribute(ATTR_VALUE, tool::value_to_text(val), v);
  return true;
}

bool radio::get_value(view*, element* el, tool::value& out) {
  // Unchecked answers undefined rather than false, so within a group only the checked member gives
  // a value.
  if (!(el->state & CHECKED))
    out = tool::value();
  else
    out = el->attributes.exist(ATTR_VALUE) ? typed_value_attribute(el) : tool::value(true);
  return true;
}

bool radio::is_empty(const element*, bool& empty) const {
  empty = false;
  return true;
}

// ---- switch -------------------------------------------------------------------------------------

bool Switch::press(view* v, element* el, element* target, bool notify, bool from_pointer) {
  tool::handle<element> hold(el);
  abutton::press(v, el, target, notify, from_pointer);
  if (!(el->state & CHECKED)) {
    check(v, el, true);
    post_behavior_event(v, target, el, BUTTON_STATE_CHANGE, reason_of(from_pointer));
  }
  return true;
}

// ---- label --------------------------------------------------------------------------------------

element* label::target_of(element* lbl) {
  tool::ustring id = lbl->attributes.find(ATTR_FOR);
  // A "for" attribute settles the target: when nothing matches it, the children are not tried.
  if (id.length()) return lbl->find_by_id_or_name(id(), nullptr, true);
  // Only direct children are looked at, and the first with a control of its own kind wins; nested
  // labels are passed over.
  for (element* c = lbl->first_element_child(); c; c = c->next_element_sibling()) {
    int kind = own_control_kind(c);
    if (kind > 1 && kind != CTL_LABEL) return c;
  }
  return nullptr;
}

bool label::on_mouse(view* v, element* el, event_mouse* e) {
  tool::handle<element> target(target_of(el));
  if (!target) return false;
  switch (e->code) {
    case M_ENTER:
      set_states(v, target, HOVER);
      return false;
    case M_LEAVE:
      clear_states(v, target, HOVER);
      return false;
    case M_DOWN:
      if (!main_button(e)) return false;
      // PRESSED goes on the label, so that its own release can be recognised, while the target
      // shows ACTIVE as if it were pressed itself.
      el->state |= PRESSED;
      set_states(v, target, ACTIVE);
      return true;
    case M_UP: {
      if (!main_button(e) || !(el->state & PRESSED) || target->is_disabled()) return false;
      clear_states(v, target, ACTIVE);
      // A click no control takes focuses a focusable target (the element's chain does it).
      call_record rec(0);
      // The record's code 0 is what the buttons' on_method_call() answers with a click, so
      // clicking the label of a checkbox toggles it.
      target->dispatch_to_behaviors(v, rec);
      return true;
    }
    default:
      return false;
  }
}

// Each call makes new factories, so a second one would replace those registered under the same
// names.
void register_button_behaviors() {
  behavior_registry::register_factory(new control_factory<clickable>("clickable"));
  behavior_registry::register_factory(new control_factory<button>("button"));
  behavior_registry::register_factory(new control_factory<checkbox>("check"));
  behavior_registry::register_factory(new control_factory<radio>("radio"));
  behavior_registry::register_factory(new control_factory<Switch>("switch"));
  behavior_registry::register_factory(new control_factory<label>("label"));
  behavior_registry::register_factory(new control_factory<toggle>("toggle"));
}

}  // namespace behavior
}  // namespace html
