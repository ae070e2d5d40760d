// Engine-drawn frames and the style flags of a window: what each frame type does to the styles and
// what comes back when the system frame returns, resizing, boxes, topmost, icon, caption, closing.
#include "graphics/image/bitmap.h"
#include "graphics/image/pixels.h"
#include "platform_fixture.h"
#include "sys/gdi/gdi.h"

namespace test {
namespace {

class WindowFrameTest : public PlatformTest {
 protected:
  // A top-level window of a kind (5 application, 6 dialog, 2 a tool popup) with the overlapped styles.
  tool::handle<mswin::window> make_window(int kind) {
    mswin::window_params p;
    p.kind = kind;
    p.style = WS_OVERLAPPEDWINDOW;
    p.ex_style = WS_EX_WINDOWEDGE | WS_EX_ACCEPTFILES;
    p.left = 10;
    p.top = 10;
    p.width = 300;
    p.height = 200;
    tool::handle<mswin::window> w = app->create_frame_window(p);
    if (w) {
      made.push_back(w->hwnd());
      ShowWindow(w->hwnd(), SW_SHOWNORMAL);
    }
    return w;
  }
  static DWORD style(HWND h) { return DWORD(GetWindowLongW(h, GWL_STYLE)); }
  static DWORD ex_style(HWND h) { return DWORD(GetWindowLongW(h, GWL_EXSTYLE)); }
};

TEST_F(WindowFrameTest, FrameTypesSetStylesAndTheSystemFrameGetsThemBack) {
  struct row {
    int kind, type;
    bool max_role;
    DWORD style_on, style_off;
    DWORD ex_on, ex_off;
    bool layered;
  };
  const DWORD boxes = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  const row rows[] = {
      {5, 1, false, WS_POPUP, boxes, WS_EX_LAYERED | WS_EX_ACCEPTFILES, WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE,
       true},
      {6, 1, false, WS_POPUP, boxes, WS_EX_LAYERED, WS_EX_TOOLWINDOW, true},
      {2, 1, false, WS_POPUP, boxes, WS_EX_LAYERED | WS_EX_TOOLWINDOW, 0, true},
      {5, 2, true, WS_POPUP | WS_MAXIMIZEBOX, WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX, 0,
       WS_EX_LAYERED | WS_EX_TOOLWINDOW, false},
      {5, 3, false, WS_POPUP, boxes, 0, WS_EX_LAYERED, false},
      // Type 4 keeps the styles as they are.
      {5, 4, false, WS_OVERLAPPEDWINDOW, WS_POPUP, WS_EX_WINDOWEDGE, WS_EX_LAYERED | WS_EX_TOOLWINDOW, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "kind " << r.kind << " type " << r.type);
    tool::handle<mswin::window> w = make_window(r.kind);
    ASSERT_TRUE(w);
    if (r.max_role) app->last_view->matching = {u"[role='window-max'],[role='window-maximize']"};
    HWND h = w->hwnd();
    const DWORD before = style(h), ex_before = ex_style(h);
    ASSERT_TRUE(w->set_frame_type(r.type));
    EXPECT_EQ(w->frame_type(), r.type);
    EXPECT_EQ(style(h) & r.style_on, r.style_on);
    EXPECT_EQ(style(h) & r.style_off, 0u);
    EXPECT_EQ(ex_style(h) & r.ex_on, r.ex_on);
    EXPECT_EQ(ex_style(h) & r.ex_off, 0u);
    EXPECT_EQ(w->layered(), r.layered);
    EXPECT_TRUE(app->last_view->saw("size " + std::to_string(w->client_size().x) + "x" +
                                    std::to_string(w->client_size().y)));
    // Back to the system frame: the saved styles with the current visibility.
    ShowWindow(h, SW_HIDE);
    ASSERT_TRUE(w->set_frame_type(0));
    EXPECT_EQ(w->frame_type(), 0);
    EXPECT_EQ(style(h), before & ~WS_VISIBLE);
    EXPECT_EQ(ex_style(h), ex_before);
    EXPECT_FALSE(w->layered());
  }
}

TEST_F(WindowFrameTest, HiddenWindowShownAgainGetsItsFrameStylesBack) {
  tool::handle<mswin::window> w = make_window(5);
  ASSERT_TRUE(w);
  HWND h = w->hwnd();
  ASSERT_TRUE(w->set_frame_type(1));
  EXPECT_TRUE(w->set_window_state(4));
  SetWindowLongW(h, GWL_STYLE, LONG(style(h) | WS_CAPTION));  // something put the caption back
  EXPECT_TRUE(w->set_window_state(1));
  EXPECT_EQ(style(h) & WS_CAPTION, 0u);
  EXPECT_NE(style(h) & WS_VISIBLE, 0u);
}

TEST_F(WindowFrameTest, WithoutADocumentNoFrameIsMade) {
  tool::handle<mswin::window> w = make_window(5);
  ASSERT_TRUE(w);
  app->last_view->root_element = nullptr;
  EXPECT_FALSE(w->set_frame_type(1));
  EXPECT_EQ(w->frame_type(), 0);
  EXPECT_EQ(ex_style(w->hwnd()) & WS_EX_LAYERED, 0u);
}

TEST_F(WindowFrameTest, ResizableFromTheRootAttributesAndCached) {
  struct row {
    int kind;
    std::map<std::u16string, bool> flags;
    bool expected;
  };
  const row rows[] = {
      {5, {}, true},
      {6, {}, false},
      {5, {{u"resizeable", false}, {u"window-resizable", true}}, true},  // the second name decides
      {5, {{u"resizeable", false}}, true},                               // falls back to the default
      {6, {{u"resizeable", true}}, true},
      {5, {{u"resizeable", false}, {u"window-resizable", false}}, false},
  };
  for (const row& r : rows) {
    tool::handle<mswin::window> w = make_window(r.kind);
    ASSERT_TRUE(w);
    app->last_view->root_flags = r.flags;
    EXPECT_EQ(w->is_resizable(), r.expected) << r.kind;
    app->last_view->root_flags = {{u"resizeable", !r.expected}, {u"window-resizable", !r.expected}};
    EXPECT_EQ(w->is_resizable(), r.expected) << "cached";
  }
  // Setting it decides, and the system frame's sizing border follows; an engine frame keeps its styles.
  tool::handle<mswin::window> w = make_window(5);
  ASSERT_TRUE(w->set_resizable(false));
  EXPECT_FALSE(w->is_resizable());
  EXPECT_EQ(style(w->hwnd()) & WS_THICKFRAME, 0u);
  ASSERT_TRUE(w->set_frame_type(2));
  const DWORD framed = style(w->hwnd());
  ASSERT_TRUE(w->set_resizable(true));
  EXPECT_TRUE(w->is_resizable());
  EXPECT_EQ(style(w->hwnd()), framed);
}

TEST_F(WindowFrameTest, BoxesTopmostCaptionAndClosing) {
  tool::handle<mswin::window> w = make_window(5);
  ASSERT_TRUE(w);
  HWND h = w->hwnd();
  EXPECT_TRUE(w->set_minimizable(false));
  EXPECT_FALSE(w->is_minimizable());
  EXPECT_TRUE(w->is_maximizable());
  EXPECT_TRUE(w->set_maximizable(false));
  EXPECT_FALSE(w->is_maximizable());
  EXPECT_TRUE(w->set_topmost(true));
  EXPECT_TRUE(w->is_topmost());
  EXPECT_TRUE(w->set_topmost(false));
  EXPECT_FALSE(w->is_topmost());
  EXPECT_TRUE(w->set_caption(tool::ustring(u"Über")));
  EXPECT_EQ(w->caption(), tool::ustring(u"Über"));

  // A forced close carries 0, a requested one the window's handle.
  struct row {
    bool forced;
    WPARAM wparam;
  };
  for (const row& r : {row{true, 0}, row{false, WPARAM(h)}}) {
    ASSERT_TRUE(w->request_close(r.forced));
    MSG m{};
    ASSERT_TRUE(PeekMessageW(&m, h, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    EXPECT_EQ(m.wParam, r.wparam);
  }
  // A child window's host decides: nothing is posted.
  tool::handle<mswin::window> child = mswin::window::from_hwnd(make_child());
  ASSERT_TRUE(child);
  EXPECT_TRUE(child->request_close(false));
  MSG m{};
  EXPECT_FALSE(PeekMessageW(&m, child->hwnd(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
  // Without a document there is nothing to close.
  app->last_view->root_element = nullptr;
  EXPECT_FALSE(child->request_close(true));
}

TEST_F(WindowFrameTest, IconOfOneResolutionGivesSmallAndBigIcons) {
  tool::handle<mswin::window> w = make_window(5);
  ASSERT_TRUE(w);
  HWND h = w->hwnd();
  // Bitmaps of the two icon sizes go as they are (the test application has no drawing surfaces).
  tool::handle<gool::bitmap> small(new gool::bitmap({48, 48}, true, true));
  small->fill(gool::argb::from_value(0xFF00FF00));
  EXPECT_TRUE(w->set_icon(small.ptr()));
  EXPECT_EQ(w->icon(), small.ptr());
  HICON s = HICON(SendMessageW(h, WM_GETICON, ICON_SMALL, 0));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SendMessageW(h, WM_GETICON, ICON_BIG, 0), 0);  // no surface to draw the 256 x 256 one
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(s, &info));
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 48);
  EXPECT_EQ(info.fIcon, 1);
  gool::delete_icon_info_bitmaps(info);
  // An image that cannot be drawn at either size sends nothing.
  tool::handle<gool::bitmap> odd(new gool::bitmap({20, 20}, true, true));
  EXPECT_FALSE(w->set_icon(odd.ptr()));
  EXPECT_TRUE(w->set_icon(nullptr));
  EXPECT_EQ(SendMessageW(h, WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_EQ(w->icon(), nullptr);
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// While the engine draws the frame, the view's frame control decides the non-client hit test and
// reaches the window through the frame host.
TEST_F(WindowFrameTest, EngineFrameIsTheViewsFrameControl) {
  tool::handle<mswin::window> w = make_window(5);
  ASSERT_TRUE(w);
  fake_window_view* v = app->last_view.ptr();
  HWND h = w->hwnd();
  POINT inside{20, 20};
  ClientToScreen(h, &inside);
  const LPARAM at = MAKELPARAM(WORD(inside.x), WORD(inside.y));
  EXPECT_EQ(v->frame, nullptr);
  ASSERT_TRUE(w->set_frame_type(2));
  ASSERT_NE(v->frame, nullptr);
  struct row {
    int view_answer;
    LRESULT expected;
  };
  // The view's answer; without one (0) the default hit test of the client area.
  const row rows[] = {{2, 2}, {3, 3}, {17, 17}, {1, 1}, {0, 1}};
  for (const row& r : rows) {
    v->frame_code = r.view_answer;
    EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, at), r.expected) << r.view_answer;
  }
  html::frame_host* host = v->frame;
  EXPECT_TRUE(host->is_resizable());
  EXPECT_EQ(host->client_size().x, w->client_size().x);
  EXPECT_GT(host->resize_band().x, 0);
  EXPECT_TRUE(host->set_window_state(3));
  EXPECT_EQ(host->window_state(), 3);
  EXPECT_TRUE(host->set_window_state(1));
  EXPECT_TRUE(host->request_close(false));
  MSG m;
  EXPECT_TRUE(PeekMessageW(&m, h, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  ASSERT_TRUE(w->set_frame_type(0));
  EXPECT_EQ(v->frame, nullptr);
}

}  // namespace
}  // namespace test
