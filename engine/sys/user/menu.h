// Menus: menu bars and popup menus as item lists the window manager keeps (text, command id,
// submenu, separator, check mark, column break), a window's menu bar, and choosing an item, which
// posts WM_COMMAND to the window with the item's id. The headless driver draws no menus; tests
// choose items with sys::choose_menu_item.
#pragma once

#include <string>

#include "sys/user/user_types.h"

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

HMENU WINAPI CreateMenu();
HMENU WINAPI CreatePopupMenu();
// Destroys the menu and its submenus; a window's menu bar is detached first.
BOOL WINAPI DestroyMenu(HMENU menu);
BOOL WINAPI IsMenu(HMENU menu);
// Inserts before the item at `position` (MF_BYPOSITION; a position past the end appends) or
// before the item with that command id. With MF_POPUP `id` is the submenu's handle.
BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text);
BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
// Removes the item; a submenu it held is kept (the caller's to destroy).
BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags);
int WINAPI GetMenuItemCount(HMENU menu);
// The command id of the item at the position; -1 (as UINT) for a submenu or no item.
UINT WINAPI GetMenuItemID(HMENU menu, int position);
HMENU WINAPI GetSubMenu(HMENU menu, int position);
// The item's text cut to the buffer (size - 1 characters and a terminator); its length without
// a buffer.
int WINAPI GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags);
// The item's MF_ flags (for a submenu, its item count in the high byte); -1 (as UINT) for none.
UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags);
HMENU WINAPI GetMenu(HWND hwnd);
BOOL WINAPI SetMenu(HWND hwnd, HMENU menu);
BOOL WINAPI DrawMenuBar(HWND hwnd);

namespace sys {

// The user chose the item with the command id in the window's menu bar (or one of its submenus):
// WM_COMMAND is posted with the id in the low word. False when the bar has no such item.
bool choose_menu_item(HWND hwnd, UINT id);
// The text of the item at the position; empty for none.
std::u16string menu_item_text(HMENU menu, int position);

}  // namespace sys
