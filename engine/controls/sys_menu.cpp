/*
 * Builds native window menus from the element children of a menu element and reports chosen items
 * as clicks. Attaching builds the menu, and the rebuild event builds it again into the same
 * handle. A nested menu element has its own control, whose handle add_item puts into the parent's
 * item. The menu bar form differs in that it takes over the menu the window already has, when
 * there is one.
 */
#include "controls/sys_menu.h"

#include "base/symbol_table.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "dom/attribute_names.h"
#include "dom/element.h"
#include "dom/element_state.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "platform/windows/window.h"
#include "sys/user/menu.h"
#include "view/access_keys.h"
#include "view/event.h"

namespace html {
namespace behavior {

namespace {

constexpr uint32_t SYS_MENU_REBUILD = 21;
constexpr uint32_t SYS_MENU_DEFAULT_ACTION = 146;
constexpr uint32_t SYS_MENU_ITEM_CLICK = 11;

// An LI's text: its first child's, when that is text that is not blank, or the first text of its
// first child element.
tool::ustring sys_menu_item_text(element* li) {
  if (li->children.is_empty()) return {};
  node* first = li->children[0].ptr();
  if (element* e = as_element(first)) {
    if (e->children.is_empty()) return {};
    first = e->children[0].ptr();
  }
  if (!first->is_text()) return {};
  return tool::ustring(tool::trim(first->chars()));
}

element* sys_menu_submenu(element* li) {
  for (const tool::handle<node>& n : li->children)
    if (element* e = as_element(n.ptr()); e && e->tag == TAG_MENU) return e;
  return nullptr;
}

mswin::window* sys_menu_window(view* v) { return dynamic_cast<mswin::window*>(v ? v->window_of(nullptr) : nullptr); }

}  // namespace

sys_menu_ctl* sys_menu_of(view* v, element* el) {
  if (!el) return nullptr;
  if (v) el->used_style_for(v);
  for (ctl* c = el->behaviors.ptr(); c; c = c->next.ptr())
    if (auto* m = dynamic_cast<sys_menu_ctl*>(c)) return m;
  return nullptr;
}

bool sys_menu_ctl::attach(view* v, element* el) {
  build(v, el);
  return true;
}

bool sys_menu_ctl::on_event(view* v, element* el, event_behavior* e) {
  uint32_t code = e->code & ~uint32_t(HANDLED);
  if (code == SYS_MENU_REBUILD) {
    build(v, el);
    return true;
  }
  if (code == SYS_MENU_DEFAULT_ACTION && e->target) {
    post_behavior_event(v, e->target.ptr(), e->target.ptr(), SYS_MENU_ITEM_CLICK, 0);
    return true;
  }
  return false;
}

void sys_menu_ctl::build(view* v, element* el) {
  // The handle is created once and kept, because a parent menu or the window may already refer to
  // it.
  if (!menu_) menu_ = CreateMenu();
  UINT position = 0;
  bool column_break = false;
  tool::array<tool::handle<node>> kids = el->children;  // a submenu's style may change the tree
  for (const tool::handle<node>& n : kids) {
    element* child = as_element(n.ptr());
    if (!child) continue;
    if (child->tag == TAG_SPLITTER) {
      // The break goes to the next element child alone; the flag is reset after that child,
      // whether or not it made an item.
      column_break = true;
      continue;
    }
    if (add_item(v, child, position, column_break)) ++position;
    column_break = false;
  }
  // With 3 new items ahead of 5 old ones the count is 8, so index 3 is removed five times.
  // RemoveMenu, unlike DeleteMenu, leaves a submenu's handle alive for the control that holds it.
  for (int left = GetMenuItemCount(menu_); left > int(position); --left) RemoveMenu(menu_, position, MF_BYPOSITION);
}

bool sys_menu_ctl::add_item(view* v, element* child, UINT position, bool column_break) {
  if (child->tag == TAG_HR) return InsertMenuW(menu_, position, MF_SEPARATOR | MF_BYPOSITION, 0, nullptr) != FALSE;
  if (child->tag != TAG_LI) return false;
  tool::ustring text = sys_menu_item_text(child);
  UINT flags = MF_BYPOSITION | (column_break ? MF_MENUBARBREAK : 0);
  if (element* sub = sys_menu_submenu(child)) {
    sys_menu_ctl* c = sys_menu_of(v, sub);
    // With MF_POPUP the id argument carries the submenu's handle instead of a command id.
    return InsertMenuW(menu_, position, flags | MF_POPUP, UINT_PTR(c ? c->handle() : nullptr), text.c_str()) != FALSE;
  }
  tool::ustring type = child->attributes.find(ATTR_TYPE);
  if ((type == u"radio" || type == u"checkbox") && (child->state & state_bits::CHECKED)) flags |= MF_CHECKED;
  tool::ustring key = child->attributes.find(tool::intern_symbol("accesskey"));
  // Windows sets the text after a tab in a column of its own, as is usual for shortcuts.
  if (!key.is_empty()) text = text + tool::wchars(u"\t") + access_key_display_text(key())();
  // WM_COMMAND carries a menu id in 16 bits, hence the narrowed uid.
  return InsertMenuW(menu_, position, flags, UINT_PTR(uint16_t(child->uid)), text.c_str()) != FALSE;
}

bool sys_menu_bar_ctl::attach(view* v, element* el) {
  mswin::window* w = sys_menu_window(v);
  HMENU before = w ? GetMenu(w->hwnd()) : nullptr;
  if (w) w->set_menu_bar_element(el);
  // With a menu already on the window, build refills it in place; with none, build creates one,
  // which is set on the window once it is filled.
  menu_ = before;
  build(v, el);
  if (w && !before) SetMenu(w->hwnd(), menu_);
  return true;
}

// Another element may have become the menu bar since, and then its registration must stay.
void sys_menu_bar_ctl::detach(view* v, element* el) {
  // The native menu stays on the window.
  if (mswin::window* w = sys_menu_window(v))
    if (w->menu_bar_element().ptr() == el) w->set_menu_bar_element(nullptr);
  sys_menu_ctl::detach(v, el);
}

void register_sys_menu_behaviors() {
  behavior_registry::register_factory(new control_factory<sys_menu_ctl>("sys-menu"));
  behavior_registry::register_factory(new control_factory<sys_menu_bar_ctl>("sys-menu-bar"));
}

}  // namespace behavior
}  // namespace html
