// Direct2D windows: the view drawn into the window's pixels, device loss and other failures,
// layered windows, bad sizes, and the same windows shown through the X11 driver under Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>

#include "backends/direct2d/popup.h"
#include "backends/direct2d/application_plus.h"
#include "backends/direct2d/window.h"
#include "dom/element.h"
#include "dom/tag_table.h"
#include "sys/gdi/gdi.h"
#include "platform/windows/host_window.h"
#include "support/fake_window_view.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "sys/d2d/d2d1.h"
#include "sys/d3d11/d3d11.h"
#include "sys/fail.h"
#include "sys/kernel/command_line.h"
#include "sys/kernel/thread.h"
#include "sys/user/headless.h"
#include "sys/user/message.h"
#include "sys/user/paint.h"
#include "sys/user/window.h"
#include "sys/user/x11_driver.h"

namespace {

test::fake_window_view* g_view = nullptr;

html::window_view* make_fake_view(const mswin::window_params&) {
  g_view = new test::fake_window_view();
  return g_view;
}

constexpr uint32_t red = 0xFF0000, blue = 0x0000FF, green = 0x00FF00;

class D2DWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mswin::reset_application_for_tests();
    sys::set_command_line(u"program halvir-gfx=d2d");
    mswin::install_backends({d2d::make_application, nullptr, make_fake_view});
    ASSERT_NE(mswin::get_application(), nullptr);
  }
  void TearDown() override {
    for (HWND h : made)
      if (IsWindow(h)) DestroyWindow(h);
    pump();
    sys::fail_clear();
    mswin::reset_application_for_tests();
    mswin::install_backends({});
    sys::set_command_line(u"");
  }

  // A shown window whose client area is `width` x `height` at (x, y).
  HWND make(uint32_t flags, int x, int y, int width, int height) {
    mswin::window_params p = mswin::host_window_params(flags, nullptr, nullptr, nullptr, nullptr);
    p.left = x;
    p.top = y;
    p.width = width;
    p.height = height;
    p.client_size = true;
    tool::handle<mswin::window> w = mswin::get_application()->create_frame_window(p);
    if (!w) return nullptr;
    made.push_back(w->hwnd());
    view = g_view;
    ShowWindow(w->hwnd(), SW_SHOWNORMAL);
    pump();
    return w->hwnd();
  }
  d2d::window* d2d_of(HWND h) { return static_cast<d2d::window*>(mswin::window::from_hwnd(h).ptr()); }

  void pump() {
    for (int round = 0; round < (sys::x11::installed() ? 5 : 1); ++round) {
      sys::x11::process_events();
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      if (sys::x11::installed()) Sleep(5);
    }
  }
  void repaint(HWND h) {
    InvalidateRect(h, nullptr, FALSE);
    UpdateWindow(h);
    pump();
  }
  uint32_t pixel(HWND h, int x, int y) { return sys::headless::window_pixel(h, x, y); }

  std::vector<HWND> made;
  test::fake_window_view* view = nullptr;
};

TEST_F(D2DWindowTest, TheViewIsDrawnAndFollowsTheSize) {
  HWND h = make(150, 40, 50, 200, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(pixel(h, 0, 0), red);
  EXPECT_EQ(pixel(h, 99, 99), red);
  EXPECT_EQ(pixel(h, 100, 0), blue);
  EXPECT_EQ(pixel(h, 199, 99), blue);
  EXPECT_STREQ(d2d_of(h)->graphics_layer_name(), "direct2d-warp");  // the software rasterizer
  // A new size is laid out again and painted: the halves move.
  RECT r;
  GetWindowRect(h, &r);
  SetWindowPos(h, nullptr, 0, 0, r.right - r.left + 100, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  pump();
  EXPECT_TRUE(view->saw("size 300x100"));
  EXPECT_EQ(pixel(h, 149, 50), red);
  EXPECT_EQ(pixel(h, 150, 50), blue);
  EXPECT_EQ(pixel(h, 299, 99), blue);
}

// A host's window with a swap chain of its own: the engine draws the document into the back buffer
// when the host asks, the host's Present shows it; paints from the system draw nothing, a resized
// window gets a resized buffer, and bad swap chains make no window.
TEST_F(D2DWindowTest, AHostSwapChainShowsTheDocumentAfterPresent) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"HostSwapChainWindow";
  RegisterClassExW(&wc);
  HWND host = CreateWindowExW(0, u"HostSwapChainWindow", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_TRUE(host);
  made.push_back(host);
  sys::com_ptr<ID3D11Device> device;
  ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                              D3D11_SDK_VERSION, device.put(), nullptr, nullptr),
            S_OK);
  sys::com_ptr<IDXGIFactory2> factory;
  ASSERT_EQ(CreateDXGIFactory2(0, IID_IDXGIFactory2, reinterpret_cast<void**>(factory.put())), S_OK);
  DXGI_SWAP_CHAIN_DESC1 desc{};
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.BufferCount = 2;
  sys::com_ptr<IDXGISwapChain1> chain;
  ASSERT_EQ(factory->CreateSwapChainForHwnd(device.get(), host, &desc, nullptr, nullptr, chain.put()), S_OK);

  mswin::window_params p(4);
  p.hwnd = host;
  EXPECT_FALSE(mswin::get_application()->create_composition_window(p, nullptr));
  mswin::window_params no_window(4);
  EXPECT_FALSE(mswin::get_application()->create_composition_window(no_window, chain.get()));
  tool::handle<mswin::window> w = mswin::get_application()->create_composition_window(p, chain.get());
  ASSERT_TRUE(w);
  auto* dx = dynamic_cast<d2d::dx_window*>(w.ptr());
  ASSERT_TRUE(dx);
  view = g_view;
  view->on_size(200, 100);
  // A paint from the system leaves the host's pixels alone.
  repaint(host);
  EXPECT_NE(pixel(host, 10, 10), red);
  ASSERT_TRUE(dx->render_frame());
  EXPECT_NE(pixel(host, 10, 10), red);  // not shown before the host presents
  ASSERT_EQ(chain->Present(1, 0), S_OK);
  EXPECT_EQ(pixel(host, 10, 10), red);
  EXPECT_EQ(pixel(host, 99, 99), red);
  EXPECT_EQ(pixel(host, 100, 0), blue);
  EXPECT_EQ(pixel(host, 199, 99), blue);

  // A wider window: the buffer follows it.
  SetWindowPos(host, nullptr, 0, 0, 300, 100, SWP_NOMOVE | SWP_NOZORDER);
  view->on_size(300, 100);
  ASSERT_TRUE(dx->render_frame());
  ASSERT_EQ(chain->Present(1, 0), S_OK);
  DXGI_SWAP_CHAIN_DESC1 got{};
  chain->GetDesc1(&got);
  EXPECT_EQ(got.Width, 300u);
  EXPECT_EQ(pixel(host, 149, 50), red);
  EXPECT_EQ(pixel(host, 150, 50), blue);
  // An empty client area draws nothing and fails cleanly.
  SetWindowPos(host, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_FALSE(dx->render_frame());
  w->destroy_window();
}

TEST_F(D2DWindowTest, FailedFramesAreTriedAgain) {
  HWND h = make(150, 40, 50, 120, 60);
  ASSERT_NE(h, nullptr);
  struct row {
    HRESULT error;
    int failures;
    bool painted;  // a frame ended well within the paint
    int draws;     // frames drawn in the paint
    bool surface_kept;
  };
  const row rows[] = {
      {D2DERR_RECREATE_TARGET, 1, true, 2, true},  // a lost device: a new surface, painted again
      {D2DERR_RECREATE_TARGET, 2, true, 3, true},
      {D2DERR_RECREATE_TARGET, 3, false, 3, false},  // three attempts, then the next paint
      {E_FAIL, 1, false, 1, false},                  // software already: the next paint starts over
  };
  for (const row& r : rows) {
    view->left = 0xFFFF0000;
    repaint(h);
    ASSERT_EQ(pixel(h, 0, 0), red);
    view->left = 0xFF00FF00;
    view->draws = 0;
    view->take();
    sys::fail_next("EndDraw", DWORD(r.error), r.failures);
    repaint(h);
    sys::fail_clear();
    if (r.painted) EXPECT_EQ(pixel(h, 0, 0), green) << r.failures;
    EXPECT_EQ(view->draws, r.draws) << r.failures;
    EXPECT_EQ(d2d_of(h)->current_surface() != nullptr, r.surface_kept) << r.failures;
    EXPECT_TRUE(view->saw("surface lost"));
    // The next paint works again.
    repaint(h);
    EXPECT_EQ(pixel(h, 0, 0), green);
  }
}

TEST_F(D2DWindowTest, BadSizesMinimisedAndDestroyedWhileDrawing) {
  HWND h = make(150, 40, 50, 120, 60);
  ASSERT_NE(h, nullptr);
  d2d::window* w = d2d_of(h);
  // Minimised: nothing is painted.
  ShowWindow(h, SW_MINIMIZE);
  pump();
  EXPECT_FALSE(w->paint_rect(nullptr, RECT{0, 0, 0, 0}));
  ShowWindow(h, SW_RESTORE);
  pump();
  // A zero-sized client area paints nothing and says so is fine.
  view->draws = 0;
  RECT r;
  GetWindowRect(h, &r);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(h, GWL_STYLE)), FALSE, DWORD(GetWindowLongW(h, GWL_EXSTYLE)));
  SetWindowPos(h, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
  pump();
  EXPECT_TRUE(w->paint_rect(nullptr, RECT{0, 0, 0, 0}));
  EXPECT_EQ(view->draws, 0);
  // The view closes the window while it draws.
  HWND g = make(150, 40, 50, 120, 60);
  tool::handle<test::fake_window_view> v(view);
  v->on_draw = [g](gool::graphics*) { DestroyWindow(g); };
  v->draws = 0;
  repaint(g);
  EXPECT_FALSE(IsWindow(g));
  EXPECT_EQ(v->draws, 1);
}

TEST_F(D2DWindowTest, LayeredWindowsHandOverTheirPixels) {
  HWND h = make(0x40 | 0x80, 40, 50, 80, 40);  // borderless layered main window
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(DWORD(GetWindowLongW(h, GWL_STYLE)) & (WS_POPUP | WS_CAPTION), WS_POPUP);
  EXPECT_EQ(pixel(h, 0, 0), red);
  EXPECT_EQ(pixel(h, 79, 39), blue);
  d2d::window* w = d2d_of(h);
  ASSERT_NE(w->current_surface(), nullptr);
  // No DIB for the frame: the draw ends, the surface goes and the host hears of it; the next
  // paint starts clean.
  view->left = 0xFF00FF00;
  view->take();
  w->drop_surface();
  sys::fail_next("CreateDIBSection", 8);
  EXPECT_TRUE(w->paint_layered());
  EXPECT_TRUE(view->saw("graphics failure"));
  EXPECT_EQ(w->current_surface(), nullptr);
  EXPECT_EQ(pixel(h, 0, 0), red);
  EXPECT_TRUE(w->paint_layered());
  EXPECT_EQ(pixel(h, 0, 0), green);
  // A lost device on a layered window is painted again.
  view->left = 0xFFFF0000;
  sys::fail_next("EndDraw", DWORD(D2DERR_RECREATE_TARGET));
  EXPECT_TRUE(w->paint_layered());
  EXPECT_EQ(pixel(h, 0, 0), red);
}

// Popups of a Direct2D window: the element drawn at the popup's origin over transparent white,
// layered popups from a fresh bitmap each time, WM_PRINTCLIENT into the given device context.
class D2DPopupTest : public D2DWindowTest {
 protected:
  tool::handle<d2d::popup> open(HWND owner, bool transparent) {
    tool::handle<mswin::window> w = mswin::window::from_hwnd(owner);
    tool::handle<mswin::popup> p = w->create_popup(gool::rect(20, 20, 120, 70), 1, 0, transparent);
    if (!p) return {};
    p->set_element(element.ptr());
    return tool::handle<d2d::popup>(static_cast<d2d::popup*>(p.ptr()));
  }
  tool::handle<html::element> element{new html::element(html::TAG_DIV)};
};

TEST_F(D2DPopupTest, TheElementIsDrawnAtThePopupsOrigin) {
  HWND h = make(150, 40, 50, 200, 100);
  ASSERT_NE(h, nullptr);
  tool::handle<d2d::popup> p = open(h, false);
  ASSERT_TRUE(p);
  struct row {
    gool::size box;
    uint32_t at_origin, beyond;  // pixels (0, 0) and (80, 40)
  };
  const row rows[] = {
      {{60, 50}, green, 0xFFFFFF},   // the rest of the popup is white
      {{100, 50}, green, green},     // the whole popup
      {{0, 0}, 0xFFFFFF, 0xFFFFFF},  // nothing to draw: cleared to white
  };
  for (const row& r : rows) {
    view->popup_box = r.box;
    view->take();
    repaint(p->hwnd());
    EXPECT_TRUE(view->saw("popup element"));
    EXPECT_EQ(pixel(p->hwnd(), 0, 0), r.at_origin) << r.box.x;
    EXPECT_EQ(pixel(p->hwnd(), 80, 40), r.beyond) << r.box.x;
    EXPECT_NE(p->surface(), nullptr);  // kept for the next paint
  }
  // A failed frame drops the surface; the next paint makes a new one.
  view->popup_box = {100, 50};
  sys::fail_next("EndDraw", DWORD(E_FAIL));
  repaint(p->hwnd());
  sys::fail_clear();
  EXPECT_EQ(p->surface(), nullptr);
  view->popup_color = 0xFFFF0000;
  repaint(p->hwnd());
  EXPECT_EQ(pixel(p->hwnd(), 0, 0), red);
  EXPECT_NE(p->surface(), nullptr);
  // Without an element nothing is asked of the view, and the owner going closes the popup.
  p->set_element(nullptr);
  view->take();
  repaint(p->hwnd());
  EXPECT_FALSE(view->saw("popup element"));
  HWND popup_window = p->hwnd();
  DestroyWindow(h);
  pump();
  EXPECT_FALSE(IsWindow(popup_window));
}

TEST_F(D2DPopupTest, LayeredPopupsPaintAFreshBitmapEachTime) {
  HWND h = make(150, 40, 50, 200, 100);
  ASSERT_NE(h, nullptr);
  tool::handle<d2d::popup> p = open(h, true);
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->layered());
  view->popup_box = {100, 50};
  EXPECT_TRUE(p->paint_layered());
  EXPECT_EQ(pixel(p->hwnd(), 80, 40), green);
  view->popup_box = {40, 20};
  EXPECT_TRUE(p->paint_layered());
  EXPECT_EQ(pixel(p->hwnd(), 0, 0), green);
  EXPECT_EQ(pixel(p->hwnd(), 80, 40), 0u);  // transparent, nothing left of the bigger frame
  p->set_element(nullptr);
  EXPECT_FALSE(p->paint_layered());
}

TEST_F(D2DPopupTest, PrintClientDrawsIntoTheGivenContext) {
  HWND h = make(150, 40, 50, 200, 100);
  ASSERT_NE(h, nullptr);
  tool::handle<d2d::popup> p = open(h, false);
  ASSERT_TRUE(p);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 100;
  info.bmiHeader.biHeight = -50;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bmp, nullptr);
  SelectObject(dc, bmp);
  view->popup_box = {30, 50};
  EXPECT_TRUE(p->paint_dc(dc, RECT{0, 0, 100, 50}));
  const uint32_t* px = static_cast<const uint32_t*>(bits);
  EXPECT_EQ(px[0] & 0xFFFFFF, green);
  EXPECT_EQ(px[40] & 0xFFFFFF, 0u);  // untouched beyond the element
  // The message takes the same road.
  view->popup_color = 0xFFFF0000;
  SendMessageW(p->hwnd(), WM_PRINTCLIENT, WPARAM(dc), 0);
  EXPECT_EQ(px[0] & 0xFFFFFF, red);
  view->popup_box = {0, 0};
  EXPECT_FALSE(p->paint_dc(dc, RECT{0, 0, 100, 50}));
  DeleteDC(dc);
  DeleteObject(bmp);
}

// The same windows through the X11 driver: what the server shows is what the window painted.
class D2DWindowX11Test : public D2DWindowTest {
 protected:
  static void SetUpTestSuite() { server = test::xvfb::start_new(640, 480); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    if (!test::xvfb::available()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NE(server, nullptr);
    std::string error;
    ASSERT_TRUE(server->install_driver(&error)) << error;
    D2DWindowTest::SetUp();
  }
  void TearDown() override {
    D2DWindowTest::TearDown();
    sys::x11::uninstall();
  }

  // The X server's pixels of the window's client area against the headless render.
  int differing_pixels(HWND h) {
    int w = 0, ht = 0;
    std::vector<uint32_t> painted = sys::headless::window_pixels(h, &w, &ht);
    if (painted.empty()) return -1;
    // HALVIR_TEST_SHOTS names a folder that keeps the screenshots for checking by eye.
    test_support::temp_dir dir;
    const char* keep = std::getenv("HALVIR_TEST_SHOTS");
    std::string png = (keep ? std::string(keep) : dir.path()) + "/window-" + std::to_string(++shots) + ".png";
    if (!server->screenshot(png, sys::x11::describe(h).id)) return -1;
    UINT sw = 0, sh = 0;
    std::vector<uint32_t> shot;
    if (FAILED(sys::d2d::read_png(png.c_str(), &sw, &sh, &shot)) || int(sw) != w || int(sh) != ht) return -1;
    int differing = 0;
    for (size_t i = 0; i < painted.size(); ++i)
      if ((shot[i] & 0xFFFFFF) != painted[i]) ++differing;
    return differing;
  }

  static test::xvfb* server;
  int shots = 0;
};

test::xvfb* D2DWindowX11Test::server = nullptr;

TEST_F(D2DWindowX11Test, TheServerShowsTheRender) {
  HWND h = make(150, 40, 50, 200, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(differing_pixels(h), 0);
  EXPECT_EQ(pixel(h, 0, 0), red);
  // The user (or the window manager) resizes the X window: the document is laid out again.
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  sys::x11::move_native(h, RECT{origin.x, origin.y, origin.x + 300, origin.y + 150});
  pump();
  EXPECT_TRUE(view->saw("size 300x150"));
  EXPECT_EQ(pixel(h, 150, 10), blue);
  EXPECT_EQ(differing_pixels(h), 0);
  // A lost device repaints.
  view->left = 0xFF00FF00;
  sys::fail_next("EndDraw", DWORD(D2DERR_RECREATE_TARGET));
  repaint(h);
  EXPECT_EQ(pixel(h, 0, 0), green);
  EXPECT_EQ(differing_pixels(h), 0);
}

TEST_F(D2DWindowX11Test, StatesThroughBothDriversAndTheView) {
  HWND h = make(150, 40, 50, 200, 100);
  ASSERT_NE(h, nullptr);
  tool::handle<mswin::window> w = mswin::window::from_hwnd(h);
  struct row {
    int state;
    const char* net_state;
  };
  const row rows[] = {
      {3, "_NET_WM_STATE_MAXIMIZED_VERT _NET_WM_STATE_MAXIMIZED_HORZ"},
      {5, "_NET_WM_STATE_FULLSCREEN _NET_WM_STATE_ABOVE"},
      {1, ""},
      {2, "_NET_WM_STATE_HIDDEN"},
      {1, ""},
      {5, "_NET_WM_STATE_FULLSCREEN _NET_WM_STATE_ABOVE"},
      {1, ""},
  };
  for (const row& r : rows) {
    view->take();
    EXPECT_TRUE(w->set_window_state(r.state));
    pump();
    EXPECT_EQ(w->window_state(), r.state);
    EXPECT_EQ(sys::x11::describe(h).state, r.net_state) << r.state;
    EXPECT_TRUE(view->saw("post statechange")) << r.state;
    if (r.state == 5) {
      sys::x11::native_info n = sys::x11::describe(h);
      EXPECT_EQ(n.rect.right - n.rect.left, 640);
      EXPECT_EQ(differing_pixels(h), 0);
    }
  }
}

}  // namespace
