// Windows made through the host table on a real X server (Xvfb): a launcher-style main window is
// created hidden, shown by the host, and carries the frame the flags ask for.
#include <gtest/gtest.h>

#include <cstdlib>
#include "api/halvir.h"
#include "base/value_text.h"
#include "dom/css_property.h"
#include "style/cascade/style_values.h"
#include "style/sheets/element_cascade.h"
#include "view/host_view.h"
#include "support/xvfb.h"
#include "sys/user/message.h"
#include "sys/user/window.h"
#include "sys/user/x11_driver.h"

namespace {

TEST(ApiWindows, MainWindowOnARealDisplay) {
  if (!test::xvfb::available()) GTEST_SKIP() << "Xvfb is not installed";
  test::xvfb server;
  ASSERT_TRUE(server.start(800, 600));
  setenv("DISPLAY", server.display().c_str(), 1);
  const halvir_host_api* api = HalvirAPI();
  ASSERT_NE(api->create_window, nullptr);

  uint32_t flags =
      HALVIR_WINDOW_TITLEBAR | HALVIR_WINDOW_RESIZEABLE | HALVIR_WINDOW_CONTROLS | HALVIR_WINDOW_MAIN;
  halvir_rect inverted = {300, 300, 100, 100};  // behaves as no rectangle
  HWINDOW w = api->create_window(flags, &inverted, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(IsWindowVisible(w));  // hidden until the host shows it
  ASSERT_EQ(api->show_window(w, 1), 1);
  sys::x11::process_events();
  sys::x11::native_info shown = sys::x11::describe(w);
  EXPECT_NE(shown.id, 0u);
  EXPECT_TRUE(shown.viewable);
  EXPECT_GT(shown.rect.right - shown.rect.left, 0);

  halvir_rect placed = {40, 50, 440, 350};
  HWINDOW child_owner = api->create_window(HALVIR_WINDOW_TITLEBAR, &placed, nullptr, nullptr, w);
  ASSERT_NE(child_owner, nullptr);
  RECT r;
  GetWindowRect(child_owner, &r);
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_EQ(r.bottom - r.top, 300);

  DestroyWindow(child_owner);
  DestroyWindow(w);
  unsetenv("DISPLAY");
}

}  // namespace

namespace {

// A document loaded into a window takes its STYLE and LINK sheets, in their order, before its
// elements are styled.
TEST(ApiWindows, LoadedDocumentsReadTheirSheets) {
  const halvir_host_api* api = HalvirAPI();
  HWINDOW w = api->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  const char page[] =
      "<html><head><link rel=\"stylesheet\" href=\"data:text/css,%23a{width:33px}%20%23b{width:1px}\">"
      "<style>#b { width: 44px }</style></head>"
      "<body><div id=a>a</div><div id=b>b</div></body></html>";
  ASSERT_EQ(
      api->load_html(w, reinterpret_cast<const uint8_t*>(page), uint32_t(sizeof page - 1), u"file:///app/"), 1);
  tool::handle<html::host_view> v =
      html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(w)));
  ASSERT_TRUE(v);
  html::element* doc = v->document();
  ASSERT_NE(doc, nullptr);
  struct row {
    const char16_t* id;
    const char* width;
  } rows[] = {{u"a", "33px"}, {u"b", "44px"}};
  for (const row& r : rows) {
    html::element* e = doc->find_by_id(tool::wchars(r.id), false, true);
    ASSERT_NE(e, nullptr);
    html::style* s = html::as_style_record(e->used_style_for(v));
    ASSERT_NE(s, nullptr);
    tool::string width = tool::to_string(html::get_style_property(*s, html::css_property::PROP_WIDTH));
    EXPECT_EQ(std::string(width.c_str()), r.width) << r.width;
  }
  DestroyWindow(w);
}

}  // namespace
