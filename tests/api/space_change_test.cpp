// Virtual desktops reach the page: a window whose script listens to "spacechange" hears each switch
// of the current desktop once, and the window tells whether it is on the current desktop.
#include "host_document.h"
#include <cstdio>
#include <string>
#include "platform/windows/application.h"
#include "platform/windows/window.h"
#include "sys/shell/virtual_desktops.h"

namespace test_api {
namespace {

class SpaceChange : public HostDocument {
 protected:
  void TearDown() override {
    sys::shell::set_virtual_desktops(1, 0);
    HostDocument::TearDown();
  }
};

TEST_F(SpaceChange, AListeningWindowHearsEachDesktopSwitchOnce) {
  sys::shell::set_virtual_desktops(3, 0);
  load("<html><body><div#log></div><script>"
       "Window.this.on('spacechange.mine', () => document.$('#log').textContent += 'space;');"
       "</script></body></html>");
  pump();
  logged();
  sys::shell::switch_virtual_desktop(2);
  pump();
  EXPECT_EQ(logged(), "space;");
  sys::shell::switch_virtual_desktop(2);  // no switch
  pump();
  EXPECT_EQ(logged(), "");

  mswin::window* mw = mswin::window::from_hwnd(w).ptr();
  ASSERT_TRUE(mw);
  EXPECT_EQ(mw->is_on_current_desktop(), 1);  // a window no desktop holds shows on all
  sys::shell::set_window_desktop(w, 2);
  EXPECT_EQ(mw->is_on_current_desktop(), 1);
  sys::shell::switch_virtual_desktop(0);
  pump();
  EXPECT_EQ(logged(), "space;");
  EXPECT_EQ(mw->is_on_current_desktop(), 0);

  // The desktop that holds the window, by its id as braced upper-case text.
  mswin::application* app = mswin::get_application();
  ASSERT_TRUE(app);
  GUID id = sys::shell::virtual_desktop_id(2);
  char expected[40];
  snprintf(expected, sizeof expected, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(id.Data1),
           unsigned(id.Data2), unsigned(id.Data3), id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4],
           id.Data4[5], id.Data4[6], id.Data4[7]);
  EXPECT_EQ(tool::ustring_to_utf8(app->desktop_id(w).get_chars()).c_str(), std::string(expected));
  EXPECT_TRUE(app->desktop_id(nullptr).is_undefined());
}

}  // namespace
}  // namespace test_api
