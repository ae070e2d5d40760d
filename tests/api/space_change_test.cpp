// Virtual desktops reach the page: a window whose script listens to "spacechange" hears each switch
// of the current desktop once, and the window tells whether it is on the current desktop.
#include "host_document.h"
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
}

}  // namespace
}  // namespace test_api
