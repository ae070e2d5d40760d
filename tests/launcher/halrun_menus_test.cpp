// halrun on a real X server with a native menu bar made from menu markup: the bar is drawn above
// the page, a click on a bar item opens its submenu as a popup window, and clicking an item there or
// an item of the bar itself runs its LI's script handler.
#include "halrun_window.h"

namespace {

using halrun_test::shot;

const char menus_page[] = R"(<html><head><style>
  html, body { margin: 0; background: white }
  div { position: absolute; width: 40px; height: 40px; background: white }
</style></head><body>
  <menu#bar style="behavior: sys-menu-bar">
    <li#file>File<menu style="behavior: sys-menu"><li#new>New</li><hr><li#open>Open</li></menu></li>
    <li#help>Help</li>
  </menu>
  <div#opened style="left: 100px; top: 100px"></div>
  <div#helped style="left: 200px; top: 100px"></div>
  <script>
    document.$('#open').on('click', () => document.$('#opened').style.background = 'rgb(0,160,0)');
    document.$('#help').on('click', () => document.$('#helped').style.background = 'rgb(0,160,0)');
  </script>
</body></html>)";

constexpr uint32_t menu_handled_green = 0x00A000, menu_page_white = 0xFFFFFF;

class HalrunMenus : public halrun_test::HalrunWindow {
 protected:
  void SetUp() override { start(menus_page); }
  void click(int x, int y) {
    xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y) +
            " click 1");
  }
};

// The X window holds the bar (20 px) above the page: the page's pixel (x, y) shows at (x, y + 20).
TEST_F(HalrunMenus, ClickingSysMenuBarItemsRunsTheirHandlers) {
  // The bar is drawn in the menu bar colour, not in the page's white, and the page starts below it.
  shot first = wait_for(120, 120, menu_page_white);
  ASSERT_EQ(first.at(120, 120), menu_page_white) << "the page did not show";
  EXPECT_NE(first.at(300, 10), menu_page_white) << "no menu bar above the page";
  click(15, 10);  // File: its menu opens below the bar
  usleep(800000);
  std::system(("DISPLAY=" + server.display() + " import -window root /tmp/halrun_menu_open.png 2>/dev/null").c_str());
  click(30, 20 + 1 + 20 + 8 + 10);  // past "New" and the separator: "Open"
  EXPECT_EQ(wait_for(120, 120, menu_handled_green).at(120, 120), menu_handled_green) << "no click from the submenu's item";
  click(60, 10);  // Help, an item of the bar itself
  EXPECT_EQ(wait_for(220, 120, menu_handled_green).at(220, 120), menu_handled_green) << "no click from the bar's item";
}

const char context_page[] = R"(<html><head><style>
  html, body { margin: 0; background: white }
  #target { position: absolute; left: 0; top: 0; width: 300px; height: 150px; background: rgb(0,0,160);
            context-menu: "#m" }
  #ed { position: absolute; left: 0; top: 200px; width: 300px; height: 100px; context-menu: "#m" }
  #result { position: absolute; left: 400px; top: 0; width: 40px; height: 40px; background: white }
</style></head><body>
  <menu.popup#m><li#paint>Paint</li><li#other>Other</li></menu>
  <div#target></div>
  <htmlarea#ed><p>editor text</p></htmlarea>
  <div#result></div>
  <script>
    let n = 0;
    document.$('#paint').on('click', () => document.$('#result').style.background = ++n == 1 ? 'rgb(0,160,0)' : 'rgb(160,0,0)');
  </script>
</body></html>)";

class HalrunContextMenus : public halrun_test::HalrunWindow {
 protected:
  void SetUp() override { start(context_page); }
  void click(int x, int y, int button) {
    xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y) +
            " click " + std::to_string(button));
  }
};

// A right click opens the element's context menu at the pointer, over a plain element, where
// choosing its first item runs the item's handler, and over a rich-text editor.
TEST_F(HalrunContextMenus, ARightClickOpensTheContextMenuAtThePointer) {
  ASSERT_EQ(wait_for(100, 100, 0x0000A0).at(100, 100), 0x0000A0u) << "the page did not show";
  click(50, 50, 3);
  usleep(800000);
  click(70, 60, 1);  // the menu's first item, just below and right of the pointer
  EXPECT_EQ(wait_for(420, 20, 0x00A000).at(420, 20), 0x00A000u) << "no menu over the plain element";
  // Over the editor the menu shows where the pointer is, on the editor's white.
  click(50, 250, 1);
  click(50, 250, 3);
  shot menu = wait_until([](const shot& s) { return s.at(115, 288) != 0xFFFFFF; });
  EXPECT_NE(menu.at(115, 288), 0xFFFFFFu) << "no menu over the editor";
}

}  // namespace
