// GDI+ windows: the view drawn into the window through a back buffer the size of the paint
// rectangle, layered windows handing over a bitmap of the window rectangle's size, and painting
// into a surface of the caller's.
#include <gtest/gtest.h>

#include "backends/gdiplus/application.h"
#include "backends/gdiplus/window.h"
#include "graphics/image/bitmap.h"
#include "platform/windows/host_window.h"
#include "support/fake_window_view.h"
#include "sys/kernel/command_line.h"
#include "sys/user/headless.h"
#include "sys/user/message.h"
#include "sys/user/paint.h"
#include "sys/user/window.h"

namespace {

test::fake_window_view* gdi_view = nullptr;

html::window_view* make_gdi_fake_view(const mswin::window_params&) {
  gdi_view = new test::fake_window_view();
  return gdi_view;
}

mswin::application* no_direct2d() { return nullptr; }

constexpr uint32_t window_red = 0xFF0000, window_blue = 0x0000FF, window_green = 0x00FF00;

class GdiWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mswin::reset_application_for_tests();
    sys::set_command_line(u"program halvir-gfx=gdi");
    mswin::install_backends({no_direct2d, gdi::make_application, make_gdi_fake_view});
    ASSERT_NE(mswin::get_application(), nullptr);
  }
  void TearDown() override {
    for (HWND h : made)
      if (IsWindow(h)) DestroyWindow(h);
    pump();
    if (mswin::application* app = mswin::get_application()) app->shutdown();
    mswin::reset_application_for_tests();
    mswin::install_backends({});
    sys::set_command_line(u"");
  }
  HWND make(uint32_t flags, int width, int height) {
    mswin::window_params p = mswin::host_window_params(flags, nullptr, nullptr, nullptr, nullptr);
    p.left = 40;
    p.top = 50;
    p.width = width;
    p.height = height;
    p.client_size = true;
    tool::handle<mswin::window> w = mswin::get_application()->create_frame_window(p);
    if (!w) return nullptr;
    made.push_back(w->hwnd());
    view = gdi_view;
    ShowWindow(w->hwnd(), SW_SHOWNORMAL);
    pump();
    return w->hwnd();
  }
  void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  gdi::window* gdi_of(HWND h) { return static_cast<gdi::window*>(mswin::window::from_hwnd(h).ptr()); }
  uint32_t pixel(HWND h, int x, int y) { return sys::headless::window_pixel(h, x, y); }

  std::vector<HWND> made;
  test::fake_window_view* view = nullptr;
};

TEST_F(GdiWindowTest, PaintsGoThroughABackBufferOfThePaintRectangle) {
  HWND h = make(150, 200, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(gdi_of(h)->graphics_layer_name(), "gdi+");
  EXPECT_EQ(pixel(h, 0, 0), window_red);
  EXPECT_EQ(pixel(h, 199, 99), window_blue);
  // A 10 x 10 paint at (100, 50): the document's area there is drawn into a bitmap of that size
  // and copied back at (100, 50), nothing around it.
  view->right = 0xFF00FF00;
  gool::rect clip_seen;
  view->on_draw = [&](gool::graphics* s) { clip_seen = s->clip_rect(); };
  RECT area{100, 50, 110, 60};
  InvalidateRect(h, &area, FALSE);
  UpdateWindow(h);
  pump();
  EXPECT_EQ(clip_seen, gool::rect(100, 50, 110, 60));
  EXPECT_EQ(pixel(h, 100, 50), window_green);
  EXPECT_EQ(pixel(h, 109, 59), window_green);
  EXPECT_EQ(pixel(h, 110, 59), window_blue);
  EXPECT_EQ(pixel(h, 109, 60), window_blue);
  EXPECT_EQ(pixel(h, 99, 55), window_red);
  EXPECT_EQ(gdi_of(h)->current_surface(), nullptr);  // the back buffer's surface goes with the paint
}

TEST_F(GdiWindowTest, LayeredWindowsHandOverABitmapOfTheWindowRectangle) {
  HWND h = make(0x40 | 0x80, 80, 40);  // borderless layered main window
  ASSERT_NE(h, nullptr);
  gool::size drawn;
  view->on_draw = [&](gool::graphics* s) { drawn = s->clip_rect().dimension(); };
  ASSERT_TRUE(gdi_of(h)->paint_layered());
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(drawn, gool::size(r.right - r.left, r.bottom - r.top));
  EXPECT_EQ(pixel(h, 0, 0), window_red);
  EXPECT_EQ(pixel(h, 79, 39), window_blue);
}

TEST_F(GdiWindowTest, PaintIntoDrawsIntoTheGivenSurface) {
  HWND h = make(150, 40, 20);
  ASSERT_NE(h, nullptr);
  tool::handle<gool::bitmap> b(new gool::bitmap(gool::size(40, 20), true, true));
  tool::handle<gdi::bitmap_bits_graphics> s = gdi::bitmap_bits_graphics::make(b, gool::argb(0, 0, 0, 0), 0);
  view->left = 0xFF00FF00;
  ASSERT_TRUE(gdi_of(h)->paint_into(s, gool::rect(0, 0, 10, 20)));
  s = nullptr;
  EXPECT_EQ(b->view().at(5, 5), gool::argb(0, 255, 0));
  EXPECT_EQ(b->view().at(15, 5).alpha, 0);  // outside the given rectangle
  EXPECT_EQ(pixel(h, 5, 5), window_red);           // the window's own pixels are untouched
}

}  // namespace
