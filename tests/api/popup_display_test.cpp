// Engine-drawn frames and popups on a real X server (Xvfb): a window whose document draws its own
// caption shows without the window manager's decorations and answers its caption and buttons to
// the non-client hit test; a popup shown through the host table opens an override-redirect X window
// below its anchor whose pixels, taken from the server, are the popup element's. Every wait is
// bounded, so a server that stops answering fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "api/halvir.h"
#include "platform/windows/popup.h"
#include "platform/windows/window.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "sys/d2d/d2d1.h"
#include "sys/kernel/thread.h"
#include "sys/user/headless.h"
#include "sys/user/message.h"
#include "sys/user/window.h"
#include "sys/user/x11_driver.h"
#include "view/host_view.h"

namespace {

const halvir_host_api* popup_api() { return HalvirAPI(); }

void settle(int rounds = 20) { test::settle_x11(rounds); }

BOOL CALLBACK find_popup(HWND h, LPARAM param) {
  char16_t name[64] = {};
  GetClassNameW(h, name, 64);
  if (std::u16string(name) == mswin::POPUP_WINDOW_CLASS ||
      std::u16string(name) == mswin::POPUP_TRANSPARENT_CLASS) {
    *reinterpret_cast<HWND*>(param) = h;
    return FALSE;
  }
  return TRUE;
}

HWND popup_window() {
  HWND found = nullptr;
  EnumWindows(find_popup, LPARAM(&found));
  return found;
}

// The share of a PNG's pixels (opaque RGB) equal to a colour.
double share_of(const std::string& png, uint32_t rgb) {
  UINT w = 0, h = 0;
  std::vector<uint32_t> px;
  if (sys::d2d::read_png(png.c_str(), &w, &h, &px) != S_OK || px.empty()) return 0;
  size_t same = 0;
  for (uint32_t p : px) same += (p & 0xFFFFFF) == rgb;
  return double(same) / double(px.size());
}

TEST(ApiDisplay, EngineFrameAndPopupOnARealServer) {
  if (!test::xvfb::available() || std::system("command -v import >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Xvfb or ImageMagick is not installed";
  test::xvfb server;
  ASSERT_TRUE(server.start(800, 600));
  setenv("DISPLAY", server.display().c_str(), 1);
  // Installed here: the host table chooses its driver once per process, maybe before this test.
  std::string error;
  ASSERT_TRUE(server.install_driver(&error)) << error;
  test_support::temp_dir dir;

  halvir_rect placed = {100, 80, 500, 380};
  HWINDOW w = popup_api()->create_window(HALVIR_WINDOW_TITLEBAR | HALVIR_WINDOW_RESIZEABLE | HALVIR_WINDOW_CONTROLS,
                                   &placed, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  const char page[] =
      "<html style='margin:0;background:white'><body style='margin:0'>"
      "<div id=caption role=window-caption style='height:40px;background:rgb(0,0,255)'>"
      "<div id=close role=window-close style='float:right;width:40px;height:40px;background:black'></div>"
      "</div>"
      "<div id=anchor style='margin:20px;width:100px;height:20px;background:rgb(0,128,0)'></div>"
      "<div id=menu style='width:120px;height:60px;background:rgb(255,0,0)'></div>"
      "</body></html>";
  ASSERT_EQ(
      popup_api()->load_html(w, reinterpret_cast<const uint8_t*>(page), uint32_t(sizeof page - 1), u"file:///app/"),
      1);
  tool::handle<mswin::window> win = mswin::window::from_hwnd(w);
  ASSERT_TRUE(win);
  ASSERT_TRUE(win->set_frame_type(2));
  popup_api()->show_window(w, 1);
  settle();
  popup_api()->render_window(w, nullptr, 0);
  settle();

  // The frame is the document's: no decorations asked of the window manager.
  sys::x11::native_info frame = sys::x11::describe(w);
  ASSERT_NE(frame.id, 0u);
  EXPECT_TRUE(frame.viewable);
  EXPECT_EQ(frame.decorations, 0);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  auto hit = [&](int x, int y) {
    return int(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(WORD(origin.x + x), WORD(origin.y + y))));
  };
  EXPECT_EQ(hit(150, 20), 2);  // the caption moves the window
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(hit(client.right - 20, 20), 1);  // its close button is the document's
  EXPECT_EQ(hit(150, 150), 1);

  // The window on the server shows what the engine painted.
  std::string shot = dir.path() + "/frame.png";
  ASSERT_TRUE(server.screenshot(shot, frame.id));
  EXPECT_GT(share_of(shot, 0x0000FF), 0.05);  // the caption

  // A popup below the anchor, in an X window of its own that places itself.
  tool::handle<html::host_view> v =
      html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(w)));
  ASSERT_TRUE(v);
  html::element* menu = v->document()->find_by_id(tool::wchars(u"menu"), false, true);
  html::element* anchor = v->document()->find_by_id(tool::wchars(u"anchor"), false, true);
  ASSERT_TRUE(menu && anchor);
  ASSERT_EQ(popup_api()->show_popup(reinterpret_cast<HELEMENT>(menu), reinterpret_cast<HELEMENT>(anchor), 2, 0, 0),
            1);
  settle();
  HWND popup = popup_window();
  ASSERT_NE(popup, nullptr);
  sys::x11::native_info shown = sys::x11::describe(popup);
  ASSERT_NE(shown.id, 0u);
  EXPECT_TRUE(shown.override_redirect);
  EXPECT_TRUE(shown.viewable);
  EXPECT_EQ(shown.rect.left, origin.x + 20);
  EXPECT_EQ(shown.rect.top, origin.y + 40 + 20 + 20);
  EXPECT_EQ(shown.rect.right - shown.rect.left, 120);
  EXPECT_EQ(shown.rect.bottom - shown.rect.top, 60);
  std::string popup_shot = dir.path() + "/popup.png";
  ASSERT_TRUE(server.screenshot(popup_shot, shown.id));
  EXPECT_GT(share_of(popup_shot, 0xFF0000), 0.9);

  // Closed through the host table: the X window goes and the element is back in the flow.
  EXPECT_EQ(popup_api()->hide_popup(reinterpret_cast<HELEMENT>(menu)), 1);
  settle(5);
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(sys::x11::describe(popup).id, 0u);
  EXPECT_FALSE(v->is_shown_popup(menu));
  EXPECT_EQ(popup_api()->hide_popup(reinterpret_cast<HELEMENT>(menu)), 0);

  // A popup still open when its window goes is closed with it.
  ASSERT_EQ(popup_api()->show_popup(reinterpret_cast<HELEMENT>(menu), reinterpret_cast<HELEMENT>(anchor), 2, 0, 0),
            1);
  settle(5);
  popup = popup_window();
  ASSERT_NE(popup, nullptr);
  DestroyWindow(w);
  settle(5);
  EXPECT_FALSE(IsWindow(popup));
  sys::x11::uninstall();
  unsetenv("DISPLAY");
}

}  // namespace
