// Menus made of ordinary markup: "menu" (a list of items navigated by mouse and keys, shown in
// place or as a popup, submenus nested as MENU elements inside items), "menu-bar" (a horizontal
// bar whose items open their submenus as popups), "popup-menu" (an owner that opens a menu of its
// own) and "popup-selector" (a popup menu that picks a value for its owner). The current item is
// the element state "current", an open submenu an element in the "popup" state; popups, timers and
// focus are the view's.
#pragma once
#include <cstdint>
#include "dom/ports/control.h"

namespace html {
namespace behavior {

// Timers of the menus (kind 1): opening the current item's submenu, closing a left submenu.
enum menu_timer : uint64_t { MENU_OPEN_TIMER = 1, MENU_CLOSE_TIMER = 2 };

// An LI, an element with role "menu-item", or an OPTION in a MENU; not disabled.
bool is_menu_item(const element* el);
bool is_selectable_menu_item(view* v, element* el);
// The first MENU below the item; null for a leaf.
element* menu_item_submenu(element* item);
// Clears "current" on every item and marks the items that have submenus with "popup".
void prepare_menu_items(view* v, element* menu);
element* menu_current_item(view* v, element* menu);
element* menu_item_containing(view* v, element* menu, element* el);
// The first item of a popup opened by keyboard becomes current; the popup itself otherwise.
void set_initial_current(view* v, element* popup, bool by_mouse);
// Closes the popup menus from the element up to the first popup that is not a menu.
void close_menu_popup_chain(view* v, element* el);
// Closes the element's own popup and the popups anchored in it.
void close_element_popups(view* v, element* el);

class menu_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("menu"); }
  int type_code() const override { return CTL_MENU; }
  // An open menu takes the focus for its keys.
  bool is_focusable(const element*) const override { return true; }
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_focus(view* v, element* el, event_focus* e) override;
  bool on_timer(view* v, element* el, uint64_t key, int kind) override;

  virtual void notify_item_active(view* v, element* menu, element* item, bool deferred);
  virtual bool activate_item(view* v, element* menu, element* item, bool deferred);
  virtual uint32_t submenu_placement() const { return 25; }
  bool set_current_item(view* v, element* menu, element* item, bool deferred);
  bool step_current_item(view* v, element* menu, bool forward);
  void show_submenu(view* v, element* item, element* submenu);
  static void close_after_click(view* v, element* item, element* menu);
};

class menu_bar_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("menu-bar"); }
  int type_code() const override { return CTL_MENUBAR; }
  // The bar holds the focus while its popups open and its keys move between items.
  bool is_focusable(const element*) const override { return true; }
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_event(view* v, element* el, event_behavior* e) override;

  virtual uint32_t popup_placement() const { return 18; }
  virtual void show_item_popup(view* v, element* bar, element* item, bool by_mouse);
  bool bar_switch_item(view* v, element* bar, element* item, bool by_mouse);
  bool bar_step_item(view* v, element* bar, bool forward);

  // The item current when keyboard navigation began; compared only, never followed.
  const element* keyboard_item = nullptr;
};

class popup_menu_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("popup-menu"); }
  int type_code() const override { return CTL_POPUP_MENU; }
  bool on_event(view* v, element* el, event_behavior* e) override;
  bool on_focus(view* v, element* el, event_focus* e) override;
  bool on_timer(view* v, element* el, uint64_t key, int kind) override;
  bool on_method_call(view* v, element* el, call_record& rec) override;

  virtual void prepare_items(view* v, element* owner, element* popup);
  void open_popup(view* v, element* owner, bool by_mouse);
  element* find_popup(view* v, element* owner);
  element* current_item(view* v, element* owner);

  bool popup_ready = false;
};

class popup_selector_ctl : public popup_menu_ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("popup-selector"); }
  bool attach(view* v, element* el) override;
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool intrinsic_width(view* v, element* el, int32_t& out) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  void prepare_items(view* v, element* owner, element* popup) override;
  void update_selector_caption(view* v, element* owner);
};

void register_menu_behaviors();

}  // namespace behavior
}  // namespace html
