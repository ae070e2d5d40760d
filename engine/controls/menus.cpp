/*
 * Drives menus, menu bars and popup owners from mouse, key, focus and timer events. Little is
 * stored in the controllers: the current item and the open popups live in element state bits, so
 * handlers look them up afresh by walking the tree. Input usually resolves to an item, makes it
 * current, and then opens or closes the submenu below it, at once or through a timer. Picking a
 * leaf reports the activation to the popup's owner first and closes the popups later from a queued
 * call. Elements are held by handles across calls that can close popups or run event handlers.
 */
#include "controls/menus.h"
#include "base/symbol_table.h"
#include "base/value_text.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "controls/list_support.h"
#include "controls/select_list.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "style/selectors/selector_query.h"
#include "view/element_walker.h"
#include "view/event.h"
#include "view/event_dispatch.h"

namespace html {
namespace behavior {

using namespace state_bits;

namespace {

constexpr int32_t TIMER_KIND = 1;
// Closing waits much longer than opening, so a pointer that leaves an item has 400 ms to reach its
// submenu, whose M_ENTER then cancels the close.
constexpr uint32_t OPEN_DELAY_MS = 50, CLOSE_DELAY_MS = 400;
constexpr uint32_t BUTTON_PRESS_EVENT = 1, INPUT_EVENT = 2;

bool is_enter(uint32_t key) { return key == KEY_ENTER || key == KEY_NUMPAD_ENTER; }
// Accepts null, so the result of menu_item_submenu can be passed in unchecked.
bool is_open(const element* e) { return e && (e->state & POPUP); }

// The items of a menu in document order, never entering a MENU below it.
tool::array<tool::handle<element>> items_of(view* v, element* menu, bool selectable_only) {
  // Handles keep the listed items alive while a caller changes states or closes popups during its
  // loop.
  tool::array<tool::handle<element>> out;
  for (element* e = menu->next_in_subtree(menu); e;) {
    if (e->tag == TAG_MENU) {
      // Skips the whole nested menu: its items belong to that menu's own list, and stepping or hit
      // testing here must not see them.
      e = e->next_after_subtree(menu);
      continue;
    }
    // Disabled items are left out in both modes; selectable_only also drops the invisible ones.
    if (selectable_only ? is_selectable_menu_item(v, e) : is_menu_item(e)) out.push(e);
    e = e->next_in_subtree(menu);
  }
  return out;
}

// Compares by identity against a freshly built list, so a hidden or disabled element does not
// count as an item even when it sits in the menu.
bool menu_has_item(view* v, element* menu, element* el) {
  for (auto& i : items_of(v, menu, true))
    if (i.ptr() == el) return true;
  return false;
}

// Both ids are killed on the same element, although they are normally started on different ones:
// the open timer on the menu holding the current item, the close timer on the submenu due to
// close.
void stop_menu_timers(view* v, element* el) {
  if (host_view* hv = live_view(v)) {
    hv->kill_timer(el, MENU_OPEN_TIMER, TIMER_KIND);
    hv->kill_timer(el, MENU_CLOSE_TIMER, TIMER_KIND);
  }
}

void start_timer(view* v, element* el, uint64_t id, uint32_t delay) {
  if (host_view* hv = live_view(v); hv && el) hv->set_timer(el, delay, id, TIMER_KIND);
}

void hide(view* v, element* popup) {
  if (host_view* hv = live_view(v); hv && is_open(popup)) hv->close_popup(popup, false);
}

void show(view* v, element* popup, element* anchor, uint32_t placement) {
  if (host_view* hv = live_view(v)) hv->show_popup(popup, anchor, 2, placement, nullptr, 1);
}

void focus_item_content(view* v, element* item, bool flag) {
  // An item with a submenu is skipped, since the search below it could otherwise find a focusable
  // element inside that submenu.
  if (!item || !flag || menu_item_submenu(item)) return;
  if (element* f = select_first_element(v, item, tool::wchars(u":focusable"), false, false))
    if (host_view* hv = live_view(v)) hv->set_focus(f, 0, true);
}

}  // namespace

// ---- item model ---------------------------------------------------------------------------------

bool is_menu_item(const element* el) {
  if (!el || el->is_disabled()) return false;
  // An LI or an element with the role counts wherever it stands, while an OPTION counts only as a
  // direct child of a MENU.
  if (el->tag == TAG_LI || element_role(el) == u"menu-item") return true;
  element* parent = el->parent_element();
  return el->tag == TAG_OPTION && parent && parent->tag == TAG_MENU;
}

// Without a view there is no visibility to ask for, and the item test alone decides.
bool is_selectable_menu_item(view* v, element* el) { return is_menu_item(el) && (!v || el->is_visible(v)); }

element* menu_item_submenu(element* item) {
  for (element* e = item ? item->next_in_subtree(item) : nullptr; e; e = e->next_in_subtree(item))
    if (e->tag == TAG_MENU) return e;
  return nullptr;
}

// Hidden items are included, so none of them keeps a stale CURRENT from the last time the menu was
// open. The state bit is changed directly, which is why each item is queued for restyling
// afterwards.
void prepare_menu_items(view* v, element* menu) {
  uint32_t popup_attr = ATTR_POPUP;
  for (auto& item : items_of(v, menu, false)) {
    item->state &= ~CURRENT;
    if (menu_item_submenu(item))
      item->attributes.set(popup_attr, tool::ustring());
    else
      item->attributes.remove(popup_attr);
    restyle_later(v, item);
  }
}

// An item that carries CURRENT but is now hidden or disabled is not found, and the menu then reads
// as having no current item.
element* menu_current_item(view* v, element* menu) {
  for (auto& i : items_of(v, menu, true))
    if (i->state & CURRENT) return i;
  return nullptr;
}

// Climbs from the element until it meets an item of this menu. An event from an LI inside a nested
// submenu passes over that LI, which is not in this menu's list, and resolves to the outer item
// holding the submenu. Reaching the menu itself, as from a gap between items, gives null.
element* menu_item_containing(view* v, element* menu, element* el) {
  for (element* e = el; e; e = e->parent_element()) {
    if (menu_has_item(v, menu, e)) return e;
    if (e == menu) break;
  }
  return nullptr;
}

void set_initial_current(view* v, element* popup, bool by_mouse) {
  element* first = nullptr;
  for (element* e = popup->next_in_subtree(popup); e && !first; e = e->next_in_subtree(popup))
    if (is_menu_item(e)) first = e;
  // With the mouse, or in a popup without items, the popup itself takes the state, so no item
  // looks chosen before the pointer reaches one.
  set_states(v, (!by_mouse && first) ? first : popup, CURRENT);
}

void close_element_popups(view* v, element* el) {
  host_view* hv = live_view(v);
  if (!hv || !el) return;
  // Closing popups can drop the last other reference to the element, which is still needed for the
  // check of its own state.
  tool::handle<element> hold(el);
  hv->close_popups_anchored_in(el);
  if (is_open(el)) hv->close_popup(el, false);
}

// For a submenu inside an LI of a popup menu, the walk closes the submenu, passes over the LI
// because it is not open, and closes the outer menu. An open popup without the "menu" behavior
// ends the walk and stays open.
void close_menu_popup_chain(view* v, element* el) {
  for (tool::handle<element> e(el); e; e = e->parent_element()) {
    if (!is_open(e)) continue;
    if (!e->find_behavior(tool::chars("menu"))) break;
    close_element_popups(v, e);
    stop_menu_timers(v, e);
  }
}

// ---- menu ---------------------------------------------------------------------------------------

void menu_ctl::notify_item_active(view* v, element* menu, element* item, bool deferred) {
  post_behavior_event(v, menu, item, MENU_ITEM_ACTIVE, deferred ? 0 : 1);
}

void menu_ctl::show_submenu(view* v, element* item, element* submenu) {
  // Must come before showing, so that the submenu opens without a current item left from its last
  // use.
  prepare_menu_items(v, submenu);
  show(v, submenu, item, submenu_placement());
}

// Moves CURRENT from the old item to the new one; a null item just clears it. Returns false when
// nothing changes, including null while no item is current. A deferred change leaves an old
// submenu open for the close delay and does not open the new one, which is left to the caller's
// timer or keys; an immediate change does both at once.
bool menu_ctl::set_current_item(view* v, element* menu, element* item, bool deferred) {
  tool::handle<element> old(menu_current_item(v, menu)), hold(item);
  if (old.ptr() == item) return false;
  if (old) {
    if (element* sub = menu_item_submenu(old); is_open(sub)) {
      if (deferred)
        start_timer(v, sub, MENU_CLOSE_TIMER, CLOSE_DELAY_MS);
      else if (host_view* hv = live_view(v))
        hv->close_popup(sub, true);
    }
    clear_states(v, old, CURRENT);
  }
  if (!item) return true;
  if (!(item->state & CURRENT)) {
    set_states(v, item, CURRENT);
    notify_item_active(v, menu, item, deferred);
    repaint(v, item);
  }
  if (!deferred)
    if (element* sub = menu_item_submenu(item); sub && !is_open(sub)) show_submenu(v, item, sub);
  return true;
}

// Wraps at both ends. With no current item, forward starts at the first and backward at the last.
// The change is deferred, so arrowing past an item does not open its submenu.
bool menu_ctl::step_current_item(view* v, element* menu, bool forward) {
  auto items = items_of(v, menu, true);
  if (items.is_empty()) return false;
  element* cur = menu_current_item(v, menu);
  int n = items.length(), at = -1;
  for (int i = 0; i < n; ++i)
    if (items[i].ptr() == cur) at = i;
  // Adding n keeps the left side of the remainder from going negative: with 3 items, stepping back
  // from 0 gives (0 - 1 + 3) % 3 = 2.
  int next = at < 0 ? (forward ? 0 : n - 1) : (at + (forward ? 1 : -1) + n) % n;
  tool::handle<element> item = items[next];
  set_current_item(v, menu, item, true);
  focus_item_content(v, item, true);
  return true;
}

// A leaf is reported to the popup's owner and its menus are closed; an item with a submenu just
// opens it. An already open submenu is left alone, and the result is still true.
bool menu_ctl::activate_item(view* v, element* menu, element* item, bool deferred) {
  if (!item || item->is_disabled()) return false;
  host_view* hv = live_view(v);
  tool::handle<element> hold(item), menu_hold(menu);
  // Looked up before the event is sent, because its handlers may close the menu and with it the
  // link to the owner.
  tool::handle<element> owner(hv ? hv->find_popup_owner(menu) : nullptr);
  element* sub = menu_item_submenu(item);
  if (!sub) {
    set_current_item(v, menu, nullptr, deferred);
    send_behavior_event(v, owner, item, MENU_ITEM_ACTIVATED, deferred ? 0 : 1);
    if (hv) {
      tool::weak_handle<view> vh(v);
      // Closing is queued so that the handling of the current event finishes while the menu is
      // still there. The item and menu are kept alive by their handles, but the view is held
      // weakly, and the closing is skipped if it has gone by then.
      hv->post_functor(
          [vh, hold, menu_hold]() {
            if (tool::handle<view> alive = vh.lock()) close_after_click(alive, hold, menu_hold);
            return true;
          },
          false);
    }
  } else if (!is_open(sub)) {
    show_submenu(v, item, sub);
  }
  return true;
}

// First closes what hangs on the item's direct parent, then climbs from the menu through the
// enclosing menus. A menu detached in the meantime has no parent and is skipped.
void menu_ctl::close_after_click(view* v, element* item, element* menu) {
  if (element* parent = item->parent_element()) close_element_popups(v, parent);
  if (menu->parent_element()) close_menu_popup_chain(v, menu);
}

bool menu_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  tool::handle<element> hold(el);
  host_view* hv = live_view(v);
  switch (e->code) {
    case M_ENTER:
      // The pointer has come back to this menu, or arrived from its parent item, so the pending
      // close started by that item must not fire.
      if (hv) hv->kill_timer(el, MENU_CLOSE_TIMER, TIMER_KIND);
      return false;
    case M_LEAVE:
      if (element* cur = menu_current_item(v, el)) {
        // The submenu is not closed at once, as the pointer may be on its way into it.
        if (element* sub = menu_item_submenu(cur); is_open(sub)) start_timer(v, sub, MENU_CLOSE_TIMER, CLOSE_DELAY_MS);
        clear_states(v, cur, CURRENT);
      }
      if (hv) hv->kill_timer(el, MENU_OPEN_TIMER, TIMER_KIND);
      return false;
    case M_MOVE: {
      tool::handle<element> item(menu_item_containing(v, el, e->target));
      // Moving with the main button down scrolls the item under the pointer into view.
      if (item && main_button(e) && hv) {
        hv->request_scroll(item, 0, 2);
        repaint(v, item);
      }
      set_current_item(v, el, item, true);
      element* sub = item ? menu_item_submenu(item) : nullptr;
      // The timer runs on the menu and names no item; on_timer opens the submenu of whichever item
      // is current when it fires.
      if (sub && !is_open(sub))
        start_timer(v, el, MENU_OPEN_TIMER, OPEN_DELAY_MS);
      else if (hv)
        hv->kill_timer(el, MENU_OPEN_TIMER, TIMER_KIND);
      return true;
    }
    case M_UP:
      if (main_button(e)) {
        tool::handle<element> item(menu_item_containing(v, el, e->target));
        element* cur = menu_current_item(v, el);
        // The release activates only the current item. Pressing on one item and dragging to
        // another still works, because M_MOVE has made the second one current; a release elsewhere
        // clears the current item.
        if (item && item.ptr() == cur)
          activate_item(v, el, item, true);
        else
          set_current_item(v, el, nullptr, true);
      }
      return true;
    case M_DOWN:
    case M_DCLICK:
      if (main_button(e))
        if (tool::handle<element> item = menu_item_containing(v, el, e->target)) set_current_item(v, el, item, true);
      return true;
    default:
      return false;
  }
}

bool menu_ctl::on_timer(view* v, element* el, uint64_t key, int kind) {
  if (kind != TIMER_KIND) return false;
  if (key == MENU_CLOSE_TIMER) {
    // Runs on the submenu itself. It stays open while the pointer is over it, and also, by the
    // next test, while the element directly holding it is current again.
    if ((el->state & HOVER) || !is_open(el)) return false;
    element* parent = el->parent_element();
    if (parent && (parent->state & CURRENT)) return true;
    close_element_popups(v, el);
    return false;
  }
  if (key == MENU_OPEN_TIMER) {
    if (!is_open(el)) return false;
    // Reads the current item anew, so an item left before the delay ran out does not get its
    // submenu opened.
    element* cur = menu_current_item(v, el);
    element* sub = cur ? menu_item_submenu(cur) : nullptr;
    if (sub && !is_open(sub)) {
      show_submenu(v, cur, sub);
      return true;
    }
    return false;
  }
  return false;
}

// Keys go to the innermost menu first: an open submenu marked FOCUSABLE gets the key before this
// menu, and its own handler does the same for the next level. This menu acts only on keys the
// inner one refused. Keys with any modifier bit other than EXTENDED_KEY are ignored.
bool menu_ctl::on_key(view* v, element* el, event_key* e) {
  if (e->key_state & ~uint32_t(EXTENDED_KEY) || e->is_sinking()) return false;
  host_view* hv = live_view(v);
  if (!hv) return false;
  tool::handle<element> hold(el);
  tool::handle<element> cur(menu_current_item(v, el));
  element* sub = cur ? menu_item_submenu(cur) : nullptr;
  if (sub && is_open(sub) && (sub->state & FOCUSABLE)) {
    if (handle_key_event(hv, sub, e)) return true;
  } else if (cur && !sub && e->target.ptr() != cur.ptr()) {
    if (handle_key_event(hv, cur, e)) return true;
  }
  if (e->code != KEY_DOWN_EVENT) return false;
  switch (e->key) {
    case KEY_ESCAPE:
      if (!is_open(el)) return false;
      // Without this bit the parent menu stops routing keys here and handles them itself.
      el->state &= ~FOCUSABLE;
      hv->close_popup(el, true);
      return true;
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER:
      return activate_item(v, el, cur, false);
    case KEY_RIGHT: {
      if (!sub) return false;
      if (!is_open(sub)) show_submenu(v, cur, sub);
      sub->state |= FOCUSABLE;
      // The submenu is sent a copy turned into a down arrow, so a freshly opened one, having no
      // current item, steps from -1 to its first item. The original event stays unchanged for its
      // other handlers.
      tool::handle<event_key> copy(new event_key(*e));
      copy->key = KEY_DOWN;
      copy->target = sub;
      return handle_key_event(hv, sub, copy);
    }
    case KEY_LEFT:
      // Inside a submenu the key is refused by the submenu, whose current item has no open submenu
      // of its own, and the parent then closes it here. At the top level the refusal lets a menu
      // bar move to its previous item.
      if (!sub || !is_open(sub)) return false;
      sub->state &= ~FOCUSABLE;
      hv->close_popup(sub, false);
      hv->set_focus(el, 3, false);
      return true;
    case KEY_DOWN:
      return step_current_item(v, el, true);
    case KEY_UP:
      return step_current_item(v, el, false);
    default:
      return false;
  }
}

bool menu_ctl::on_focus(view* v, element* el, event_focus* e) {
  if ((e->code & ~uint32_t(HANDLED)) != 0 || !is_open(el)) return false;
  // A missing target counts as focus leaving the menu, so the menu closes then too.
  if (!e->target || !e->target->is_inside(el, true)) {
    hide(v, el);
    stop_menu_timers(v, el);
  }
  return false;
}

// ---- menu bar -----------------------------------------------------------------------------------

void menu_bar_ctl::show_item_popup(view* v, element* bar, element* item, bool by_mouse) {
  tool::handle<element> sub(menu_item_submenu(item));
  if (!sub || is_open(sub)) return;
  prepare_menu_items(v, sub);
  // Makes the bar's on_key pass keys on to this submenu.
  sub->state |= FOCUSABLE;
  show(v, sub, item, popup_placement());
  // Has to follow prepare_menu_items, which clears CURRENT on the items and would undo the choice.
  set_initial_current(v, sub, by_mouse);
  (void)bar;
}

// Leaves at most one bar item current and closes the old item's submenu without a delay. Calling
// it for the item that is already current skips the state change and the event but can still queue
// its popup.
bool menu_bar_ctl::bar_switch_item(view* v, element* bar, element* item, bool by_mouse) {
  host_view* hv = live_view(v);
  tool::handle<element> hold(item);
  if (tool::handle<element> old = menu_current_item(v, bar); old && old.ptr() != item) {
    clear_states(v, old, CURRENT);
    if (element* sub = menu_item_submenu(old); is_open(sub) && hv) hv->close_popup(sub, false);
  }
  if (!item) return true;
  if (!(item->state & CURRENT)) {
    set_states(v, item, CURRENT);
    post_behavior_event(v, bar, item, MENU_ITEM_ACTIVE, by_mouse ? 0 : 1);
  }
  element* focus = hv ? hv->focus_element() : nullptr;
  // Popups open only while the focus is inside the bar; otherwise the item is merely highlighted.
  if (hv && menu_item_submenu(item) && focus && focus->is_inside(bar, true)) {
    tool::handle<menu_bar_ctl> self(this);
    tool::handle<element> bar_hold(bar);
    tool::weak_handle<view> vh(v);
    // The popup is shown from a queued call, so this controller, the bar and the item are held
    // until it runs, while a view that has gone cancels it.
    hv->post_functor(
        [self, vh, bar_hold, hold, by_mouse]() {
          if (tool::handle<view> alive = vh.lock()) self->show_item_popup(alive, bar_hold, hold, by_mouse);
          return true;
        },
        false);
  }
  return true;
}

bool menu_bar_ctl::bar_step_item(view* v, element* bar, bool forward) {
  // Focus must be moved first, because bar_switch_item opens a popup only when the focus is inside
  // the bar.
  if (host_view* hv = live_view(v)) hv->set_focus(bar, 0, false);
  auto items = items_of(v, bar, true);
  if (items.is_empty()) return false;
  element* cur = menu_current_item(v, bar);
  int n = items.length(), at = -1;
  for (int i = 0; i < n; ++i)
    if (items[i].ptr() == cur) at = i;
  // Same wrapping as in a menu: with 4 items, stepping forward from 3 gives (3 + 1 + 4) % 4 = 0.
  int next = at < 0 ? (forward ? 0 : n - 1) : (at + (forward ? 1 : -1) + n) % n;
  return bar_switch_item(v, bar, items[next], false);
}

bool menu_bar_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  tool::handle<element> hold(el);
  tool::handle<element> cur(menu_current_item(v, el));
  switch (e->code) {
    case M_LEAVE:
      // An item whose popup is open stays current, as the pointer usually leaves the bar to enter
      // that popup.
      if (cur && !(cur->state & OWNS_POPUP)) clear_states(v, cur, CURRENT);
      return false;
    case M_MOVE: {
      tool::handle<element> item(menu_item_containing(v, el, e->target));
      // While the pointer stays on the item where keyboard navigation began, small moves are
      // ignored, so they do not pull the current item back from where the keys have taken it.
      // Reaching another item ends this. With no remembered item, a move over no item also stops
      // here, both being null.
      if (item.ptr() == keyboard_item) return false;
      keyboard_item = nullptr;
      // Hovering switches items only once one is current; the first one has to come from a press
      // or a key.
      if (item && cur && item != cur && is_menu_item(item)) bar_switch_item(v, el, item, true);
      if (cur && !item && !(cur->state & OWNS_POPUP)) clear_states(v, cur, CURRENT);
      return false;
    }
    case M_UP: {
      if (!main_button(e)) return false;
      element* item = menu_item_containing(v, el, e->target);
      if (!item || item != cur.ptr()) return false;
      if (!menu_item_submenu(item)) post_behavior_event(v, el, item, MENU_ITEM_ACTIVATED, 0);
      return true;
    }
    case M_DOWN:
    case M_DCLICK: {
      if (!main_button(e)) return true;
      tool::handle<element> item(menu_item_containing(v, el, e->target));
      if (item && !(item->state & OWNS_POPUP)) {
        // Takes the focus before switching, since bar_switch_item checks it before queueing the
        // popup.
        if (host_view* hv = live_view(v)) hv->set_focus(el, 1, false);
        bar_switch_item(v, el, item, true);
      }
      return true;
    }
    default:
      return false;
  }
}

bool menu_bar_ctl::on_key(view* v, element* el, event_key* e) {
  host_view* hv = live_view(v);
  if (!hv || e->is_sinking()) return false;
  tool::handle<element> hold(el);
  tool::handle<element> cur(menu_current_item(v, el));
  element* sub = cur ? menu_item_submenu(cur) : nullptr;
  if (sub && is_open(sub) && (sub->state & FOCUSABLE)) {
    if (handle_key_event(hv, sub, e)) return true;
  } else if (cur && !sub && e->target.ptr() != cur.ptr()) {
    if (handle_key_event(hv, cur, e)) return true;
  }
  if (e->code != KEY_DOWN_EVENT) return false;
  if (is_enter(e->key) || e->key == KEY_DOWN) {
    if (!cur) return false;
    // Kept from the first navigation key on, and not updated by later ones, until the mouse
    // handler resets it.
    if (!keyboard_item) keyboard_item = cur;
    if (sub) {
      show_item_popup(v, el, cur, false);
      return false;
    }
    post_behavior_event(v, el, cur, MENU_ITEM_ACTIVATED, 1);
    return true;
  }
  if (e->key == KEY_RIGHT || e->key == KEY_LEFT) {
    if (!keyboard_item) keyboard_item = cur;
    // Also reached when an open submenu has refused the key, so left and right move along the bar
    // from within a popup.
    return bar_step_item(v, el, e->key == KEY_RIGHT);
  }
  return false;
}

bool menu_bar_ctl::on_event(view* v, element* el, event_behavior* e) {
  element* target = e->target.ptr();
  if (e->type() == POPUP_DISMISSING && target) {
    element* item = target->parent_element();
    // The popup's parent is taken to be its bar item. It loses CURRENT unless the pointer is still
    // over it.
    if (item && item == menu_current_item(v, el) && !(item->state & HOVER)) clear_states(v, item, CURRENT);
    return false;
  }
  if (e->type() == ACCESS_KEY_ACTIVATION && target && target != el && target->is_inside(el, false) &&
      target->tag == TAG_LI && !target->is_disabled()) {
    post_behavior_event(v, el, target, MENU_ITEM_ACTIVATED, 1);
    return true;
  }
  return false;
}

// ---- popup menu ---------------------------------------------------------------------------------

void popup_menu_ctl::prepare_items(view* v, element*, element* popup) { prepare_menu_items(v, popup); }

// A popup or menu inside the owner wins; only without one is the "menu" attribute used, as a
// selector searched through the whole document. Null means the owner has no menu to open.
element* popup_menu_ctl::find_popup(view* v, element* owner) {
  if (element* p = select_first_element(v, owner, tool::wchars(u"popup,menu"), false, false)) return p;
  tool::ustring selector = owner->attributes.find(tool::intern_symbol("menu"));
  element* doc = owner->get_document();
  if (selector.is_empty() || !doc) return nullptr;
  return select_first_element(v, doc, selector(), false, false);
}

// Unlike menu_current_item this walk enters nested menus, and document order makes an outer
// current item win over one in its submenu.
element* popup_menu_ctl::current_item(view* v, element* owner) {
  element* p = find_popup(v, owner);
  for (element* e = p ? p->next_in_subtree(p) : nullptr; e; e = e->next_in_subtree(p))
    if (is_selectable_menu_item(v, e) && (e->state & CURRENT)) return e;
  return nullptr;
}

void popup_menu_ctl::open_popup(view* v, element* owner, bool by_mouse) {
  host_view* hv = live_view(v);
  tool::handle<element> p(find_popup(v, owner));
  if (!hv || !p || is_open(p)) return;
  // Virtual, so a selector can mark the item for its value before the popup is shown.
  prepare_items(v, owner, p);
  tool::ustring align = owner->attributes.find(tool::intern_symbol("align-popup"));
  // A missing or unrecognised "align-popup" falls back to 2.
  uint32_t placement = align == u"left" ? 23 : align == u"right" ? 25 : align == u"top" ? 8 : 2;
  show(v, p, owner, placement);
  set_initial_current(v, p, by_mouse);
  // A popup not opened by mouse takes the focus, so that the following keys reach it.
  if (!by_mouse) hv->set_focus(p, 0, true);
}

bool popup_menu_ctl::on_event(view* v, element* el, event_behavior* e) {
  switch (e->type()) {
    case POPUP_READY:
      popup_ready = true;
      return false;
    case POPUP_DISMISSED:
      // popup_ready stays set for another 400 ms after the popup has gone, so the press that
      // dismissed it does not open it again. A press 100 ms after dismissal opens nothing; one
      // after 500 ms does.
      start_timer(v, el, MENU_CLOSE_TIMER, CLOSE_DELAY_MS);
      return false;
    case MENU_ITEM_ACTIVATED:
      if (host_view* hv = live_view(v)) hv->set_focus(el, 0, false);
      return false;
    case BUTTON_PRESS_EVENT: {
      if (e->target.ptr() != el || e->is_sinking()) return false;
      element* p = find_popup(v, el);
      // An owner that itself lies inside the popup it finds does not open it.
      if (p && el->is_inside(p, true)) return false;
      if (!popup_ready) open_popup(v, el, false);
      return true;
    }
    default:
      return false;
  }
}

bool popup_menu_ctl::on_timer(view*, element*, uint64_t key, int kind) {
  if (key != MENU_CLOSE_TIMER || kind != TIMER_KIND) return false;
  popup_ready = false;
  return false;
}

bool popup_menu_ctl::on_method_call(view* v, element* el, call_record& rec) {
  if (rec.code != 0) return false;
  open_popup(v, el, false);
  return true;
}

bool popup_menu_ctl::on_focus(view* v, element* el, event_focus* e) {
  if ((e->code & ~uint32_t(HANDLED)) != 0) return false;
  element* p = find_popup(v, el);
  if (!is_open(p)) return false;
  if (!e->target || !e->target->is_inside(p, true)) {
    // Hiding can release the popup, which is still needed to stop its timers.
    tool::handle<element> hold(p);
    hide(v, p);
    stop_menu_timers(v, p);
  }
  return false;
}

// ---- popup selector -----------------------------------------------------------------------------

namespace {

// Only the first child element is looked at; a caption further on is not the owner's.
element* leading_caption(element* owner) {
  element* first = owner->first_element_child();
  return first && first->tag == TAG_CAPTION ? first : nullptr;
}

// Compares the attribute text exactly and returns the first match, nested menus included. Hidden
// items can match, disabled ones cannot.
element* item_with_value(view* v, element* popup, const tool::ustring& value) {
  for (element* e = popup->next_in_subtree(popup); e; e = e->next_in_subtree(popup))
    if (is_menu_item(e) && e->attributes.find(ATTR_VALUE) == value) return e;
  (void)v;
  return nullptr;
}

}  // namespace

bool popup_selector_ctl::attach(view* v, element* el) {
  if (!leading_caption(el)) {
    tool::handle<element> caption = element::make_synthetic(TAG_CAPTION);
    // Inserted as the first child, where leading_caption looks for it, before the update that
    // fills it.
    el->insert_child(0, caption, v);
    update_selector_caption(v, el);
  }
  return true;
}

// Replaces the base preparation rather than adding to it. With no value on the owner the items
// keep their states; otherwise the matching ones become current and checked, and the other
// selectable items lose CURRENT.
void popup_selector_ctl::prepare_items(view* v, element* owner, element* popup) {
  popup->state |= SYNTHETIC;
  tool::ustring value = owner->attributes.find(ATTR_VALUE);
  if (value.is_empty()) return;
  for (element* e = popup->next_in_subtree(popup); e; e = e->next_in_subtree(popup)) {
    if (!is_selectable_menu_item(v, e)) continue;
    e->state &= ~CURRENT;
    if (e->attributes.find(ATTR_VALUE) == value) e->state = (e->state | CURRENT | CHECKED) & ~UNCHECKED;
    restyle_later(v, e);
  }
}

void popup_selector_ctl::update_selector_caption(view* v, element* owner) {
  element* p = find_popup(v, owner);
  element* caption = leading_caption(owner);
  tool::ustring value = owner->attributes.find(ATTR_VALUE);
  // Without a popup, caption, value or matching item the caption keeps its present content.
  if (!p || !caption || value.is_empty()) return;
  if (element* item = item_with_value(v, p, value)) {
    caption->replace_content_with_clones(v, item);
    if (v) v->queue_element_update(owner, UPDATE_REMEASURE);
  }
}

// A value that matches no item is refused before anything is written, so the attribute and the
// caption change together or not at all. No input event is posted, unlike when the user picks an
// item.
bool popup_selector_ctl::set_value(view* v, element* el, const tool::value& val) {
  element* p = find_popup(v, el);
  element* caption = leading_caption(el);
  if (!p || !caption) return false;
  tool::ustring text = tool::value_to_text(val);
  element* item = item_with_value(v, p, text);
  if (!item) return false;
  el->attributes.set(ATTR_VALUE, text);
  caption->replace_content_with_clones(v, item);
  if (v) v->queue_element_update(el, UPDATE_REMEASURE);
  return true;
}

bool popup_selector_ctl::get_value(view*, element* el, tool::value& out) {
  // The value is kept as attribute text and parsed again on each read.
  out = tool::parse(el->attributes.find(ATTR_VALUE));
  return true;
}

bool popup_selector_ctl::intrinsic_width(view* v, element* el, int32_t& out) {
  element* caption = leading_caption(el);
  element* p = find_popup(v, el);
  if (!caption || !p) return false;
  // The wider of the two wins: a caption of 80 over a popup of 120 gives 120, leaving room for the
  // longer items.
  out = std::max(caption->max_content_width(v), p->max_content_width(v));
  return true;
}

bool popup_selector_ctl::on_event(view* v, element* el, event_behavior* e) {
  if (e->type() == POPUP_READY) {
    if (element* p = find_popup(v, el))
      if (element* cur = select_first_element(v, p, tool::wchars(u":current"), false, false))
        if (host_view* hv = live_view(v)) hv->request_scroll(cur, 0, 1);
    return false;
  }
  if (e->type() != MENU_ITEM_ACTIVATED) return false;
  element* caption = leading_caption(el);
  element* item = e->target.ptr();
  // An item without a value changes neither the attribute nor the caption and posts no input
  // event, yet the activation still counts as handled.
  if (e->source() && caption && item) {
    tool::ustring value = item->attributes.find(ATTR_VALUE);
    if (!value.is_empty()) {
      el->attributes.set(ATTR_VALUE, value);
      caption->replace_content_with_clones(v, item);
      if (v) v->queue_element_update(caption, UPDATE_REMEASURE);
      post_behavior_event(v, el, el, INPUT_EVENT, e->reason());
    }
  }
  return true;
}

void register_menu_behaviors() {
  // The names equal each class's behavior_name(), and "menu" is also the name
  // close_menu_popup_chain looks for when deciding how far to climb.
  behavior_registry::register_factory(new control_factory<menu_bar_ctl>("menu-bar"));
  behavior_registry::register_factory(new control_factory<menu_ctl>("menu"));
  behavior_registry::register_factory(new control_factory<popup_menu_ctl>("popup-menu"));
  behavior_registry::register_factory(new control_factory<popup_selector_ctl>("popup-selector"));
}

}  // namespace behavior
}  // namespace html
