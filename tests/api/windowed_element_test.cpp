// Elements with windows of their own ("windowed") in a window made through the host table: the
// child window sits over the element's border box, follows a relayout, hides with the element and
// goes when the element or its behavior goes; it shows the element, the window below does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "controls/windowed.h"
#include "host_document.h"
#include "platform/windows/popup.h"
#include "sys/user/headless.h"
#include "sys/user/window.h"

namespace {

const char windowed_page[] = R"(<html><head><style>
  html, body { margin: 0; background: white }
  #w { behavior: windowed; position: absolute; left: 30px; top: 40px; width: 100px; height: 50px;
       background: rgb(255,0,0) }
  #w > div { width: 20px; height: 10px; background: rgb(0,0,255) }
</style></head><body><div id=w><div></div></div></body></html>)";

BOOL CALLBACK find_element_window(HWND h, LPARAM param) {
  char16_t name[64] = {};
  GetClassNameW(h, name, 64);
  if (std::u16string(name) == mswin::ELEMENT_WINDOW_CLASS) {
    *reinterpret_cast<HWND*>(param) = h;
    return FALSE;
  }
  return TRUE;
}

class WindowedElement : public test_api::HostDocument {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    load(windowed_page);
    api()->show_window(w, 1);
    ASSERT_TRUE(draw());
  }
  HWND child() {
    HWND found = nullptr;
    EnumChildWindows(w, find_element_window, LPARAM(&found));
    return found;
  }
  // The child window's rectangle in the parent's client area.
  RECT placed(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
};

TEST_F(WindowedElement, ChildWindowSitsOverTheBorderBoxAndFollowsLayout) {
  HWND h = child();
  ASSERT_NE(h, nullptr) << "no child window for the element";
  EXPECT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(GetParent(h), w);
  EXPECT_TRUE(IsWindowVisible(h));
  RECT r = placed(h);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right, 130);
  EXPECT_EQ(r.bottom, 90);

  struct row {
    const char* script;
    bool visible;
    RECT rect;  // when visible
  } rows[] = {
      {"document.getElementById('w').style.width = '160px'", true, {30, 40, 190, 90}},
      {"document.getElementById('w').style.top = '70px'", true, {30, 70, 190, 120}},
      {"document.getElementById('w').style.display = 'none'", false, {}},
      {"document.getElementById('w').style.display = 'block'", true, {30, 70, 190, 120}},
  };
  for (const row& x : rows) {
    SCOPED_TRACE(x.script);
    run(x.script);
    ASSERT_TRUE(draw());
    EXPECT_EQ(IsWindowVisible(h) != FALSE, x.visible);
    if (!x.visible) continue;
    r = placed(h);
    EXPECT_EQ(r.left, x.rect.left);
    EXPECT_EQ(r.top, x.rect.top);
    EXPECT_EQ(r.right, x.rect.right);
    EXPECT_EQ(r.bottom, x.rect.bottom);
  }
}

// The element's layers (and its children) are drawn into its own window and nowhere else.
TEST_F(WindowedElement, TheElementIsDrawnInItsOwnWindowOnly) {
  HWND h = child();
  ASSERT_NE(h, nullptr);
  InvalidateRect(h, nullptr, FALSE);
  UpdateWindow(h);
  int cw = 0, ch = 0;
  std::vector<uint32_t> px = sys::headless::window_pixels(h, &cw, &ch);
  ASSERT_EQ(cw, 100);
  ASSERT_EQ(ch, 50);
  EXPECT_EQ(px[size_t(5) * 100 + 5], 0x0000FFu) << "the child element, at the window's corner";
  EXPECT_EQ(px[size_t(30) * 100 + 60], 0xFF0000u) << "the element's background";
  EXPECT_EQ(pixel(80, 70), 0xFFFFFFu) << "the page's own drawing leaves the element out";
  EXPECT_EQ(pixel(35, 45), 0xFFFFFFu);

  html::element* el = by_id(u"w");
  ASSERT_NE(el, nullptr);
  html::iwindow* face = nullptr;
  ASSERT_TRUE(el->behaviors && el->behaviors->get_window(face));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->client_size(), gool::size(100, 50));
}

TEST_F(WindowedElement, TheWindowGoesWithItsBehaviorAndHidesWithTheElement) {
  struct row {
    const char* name;
    bool detach;         // the behavior is taken off, else the script removes the element
    bool still_exists;  // the window stays, hidden, while the removed element lives on
  } rows[] = {
      {"behavior detached", true, false},
      {"removed by script", false, true},
  };
  for (const row& x : rows) {
    SCOPED_TRACE(x.name);
    load(windowed_page);
    ASSERT_TRUE(draw());
    HWND h = child();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(IsWindowVisible(h));
    if (x.detach)
      by_id(u"w")->detach_all_behaviors(v);
    else
      run("globalThis.kept = document.getElementById('w'); kept.remove()");
    ASSERT_TRUE(draw());
    EXPECT_EQ(IsWindow(h) != FALSE, x.still_exists);
    EXPECT_FALSE(IsWindowVisible(h));
  }
}

}  // namespace
