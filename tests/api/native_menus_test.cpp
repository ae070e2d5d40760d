// Native menus made from menu markup ("sys-menu", "sys-menu-bar"): the window manager's menu
// bar and submenus they build, items chosen as a user chooses them (WM_COMMAND) reaching the LI's
// script handler, rebuilds; and the DWM side of the window's frame types.
#include "base/func_proxy.h"
#include "host_document.h"
#include "platform/windows/window.h"
#include "sys/dwm/dwmapi.h"
#include "sys/kernel/module.h"
#include "sys/user/headless.h"
#include "sys/user/menu.h"
#include "view/event.h"

namespace test_api {
namespace {

std::string menu_text(HMENU m, int position) {
  std::u16string t = sys::menu_item_text(m, position);
  return tool::ustring_to_utf8(tool::wchars(t.data(), t.size())).c_str();
}

class NativeMenus : public HostDocument {
 protected:
  void TearDown() override {
    sys::restore_modules();
    mswin::reset_bindings();
    HostDocument::TearDown();
  }
  UINT command_of(const char16_t* id) { return UINT(uint16_t(by_id(id)->uid)); }
  void rebuild(const char16_t* id) {
    tool::handle<html::event_behavior> e(new html::event_behavior(by_id(id), by_id(id), 21, 0));
    v->send_event(e.ptr());
  }
};

constexpr const char* MENU_PAGE =
    "<html><body><menu#bar style='behavior:sys-menu-bar'>"
    "<li#file>File<menu#filemenu style='behavior:sys-menu'><li#open accesskey='^KeyO'>Open</li><hr>"
    "<li#chk type=checkbox>Check</li><li#plain type=other>Other</li></menu></li>"
    "<splitter/><li#help><span>Help</span></li><li#empty></li><splitter/></menu><div#log></div>"
    "<script>for (const id of ['open', 'help']) document.$('#' + id).on('click', function () {"
    " document.$('#log').textContent += this.id + ';' });</script></body></html>";

TEST_F(NativeMenus, MarkupBuildsTheWindowsMenuBarAndSubmenus) {
  load(MENU_PAGE);
  pump();
  HMENU bar = GetMenu(w);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  EXPECT_EQ(menu_text(bar, 0), "File");
  EXPECT_EQ(menu_text(bar, 1), "Help");  // the first text of its first child element
  EXPECT_EQ(menu_text(bar, 2), "");      // an LI without children
  // A SPLITTER starts a column at the next item; one at the end does nothing.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) & MF_MENUBARBREAK, 0u);
  EXPECT_NE(GetMenuState(bar, 1, MF_BYPOSITION) & MF_MENUBARBREAK, 0u);
  EXPECT_EQ(GetMenuState(bar, 2, MF_BYPOSITION) & MF_MENUBARBREAK, 0u);
  EXPECT_EQ(GetMenuItemID(bar, 1), command_of(u"help"));
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(menu_text(file, 0), "Open\tCtrl+O");
  EXPECT_NE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
  // A check mark for a checked "checkbox" item only, not for another type.
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) & MF_CHECKED, 0u);
  for (const char16_t* id : {u"chk", u"plain"}) v->change_element_state(by_id(id), html::state_bits::CHECKED, true);
  rebuild(u"filemenu");
  EXPECT_NE(GetMenuState(file, 2, MF_BYPOSITION) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(file, 3, MF_BYPOSITION) & MF_CHECKED, 0u);
  // The accessibility role of an LI under a native menu is a menu item.
  EXPECT_EQ(by_id(u"bar")->control_type_in(v), 28);
  EXPECT_EQ(by_id(u"filemenu")->control_type_in(v), 29);
}

TEST_F(NativeMenus, ChosenItemsRunTheirLIsHandlers) {
  load(MENU_PAGE);
  pump();
  logged();
  ASSERT_TRUE(sys::choose_menu_item(w, command_of(u"open")));  // in a submenu
  pump();
  EXPECT_EQ(logged(), "open;");
  ASSERT_TRUE(sys::choose_menu_item(w, command_of(u"help")));
  pump();
  EXPECT_EQ(logged(), "help;");
  // Not a menu command (a control notification), or no item with the id: left alone.
  mswin::window* mw = mswin::window::from_hwnd(w).ptr();
  EXPECT_FALSE(mw->menu_bar_command(WPARAM(command_of(u"help")) | (WPARAM(1) << 16), 0));
  EXPECT_FALSE(sys::choose_menu_item(w, UINT(uint16_t(command_of(u"help") + 7777))));
  // The default action of an item is a click too.
  tool::handle<html::event_behavior> e(new html::event_behavior(by_id(u"help"), by_id(u"help"), 146, 0));
  v->send_event(e.ptr());
  pump();
  EXPECT_EQ(logged(), "help;");
  // With the menu-bar element gone, commands are no longer taken.
  EXPECT_EQ(run("document.$('#bar').remove(); 1"), "1");
  pump();
  EXPECT_FALSE(mw->menu_bar_command(WPARAM(command_of(u"log")), 0));
}

// The user's way: the bar drawn in the window's frame, a click on "File" opens its submenu, a click
// on "Open" there runs the LI's handler, and so does a click on "Help" in the bar itself.
TEST_F(NativeMenus, ClicksOnTheWindowsBarRunTheLIsHandlers) {
  load(MENU_PAGE);
  ShowWindow(w, SW_SHOW);
  pump();
  logged();
  HMENU bar = GetMenu(w);
  ASSERT_NE(bar, nullptr);
  auto click_item = [&](HMENU menu, UINT item) {
    RECT r{};
    ASSERT_TRUE(GetMenuItemRect(w, menu, item, &r)) << item;
    sys::headless::click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    pump();
  };
  click_item(bar, 0);
  ASSERT_EQ(sys::open_menu_windows().size(), 1u);
  click_item(GetSubMenu(bar, 0), 0);
  EXPECT_EQ(logged(), "open;");
  EXPECT_TRUE(sys::open_menu_windows().empty());
  click_item(bar, 1);
  EXPECT_EQ(logged(), "help;");
}

TEST_F(NativeMenus, RebuildsLeaveExactlyTheNewItems) {
  load(MENU_PAGE);
  pump();
  HMENU bar = GetMenu(w);
  EXPECT_EQ(run("document.$('#help').remove(); document.$('#empty').remove(); 1"), "1");
  rebuild(u"bar");
  EXPECT_EQ(GetMenu(w), bar);  // the same handle, built again
  ASSERT_EQ(GetMenuItemCount(bar), 1);
  EXPECT_EQ(menu_text(bar, 0), "File");
  // Thousands of items.
  EXPECT_EQ(run("const m = document.$('#filemenu'); for (let i = 0; i < 3000; ++i) m.append(<li>{'Item ' + i}</li>); 1"),
            "1");
  rebuild(u"filemenu");
  HMENU file = GetSubMenu(bar, 0);
  EXPECT_EQ(GetMenuItemCount(file), 3004);
  EXPECT_EQ(menu_text(file, 3003), "Item 2999");
}

TEST_F(NativeMenus, FrameTypesSetTheirDwmEffects) {
  load("<html><body>frame</body></html>");
  mswin::window* mw = mswin::window::from_hwnd(w).ptr();
  ASSERT_TRUE(mw);
  MARGINS m{};
  struct row {
    int type;
    MARGINS margins;
  } rows[] = {{4, {1, 1, 1, 1}}, {0, {1, 1, 1, 1}}, {1, {1, 1, 1, 1}}, {2, {0, 0, 0, 0}}, {3, {1, 0, 0, 0}}};
  for (const row& r : rows) {
    ASSERT_TRUE(mw->set_frame_type(r.type));
    ASSERT_TRUE(sys::dwm::frame_margins(w, m)) << r.type;
    EXPECT_EQ(m.cxLeftWidth, r.margins.cxLeftWidth) << r.type;
    EXPECT_EQ(m.cxRightWidth, r.margins.cxRightWidth) << r.type;
    EXPECT_EQ(m.cyTopHeight, r.margins.cyTopHeight) << r.type;
    EXPECT_EQ(m.cyBottomHeight, r.margins.cyBottomHeight) << r.type;
  }
  DWORD policy = 0;
  ASSERT_TRUE(sys::dwm::window_attribute(w, DWMWA_NCRENDERING_POLICY, policy));
  EXPECT_EQ(policy, DWMNCRP_ENABLED);
  // "solid" when not in force changes nothing; without DWM's function nothing happens.
  EXPECT_TRUE(mw->set_frame_effect(2, 0));
  sys::remove_function(u"dwmapi.dll", "DwmExtendFrameIntoClientArea");
  mswin::reset_bindings();
  EXPECT_FALSE(mw->set_frame_effect(4, 4));
}

}  // namespace
}  // namespace test_api
