// The masked input's keys, mouse, focus, clipboard and commands, its calls by name and the script
// class "masked".
#include <iterator>
#include "base/value_text.h"
#include "controls/control_support.h"
#include "controls/input_parts.h"
#include "controls/masked_edit.h"
#include "dom/attribute_names.h"
#include "sys/user/beep.h"
#include "view/clipboard.h"
#include "view/commands.h"
#include "view/event.h"
#include "view/focus_navigation.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

// The kinds are bit flags, hence the mask test rather than a comparison. The flag is only ever
// set, so a later non-text format cannot undo a hit.
bool clipboard_has_text() {
  bool has = false;
  clipboard::clipboard_enum_formats([&](uint32_t kind) {
    if (kind & clipboard::CF_KIND_TEXT) has = true;
    return !has;
  });
  return has;
}

void repaint_now(view* v, element* el) {
  if (v && el) v->refresh(el);
}

}  // namespace

// Posted, unlike the event in changing, which is sent and waited for because its answer is needed
// at once.
void masked_edit_ctl::notify(view* v, element* el, int32_t reason) { post_behavior_event(v, el, el, 4, reason); }

// Offers text to handlers before it goes in, and hands back their version through the same
// parameter. Returns false with text untouched when there is no live host view or the send reports
// false. Both callers here ignore the result and carry on with text as it stands.
bool masked_edit_ctl::changing(view* v, element* el, int32_t reason, tool::ustring& text) {
  host_view* hv = live_view(v);
  if (!hv) return false;
  tool::handle<event_behavior> e(new event_behavior(el, el, 3, reason));
  e->data = tool::value(text);
  if (!hv->send_event(e)) return false;
  text = tool::value_to_text(e->data);
  return true;
}

// Takes the element's whole text content, so the literal runs are copied along with the group
// texts. Fails while the template is empty.
bool masked_edit_ctl::copy(view*, element* el) {
  if (!template_.length() || !el) return false;
  tool::handle<clipboard::data> d(new clipboard::data());
  d->set_item(new clipboard::text_item(el->text_content()));
  return d->put();
}

// Copying comes first, so a failed copy leaves the value in place.
bool masked_edit_ctl::cut(view* v, element* el) {
  if (!copy(v, el)) return false;
  set_text(v, el, tool::wchars());
  // Cutting empties the value as Delete does, and says so.
  notify(v, el, MASKED_CLEARED);
  return true;
}

bool masked_edit_ctl::paste(view* v, element* el) {
  if (!el || el->is_read_only()) return false;
  tool::ustring t;
  if (!clipboard::clipboard_get_text(t)) return false;
  // Handlers see the clipboard text before any group does, so what is filled in below is their
  // version of it. The notification waits until the groups are filled and the element is
  // remeasured.
  changing(v, el, MASKED_PASTED, t);
  if (!set_text(v, el, t())) return false;
  remeasure(v, el);
  notify(v, el, MASKED_PASTED);
  return true;
}

// Steps of 1 and -1 move by one and wrap at the ends; 2 and -2 jump to the last and first value.
// With bounds 1 to 12, stepping up from 12 gives 1 and stepping down from 1 gives 12. Text and
// letter groups cannot be stepped and return false.
bool masked_edit_ctl::step_group(view* v, mask_group& g, int32_t step) {
  switch (g.kind) {
    case GROUP_INTEGER:
    case GROUP_ZERO_PADDED: {
      int32_t n = 0;
      // Text that does not parse counts as 0. With bounds 1 to 12 such a group steps up to 1, and
      // down to 12 because -1 is below the lower bound.
      if (!parse_group_number(group_text(g)(), n)) n = 0;
      int32_t lo = g.lower_bound(), hi = g.upper_bound();
      // The sum is done in 64 bits because a parsed number may already sit at the 32-bit limit.
      // Wrapping brings the result back into range, so the cast below loses nothing.
      int64_t m = n;
      if (step == 1) m = int64_t(n) + 1 > hi ? lo : int64_t(n) + 1;
      if (step == -1) m = int64_t(n) - 1 < lo ? hi : int64_t(n) - 1;
      if (step == 2) m = hi;
      if (step == -2) m = lo;
      set_group_text(v, g, tool::value_to_text(tool::value(int32_t(m))));
      return true;
    }
    case GROUP_ENUM: {
      int32_t count = int32_t(g.items.size());
      if (!count) return false;
      tool::ustring t = trimmed_text(g);
      int32_t i = 0;
      // Text that matches no item leaves the index at 0, so with three items stepping up lands on
      // index 1 and stepping down on index 2.
      for (int32_t k = 0; k < count; ++k)
        if (g.items[size_t(k)] == t) i = k;
      if (step == 1) i = i + 1 >= count ? 0 : i + 1;
      if (step == -1) i = i == 0 ? count - 1 : i - 1;
      if (step == 2) i = count - 1;
      if (step == -2) i = 0;
      set_group_text(v, g, g.items[size_t(i)]);
      return true;
    }
    default: return false;
  }
}

// Handlers get the first chance to step, through STEP_REQUEST; step_group does it only when none
// takes the request. A held Ctrl or Shift, another key or no current group gives false.
bool masked_edit_ctl::step(view* v, element* el, uint32_t key, bool ctrl, bool shift) {
  if (ctrl || shift || current_ < 0 || current_ >= group_count()) return false;
  int32_t s;
  switch (key) {
    case KEY_DOWN: s = -1; break;
    case KEY_UP: s = 1; break;
    case KEY_HOME: s = -2; break;
    case KEY_END: s = 2; break;
    default: return false;
  }
  if (host_view* hv = live_view(v)) {
    // The step goes in the high 16 bits as a signed value and the group index in the low 16.
    // Stepping down in group 2 gives 0xFFFF0002, stepping up 0x00010002.
    int32_t reason = int32_t(uint32_t(uint16_t(int16_t(s))) << 16 | uint16_t(current_));
    tool::handle<event_behavior> e(new event_behavior(el, el, STEP_REQUEST, reason));
    // The event starts out with the whole current value, and a handler that takes the request
    // leaves the whole new value there, not just one group's text.
    get_value(v, el, e->data);
    // Kept across the event and set_value, either of which may move the selection, so that
    // repeated steps stay in the same group.
    int32_t saved = current_;
    if (hv->send_event(e)) {
      set_value(v, el, e->data);
      current_ = saved;
      return true;
    }
  }
  return step_group(v, group(current_), s);
}

// With no current group the whole value is cleared and reported as such. Otherwise one character
// goes, or the whole item in an enumeration, and the selection moves left once the group is empty.
bool masked_edit_ctl::backspace(view* v, element* el) {
  if (current_ < 0 || current_ >= group_count()) {
    set_text(v, el, tool::wchars());
    notify(v, el, MASKED_CLEARED);
    return true;
  }
  mask_group& g = group(current_);
  tool::ustring t = trimmed_text(g);
  if (t.length() && g.kind >= GROUP_TEXT && g.kind <= GROUP_ENUM) {
    tool::ustring text = group_text(g);
    tool::array<char16_t> chars;
    for (char16_t c : text) chars.push(c);
    int32_t n = int32_t(t.length());
    if (g.kind == GROUP_TEXT || g.kind == GROUP_LETTERS) {
      // Blanks the last filled character and keeps the length: "ab" followed by two spaces has n =
      // 2, so index 1 becomes a space.
      if (n - 1 < chars.length()) chars[n - 1] = u' ';
    } else if (g.kind == GROUP_INTEGER || g.kind == GROUP_ZERO_PADDED) {
      if (chars.length()) {
        // Numbers sit at the right edge, so the last digit is dropped and the left side refilled
        // to keep the width: "0123" becomes "0012" when zero-padded, and " 123" becomes "  12"
        // otherwise.
        chars.pop();
        chars.insert(0, g.kind == GROUP_INTEGER ? u' ' : u'0');
      }
    } else {
      // Part of an item's text would match no item, so an enumeration is blanked across its full
      // width.
      chars.clear();
      for (int32_t i = 0; i < g.width; ++i) chars.push(u' ');
    }
    set_group_text(v, g, tool::ustring(tool::wchars(chars.head(), size_t(chars.length()))));
  }
  notify(v, el, MASKED_DELETED);
  // Repeated presses thus walk back through the field, stopping at the first group.
  if (!trimmed_text(group(current_)).length() && current_ > 0) select_group(v, el, current_ - 1);
  repaint_now(v, el);
  return true;
}

// Character events fill groups; key-down events handle shortcuts, movement and stepping. Returning
// false leaves the key unhandled here.
bool masked_edit_ctl::on_key(view* v, element* el, event_key* e) {
  if (!self_ || e->is_sinking()) return false;
  element* t = e->target;
  // Accepts keys aimed at the element or at something inside it, such as a group span, and any key
  // while the element is in the CURRENT state.
  if (!((t && (t == el || t->is_inside(el, false))) || (el->state & state_bits::CURRENT))) return false;
  // Events sent from here run handlers that may let go of the element, so a reference is held
  // until the return.
  tool::handle<element> hold(el);
  uint32_t mods = e->key_state;
  bool ctrl = mods & CONTROL_KEY_PRESSED, shift = mods & SHIFT_KEY_PRESSED, alt = mods & ALT_KEY_PRESSED;
  if (e->type() == KEY_CHAR_EVENT) {
    char16_t c = char16_t(e->key);
    // The modifiers are compared exactly: Alt alone is refused, but Ctrl+Alt passes, which is how
    // Windows reports AltGr characters.
    if (c == 127 || c < 32 || !editable(el) || mods == ALT_KEY_PRESSED || mods == (ALT_KEY_PRESSED | EXTENDED_KEY))
      return false;
    if (current_ < 0) current_ = 0;
    if (current_ >= group_count()) return false;
    if (!accepts(group(current_), c)) {
      MessageBeep(MB_ICONWARNING);
      return false;
    }
    tool::ustring text(tool::wchars(&c, 1));
    changing(v, el, MASKED_TYPED, text);
    bool taken = false, move_on = false;
    // A handler may have turned the one character into several or none. Each goes to the group
    // that is current at that moment, which can change within the loop.
    for (char16_t x : text) {
      if (type_into(v, current_, x)) taken = true;
      mask_group& g = group(current_);
      // A group is full when its trimmed text is as long as its width. Enumerations are left out,
      // so typing in one never moves on by itself.
      if (g.kind >= GROUP_TEXT && g.kind <= GROUP_ZERO_PADDED && int32_t(trimmed_text(g).length()) >= g.width) {
        if (current_ + 1 < group_count())
          select_group(v, el, current_ + 1);
        else
          move_on = true;
      }
    }
    if (taken) notify(v, el, MASKED_TYPED);
    // Focus leaves only after the loop and the notification, so the remaining characters are still
    // handled and the change is reported first.
    if (move_on)
      if (host_view* hv = live_view(v)) advance_focus(hv, NAVIGATE_NEXT);
    return true;
  }
  if (e->type() != KEY_DOWN_EVENT || alt) return false;
  // Keys reach the current group's span first, where the view turns clipboard shortcuts into
  // commands that came to on_command already.
  if (e->target != el)
    if (const tool::ustring* command = edit_command_for_key(e->key, mods))
      if (*command == cmd_edit_cut() || *command == cmd_edit_copy() || *command == cmd_edit_paste()) return true;
  bool can_edit = editable(el);
  switch (e->key) {
    case 'A':
      if (ctrl) {
        select_group(v, el, -1);
        return true;
      }
      break;
    case 'C':
      // A shortcut that achieves nothing falls through to the stepping code below, which refuses
      // Ctrl, so the key ends up unhandled.
      if (ctrl && copy(v, el)) return true;
      break;
    case 'V':
      if (ctrl && can_edit && paste(v, el)) return true;
      break;
    case 'X':
      if (ctrl && can_edit && cut(v, el)) return true;
      break;
    case KEY_INSERT:
      if (shift) return can_edit && paste(v, el);
      if (ctrl && can_edit && cut(v, el)) return true;
      break;
    case KEY_BACKSPACE:
      return can_edit && backspace(v, el);
    // Clears every group, where Backspace works on the current one.
    case KEY_DELETE:
      if (!can_edit) return false;
      set_text(v, el, tool::wchars());
      notify(v, el, MASKED_CLEARED);
      return true;
    case KEY_RIGHT:
      // At the last group the key is left unhandled. This also covers a field without groups,
      // where current_ is -1 and so is group_count() - 1. With nothing selected, Right enters at
      // the first group and Left at the last.
      if (current_ == group_count() - 1) return false;
      select_group(v, el, current_ < 0 ? 0 : current_ + 1);
      return true;
    case KEY_LEFT:
      if (current_ == 0 || groups_.empty()) return false;
      select_group(v, el, current_ < 0 ? group_count() - 1 : current_ - 1);
      return true;
    case KEY_LEFT_SHIFT:
    case KEY_RIGHT_SHIFT:
      if (ctrl) {
        el->attributes.set(tool::intern_symbol("dir"), tool::ustring(e->key == KEY_LEFT_SHIFT ? u"ltr" : u"rtl"));
        remeasure(v, el);
        return true;
      }
      break;
    default: break;
  }
  // Up, Down, Home and End are dealt with here; with no current group they act on the first one.
  if (current_ < 0) current_ = 0;
  if (current_ < group_count() && can_edit && step(v, el, e->key, ctrl, shift)) {
    repaint_now(v, el);
    notify(v, el, MASKED_TYPED);
    return true;
  }
  return false;
}

bool masked_edit_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  if (!self_ || e->is_sinking()) return false;
  host_view* hv = live_view(v);
  element* t = e->target;
  // Literal runs are text nodes and each group is one span, so a direct child's element index
  // serves as its group index. Any other target gives -1, the whole field.
  int32_t under = t && t->parent_element() == el ? t->element_index() : -1;
  switch (e->type()) {
    case 4:
      if (e->button() != 1) return false;
      // Focus comes before the selection because on_focus may select a group of its own, which
      // would otherwise replace the clicked one.
      if (hv && is_focusable(el)) hv->set_focus(el, 1, false);
      select_group(v, el, under);
      if (hv) hv->set_capture(el);
      return true;
    case 2:
      if ((e->buttons() & 1) && t == el) {
        select_group(v, el, -1);
        return true;
      }
      return false;
    case 3:
      if (e->button() == 1 && t == el) {
        // Capture is given up only if this element still holds it, so another element's capture is
        // not disturbed.
        if (hv && hv->capture() == el) hv->set_capture(nullptr);
        return true;
      }
      return false;
    case 5:
      if (e->button() != 1) return false;
      select_group(v, el, -1);
      return true;
    case 6: {
      float d = e->wheel_delta();
      if (d == 0) return false;
      // A wheel turn needs a group to step, so the first is chosen when none is current.
      select_group(v, el, current_ < 0 ? 0 : current_);
      // The turn is replayed as an Up or Down key, so it passes the same editable check, step
      // request and notification as the keyboard.
      tool::handle<event_key> k(new event_key(el, KEY_DOWN_EVENT));
      k->key = d < 0 ? KEY_DOWN : KEY_UP;
      return on_key(v, el, k.ptr());
    }
    default: return false;
  }
}

bool masked_edit_ctl::on_focus(view* v, element* el, event_focus* e) {
  if (!self_ || e->is_sinking()) return false;
  repaint_now(v, el);
  if (e->type() == 0) {
    if (v) v->queue_element_update(el, UPDATE_REPAINT);
    select_group(v, el, -1);
    return true;
  }
  if (e->type() == 1) {
    // Cause 1 keeps the selection as it is; any other cause starts at the first group.
    if (e->cause != 1) select_group(v, el, 0);
    if (v) v->queue_element_update(el, UPDATE_REPAINT);
    return true;
  }
  return false;
}

// Type 0 only asks whether a command is available and type 1 carries it out. A query is answered
// through the event's result, 0 for available and 2 for not, and counts as handled either way.
bool masked_edit_ctl::on_command(view* v, element* el, event_command* e) {
  if (!self_ || e->is_sinking()) return false;
  uint32_t mode = e->type();
  if (mode > 1) return false;
  bool query = mode == 0;
  auto answer = [&](bool available) {
    e->set_result(tool::value(int32_t(available ? 0 : 2)));
    return true;
  };
  if (e->command == cmd_edit_cut()) return query ? answer(true) : cut(v, el);
  if (e->command == cmd_edit_copy()) return query ? answer(true) : copy(v, el);
  if (e->command == cmd_edit_paste()) return query ? answer(editable(el) && clipboard_has_text()) : paste(v, el);
  return query ? answer(false) : false;
}

// "mask" reads without arguments and writes with one. For "copy", "paste" and "selectAll" a false
// argument only asks whether the action is possible, and a true one performs it.
bool masked_edit_ctl::on_script_call(view* v, element* el, const tool::string& name, unsigned argc,
                                     const tool::value* argv, tool::value& result) {
  host_view* hv = live_view(v);
  if (name == "mask" && argc == 0) {
    result = script_mask_;
    return true;
  }
  if (argc != 1) return false;
  if (name == "mask") {
    set_mask_property(v, el, argv[0]);
    return true;
  }
  if (name == "copy") {
    if (!argv[0].get_bool(false)) {
      result = tool::value(true);
      return true;
    }
    result = tool::value(copy(v, el));
    if (hv) hv->set_focus(el, 0, false);
    return true;
  }
  if (name == "paste") {
    if (!argv[0].get_bool(false)) {
      result = tool::value(editable(el) && clipboard_has_text());
      return true;
    }
    result = tool::value(paste(v, el));
    if (hv) hv->set_focus(el, 0, false);
    return true;
  }
  if (name == "selectAll") {
    if (!argv[0].get_bool(false)) {
      result = tool::value(true);
      return true;
    }
    select_group(v, el, -1);
    repaint_now(v, el);
    return true;
  }
  if (name == "selectGroup") {
    const tool::value& a = argv[0];
    // An argument that is not a number selects the whole field, whereas the script class method
    // below falls back to group 0.
    select_group(v, el, a.is_int() || a.is_float() || a.is_big_int() ? a.get_int(-1) : -1);
    repaint_now(v, el);
    return true;
  }
  return false;
}

// ---- script class ------------------------------------------------------------------------------

namespace {

// Gives null when the asset belongs to another kind of control; the callers then return false.
masked_edit_ctl* masked_of(hom_asset_t* a) { return dynamic_cast<masked_edit_ctl*>(ctl::from_asset(a)); }

bool m_select_all(hom_asset_t* a, unsigned, const tool::value*, tool::value& r) {
  masked_edit_ctl* c = masked_of(a);
  if (!c) return false;
  tool::handle<view> v = c->owner();
  // A control without a live view or element still counts as a completed call, with false as its
  // result.
  if (!v || !c->self()) {
    r = tool::value(false);
    return true;
  }
  c->select_group(v, c->self(), -1);
  v->refresh(c->self());
  r = tool::value(true);
  return true;
}

bool m_select_group(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& r) {
  masked_edit_ctl* c = masked_of(a);
  if (!c) return false;
  tool::handle<view> v = c->owner();
  if (!v || !c->self()) {
    r = tool::value(false);
    return true;
  }
  c->select_group(v, c->self(), argc ? argv[0].get_int(0) : 0);
  v->refresh(c->self());
  r = tool::value(true);
  return true;
}

bool p_mask_get(hom_asset_t* a, tool::value& out) {
  masked_edit_ctl* c = masked_of(a);
  if (!c) return false;
  out = c->script_mask();
  return true;
}

// Setting needs an attached element to rebuild, while the getter reads a value kept in the control
// itself.
bool p_mask_set(hom_asset_t* a, const tool::value& val) {
  masked_edit_ctl* c = masked_of(a);
  if (!c || !c->self()) return false;
  return c->set_mask_property(c->owner(), c->self(), val);
}

const hom_method_entry masked_methods[] = {
    {nullptr, "selectAll", 0, m_select_all},
    {nullptr, "selectGroup", 1, m_select_group},
};
const hom_property_entry masked_properties[] = {
    {nullptr, "mask", p_mask_get, p_mask_set},
};

}  // namespace

const hom_class_record* masked_edit_ctl::script_class() {
  // Built on the first call and shared by all instances, so the returned pointer stays valid after
  // this control is gone.
  static const hom_class_record record = make_class_record("masked", masked_properties, masked_methods);
  return &record;
}

}  // namespace behavior
}  // namespace html
