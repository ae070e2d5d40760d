// A window's menu bar in its frame: the client area gives up the bar's height, the bar's items lie
// in a row above it and answer HTMENU, and the mouse and keys open submenus as popup windows and
// choose items (WM_COMMAND), as the user works them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sys/user/headless.h"
#include "sys/user/input.h"
#include "sys/user/menu.h"
#include "sys/user/message.h"
#include "sys/user/metrics.h"
#include "sys/user/syscolor.h"
#include "sys/user/window.h"

namespace {

std::vector<WPARAM>* menu_commands = nullptr;
std::vector<UINT>* menu_owner_keys = nullptr;

LRESULT CALLBACK menu_owner_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && menu_commands) menu_commands->push_back(wparam);
  if (message == WM_KEYDOWN && menu_owner_keys) menu_owner_keys->push_back(UINT(wparam));
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

enum : UINT { OPEN = 11, CLOSE = 12, HELP = 13, DEEP = 14, GREY = 15, MANY = 100 };

class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::headless::reset_input();
    menu_commands = &commands;
    menu_owner_keys = &keys;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = menu_owner_proc;
    wc.lpszClassName = u"MenuOwner";
    RegisterClassExW(&wc);
    hwnd = CreateWindowExW(0, u"MenuOwner", u"menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 400, nullptr,
                           nullptr, nullptr, nullptr);
    // File: Open, a separator, Close, More > Deep, a greyed item; Help is an item of the bar itself.
    bar = CreateMenu();
    file = CreatePopupMenu();
    more = CreatePopupMenu();
    AppendMenuW(more, MF_STRING, DEEP, u"Deep");
    AppendMenuW(file, MF_STRING, OPEN, u"&Open\tCtrl+O");
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING, CLOSE, u"Close");
    AppendMenuW(file, MF_POPUP, UINT_PTR(more), u"More");
    AppendMenuW(file, MF_STRING | MF_GRAYED, GREY, u"Grey");
    AppendMenuW(bar, MF_POPUP, UINT_PTR(file), u"File");
    AppendMenuW(bar, MF_STRING, HELP, u"Help");
    pump();
  }
  void TearDown() override {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    DestroyMenu(bar);
    UnregisterClassW(u"MenuOwner", nullptr);
    pump();
    menu_commands = nullptr;
    menu_owner_keys = nullptr;
  }
  void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  RECT item_rect(HMENU menu, UINT item) {
    RECT r{};
    EXPECT_TRUE(GetMenuItemRect(hwnd, menu, item, &r)) << item;
    return r;
  }
  void click_item(HMENU menu, UINT item) {
    RECT r = item_rect(menu, item);
    sys::headless::click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    pump();
  }
  void hover_item(HMENU menu, UINT item) {
    RECT r = item_rect(menu, item);
    sys::headless::mouse_move((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    pump();
  }
  void press(UINT vk) {
    sys::headless::key_press(vk);
    pump();
  }
  std::vector<WPARAM> chosen() {
    std::vector<WPARAM> out;
    out.swap(commands);
    return out;
  }

  HWND hwnd = nullptr;
  HMENU bar = nullptr, file = nullptr, more = nullptr;
  std::vector<WPARAM> commands;
  std::vector<UINT> keys;
};

TEST_F(MenuBarTest, TheBarTakesItsHeightFromTheClientAreaAndLaysItsItemsInARow) {
  RECT before{}, window_before{};
  GetClientRect(hwnd, &before);
  GetWindowRect(hwnd, &window_before);
  POINT top_before{0, 0};
  ClientToScreen(hwnd, &top_before);
  ASSERT_TRUE(SetMenu(hwnd, bar));
  const int bar_h = GetSystemMetrics(SM_CYMENU);
  EXPECT_EQ(sys::menu_bar_height(hwnd), bar_h);
  RECT after{}, window_after{};
  GetClientRect(hwnd, &after);
  GetWindowRect(hwnd, &window_after);
  EXPECT_EQ(after.bottom, before.bottom - bar_h);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(window_after.top, window_before.top);
  EXPECT_EQ(window_after.bottom, window_before.bottom);
  POINT top{0, 0};
  ClientToScreen(hwnd, &top);
  EXPECT_EQ(top.y, top_before.y + bar_h);

  // The items lie side by side from the client area's left edge, right above it.
  RECT f = item_rect(bar, 0), h = item_rect(bar, 1);
  EXPECT_EQ(f.left, top.x);
  EXPECT_EQ(f.right, h.left);
  EXPECT_GT(f.right - f.left, 0);
  EXPECT_GT(h.right - h.left, 0);
  for (const RECT& r : {f, h}) {
    EXPECT_EQ(r.top, top.y - bar_h);
    EXPECT_EQ(r.bottom, top.y);
  }
  RECT none{};
  EXPECT_FALSE(GetMenuItemRect(hwnd, bar, 2, &none));
  EXPECT_FALSE(GetMenuItemRect(hwnd, file, 0, &none));  // not open
  EXPECT_EQ(MenuItemFromPoint(hwnd, bar, POINT{h.left + 1, h.top + 1}), 1);
  EXPECT_EQ(MenuItemFromPoint(hwnd, bar, POINT{top.x + 1, top.y + 1}), -1);

  struct hit_row {
    POINT at;
    LRESULT code;
  } hits[] = {
      {{f.left + 2, f.top + 2}, HTMENU},
      {{h.right + 40, h.top + 2}, HTMENU},  // the bar's empty end
      {{top.x + 5, top.y + 5}, HTCLIENT},
      {{top.x + 5, f.top - 5}, HTCAPTION},
  };
  for (const hit_row& row : hits)
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(row.at.x, row.at.y)), row.code)
        << row.at.x << "," << row.at.y;

  // The bar draws its items' texts on the bar colour, as wide as the client area.
  std::vector<uint32_t> px;
  int w = 0, ph = 0;
  ASSERT_TRUE(sys::paint_menu_bar(hwnd, px, w, ph));
  EXPECT_EQ(w, after.right);
  EXPECT_EQ(ph, bar_h);
  COLORREF back = GetSysColor(COLOR_MENUBAR);
  uint32_t back_px = 0xFF000000u | (back & 0xFF) << 16 | (back & 0xFF00) | (back >> 16 & 0xFF);
  size_t inked = 0;
  for (int y = 0; y < ph; ++y)
    for (int x = f.left - top.x; x < h.right - top.x; ++x) inked += px[size_t(y * w + x)] != back_px;
  EXPECT_GT(inked, 20u);
  EXPECT_EQ(px[size_t(w - 1)], back_px);

  // Without the bar the client area is whole again; a child window has no bar.
  ASSERT_TRUE(SetMenu(hwnd, nullptr));
  GetClientRect(hwnd, &after);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_FALSE(sys::paint_menu_bar(hwnd, px, w, ph));
  HWND child = CreateWindowExW(0, u"MenuOwner", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, hwnd, nullptr,
                               nullptr, nullptr);
  EXPECT_EQ(sys::menu_bar_height(child), 0);
}

TEST_F(MenuBarTest, ClicksOpenSubmenusAsPopupWindowsAndChooseItems) {
  ASSERT_TRUE(SetMenu(hwnd, bar));
  pump();
  click_item(bar, 1);  // a bar item without a submenu
  EXPECT_EQ(chosen(), std::vector<WPARAM>{HELP});

  click_item(bar, 0);
  std::vector<HWND> open = sys::open_menu_windows();
  ASSERT_EQ(open.size(), 1u);
  WCHAR cls[16] = {};
  GetClassNameW(open[0], cls, 16);
  EXPECT_EQ(std::u16string(cls), u"#32768");
  EXPECT_TRUE(IsWindowVisible(open[0]));
  RECT popup{}, f = item_rect(bar, 0);
  GetWindowRect(open[0], &popup);
  EXPECT_EQ(popup.left, f.left);
  EXPECT_EQ(popup.top, f.bottom);
  RECT first = item_rect(file, 0);
  EXPECT_TRUE(PtInRect(&popup, POINT{first.left, first.top}));
  // The popup paints its items: the highlight colour shows once the pointer rests on one.
  hover_item(file, 0);
  COLORREF lit = GetSysColor(COLOR_MENUHILIGHT);
  uint32_t lit_px = 0xFF000000u | (lit & 0xFF) << 16 | (lit & 0xFF00) | (lit >> 16 & 0xFF);
  EXPECT_EQ(sys::headless::window_pixel(open[0], first.left - popup.left + 2, first.top - popup.top + 2) & 0xFFFFFF,
            lit_px & 0xFFFFFF);

  // A separator and a greyed item choose nothing and leave the menu open.
  for (UINT inert : {1u, 4u}) {
    click_item(file, inert);
    EXPECT_TRUE(chosen().empty()) << inert;
    EXPECT_EQ(sys::open_menu_windows().size(), 1u) << inert;
  }
  click_item(file, 2);
  EXPECT_EQ(chosen(), std::vector<WPARAM>{CLOSE});
  EXPECT_TRUE(sys::open_menu_windows().empty());
  EXPECT_FALSE(IsWindow(open[0]));

  // Resting on a submenu item opens it beside the item; its item is chosen and every menu closes.
  click_item(bar, 0);
  hover_item(file, 3);
  ASSERT_EQ(sys::open_menu_windows().size(), 2u);
  RECT more_item = item_rect(file, 3), beside{};
  GetWindowRect(sys::open_menu_windows()[1], &beside);
  EXPECT_EQ(beside.left, more_item.right);
  EXPECT_EQ(beside.top, more_item.top);
  click_item(more, 0);
  EXPECT_EQ(chosen(), std::vector<WPARAM>{DEEP});
  EXPECT_TRUE(sys::open_menu_windows().empty());

  // A second press on the open item closes it, and so does a press anywhere else.
  click_item(bar, 0);
  click_item(bar, 0);
  EXPECT_TRUE(sys::open_menu_windows().empty());
  click_item(bar, 0);
  POINT inside{400, 250};  // clear of the open menu
  ClientToScreen(hwnd, &inside);
  sys::headless::click(inside.x, inside.y);
  pump();
  EXPECT_TRUE(sys::open_menu_windows().empty());
  EXPECT_TRUE(chosen().empty());
}

TEST_F(MenuBarTest, KeysMoveThroughTheMenusAndChoose) {
  ASSERT_TRUE(SetMenu(hwnd, bar));
  SetFocus(hwnd);
  pump();
  struct key_row {
    const char* what;
    std::vector<UINT> keys;
    std::vector<WPARAM> chosen;
  } rows[] = {
      {"F10 opens the first menu on its first item", {VK_F10, VK_RETURN}, {OPEN}},
      {"Down skips the separator", {VK_F10, VK_DOWN, VK_RETURN}, {CLOSE}},
      {"Up wraps to the last item, which is greyed", {VK_F10, VK_UP, VK_RETURN, VK_ESCAPE}, {}},
      {"Right opens a submenu", {VK_F10, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}, {DEEP}},
      {"Left closes it again", {VK_F10, VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN}, {CLOSE}},
      {"Right on an item moves along the bar", {VK_F10, VK_RIGHT, VK_RETURN}, {HELP}},
      {"Escape closes", {VK_F10, VK_ESCAPE, VK_RETURN}, {}},
  };
  for (const key_row& row : rows) {
    keys.clear();
    for (UINT vk : row.keys) press(vk);
    EXPECT_EQ(chosen(), row.chosen) << row.what;
    EXPECT_TRUE(sys::open_menu_windows().empty()) << row.what;
    // Keys went to the menus while they were open; once closed, the window has them again.
    press('A');
    EXPECT_FALSE(keys.empty()) << row.what;
    EXPECT_EQ(keys.back(), UINT('A')) << row.what;
    if (row.what[0] == 'E') EXPECT_EQ(keys.size(), 2u) << "Enter after Escape reaches the window";
  }
}

TEST_F(MenuBarTest, AMenuOfThousandsOfItemsOpensInColumnsOnTheScreen) {
  HMENU many = CreatePopupMenu();
  for (UINT i = 0; i < 3000; ++i) AppendMenuW(many, MF_STRING, MANY + i, u"item");
  AppendMenuW(bar, MF_POPUP, UINT_PTR(many), u"Many");
  ASSERT_TRUE(SetMenu(hwnd, bar));
  click_item(bar, 2);
  ASSERT_EQ(sys::open_menu_windows().size(), 1u);
  RECT popup{};
  GetWindowRect(sys::open_menu_windows()[0], &popup);
  EXPECT_LE(popup.bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_GE(popup.top, 0);
  click_item(many, 2999);
  EXPECT_EQ(chosen(), std::vector<WPARAM>{MANY + 2999});
}

}  // namespace
