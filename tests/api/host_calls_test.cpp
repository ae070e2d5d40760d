// Host calls answer what happened: unknown windows and refused values give 0, a window of another
// thread is shown, destroyed and its loop ended from here, a window keeps its own logical-pixels
// flag, and a document from a network host is refused the archives local documents opened.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include "../net/zip_maker.h"
#include "api/halvir.h"
#include "base/value_text.h"
#include "dom/css_property.h"
#include "platform/windows/application.h"
#include "platform/windows/window.h"
#include "style/cascade/style_values.h"
#include "style/sheets/element_cascade.h"
#include "support/temp_dir.h"
#include "sys/kernel/thread.h"
#include "sys/user/message.h"
#include "sys/user/window.h"
#include "view/host_view.h"

namespace {

const halvir_host_api* calls_api() { return HalvirAPI(); }

tool::handle<html::host_view> view_of(HWINDOW w) {
  return html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(w)));
}

bool load(HWINDOW w, const std::string& html, const char16_t* base = u"file:///app/") {
  return calls_api()->load_html(w, reinterpret_cast<const uint8_t*>(html.data()), uint32_t(html.size()), base) == 1;
}

std::string width_of(html::host_view* v, const char16_t* id) {
  html::element* e = v->document() ? v->document()->find_by_id(tool::wchars(id), false, true) : nullptr;
  if (!e) return "missing";
  html::style* s = html::as_style_record(e->used_style_for(v));
  if (!s) return "unstyled";
  return std::string(tool::to_string(html::get_style_property(*s, html::css_property::PROP_WIDTH)).c_str());
}

TEST(HostCalls, UnknownWindowsAndValuesOutOfRangeAreRefused) {
  HWINDOW w = calls_api()->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  int not_a_window = 0;
  HWINDOW unknown = reinterpret_cast<HWINDOW>(&not_a_window);
  EXPECT_EQ(calls_api()->show_window(unknown, 1), 0);
  EXPECT_EQ(calls_api()->show_window(nullptr, 1), 0);
  EXPECT_EQ(calls_api()->show_window(w, 12), 0);
  EXPECT_EQ(calls_api()->show_window(w, -1), 0);
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_EQ(calls_api()->show_window(w, 1), 1);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(calls_api()->destroy_window(unknown), 0);
  EXPECT_EQ(calls_api()->destroy_window(nullptr), 0);
  EXPECT_EQ(calls_api()->destroy_window(w), 1);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(calls_api()->destroy_window(w), 0) << "gone already";
  EXPECT_EQ(calls_api()->show_window(w, 1), 0);
}

// A host on one thread drives the window another thread made and runs the loop of.
TEST(HostCalls, AnotherThreadsWindowIsShownDestroyedAndItsLoopEnded) {
  std::promise<HWINDOW> made;
  std::promise<int> loop_result;
  std::atomic<DWORD> worker_id{0};
  std::thread worker([&] {
    worker_id = GetCurrentThreadId();
    made.set_value(calls_api()->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr));
    loop_result.set_value(calls_api()->app_exec(HALVIR_APP_RUN_LOOP, 0, nullptr));
  });
  HWINDOW w = made.get_future().get();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(calls_api()->show_window(w, 1), 1);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(calls_api()->destroy_window(w), 1);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(calls_api()->app_exec(HALVIR_APP_QUIT, 7, nullptr), 1);
  std::future<int> result = loop_result.get_future();
  bool ended = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(ended) << "the quit did not reach the loop's thread";
  if (!ended) PostThreadMessageW(worker_id, WM_QUIT, 0, 0);
  worker.join();
  if (ended) EXPECT_EQ(result.get(), 7);
}

// GDI+ draws no windows here: choosing it is refused, and windows are still made.
TEST(HostCalls, AGraphicsLayerThatMakesNoWindowsIsRefused) {
  int before = mswin::graphics_layer();
  EXPECT_EQ(calls_api()->set_option(nullptr, HALVIR_OPTION_GRAPHICS_LAYER, HALVIR_GFX_GDIPLUS), 0);
  EXPECT_EQ(mswin::graphics_layer(), before);
  HWINDOW w = calls_api()->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(w, nullptr);
  if (w) DestroyWindow(w);
}

// The flag is the window's: with it, CSS pixels follow the window's resolution (192 dpi doubles
// them); the other window and the engine-wide default keep theirs.
TEST(HostCalls, LogicalPixelsIsSetPerWindow) {
  HWINDOW with = calls_api()->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  HWINDOW without = calls_api()->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(with && without);
  const std::string page = "<html><body style='margin:0'><div id=a style='width:100px;height:10px'/></body></html>";
  int widths[2] = {0, 0};
  HWINDOW windows[2] = {with, without};
  EXPECT_EQ(calls_api()->set_option(with, HALVIR_OPTION_LOGICAL_PIXELS, 2), 0);
  EXPECT_EQ(calls_api()->set_option(with, HALVIR_OPTION_LOGICAL_PIXELS, 1), 1);
  for (int i = 0; i < 2; ++i) {
    tool::handle<html::host_view> v = view_of(windows[i]);
    ASSERT_TRUE(v);
    v->window()->set_resolution({192, 192});
    ASSERT_TRUE(load(windows[i], page));
    RECT client;
    GetClientRect(windows[i], &client);
    v->window()->on_size(client.right, client.bottom);
    html::element* a = v->document()->find_by_id(tool::wchars(u"a"), false, true);
    ASSERT_NE(a, nullptr);
    widths[i] = a->border_box(v, 4).width();
  }
  EXPECT_TRUE(view_of(with)->logical_pixels());
  EXPECT_FALSE(view_of(without)->logical_pixels());
  EXPECT_EQ(widths[0], 200);
  EXPECT_EQ(widths[1], 100);
  DestroyWindow(with);
  DestroyWindow(without);
}

// A local document opens an archive; a document from a network host may then read the archive no
// more than the file it came from.
TEST(HostCalls, NetworkDocumentsAreRefusedLocalArchives) {
  test_support::temp_dir dir;
  dir.write("vault.zip", test_zip::make({{"index.htm", "<p>vault</p>"}, {"secret.css", "#a { width: 33px }"}}));
  HWINDOW w = calls_api()->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(calls_api()->load_file(w, test_support::wide("file://" + dir / "vault.zip").c_str()), 1);
  tool::handle<html::host_view> v = view_of(w);
  const std::string page = "<html><head><link rel=stylesheet href='file://" + dir / "vault.zip/secret.css" +
                           "'></head><body><div id=a>a</div></body></html>";
  struct row {
    const char16_t* base;
    bool read;
  } rows[] = {{u"http://example.com/app/", false}, {u"file:///app/", true}};
  for (const row& r : rows) {
    ASSERT_TRUE(load(w, page, r.base));
    if (r.read)
      EXPECT_EQ(width_of(v.ptr(), u"a"), "33px");
    else
      EXPECT_NE(width_of(v.ptr(), u"a"), "33px");
  }
  v = nullptr;
  DestroyWindow(w);
}

}  // namespace
