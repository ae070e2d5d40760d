// The root element's say over its window, through the host table: sizing flags, sizes and limits,
// icon and caption after a document loads; the initial rectangle a window gets from its document;
// and the root's "window-state" following the window's state.
#include <string>

#include "dom/attribute_names.h"
#include "host_document.h"
#include "platform/windows/window.h"
#include "sys/user/window.h"

namespace test_api {
namespace {

const char ICON_PNG[] =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAYAAACp8Z5+AAAAEklEQVR4nGP4z8DwHxkzkC4AADxAH+HggXe0AAAAAElFTkSuQmCC";

class WindowAttributes : public HostDocument {
 protected:
  mswin::window* native() { return mswin::window::from_hwnd(w).ptr(); }
  std::string caption() {
    char16_t text[128] = {};
    GetWindowTextW(w, text, 128);
    return tool::ustring_to_utf8(tool::wchars(text, std::char_traits<char16_t>::length(text))).c_str();
  }
  gool::size outer_size() {
    RECT r;
    GetWindowRect(w, &r);
    return {r.right - r.left, r.bottom - r.top};
  }
  std::string root_state() {
    tool::ustring s;
    if (!v->document() || !v->document()->attributes.get(html::ATTR_WINDOW_STATE, s)) return "absent";
    return tool::ustring_to_utf8(s()).c_str();
  }
};

TEST_F(WindowAttributes, SizingFlagsFollowTheRoot) {
  struct row {
    const char* attrs;
    const char* sheet;  // the style variables of the same names stand in for absent attributes
    bool resizable, minimizable, maximizable;
  };
  const row rows[] = {
      {"window-resizable=false", "", false, false, false},
      {"window-resizable=false window-minimizable=true", "", false, true, false},
      {"window-resizable=true window-minimizable=false", "", true, false, true},
      {"resizeable=no", "", false, false, false},
      {"window-maximizable=false", "", true, true, false},
      {"", "html { var(window-resizable): false }", false, false, false},
      {"", "html { --window-maximizable: false }", true, true, false},
      {"window-resizable=true", "html { var(window-resizable): false; var(window-minimizable): false }", true,
       false, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.attrs) + r.sheet);
    // Each row starts from a window that can do everything.
    native()->set_resizable(true);
    native()->set_minimizable(true);
    native()->set_maximizable(true);
    load(std::string("<html ") + r.attrs + "><head><style>" + r.sheet + "</style></head><body></body></html>");
    EXPECT_EQ(native()->is_resizable(), r.resizable);
    EXPECT_EQ(native()->is_minimizable(), r.minimizable);
    EXPECT_EQ(native()->is_maximizable(), r.maximizable);
  }
}

TEST_F(WindowAttributes, FrameTypesAndBlurBehindAreRead) {
  struct row {
    const char* attrs;
    int32_t frame, blur;
  };
  const int32_t none = html::ATTRIBUTE_NOT_GIVEN;
  const row rows[] = {
      {"window-frame=extended custom-frame=none", 4, none},
      {"custom-frame=true", 1, none},
      {"custom-frame=glassy", 2, none},
      {"custom-frame=none", 0, none},
      {"window-frame=no-such-frame", 0, none},
      {"window-blurbehind=mica", none, 5},
      {"window-blurbehind=dark", none, 2},
      {"", none, none},
      {"style='var(window-frame): solid; var(window-blurbehind): dark'", 2, 2},
      {"window-frame=extended style='var(window-frame): solid'", 4, none},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.attrs);
    load(std::string("<html ") + r.attrs + "><body></body></html>");
    html::window_attributes wa;
    v->read_window_attributes(wa);
    EXPECT_EQ(wa.frame_type, r.frame);
    EXPECT_EQ(wa.blur_behind, r.blur);
  }
  load("<html window-blurbehind=light><body></body></html>");
  EXPECT_EQ(v->blur_behind(), 3);
}

TEST_F(WindowAttributes, SizesLimitsCaptionAndIcon) {
  SetWindowTextW(w, u"before");
  load("<html window-width=400px window-height=300px window-min-width=200px window-min-height=100px "
       "window-max-width=50% window-max-height=800px><head><title>Sized</title></head><body></body></html>");
  EXPECT_EQ(outer_size(), gool::size(400, 300));
  EXPECT_EQ(v->window_placed(), 0);
  gool::size s;
  ASSERT_TRUE(native()->min_size(s));
  EXPECT_EQ(s, gool::size(200, 100));
  ASSERT_TRUE(native()->max_size(s));
  EXPECT_EQ(s, gool::size(960, 800));  // half the 1920-pixel work area
  EXPECT_EQ(caption(), "Sized");

  // Without a head, or with only half a pair, nothing changes.
  load("<html window-width=500px><body><title>not in head</title></body></html>");
  EXPECT_EQ(outer_size(), gool::size(400, 300));
  EXPECT_EQ(caption(), "Sized");

  // Sizes that are no sizes are left alone; a huge one stays within what a window can be.
  for (const char* bad : {"0", "-20px", "nonsense"}) {
    SCOPED_TRACE(bad);
    load(std::string("<html window-width=") + bad + " window-height=" + bad + "><body></body></html>");
    EXPECT_EQ(outer_size(), gool::size(400, 300));
  }
  load("<html window-width=100000px window-height=100000px><body></body></html>");
  EXPECT_GT(outer_size().x, 0);
  EXPECT_LE(outer_size().x, 32767);

  // A relative icon resolves against the document; a data URL is used as it is and decoded.
  EXPECT_STREQ(v->window_icon_url("icons/app.png").c_str(), "file:///app/icons/app.png");
  EXPECT_STREQ(v->window_icon_url(ICON_PNG).c_str(), ICON_PNG);
  EXPECT_EQ(native()->icon(), nullptr);
  load("<html window-icon='no-such-icon.png'><body></body></html>");
  pump();
  EXPECT_EQ(native()->icon(), nullptr);
  // Bytes that are no image leave the icon as it was.
  load("<html window-icon='data:image/png;base64,AAAA'><body></body></html>");
  pump();
  EXPECT_EQ(native()->icon(), nullptr);
}

TEST_F(WindowAttributes, ChildWindowsIgnoreTheRoot) {
  HWINDOW child = api()->create_window(HALVIR_WINDOW_CHILD, nullptr, nullptr, nullptr, w);
  ASSERT_NE(child, nullptr);
  tool::handle<html::host_view> cv = html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(child)));
  ASSERT_TRUE(cv);
  SetWindowTextW(child, u"child");
  const char page[] = "<html window-resizable=false window-width=10px window-height=10px><head><title>T</title>"
                      "</head></html>";
  ASSERT_EQ(api()->load_html(child, reinterpret_cast<const uint8_t*>(page), sizeof page - 1, u"file:///app/"), 1);
  EXPECT_FALSE(cv->apply_window_attributes(cv->document()));
  char16_t text[16] = {};
  GetWindowTextW(child, text, 16);
  EXPECT_EQ(std::u16string(text), u"child");
  DestroyWindow(child);
}

TEST_F(WindowAttributes, InitialRectangleFromTheDocument) {
  const gool::rect insets = native()->frame_insets();
  struct row {
    const char* page;
    html::window_creation given;
    gool::rect client;  // the outer rectangle less the frame
  };
  html::window_creation none;
  html::window_creation sized = none;
  sized.width = 640;
  sized.height = 480;
  html::window_creation zero = none;
  zero.width = html::window_creation::SIZE_ZERO;
  zero.height = 200;
  html::window_creation corner = none;
  corner.alignment = 3;
  const row rows[] = {
      // A root of no size gets 300 x 150 at the origin.
      {"<html style='width:0;height:0'></html>", none, {0, 0, 300, 150}},
      {"<html window-width=25% window-height=100px style='width:0;height:0'></html>", none, {0, 0, 480, 100}},
      // Otherwise the root's own size, from its style or its content.
      {"<html style='width:220px;height:110px'></html>", none, {0, 0, 220, 110}},
      {"<html style='margin:0'><body style='margin:0'><div style='width:250px;height:120px'></div></body></html>",
       none, {0, 0, 250, 120}},
      // A given size is the size, centred in the work area.
      {"<html></html>", sized, {640, 280, 1280, 760}},
      {"<html></html>", zero, {960, 420, 960, 620}},
      // Alignment 3 puts the window in the bottom-right corner of the work area.
      {"<html style='width:0;height:0'></html>", corner,
       {1920 - 300 - insets.right, 1040 - 150 - insets.bottom, 1920 - insets.right, 1040 - insets.bottom}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.page);
    load(r.page);
    gool::rect out;
    v->calc_window_rect(out, r.given);
    if (r.given.width == html::ATTRIBUTE_NOT_GIVEN) {
      EXPECT_EQ(out.inflate(-insets.left, -insets.top, -insets.right, -insets.bottom), r.client);
    } else {
      EXPECT_EQ(out.width(), r.client.width() + insets.left + insets.right);
      EXPECT_EQ(out.height(), r.client.height() + insets.top + insets.bottom);
    }
  }
}

// A document whose root asks for a window state puts its top-level window in that state when it
// loads; a window without the attribute stays as it was (hidden until its host shows it).
TEST_F(WindowAttributes, TheRootsWindowStateIsApplied) {
  struct row {
    const char* attrs;
    int state;
  };
  const row rows[] = {
      {"window-state=maximized", 3}, {"window-state=minimized", 2}, {"window-state=full-screen", 5},
      {"window-state=shown", 1},     {"window-state=MAXIMIZED", 1}, {"window-state=hidden", 4},
      {"", 4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.attrs);
    native()->set_window_state(4);
    load(std::string("<html ") + r.attrs + "><body></body></html>");
    pump();
    EXPECT_EQ(native()->window_state(), r.state);
  }
}

TEST_F(WindowAttributes, RootFollowsTheWindowState) {
  load("<html><body style='margin:0'><div id=d style='width:100px;height:100px'></div></body></html>");
  fit_to_window();
  ShowWindow(w, SW_SHOWNORMAL);
  pump();
  EXPECT_EQ(root_state(), "shown");
  v->window()->process_mouse_input(html::window_view::MOUSE_MOVE, 0, 0, gool::point{10, 10});
  EXPECT_EQ(v->hover_element(), by_id(u"d"));
  struct row {
    int state;
    const char* word;
  };
  const row rows[] = {{2, "minimized"}, {1, "shown"}, {3, "maximized"}, {5, "full-screen"}, {1, "shown"}, {4, "hidden"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.word);
    ASSERT_TRUE(native()->set_window_state(r.state));
    pump();
    EXPECT_EQ(root_state(), r.word);
  }
  // Minimising ends the hover state of the element under the mouse, also when the window is
  // minimised from outside the engine.
  native()->set_window_state(1);
  v->window()->process_mouse_input(html::window_view::MOUSE_MOVE, 0, 0, gool::point{10, 10});
  ASSERT_EQ(v->hover_element(), by_id(u"d"));
  ShowWindow(w, SW_SHOWMINIMIZED);
  pump();
  EXPECT_EQ(root_state(), "minimized");
  EXPECT_EQ(v->hover_element(), nullptr);
}

}  // namespace
}  // namespace test_api
