// Native menus made from menu markup: "sys-menu" turns a MENU element into a menu of the window
// manager (LI items, HR separators, a SPLITTER starting a new column, an LI's MENU child its
// submenu), "sys-menu-bar" makes it the menu bar of the window that shows the document. A chosen
// item reaches its LI as a click (the window's WM_COMMAND, mswin::window::menu_bar_command).
#pragma once

#include "dom/ports/control.h"
#include "sys/user/user_types.h"

namespace html {
namespace behavior {

class sys_menu_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("sys-menu"); }
  int type_code() const override { return CTL_MENU; }
  bool attach(view* v, element* el) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  // Builds the menu again from the element's children: new items go in front of the old ones,
  // which are then removed.
  void build(view* v, element* el);
  HMENU handle() const { return menu_; }

 protected:
  // Inserts the item a child makes at the position; false when it makes none.
  bool add_item(view* v, element* child, UINT position, bool column_break);
  HMENU menu_ = nullptr;
};

class sys_menu_bar_ctl : public sys_menu_ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("sys-menu-bar"); }
  int type_code() const override { return CTL_MENUBAR; }
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
};

// The first system-menu control of the element's chain (its style computed first); null if none.
sys_menu_ctl* sys_menu_of(view* v, element* el);

void register_sys_menu_behaviors();

}  // namespace behavior
}  // namespace html
