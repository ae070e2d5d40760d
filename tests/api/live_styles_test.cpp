// Styles of a window's document as its user meets them: state rules repaint from the first mouse
// move, and style sets bound by attribute (with the sheet they name) or chosen by "style-set"
// apply with their own roots.
#include <gtest/gtest.h>

#include <string>
#include "api/halvir.h"
#include "base/color.h"
#include "base/utf.h"
#include "dom/element.h"
#include "style/cascade/style.h"
#include "style/sheets/element_cascade.h"
#include "support/debug_capture.h"
#include "sys/d2d/d2d1.h"
#include "sys/user/message.h"
#include "sys/user/window.h"
#include "view/host_view.h"
#include "host_document.h"

namespace {

const halvir_host_api* styles_api() { return HalvirAPI(); }

class LiveStyles : public test_api::HostDocument {
 protected:
  html::style* style_of(const char16_t* id) {
    html::element* e = by_id(id);
    return e ? html::as_style_record(e->used_style_for(v)) : nullptr;
  }
  // The view drawn as it would be on screen now, and the colour (0xRRGGBB) at the point.
  uint32_t painted_at(int x, int y) {
    RECT client;
    GetClientRect(w, &client);
    ID2D1RenderTarget* target = nullptr;
    if (sys::d2d::create_memory_render_target(UINT(client.right), UINT(client.bottom), &target) != S_OK)
      return 1;
    target->BeginDraw();
    styles_api()->render_on_d2d_target(w, target);
    target->EndDraw(nullptr, nullptr);
    UINT stride = 0;
    const uint8_t* px = sys::d2d::memory_target_pixels(target, &stride);
    uint32_t c = px ? uint32_t(px[size_t(y) * stride + size_t(x) * 4 + 2]) << 16 |
                          uint32_t(px[size_t(y) * stride + size_t(x) * 4 + 1]) << 8 |
                          px[size_t(y) * stride + size_t(x) * 4]
                    : 1;
    target->Release();
    return c;
  }

  // The view's posted work, run as the window's pump timer runs it while the application idles.
  void idle() {
    for (int i = 0; i < 8; ++i) v->call_in_view_scope();
  }
};

// The first paint resolves the styles and the application idles (the view restyles what its sheets
// asked for); the first move over the box shows its :hover rule, and pressing it its :active rule,
// without a resize or anything else changing the document first.
TEST_F(LiveStyles, StateRulesRepaintFromTheFirstMove) {
  load(
      "<html><head><style>"
      "#box { width: 40px; height: 40px; background: #f00 }"
      "#box:hover { background: #0f0 }"
      "#box:active { background: #00f }"
      "</style></head><body style='margin:0'><div id=box></div></body></html>");
  RECT client;
  GetClientRect(w, &client);
  v->window()->on_size(client.right, client.bottom);
  ASSERT_EQ(painted_at(20, 20), 0xFF0000u);
  idle();
  SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
  EXPECT_FALSE(v->dirty_area().empty());  // the move asked for a repaint
  EXPECT_EQ(painted_at(20, 20), 0x00FF00u);
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  EXPECT_EQ(painted_at(20, 20), 0x0000FFu);
  SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(200, 200));
  EXPECT_EQ(painted_at(20, 20), 0xFF0000u);
}

// A state rule that turns a box far down a long list up into the window: painting and hit testing
// keep where each row's subtree draws to skip the rows away from the window, and the restyle makes
// them look again, so the box shows and takes the mouse where it is turned to.
TEST_F(LiveStyles, StateRulesThatMoveFarBoxesIntoViewAreFollowed) {
  std::string rows;
  for (int i = 0; i < 40; ++i)
    rows += i == 30 ? "<div style='height:40px'><div id=far style='width:40px;height:20px;background:#00f'>"
                      "</div></div>"
                    : "<div style='height:40px'></div>";
  // Row 30 lies at 1,200px, below the window; hovered, its box turns up to 40px.
  load(
      "<html><head><style>body:hover #far { transform: translate(0, -1160px) }</style></head>"
      "<body style='margin:0;background:#fff'>" +
      rows + "</body></html>");
  RECT client;
  GetClientRect(w, &client);
  v->window()->on_size(client.right, client.bottom);
  ASSERT_EQ(painted_at(20, 50), 0xFFFFFFu);
  idle();
  SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(100, 10));
  EXPECT_EQ(painted_at(20, 50), 0x0000FFu);
  html::element* at = v->hit_test(gool::point(20, 50));
  EXPECT_EQ(at, by_id(u"far"));
}

// A "styleset" attribute names a sheet and a set: the sheet is read when the document lacks the
// set; a set the sheet does not hold is reported once; a sheet that cannot be read is reported.
TEST_F(LiveStyles, StyleSetsReadTheSheetTheyName) {
  test_support::debug_text log;
  load(
      "<html><body>"
      "<div id=a "
      "styleset='data:text/css,@set%20card%20%7B%20:root%20%7B%20color:%20red%20%7D%20%7D#card'></div>"
      "<div id=b styleset='data:text/css,p%7Bcolor:blue%7D#nowhere'></div>"
      "<div id=c styleset='data:text/css,p%7Bcolor:blue%7D#nowhere'></div>"
      "</body></html>");
  html::style* a = style_of(u"a");
  ASSERT_TRUE(a && style_of(u"b") && style_of(u"c"));
  EXPECT_EQ(a->color, tool::color::rgb(255, 0, 0).v);
  std::string text = log.text;
  size_t first = text.find("SSX: @set nowhere not found in data:text/css,p%7Bcolor:blue%7D");
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("SSX: @set nowhere", first + 1), std::string::npos) << "reported once: " << text;
}

// A set chosen by "style-set": ":root" is the element that chooses it, also for its descendants'
// rules ("> span" reaches its children only).
TEST_F(LiveStyles, ChosenStyleSetsHaveTheChoosingElementAsRoot) {
  load(
      "<html><head><style>"
      "@set chosen { :root { color: red } :root > span { color: green } span { background-color: blue } }"
      "#c { style-set: chosen }"
      "</style></head><body>"
      "<div id=c><span id=child>a</span><p><span id=deep>b</span></p></div></body></html>");
  html::style* c = style_of(u"c");
  html::style* child = style_of(u"child");
  html::style* deep = style_of(u"deep");
  ASSERT_TRUE(c && child && deep);
  EXPECT_EQ(c->color, tool::color::rgb(255, 0, 0).v);
  EXPECT_EQ(child->color, tool::color::rgb(0, 128, 0).v);
  EXPECT_EQ(child->background_color, tool::color::rgb(0, 0, 255).v);
  EXPECT_EQ(deep->color, tool::color::rgb(255, 0, 0).v);  // inherited, not the child rule
  EXPECT_EQ(deep->background_color, tool::color::rgb(0, 0, 255).v);
}

}  // namespace
