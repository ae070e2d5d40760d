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
#include "dom/tag_table.h"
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

// Shows an element of a loaded page as a popup below another and answers the popup's X window
// (0 when none opened); the page's window is drawn first.
struct shown_popup_page {
  HWINDOW w = nullptr;
  tool::handle<html::host_view> v;
  html::element* popup = nullptr;
  html::element* anchor = nullptr;
};

bool load_shown_popup_page(shown_popup_page& p, const std::string& html) {
  halvir_rect placed = {100, 80, 500, 380};
  p.w = popup_api()->create_window(HALVIR_WINDOW_TITLEBAR | HALVIR_WINDOW_RESIZEABLE, &placed, nullptr, nullptr, nullptr);
  if (!p.w) return false;
  if (popup_api()->load_html(p.w, reinterpret_cast<const uint8_t*>(html.data()), uint32_t(html.size()), u"file:///app/") != 1)
    return false;
  popup_api()->show_window(p.w, 1);
  settle();
  popup_api()->render_window(p.w, nullptr, 0);
  settle();
  p.v = html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(p.w)));
  if (!p.v) return false;
  p.popup = p.v->document()->find_by_id(tool::wchars(u"pop"), false, true);
  p.anchor = p.v->document()->find_by_id(tool::wchars(u"anchor"), false, true);
  // Without one of its own, the popup a control built inside the anchor.
  for (html::element* c = p.anchor ? p.anchor->first_element_child() : nullptr; c && !p.popup;
       c = c->next_element_sibling())
    if (c->tag == html::TAG_POPUP) p.popup = c;
  return p.popup && p.anchor;
}

// The share of a window's pixels (taken from the server) equal to a colour.
double window_share(const test::xvfb& server, const std::string& png, HWND h, uint32_t rgb) {
  sys::x11::native_info shown = sys::x11::describe(h);
  if (!shown.id || !server.screenshot(png, shown.id)) return -1;
  return share_of(png, rgb);
}

// What a popup holds is drawn in its window whatever its display: inline blocks and text lines of
// the popup's own inline content, blocks, and content below an inline-block anchor with text of
// its own; the anchor's text is still drawn in the page while the popup is open and after it closed.
TEST(ApiDisplay, PopupWindowDrawsItsInlineContent) {
  if (!test::xvfb::available() || std::system("command -v import >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Xvfb or ImageMagick is not installed";
  test::xvfb server;
  ASSERT_TRUE(server.start(800, 600));
  setenv("DISPLAY", server.display().c_str(), 1);
  std::string error;
  ASSERT_TRUE(server.install_driver(&error)) << error;
  test_support::temp_dir dir;

  const std::string red_box = "<span style='display:inline-block;width:100px;height:40px;background:rgb(255,0,0)'></span>";
  const std::string red_text = "<span style='font:bold 40px sans-serif;color:rgb(255,0,0)'>MMMM</span>";
  struct row {
    const char* name;
    std::string anchor_open, anchor_close;  // the popup sits inside these
    std::string content;
    double least;  // the share of red the popup window shows at least
    bool anchor_text = false;  // the anchor shows blue text of its own (a drop-down: its caption)
  } rows[] = {
      {"inline block", "<div id=anchor style='margin:20px;width:100px;height:20px'></div>", "", red_box, 0.4},
      {"inline text", "<div id=anchor style='margin:20px;width:100px;height:20px'></div>", "", red_text, 0.03},
      {"block", "<div id=anchor style='margin:20px;width:100px;height:20px'></div>", "",
       "<div style='width:100px;height:40px;background:rgb(255,0,0)'></div>", 0.4},
      {"inside an inline-block anchor with text",
       "<span id=anchor style='display:inline-block;margin:20px;font:bold 30px sans-serif;color:rgb(0,0,255)'>MMMM",
       "</span>", red_box, 0.4, true},
      {"inside an inline-block anchor of inline blocks",
       "<span id=anchor style='display:inline-block;margin:20px'><span style='display:inline-block;font:bold 30px "
       "sans-serif;color:rgb(0,0,255)'>MMMM</span><span style='display:inline-block;width:14px;height:10px'></span>",
       "</span>", red_box, 0.4, true},
      {"a drop-down's list",
       "<select id=anchor style='margin:20px;font:bold 30px sans-serif;color:rgb(0,0,255)'>"
       "<option style='color:rgb(255,0,0)'>MMMM</option><option selected>MMMM</option>",
       "</select>", "", 0.02, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string pop = r.content.empty() ? "" : "<div id=pop style='display:none;width:140px;height:60px;background:white'>" + r.content + "</div>";
    bool inside = !r.anchor_close.empty();
    std::string html = "<html style='margin:0;background:white'><head><style>#pop:popup { display:block }</style>"
                       "</head><body style='margin:0'>" + r.anchor_open + (inside ? pop : "") + r.anchor_close +
                       (inside ? "" : pop) + "</body></html>";
    shown_popup_page p;
    ASSERT_TRUE(load_shown_popup_page(p, html));
    std::string page_png = dir.path() + "/page.png";
    double anchor_text = window_share(server, page_png, p.w, 0x0000FF);
    if (r.anchor_text) EXPECT_GT(anchor_text, 0.004) << "the anchor's own text is not drawn on the first layout";
    ASSERT_EQ(popup_api()->show_popup(reinterpret_cast<HELEMENT>(p.popup), reinterpret_cast<HELEMENT>(p.anchor), 2, 0, 0),
              1);
    settle();
    HWND popup = popup_window();
    ASSERT_NE(popup, nullptr);
    std::string png = dir.path() + "/popup.png";
    double red = 0;
    for (int attempt = 0; attempt < 20 && red < r.least; ++attempt) {
      red = window_share(server, png, popup, 0xFF0000);
      if (red < r.least) settle(2);
    }
    EXPECT_GE(red, r.least) << "the popup's content is not drawn in its window";
    popup_api()->render_window(p.w, nullptr, 0);
    settle();
    if (anchor_text > 0)
      EXPECT_GT(window_share(server, page_png, p.w, 0x0000FF), anchor_text / 2)
          << "the anchor's own text is drawn while its popup is open";
    EXPECT_EQ(popup_api()->hide_popup(reinterpret_cast<HELEMENT>(p.popup)), 1);
    settle(5);
    popup_api()->render_window(p.w, nullptr, 0);
    settle();
    if (anchor_text > 0)
      EXPECT_GT(window_share(server, page_png, p.w, 0x0000FF), anchor_text / 2)
          << "the anchor's own text is drawn again once the popup closed";
    DestroyWindow(p.w);
    settle(3);
  }
  sys::x11::uninstall();
  unsetenv("DISPLAY");
}

}  // namespace
