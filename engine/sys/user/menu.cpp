/*
 * Keeps menus as handle-keyed lists of items, plus a map from window to menu bar, both guarded by
 * one recursive lock. Calls take the lock, turn the handle into its record with find_menu and name
 * an item by position or command id; an unknown handle gives the call's failure value. A submenu
 * is not nested data: its item holds the other menu's handle, so destroying a menu or searching it
 * for a command follows handles. Changing a window's bar ends in DrawMenuBar and choosing an item
 * ends in a posted WM_COMMAND, both after the lock is released.
 */
#include "sys/user/menu.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "sys/user/message.h"
#include "sys/user/window.h"

namespace {

struct menu_item {
  UINT flags = 0;
  UINT_PTR id = 0;  // the command id, or the submenu's handle with MF_POPUP
  std::u16string text;
};

struct menu_record {
  bool popup = false;
  std::vector<menu_item> items;
};

std::recursive_mutex& menus_lock() {
  static std::recursive_mutex m;
  return m;
}

std::map<HMENU, menu_record>& menus() {
  static std::map<HMENU, menu_record> m;
  return m;
}

std::map<HWND, HMENU>& menu_bars() {
  static std::map<HWND, HMENU> m;
  return m;
}

// The caller must hold menus_lock(). The pointer stays valid while other menus are added, since
// map nodes do not move, but not past the erase of this menu.
menu_record* find_menu(HMENU h) {
  auto it = menus().find(h);
  return it == menus().end() ? nullptr : &it->second;
}

// The counter is stepped under the lock before use, so the first handle is 0x20004 and later ones
// follow 4 apart; destroying a menu does not give its handle back.
HMENU make_menu(bool popup) {
  static uintptr_t next = 0x20000;
  std::lock_guard<std::recursive_mutex> g(menus_lock());
  HMENU h = reinterpret_cast<HMENU>(next += 4);
  menus()[h].popup = popup;
  return h;
}

// The index of the item a position or command id names; -1 for none.
int menu_item_index(menu_record& m, UINT item, UINT flags) {
  if (flags & MF_BYPOSITION) return item < m.items.size() ? int(item) : -1;
  // A command id is matched against plain items only, since a popup's id field holds a handle. The
  // first match wins and submenus are not entered.
  for (size_t i = 0; i < m.items.size(); ++i)
    if (!(m.items[i].flags & (MF_POPUP | MF_SEPARATOR)) && m.items[i].id == item) return int(i);
  return -1;
}

bool menu_has_command(HMENU h, UINT id, int depth) {
  menu_record* m = find_menu(h);
  // The depth limit bounds the recursion even when submenu handles form a loop.
  if (!m || depth > 64) return false;
  for (const menu_item& it : m->items) {
    if (it.flags & MF_SEPARATOR) continue;
    if (it.flags & MF_POPUP) {
      if (menu_has_command(reinterpret_cast<HMENU>(it.id), id, depth + 1)) return true;
    } else if (it.id == id) {
      return true;
    }
  }
  return false;
}

}  // namespace

HMENU WINAPI CreateMenu() { return make_menu(false); }
HMENU WINAPI CreatePopupMenu() { return make_menu(true); }

BOOL WINAPI IsMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> g(menus_lock());
  return find_menu(menu) ? TRUE : FALSE;
}

BOOL WINAPI DestroyMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> g(menus_lock());
  menu_record* m = find_menu(menu);
  if (!m) return FALSE;
  // Submenu handles are copied out first because erasing the menu frees its items. The menu is
  // erased before the recursion, so a loop of submenus ends at a handle that is no longer found.
  std::vector<HMENU> subs;
  for (const menu_item& it : m->items)
    if (it.flags & MF_POPUP) subs.push_back(reinterpret_cast<HMENU>(it.id));
  menus().erase(menu);
  for (auto it = menu_bars().begin(); it != menu_bars().end();)
    it = it->second == menu ? menu_bars().erase(it) : std::next(it);
  for (HMENU s : subs) DestroyMenu(s);
  return TRUE;
}

BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
  std::lock_guard<std::recursive_mutex> g(menus_lock());
  menu_record* m = find_menu(menu);
  if (!m) return FALSE;
  menu_item item;
  // MF_BYPOSITION tells how `position` is read and is no property of the item, so it is not
  // stored.
  item.flags = flags & ~MF_BYPOSITION;
  item.id = id;
  if (text && !(flags & MF_SEPARATOR)) item.text = text;
  // Appending is the default: with 3 items, position 1 inserts at 1, while position 9 or a command
  // id that is not found leaves `at` at 3.
  size_t at = m->items.size();
  if (flags & MF_BYPOSITION) {
    if (position < at) at = position;
  } else if (position != UINT(-1)) {
    int i = menu_item_index(*m, position, flags);
    if (i >= 0) at = size_t(i);
  }
  m->items.insert(m->items.begin() + std::ptrdiff_t(at), std::move(item));
  return TRUE;
}

BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  return InsertMenuW(menu, UINT(-1), flags | MF_BYPOSITION, id, text);
}

BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags) {
  std::lock_guard<std::recursive_mutex> g(menus_lock());
  menu_record* m = find_menu(menu);
  if (!m) return FALSE;
  int i = menu_item_index(*m, position, flags);
  if (i < 0) return FALSE;
  m->items.erase(m->items.begin() + i);
  return TRUE;
}

int WINAPI GetMenuItemCount(HMENU menu) {
  std::lock_guard<std::recursive_mutex> g(menus_lock());
  menu_record* m = find_menu(menu);
  return m ? int(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU menu, int position) {
  std::lock_guard<std::recursive_mutex> g(menus_lock());
  menu_record* m = find_menu(menu);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return UINT(-1);
  const menu_item& it = m->items[size_t(position)];
  return (it.flags & MF_POPUP) ? UINT(-1) : UINT(it.id);
}

HMENU WINAPI GetSubMenu(HMENU menu, int position) {
  std::lock_guard<std::recursive_mutex> g(menus_lock());
  menu_record* m = find_menu(menu);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return nullptr;
  const menu_item& it = m->items[size_t(position)];
  return (it.flags & MF_POPUP) ? reinterpret_cast<HMENU>(it.id) : nullptr;
}

int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags) {
  std::lock_guard<std::recursive_mutex> g(menus_lock());
  menu_record* m = find_menu(menu);
  int i = m ? menu_item_index(*m, item, flags) : -1;
  if (i < 0) return 0;
  const std::u16string& t = m->items[size_t(i)].text;
  if (!buffer || size <= 0) return int(t.size());
  // One place is kept for the terminator: "Close" with a size of 5 copies "Clos" and returns 4.
  size_t n = std::min(t.size(), size_t(size - 1));
  std::copy(t.begin(), t.begin() + std::ptrdiff_t(n), buffer);
  buffer[n] = 0;
  return int(n);
}

UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> g(menus_lock());
  menu_record* m = find_menu(menu);
  int i = m ? menu_item_index(*m, item, flags) : -1;
  if (i < 0) return UINT(-1);
  const menu_item& it = m->items[size_t(i)];
  if (it.flags & MF_POPUP) {
    menu_record* sub = find_menu(reinterpret_cast<HMENU>(it.id));
    // The count is capped at 255 to fit its byte: a submenu with 3 items and only MF_POPUP set
    // gives 0x0310.
    UINT count = sub ? UINT(std::min<size_t>(sub->items.size(), 255)) : 0;
    return (count << 8) | (it.flags & 0xFF);
  }
  return it.flags;
}

HMENU WINAPI GetMenu(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(menus_lock());
  auto it = menu_bars().find(hwnd);
  return it == menu_bars().end() ? nullptr : it->second;
}

BOOL WINAPI SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd)) return FALSE;
  {
    // This scope ends the lock before DrawMenuBar calls into window code. A null menu detaches the
    // bar without destroying it.
    std::lock_guard<std::recursive_mutex> g(menus_lock());
    if (menu && !find_menu(menu)) return FALSE;
    if (menu)
      menu_bars()[hwnd] = menu;
    else
      menu_bars().erase(hwnd);
  }
  return DrawMenuBar(hwnd);
}

BOOL WINAPI DrawMenuBar(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  // The bar shows above the client area where a driver draws it: the frame is recomputed.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

namespace sys {

bool choose_menu_item(HWND hwnd, UINT id) {
  {
    std::lock_guard<std::recursive_mutex> g(menus_lock());
    auto it = menu_bars().find(hwnd);
    if (it == menu_bars().end() || !menu_has_command(it->second, id, 0)) return false;
  }
  return PostMessageW(hwnd, WM_COMMAND, WPARAM(id & 0xFFFF), 0) != FALSE;
}

std::u16string menu_item_text(HMENU menu, int position) {
  std::lock_guard<std::recursive_mutex> g(menus_lock());
  menu_record* m = find_menu(menu);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return {};
  return m->items[size_t(position)].text;
}

}  // namespace sys
