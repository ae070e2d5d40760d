// Menus: menu bars and popup menus as item lists the window manager keeps (text, command id,
// submenu, separator, check mark, column break), a window's menu bar, and choosing an item, which
// posts WM_COMMAND to the window with the item's id. A top-level window's menu bar sits in its
// frame above the client area (SM_CYMENU high, the client area is that much shorter); the default
// procedure answers HTMENU there, and a click on a bar item opens its submenu as a popup window
// of the class "#32768" (submenus of submenus open beside their item) or chooses the item. While
// menus are open the keyboard goes to them: arrows move, Enter chooses, Escape closes; F10 opens
// the bar's first menu. Tests may also choose items directly with sys::choose_menu_item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/user/user_types.h"

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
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
// The screen rectangle of an item of the window's menu bar or of an open popup menu; FALSE for a
// menu that is neither.
BOOL WINAPI GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect);
// The position of the item of the window's bar or open popup menu under the screen point; -1.
int WINAPI MenuItemFromPoint(HWND hwnd, HMENU menu, POINT point);

namespace sys {

// The user chose the item with the command id in the window's menu bar (or one of its submenus):
// WM_COMMAND is posted with the id in the low word. False when the bar has no such item.
bool choose_menu_item(HWND hwnd, UINT id);
// The text of the item at the position; empty for none.
std::u16string menu_item_text(HMENU menu, int position);
// The height of the window's menu bar: SM_CYMENU for a top-level window with a menu, else 0.
int menu_bar_height(HWND hwnd);
// The window's menu bar drawn in 32-bit pixels (rows top-down), as wide as the client area; false
// without a bar. Drivers that show windows draw it above the client area.
bool paint_menu_bar(HWND hwnd, std::vector<uint32_t>& pixels, int& width, int& height);
// The popup menu windows now open, outermost first.
std::vector<HWND> open_menu_windows();

namespace user {
// Input hooks of the window manager: a press outside the open menus (not on their window's bar)
// closes them; while menus are open a key goes to the innermost one (true: taken).
void menu_press(HWND target, LRESULT hit);
bool menu_key(UINT vk, bool down);
// The default procedure's part: HTMENU over the bar, clicks and moves on it, F10, WM_CANCELMODE.
bool menu_default_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
}  // namespace user

}  // namespace sys
