/*
 * Runs option lists whose selection lives as state bits on the option elements, with weak handles
 * beside them for the current and the selected option. Keys and mouse events are turned into a
 * target option, which goes through the virtual set_current and then notify_change; the bits
 * change mostly in change_option_state, which also reports check changes. The list variants differ
 * mainly in their set_current, in how they read values and in what they post. The shared busy flag
 * mutes these reports while values are set from code or a report is being sent. attach has to run
 * first, since it fills in_dropdown and the conversion rule that values and events depend on.
 */
#include "controls/select_list.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "controls/list_support.h"
#include "controls/tree_list.h"
#include "controls/dropdown_select.h"
#include "base/char_table.h"
#include "base/value_text.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "style/selectors/selector_query.h"
#include "view/commands.h"
#include "view/element_walker.h"
#include "view/event.h"
#include "view/focus_navigation.h"

namespace html {
namespace behavior {

using namespace state_bits;

namespace {

// Flows that lay children out side by side: horizontal, horizontal-wrap, inline text.
bool is_horizontal_list(element* el) {
  // An unlisted flow counts as vertical, and on_key then lets up and down step through the
  // options.
  int k = el->flow_kind();
  return k == 2 || k == 3 || k == 10;
}

// Whether the text stands for the option's value when compared as text.
bool same_value(const tool::value& option, const tool::value& val) {
  // Compares in text form, so an option converted to the number 5 can still be found by the string
  // "5". A value that is not a string must equal the converted option value itself.
  if (val.is_string()) return tool::value_to_text(option) == val.get_string();
  return option == val;
}

const char16_t OPTION_SELECTOR[] = u"option,[role='option']";
// Leaves out options in the node state, so a group that only holds other options is never checked
// by value nor found by type-ahead. set_value uses the wider selector above and can pick a node.
const char16_t LEAF_OPTION_SELECTOR[] = u"option:not(:node),[role='option']:not(:node)";
const char16_t CHECKED_LEAF_SELECTOR[] = u"option:not(:node):checked,[role='option']:not(:node):checked";

}  // namespace

// Null gives false, so callers pass event sources, targets and walk results without a test of
// their own.
bool is_enabled_option(const element* el) {
  if (!el || (el->state & DISABLED)) return false;
  return el->tag == TAG_OPTION || element_role(el) == u"option";
}

tool::value option_value(const element* option, const tool::ustring& as) {
  tool::ustring text;
  // An empty "value" attribute still counts as the value: it stops the fall back to "key" or the
  // text, and it skips conversion.
  if (option->attributes.get(ATTR_VALUE, text)) return text.is_empty() ? tool::value(tool::ustring()) : convert_as(as, text);
  if (option->attributes.get(ATTR_KEY, text)) return tool::value(text);
  tool::ustring all = option->text_content();
  return tool::value(tool::ustring(tool::trim(all())));
}

// ---- script class ---------------------------------------------------------------------------------

namespace {

// Returns false for an asset that is not a list of this class. After detach has reset self, the
// property reads as null instead of failing.
bool get_options(hom_asset_t* a, tool::value& out) {
  auto* s = dynamic_cast<select_ctl*>(ctl::from_asset(a));
  if (!s) return false;
  element* list = s->self ? s->list_element(s->self) : nullptr;
  out = list ? element_value(list) : tool::value::make_null();
  return true;
}

}  // namespace

// The static locals live as long as the program, so the returned pointer stays valid. The multiple
// and check mark lists inherit this method and share the "select" record.
const hom_class_record* select_ctl::script_class() {
  static const hom_property_entry properties[] = {{nullptr, "options", get_options, nullptr}};
  static const hom_class_record record = make_class_record("select", properties);
  return &record;
}

// ---- attach and values --------------------------------------------------------------------------

bool select_ctl::is_option(view* v, element* el) {
  if (!is_enabled_option(el)) return false;
  // Without a view the rendering test is skipped and an option that is not displayed counts too.
  return !v || el->is_rendered(v);
}

// The search starts behind `from`, so passing the last result back in visits each option once. It
// goes through the virtual is_option, so an override there also changes attach, navigation and
// range selection.
element* select_ctl::next_option(view* v, element* el, element* from) {
  for (element* e = from ? from->next_in_subtree(el) : el->next_in_subtree(el); e; e = e->next_in_subtree(el))
    if (is_option(v, e)) return e;
  return nullptr;
}

element* select_ctl::previous_option(view* v, element* el, element* from) {
  element* e = from ? previous_in_subtree(from, el) : last_descendant(el);
  // The backward walk can arrive at the list element itself, which ends the search even if it
  // would pass as an option.
  for (; e && e != el; e = previous_in_subtree(e, el))
    if (is_option(v, e)) return e;
  return nullptr;
}

// A list inside a drop-down checks its options only now: the drop-down's caption shows them.
bool select_ctl::attached_in_dropdown(view* v, element* el) {
  if (in_dropdown)
    for (ctl* c = el->parent_element()->behaviors.ptr(); c; c = c->next.ptr())
      if (auto* dd = dynamic_cast<dd_select_ctl*>(c)) {
        // Only the drop-down whose popup is this very list gets its caption refreshed; another
        // element's list below the same parent leaves it alone.
        if (dd->popup_element() == el) dd->update_caption(v, el->parent_element());
        break;
      }
  return ensure_list_layout(v, el);
}

bool select_ctl::attach(view* v, element* el) {
  self = el;
  current = nullptr;
  // Must be known before the next line: inside a drop-down the "as" attribute is read from the
  // parent, not from the list.
  in_dropdown = is_list_in_dropdown(el);
  as = (in_dropdown ? el->parent_element() : el)->attributes.find(ATTR_AS);
  // The first option with a "selected" attribute wins and ends the attach; later ones are ignored
  // because this list holds one selection.
  for (element* o = next_option(v, el, nullptr); o; o = next_option(v, el, o)) {
    if (o->attributes.exist(ATTR_SELECTED)) {
      // The bits are written directly and not through change_option_state, so attaching reports no
      // change.
      o->state = (o->state | CURRENT | CHECKED) & ~UNCHECKED;
      current = o;
      selected = o;
      restyle_later(v, o);
      return attached_in_dropdown(v, el);
    }
  }
  // With nothing marked as selected, a drop-down list gets a current option as the starting point
  // for keys, but not a selected one: get_value still gives undefined.
  if (in_dropdown)
    if (element* first = next_option(v, el, nullptr)) {
      first->state |= CURRENT;
      current = first;
      restyle_later(v, first);
    }
  return attached_in_dropdown(v, el);
}

// Checks every option marked "selected", unlike the single attach, and makes only the first of
// them current. The selected handle is not set here, as these lists read their value from the
// CHECKED bits.
bool select_ctl::attach_multiple(view* v, element* el) {
  self = el;
  current = nullptr;
  in_dropdown = is_list_in_dropdown(el);
  as = (in_dropdown ? el->parent_element() : el)->attributes.find(ATTR_AS);
  for (element* o = next_option(v, el, nullptr); o; o = next_option(v, el, o)) {
    if (!o->attributes.exist(ATTR_SELECTED)) continue;
    o->state = (o->state | CHECKED) & ~UNCHECKED;
    if (!current.lock()) {
      o->state |= CURRENT;
      current = o;
    }
    restyle_later(v, o);
  }
  return attached_in_dropdown(v, el);
}

bool select_multiple_ctl::attach(view* v, element* el) { return attach_multiple(v, el); }
bool select_checkmarks_ctl::attach(view* v, element* el) { return attach_multiple(v, el); }

// Drops the handles and the element pointer before the base class detaches. The state bits on the
// options are left as they are.
void select_ctl::detach(view* v, element* el) {
  current = nullptr;
  selected = nullptr;
  self = nullptr;
  ctl::detach(v, el);
}

// A list inside a drop-down is represented by the drop-down element around it; a free-standing
// list stands for itself.
element* select_ctl::reconciliation_target(element* el) {
  element* parent = el->parent_element();
  if (parent && is_list_in_dropdown(el)) return parent;
  return el;
}

bool select_ctl::get_current_item(view*, element*, tool::handle<element>& out) {
  element* c = current_option();
  if (!c) return false;
  out = c;
  return true;
}

bool select_ctl::get_text_value(view*, element*, tool::ustring& out) {
  element* s = selected_option();
  if (!s) return false;
  out = s->text_content();
  return true;
}

// Succeeds even without a selection and then gives undefined, while get_text_value reports failure
// in that case.
bool select_ctl::get_value(view*, element*, tool::value& out) {
  element* s = selected_option();
  out = s ? option_value(s, as) : tool::value();
  return true;
}

bool select_ctl::set_value(view* v, element* el, const tool::value& val) {
  // Keeps the change silent: the notify methods return early while busy is set.
  busy_guard guard(busy);
  element* found = nullptr;
  if (!val.is_undefined())
    select_elements(v, el, tool::wchars(OPTION_SELECTOR), [&](element* o) {
      if (!same_value(option_value(o, as), val)) return false;
      found = o;
      return true;
    });
  // Setting the value that is already selected changes nothing. With "b" selected, "b" returns at
  // once, "c" moves the selection, and an unknown or undefined value clears it.
  if (!found || found != selected_option()) {
    clear_selection(v, el, true);
    if (found) set_current(v, el, found, 0, true);
  }
  return true;
}

bool select_ctl::get_checked_values(element* el, tool::value& out) {
  out = tool::value();
  // Works from the CHECKED state and not from the selected handle. The callback returns false to
  // go on to the next match, and `out` stays undefined if there is none.
  select_elements(nullptr, el, tool::wchars(CHECKED_LEAF_SELECTOR), [&](element* o) {
    out.push(option_value(o, as));
    return false;
  });
  return true;
}

bool select_ctl::set_checked_values(view* v, element* el, const tool::value& val) {
  busy_guard guard(busy);
  // Released by hand because clear_selection passes over disabled options, and the current one may
  // have been disabled since it was chosen.
  if (element* c = current_option()) {
    c->state &= ~CURRENT;
    restyle_later(v, c);
  }
  clear_selection(v, el, true);
  auto check = [&](const tool::value& item) {
    // Each item checks the first option that matches and stops there. Items without a match are
    // dropped silently.
    select_elements(v, el, tool::wchars(LEAF_OPTION_SELECTOR), [&](element* o) {
      if (!same_value(option_value(o, as), item)) return false;
      o->state = (o->state | CHECKED) & ~UNCHECKED;
      restyle_later(v, o);
      return true;
    });
  };
  // An array or filled object is taken apart into items, so an empty array checks nothing. A
  // single value is treated as a list of one, and undefined leaves the list cleared.
  if (val.is_array() || (val.is_object() && val.size() > 0)) {
    for (int i = 0, n = val.size(); i < n; ++i) check(val.get_item(i));
  } else if (!val.is_undefined()) {
    check(val);
  }
  return true;
}

// ---- option states ------------------------------------------------------------------------------

void select_ctl::change_option_state(view* v, element* el, element* option, element_state set,
                                     element_state clear) {
  // Applies `set` first and `clear` second, so one call can make an option current while
  // unchecking it, as a Ctrl click does. It keeps two rules: CHECKED and UNCHECKED are not both on
  // after a set, and an option that becomes current takes CURRENT away from the one before.
  if (!option) return;
  // Handlers run by notify_checked may remove the option from the document, yet its state is read
  // again afterwards.
  tool::handle<element> hold(option);
  // If all requested bits are already on, the block is skipped, so checking a checked option sends
  // no event.
  if (set && (option->state & set) != set) {
    if (set & CURRENT) {
      if (element* old = current_option(); old && old != option) {
        old->state &= ~CURRENT;
        restyle_later(v, old);
      }
      current = option;
    }
    option->state |= set;
    if (set & CHECKED) option->state &= ~UNCHECKED;
    restyle_later(v, option);
    if (set & CHECKED) notify_checked(v, el, option, 1);
  }
  if (option->state & clear) {
    option->state &= ~clear;
    restyle_later(v, option);
    if (clear & CHECKED) notify_checked(v, el, option, 0);
    if (clear & CURRENT) {
      // The notification just above may have made another option current. It is released as well,
      // so that after clearing CURRENT the handle and the bits agree that there is none.
      if (element* c = current_option()) {
        c->state &= ~CURRENT;
        restyle_later(v, c);
      }
      current = nullptr;
    }
  }
}

bool select_ctl::clear_selection(view* v, element* el, bool with_anchor) {
  // Leaving ANCHOR out lets a Shift selection clear the old range and still extend from the same
  // option next time.
  element_state bits = selection_bits() | (with_anchor ? ANCHOR : 0);
  tool::array<tool::handle<element>> touched;
  // Options are gathered first, under strong handles, because clearing them sends events whose
  // handlers could change the tree during a walk. The walk tests is_enabled_option and not
  // is_option, so options that are not displayed are cleared too.
  for (element* o = el->next_in_subtree(el); o; o = o->next_in_subtree(el))
    if (is_enabled_option(o) && (o->state & (CURRENT | CHECKED | ANCHOR))) touched.push(o);
  for (auto& o : touched) clear_option_state(v, el, o, bits);
  current = nullptr;
  selected = nullptr;
  return touched.length() != 0;
}

// Moves the single current mark, and with `select` the selection too. Without `select` only
// CURRENT is handled, which lets the check mark list move through its options and keep their
// checks. A null option just clears the old one and succeeds.
bool select_ctl::set_current_single(view* v, element* el, element* option, bool select) {
  element_state b = select ? (CURRENT | CHECKED) : CURRENT;
  tool::handle<element> hold(option);
  if (element* c = current_option()) {
    // Nothing to do if the option already has every wanted bit; a merely current option goes on,
    // so that it can still become selected.
    if (c == option && (c->state & b) == b) return true;
    clear_option_state(v, el, c, b);
  }
  // The selected option may differ from the current one, for instance after a move that did not
  // select, and has to lose its bits separately.
  if (select)
    if (element* s = selected_option(); s && s != current_option()) clear_option_state(v, el, s, b);
  current = option;
  if (select) selected = option;
  if (!option) return true;
  // Sweeps up CURRENT bits that the handle does not know about, so that only this option carries
  // the bit afterwards.
  for (element* e = el->next_in_subtree(el); e; e = e->next_in_subtree(el))
    if (e != option && (e->state & CURRENT)) {
      e->state &= ~CURRENT;
      restyle_later(v, e);
    }
  // change_option_state does nothing about `current` when the option already is current.
  current = nullptr;
  change_option_state(v, el, option, b, 0);
  current = option;
  // A node's box can enclose all its nested options, so its first child is scrolled into view
  // instead of the whole group.
  element* shown = (option->get_state(false) & NODE) && option->first_element_child() ? option->first_element_child() : option;
  if (host_view* hv = live_view(v); hv && belongs_to(shown, hv)) hv->request_scroll(shown, 0, 2);
  return true;
}

bool select_ctl::set_current(view* v, element* el, element* option, uint32_t, bool select) {
  return set_current_single(v, el, option, select);
}

// Works by modifier: Ctrl alone toggles one option, Shift selects a range, and anything else
// replaces the selection. The `select` flag has no effect here, and a null option is refused.
bool select_multiple_ctl::set_current(view* v, element* el, element* option, uint32_t keys, bool) {
  if (!option) return false;
  tool::handle<element> hold(option);
  uint32_t k = keys & (CONTROL_KEY_PRESSED | SHIFT_KEY_PRESSED | ALT_KEY_PRESSED);
  if (k == CONTROL_KEY_PRESSED) {
    // The toggled option becomes the one anchor that Shift extends from.
    for (element* o = next_option(v, el, nullptr); o; o = next_option(v, el, o))
      if (o != option && (o->state & ANCHOR)) {
        o->state &= ~ANCHOR;
        restyle_later(v, o);
      }
    // Only this option changes; the checks of the others stay, which is how Ctrl builds a
    // scattered selection.
    if (option->state & CHECKED)
      change_option_state(v, el, option, ANCHOR | CURRENT, CHECKED);
    else
      change_option_state(v, el, option, ANCHOR | CURRENT | CHECKED, 0);
  } else if (k & SHIFT_KEY_PRESSED) {
    element* anchor = nullptr;
    // The anchor has to be looked up before the selection is cleared, and held, since clearing
    // runs event handlers.
    for (element* o = next_option(v, el, nullptr); o && !anchor; o = next_option(v, el, o))
      if (o->state & ANCHOR) anchor = o;
    tool::handle<element> anchor_hold(anchor);
    // Ctrl with Shift adds the range to what is already checked, while Shift alone replaces it.
    if (!(k & CONTROL_KEY_PRESSED)) clear_selection(v, el, false);
    if (anchor) {
      bool inside = false;
      for (element* o = next_option(v, el, nullptr); o; o = next_option(v, el, o)) {
        // Either end may come first in document order. With the anchor on the fourth option and a
        // click on the second, the loop opens the range at the second, checks the third, then
        // checks the fourth and stops.
        bool edge = o == anchor || o == option;
        if (edge && !inside) {
          inside = true;
          change_option_state(v, el, o, CHECKED, 0);
          // When both ends are the same option no second edge would follow, and the loop would
          // check everything down to the end.
          if (anchor == option) break;
          continue;
        }
        if (inside) change_option_state(v, el, o, CHECKED, 0);
        if (edge) break;
      }
    } else {
      change_option_state(v, el, option, CURRENT, CHECKED);
    }
  } else {
    clear_selection(v, el, true);
    change_option_state(v, el, option, ANCHOR | CURRENT | CHECKED, 0);
  }
  // clear_selection empties both handles and change_option_state sets `current` only along with
  // the CURRENT bit, so both are set here for every branch.
  current = option;
  selected = option;
  if (host_view* hv = live_view(v); hv && belongs_to(option, hv)) hv->request_scroll(option, 0, 0);
  return true;
}

// ---- events out ---------------------------------------------------------------------------------

bool select_ctl::send_option_change(view* v, element* el, element* option, int32_t reason) {
  if (busy) return false;
  return send_behavior_event(v, option, el, OPTION_CHANGED, reason);
}

// Reports in two stages: the option change is sent first, and if that returns true the list's own
// event is not posted. The list event goes into the queue, so its handlers run later than this
// call.
void select_ctl::notify_change(view* v, element* el, element* option, int32_t reason) {
  if (busy) return;
  tool::handle<element> hold(el);
  if (send_option_change(v, el, option, reason)) return;
  uint32_t code = in_dropdown ? DROPDOWN_LIST_CHANGED : LIST_VALUE_CHANGED;
  if (host_view* hv = live_view(v)) {
    tool::handle<event_behavior> e(new event_behavior(el, el, code, reason));
    hv->post_event(e, true);
  }
}

// Here the reason is 1 for checked and 0 for unchecked, not a change_reason. The guard stops
// handlers that change other options from setting off further events.
void select_ctl::notify_checked(view* v, element* el, element*, int32_t reason) {
  if (busy) return;
  busy_guard guard(busy);
  send_behavior_event(v, el, el, OPTION_CHANGED, reason);
}

void select_ctl::notify_selection(view* v, element* el, element*, int32_t reason) {
  if (busy) return;
  busy_guard guard(busy);
  send_behavior_event(v, el, el, LIST_SELECTION_CHANGED, reason);
}

// Skips the option change event that the base class sends first and posts the check mark event on
// its own.
void select_checkmarks_ctl::notify_change(view* v, element* el, element*, int32_t reason) {
  if (busy) return;
  if (host_view* hv = live_view(v)) {
    tool::handle<event_behavior> e(new event_behavior(el, el, CHECKMARKS_CHANGED, reason));
    hv->post_event(e, true);
  }
}

// ---- navigation ---------------------------------------------------------------------------------

namespace {

// Whether the option's border box lies within the list's content box (a taller option: covers it).
bool fully_visible(view* v, element* list, element* option) {
  gool::rect box = option->border_box(v, 3), room = list->content_box(v, 3);
  int32_t h = box.bottom - box.top, room_h = room.bottom - room.top;
  // An option of 150 pixels can never fit a list of 100, so it counts as visible when it fills the
  // whole list. Otherwise paging could never treat it as shown.
  if (h <= room_h) return box.top >= room.top && box.bottom <= room.bottom;
  return box.top <= room.top && box.bottom >= room.bottom;
}

}  // namespace

// Finds the option for a page step in two phases: first the farthest one still fully visible, and
// if the current one is already at that edge, an option about one list height further. It returns
// false when there is none in that direction.
bool select_ctl::page_target(view* v, element* el, bool down, element*& target) {
  element* cur = current_option();
  target = nullptr;
  element* remembered = nullptr;
  element* first_hidden = nullptr;
  for (element* o = down ? next_option(v, el, cur) : previous_option(v, el, cur); o;
       o = down ? next_option(v, el, o) : previous_option(v, el, o)) {
    if (!fully_visible(v, el, o)) {
      first_hidden = o;
      break;
    }
    remembered = o;
  }
  if (remembered) {
    target = remembered;
    return true;
  }
  // From here on the current option is used without a test; move_current calls this method only
  // when there is one.
  if (!first_hidden) return false;
  gool::rect cur_box = cur->border_box(v, 3), room = el->content_box(v, 3);
  int32_t h = room.bottom - room.top;
  element* last = first_hidden;
  for (element* o = first_hidden; o; o = down ? next_option(v, el, o) : previous_option(v, el, o)) {
    gool::rect box = o->border_box(v, 3);
    last = o;
    // With options 20 high, a list 100 high and the current option at 80 to 100, paging down looks
    // for a bottom edge of at least 180 and takes the option at 160 to 180. That puts the old
    // current option at the top of the new page.
    if (down ? box.bottom >= cur_box.top + h : box.top <= cur_box.bottom - h) {
      target = o;
      return true;
    }
  }
  // Fewer options than a page remain: down takes the last one visited, up takes the first option
  // of the list.
  target = down ? last : next_option(v, el, nullptr);
  return target != nullptr;
}

bool select_ctl::move_current(view* v, element* el, int command, uint32_t keys, int32_t reason) {
  tool::handle<element> hold(el);
  element* cur = current_option();
  // The handle can outlive the option's place in the list; an option moved elsewhere is no use as
  // a starting point, so navigation begins anew.
  if (cur && !cur->is_inside(el, false)) {
    current = nullptr;
    cur = nullptr;
  }
  element* t = nullptr;
  bool select = true;
  auto first = [&] { return next_option(v, el, nullptr); };
  auto last = [&] { return previous_option(v, el, nullptr); };
  switch (command) {
    case MOVE_DEFAULT:
      // Goes by the "selected" attribute, not by the present state. Without one the first option
      // becomes current but is passed on as not selected.
      for (element* o = first(); o && !t; o = next_option(v, el, o))
        if (o->attributes.exist(ATTR_SELECTED)) t = o;
      if (!t) {
        t = first();
        select = false;
      }
      break;
    case MOVE_NEXT: t = cur ? next_option(v, el, cur) : first(); break;
    case MOVE_PREVIOUS: t = cur ? previous_option(v, el, cur) : last(); break;
    case MOVE_PAGE_DOWN:
      if (!cur) t = first();
      else page_target(v, el, true, t);
      break;
    case MOVE_PAGE_UP:
      if (!cur) t = last();
      else page_target(v, el, false, t);
      break;
    case MOVE_LAST: t = last(); break;
    case MOVE_FIRST: t = first(); break;
    case MOVE_NEXT_COLUMN:
    case MOVE_PREVIOUS_COLUMN:
    case MOVE_NEXT_ROW:
    case MOVE_PREVIOUS_ROW: {
      int32_t row = 0, col = 0;
      bool fallback = true;
      if (cur && el->find_cell(v, cur, row, col)) {
        int dr = command == MOVE_NEXT_ROW ? 1 : command == MOVE_PREVIOUS_ROW ? -1 : 0;
        int dc = command == MOVE_NEXT_COLUMN ? 1 : command == MOVE_PREVIOUS_COLUMN ? -1 : 0;
        // Checks for negative indexes before asking for the cell. From row 0, moving up gives row
        // -1, so the fallback applies and the first option is taken.
        if (row + dr >= 0 && col + dc >= 0)
          if (element* cell = el->element_at(v, row + dr, col + dc)) {
            fallback = false;
            // A neighbouring cell that is not an option blocks the move; only a missing cell falls
            // back to the first or last option.
            if (!is_option(v, cell)) return false;
            t = cell;
          }
      }
      if (fallback) t = (command == MOVE_NEXT_COLUMN || command == MOVE_NEXT_ROW) ? last() : first();
      break;
    }
    default:
      return false;
  }
  if (!t) return false;
  tool::handle<element> target(t);
  set_current(v, el, t, keys, select);
  // The default move sets up an initial state, so it is not reported as a user's change.
  if (command != MOVE_DEFAULT) notify_change(v, el, t, reason);
  return true;
}

// Collects two candidates in one pass: the first match in the list and the first one after the
// current option. With Apple, Avocado and Banana, typing "a" on Apple goes to Avocado, and typing
// it again wraps round to Apple.
bool select_ctl::type_ahead(view* v, element* el, uint32_t ch) {
  uint32_t want = tool::char_table::to_upper(ch);
  element* first_match = nullptr;
  element* after_current = nullptr;
  bool past_current = false;
  select_elements(v, el, tool::wchars(LEAF_OPTION_SELECTOR), [&](element* o) {
    tool::ustring text = o->text_content();
    tool::wchars t = tool::trim(text());
    // An option without text yields 0 and so matches no typed character.
    uint32_t c = t.length ? tool::char_table::to_upper(t[0]) : 0;
    bool is_current = (o->state & CURRENT) != 0;
    if (c == want) {
      if (!first_match) first_match = o;
      if (past_current && !after_current) after_current = o;
    }
    // The search for a match after the current option starts anew at it.
    if (is_current) {
      past_current = true;
      after_current = nullptr;
    }
    return false;
  });
  element* t = after_current ? after_current : first_match;
  if (!t) return false;
  tool::handle<element> hold(t);
  set_current(v, el, t, 0, true);
  notify_change(v, el, t, BY_KEY);
  return true;
}

// ---- input --------------------------------------------------------------------------------------

bool select_ctl::on_key(view* v, element* el, event_key* e) {
  if (e->code == KEY_CHAR_EVENT) {
    // Characters typed with a modifier are left for others, such as shortcuts; EXTENDED_KEY alone
    // does not count as one.
    if (e->key_state & ~uint32_t(EXTENDED_KEY)) return false;
    return type_ahead(v, el, e->key);
  }
  if (e->code != KEY_DOWN_EVENT) return false;
  // The arrow keys along the flow step through the options in order, while those across it look
  // for a neighbouring cell.
  bool horizontal = is_horizontal_list(el);
  int command = 0;
  switch (e->key) {
    case KEY_RIGHT: command = horizontal ? MOVE_NEXT : MOVE_NEXT_COLUMN; break;
    case KEY_LEFT: command = horizontal ? MOVE_PREVIOUS : MOVE_PREVIOUS_COLUMN; break;
    case KEY_DOWN: command = horizontal ? MOVE_NEXT_ROW : MOVE_NEXT; break;
    case KEY_UP: command = horizontal ? MOVE_PREVIOUS_ROW : MOVE_PREVIOUS; break;
    case KEY_PAGE_UP: command = MOVE_PAGE_UP; break;
    case KEY_PAGE_DOWN: command = MOVE_PAGE_DOWN; break;
    case KEY_HOME: command = MOVE_FIRST; break;
    case KEY_END: command = MOVE_LAST; break;
    default: return false;
  }
  return move_current(v, el, command, e->key_state, BY_KEY);
}

bool select_checkmarks_ctl::on_key(view* v, element* el, event_key* e) {
  if (e->code == KEY_DOWN_EVENT && e->key == KEY_SPACE) {
    element* c = current_option();
    if (!c) return false;
    tool::handle<element> hold(c);
    // Toggles the check without moving the current option. change_option_state reports the
    // option's change, and notify_change then posts the list's.
    if (c->state & CHECKED)
      clear_option_state(v, el, c, CHECKED);
    else
      change_option_state(v, el, c, CHECKED, 0);
    notify_change(v, el, c, BY_KEY);
    return true;
  }
  if (e->code == KEY_DOWN_EVENT && e->key == KEY_A && (e->key_state & CONTROL_KEY_PRESSED)) {
    element* first = next_option(v, el, nullptr);
    if (!first) return false;
    // The first option decides for all: if it is unchecked everything becomes checked, otherwise
    // everything is unchecked. Bits are written directly, so no event is sent per option.
    bool check = !(first->state & CHECKED);
    busy_guard guard(busy);
    for (element* o = first; o; o = next_option(v, el, o)) {
      if (check) o->state = (o->state | CHECKED) & ~UNCHECKED;
      else o->state &= ~CHECKED;
      restyle_later(v, o);
    }
    return true;
  }
  return select_ctl::on_key(v, el, e);
}

element* select_ctl::option_from_target(view* v, element* el, element* target) {
  // Climbs from the innermost element, so with nested options the closest one wins, and a click on
  // an icon or text inside an option finds that option.
  for (element* e = target; e && e != el; e = e->parent_element())
    if (is_option(v, e)) return e;
  return nullptr;
}

bool select_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  host_view* hv = live_view(v);
  switch (e->code) {
    case M_DOWN:
      if (main_button(e) && hv) {
        // Capture keeps moves and the release coming to the list when the pointer leaves it; the
        // M_UP case gives it back.
        hv->set_capture(el);
        hv->set_focus(el, FOCUS_CAUSE_POINTER, false);
      }
      break;
    case M_MOVE:
      if (!main_button(e) || !(el->state & PRESSED)) return false;
      break;
    case M_UP:
      if (!(el->state & PRESSED)) return false;
      if (hv && hv->capture() == el) hv->set_capture(nullptr);
      break;
    case M_DCLICK:
      if (!(el->state & PRESSED)) return false;
      break;
    default:
      return false;
  }
  element* target = e->target;
  // During a drag the list holds the capture, so the option under the pointer is found by position
  // and not from the event's target.
  if (hv && e->code == M_MOVE) target = hv->hit_test(e->pos_view);
  element* option = option_from_target(v, el, target);
  if (!option) return false;
  tool::handle<element> hold(option);
  return on_option_mouse(v, el, e, option);
}

bool select_ctl::on_option_mouse(view* v, element* el, event_mouse* e, element* option) {
  if (!main_button(e)) return false;
  if (e->code == M_MOVE) {
    // A drag sends many moves over the same option; only entering another one selects and
    // notifies.
    if (option == current_option()) return false;
    set_current(v, el, option, e->key_state, true);
    notify_change(v, el, option, BY_MOUSE);
    return true;
  }
  if (e->code != M_DOWN) return false;
  // A multiple list must handle a press on the selected option too, since Ctrl toggles it. A
  // single list ignores such a press but still reports it as handled. The check mark list never
  // fills the selected handle, so its presses pass the test.
  if (selection_mode() == 1) {
    if (set_current(v, el, option, e->key_state, true)) notify_change(v, el, option, BY_MOUSE);
  } else if (option != selected_option()) {
    set_current(v, el, option, e->key_state, true);
    notify_change(v, el, option, e->icon_element ? BY_ICON : BY_MOUSE);
  }
  return true;
}

bool select_checkmarks_ctl::on_option_mouse(view* v, element* el, event_mouse* e, element* option) {
  // The check toggles on release, while the press handled by the base class only moves the current
  // option. Dragging over several options therefore toggles just the one where the button is let
  // go.
  if (e->code == M_UP && main_button(e)) {
    if (option->state & CHECKED)
      clear_option_state(v, el, option, CHECKED);
    else
      change_option_state(v, el, option, CHECKED, 0);
  }
  return select_ctl::on_option_mouse(v, el, e, option);
}

bool select_ctl::on_event(view* v, element* el, event_behavior* e) {
  uint32_t code = e->code & ~uint32_t(HANDLED | PREVENTED);
  // When the content changes, options that left the list lose their bits and handles here, so they
  // do not show up as selected elsewhere. Returning false lets the event travel on.
  if (code == (uint32_t(SINKING) | CONTENT_CHANGED)) {
    if (element* c = current_option(); c && !c->is_inside(el, false)) {
      c->state &= ~CURRENT;
      current = nullptr;
    }
    if (element* s = selected_option(); s && !s->is_inside(el, false)) {
      s->state = (s->state & ~CHECKED) | UNCHECKED;
      selected = nullptr;
    }
    return false;
  }
  if (selection_mode() != 0 || e->is_sinking()) return false;
  if (e->type() == ELEMENT_CURRENT && is_enabled_option(e->source()) && e->source()->is_inside(el, false)) {
    // While busy, the list itself is causing the change, so the event is taken as handled without
    // selecting again.
    if (busy) return true;
    busy_guard guard(busy);
    set_current(v, el, e->source(), 0, true);
    return true;
  }
  if (e->type() == ACCESS_KEY_ACTIVATION && is_enabled_option(e->target) && e->target->is_inside(el, false)) {
    tool::handle<element> t(e->target);
    // An access key is a user action and is notified, unlike the ELEMENT_CURRENT case above, which
    // selects silently.
    if (set_current(v, el, t, 0, true)) notify_change(v, el, t, BY_ACTIVATION);
    return true;
  }
  return false;
}

bool select_ctl::on_command(view* v, element* el, event_command* e) {
  if (e->command != u"set-current" || e->is_sinking()) return false;
  element* option = option_from_target(v, el, e->target);
  // Accepts an enabled option that the walk above turned down, for example because it is not
  // rendered.
  if (!option && e->target.ptr() != el && is_enabled_option(e->target)) option = e->target;
  if (!option || option->is_disabled()) return false;
  uint32_t code = e->type();
  // Type 0 only answers that the command applies to this option; type 1 carries it out, and other
  // types are refused.
  if (code == 0) return true;
  if (code != 1) return false;
  // Selecting scrolls to the option, which needs its position to be up to date.
  el->ensure_layout(v);
  tool::handle<element> hold(option);
  busy_guard guard(busy);
  set_current(v, el, option, 0, true);
  return true;
}

bool select_ctl::on_focus(view*, element*, event_focus* e) {
  uint32_t code = e->code & ~uint32_t(HANDLED);
  return code == 0 || code == 1;
}

// ---- sizes --------------------------------------------------------------------------------------

bool select_ctl::intrinsic_width(view* v, element* el, int32_t& out) {
  out = el->max_content_width(v) + dips_to_pixels(v, 20);
  return true;
}

bool select_ctl::intrinsic_height(view* v, element* el, int32_t& out) {
  element* parent = el->parent_element();
  bool popup_list = el->tag == TAG_POPUP && parent;
  element* sized = popup_list ? parent : el;
  int32_t rows = 8;
  if (!element_int_param(sized, tool::chars("size"), rows)) rows = 8;
  // A size of zero or less sets no height: `out` keeps the value the caller put in.
  if (rows <= 0) return true;
  int32_t row_height = 0;
  // The first option stands for all rows, including its insets. An empty list uses the font size,
  // so it still has a height.
  if (element* first = next_option(v, el, nullptr)) {
    gool::rect ins = first->inner_insets();
    row_height = first->max_content_height(v) + ins.top + ins.bottom;
  } else {
    row_height = element_font_pixels(v, el);
  }
  int32_t h = row_height * rows;
  if (popup_list) {
    host_view* hv = live_view(v);
    gool::rect pb = parent->border_box(v, 3);
    int32_t p = pb.bottom - pb.top;
    int32_t room = hv ? hv->client_size().height() : 0;
    // A popup may take two fifths of the window height left beside its parent. With a window of
    // 1000 and a parent of 30 the limit is 388, so eight rows of 60 are cut from 480 to 388.
    int32_t limit = 2 * (room - p) / 5;
    // The popup is at least as high as its parent. This also covers a view without a host, where
    // the room is 0 and the limit would be negative.
    if (p >= limit)
      h = p;
    else
      h = std::max(std::min(h, limit), p);
  }
  out = h;
  return true;
}

// ---- registration -------------------------------------------------------------------------------

void register_select_behaviors() {
  behavior_registry::register_factory(new control_factory<select_ctl>("select"));
  behavior_registry::register_factory(new control_factory<select_multiple_ctl>("select-multiple"));
  behavior_registry::register_factory(new control_factory<select_checkmarks_ctl>("select-checkmarks"));
  behavior_registry::register_factory(new control_factory<tree_ctl>("tree"));
  behavior_registry::register_factory(new control_factory<tree_view_ctl>("tree-view"));
  behavior_registry::register_factory(new control_factory<tree_checkmarks_ctl>("tree-checkmarks"));
  register_dropdown_behaviors();
}

}  // namespace behavior
}  // namespace html
