// Images a page draws that arrive or are made after it loaded: an image map's source the host
// delivers late, and an image a script binds to a URL the page's styles name.
#include <gtest/gtest.h>

#include <string>
#include "host_document.h"
#include "support/pixel_match.h"
#include "sys/user/headless.h"
#include "sys/user/paint.h"

namespace {

using test_api::HostDocument;

// A 40 x 10 strip of 10-pixel cells: red, green, blue, black.
const uint8_t strip_png[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x28, 0x00, 0x00, 0x00, 0x0a, 0x08, 0x02, 0x00, 0x00, 0x00, 0x49, 0xf8, 0x8b, 0x07, 0x00, 0x00, 0x00,
    0x20, 0x49, 0x44, 0x41, 0x54, 0x38, 0xcb, 0x63, 0xfc, 0xcf, 0x80, 0x0f, 0x30, 0x52, 0x26, 0x8d, 0x47, 0x8e,
    0x89, 0x61, 0x80, 0xc0, 0xa8, 0xc5, 0xa3, 0x16, 0x8f, 0x5a, 0x3c, 0xf4, 0x2d, 0x06, 0x00, 0x02, 0x76, 0x03,
    0x14, 0x3b, 0x49, 0x1d, 0xa0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A host that holds back every request for a PNG and answers it when told.
struct late_host {
  HREQUEST held = nullptr;
  static unsigned callback(halvir_notification* note, void* param) {
    auto* self = static_cast<late_host*>(param);
    if (note->code != HALVIR_LOAD_DATA) return HALVIR_LOAD_OK;
    auto* load = reinterpret_cast<halvir_load_data*>(note);
    std::u16string url(load->url);
    if (url.size() < 4 || url.compare(url.size() - 4, 4, u".png") != 0) return HALVIR_LOAD_OK;
    self->held = load->request;
    return HALVIR_LOAD_DELAYED;
  }
};

class DocumentImages : public HostDocument {
 protected:
  void deliver_all_but_paint() {
    for (int round = 0; round < 8; ++round) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, WM_PAINT - 1, PM_REMOVE) ||
             PeekMessageW(&m, nullptr, WM_PAINT + 1, 0xFFFF, PM_REMOVE))
        DispatchMessageW(&m);
      v->call_in_view_scope();
    }
  }
  bool near(int x, int y, uint32_t rgb) { return test_support::near_pixel(0xFF000000u | pixel(x, y), 0xFF000000u | rgb, 8); }
};

TEST_F(DocumentImages, AMapSourceArrivingLateRedrawsItsFragments) {
  late_host host;
  api()->set_callback(w, &late_host::callback, &host);
  api()->show_window(w, 1);  // a hidden window asks for no repaints
  load("<html><head><style>"
       "@image-map strip { src: url(strip.png); cells: 4 1; items: first, second, third, fourth; }"
       "body { margin: 0; background: #fff }"
       "div { width: 10px; height: 10px }"
       "</style></head><body>"
       "<div style='background-image: image-map(strip, third)'></div>"
       "<div style='background-image: image-map(strip, second)'></div>"
       "</body></html>");
  ASSERT_TRUE(draw());
  ASSERT_NE(host.held, nullptr);
  EXPECT_TRUE(near(5, 5, 0xFFFFFF)) << std::hex << pixel(5, 5);

  // The arrival itself asks for the repaint: everything but painting is delivered, then the
  // window must have an area to paint over the fragments.
  ValidateRect(w, nullptr);
  const halvir_request_api* table = api()->request_api();
  EXPECT_EQ(table->succeeded(host.held, 200, strip_png, uint32_t(sizeof strip_png)), 1);
  table->release(host.held);
  deliver_all_but_paint();
  RECT dirty{};
  EXPECT_TRUE(GetUpdateRect(w, &dirty, FALSE));
  EXPECT_TRUE(dirty.left <= 0 && dirty.top <= 0 && dirty.right >= 10 && dirty.bottom >= 20)
      << dirty.left << "," << dirty.top << "," << dirty.right << "," << dirty.bottom;
  ASSERT_TRUE(draw());
  EXPECT_TRUE(near(5, 5, 0x0000FF)) << std::hex << pixel(5, 5);
  EXPECT_TRUE(near(5, 15, 0x00FF00)) << std::hex << pixel(5, 15);
  api()->set_callback(w, nullptr, nullptr);
}

TEST_F(DocumentImages, AScriptBindsAnImageToAUrlTheStylesName) {
  load("<html><head><style>body { margin: 0; background: #fff }"
       "#b { width: 10px; height: 10px; background-image: url(memory:swatch) }</style></head>"
       "<body><div id=b></div></body></html>");
  ASSERT_TRUE(draw());
  EXPECT_TRUE(near(5, 5, 0xFFFFFF)) << std::hex << pixel(5, 5);
  struct row {
    const char* code;
    const char* expected;
  } rows[] = {
      {"var img = new Graphics.Image(10, 10, function (g) { g.fillStyle = 'rgb(255,0,0)'; g.fillRect(0, 0, 10, 10) });"
       "document.bindImage('memory:swatch', img)",
       "true"},
      {"var a = document.bindImage('memory:swatch'), b = document.bindImage('memory:swatch');"
       "[a instanceof Graphics.Image, a !== b, a.width].join()",
       "true,true,10"},
      {"document.bindImage('memory:swatch', 12)", "false"},
      {"document.bindImage('memory:nothing')", "null"},
  };
  for (const row& r : rows) EXPECT_EQ(run(r.code), r.expected) << r.code;
  ASSERT_TRUE(draw());
  EXPECT_TRUE(near(5, 5, 0xFF0000)) << std::hex << pixel(5, 5);
  EXPECT_EQ(run("[document.bindImage('memory:swatch', null), document.bindImage('memory:swatch', null),"
                "document.bindImage('memory:swatch')].join()"),
            "true,false,");
}

}  // namespace

namespace test_api {
namespace {

// The picture size and hot spot of the shown cursor ({-1, -1} sizes for one without pixels).
struct shown_cursor_shape {
  gool::size size{-1, -1};
  gool::point hot_spot{-1, -1};
};
shown_cursor_shape shape_of_shown_cursor() {
  shown_cursor_shape out;
  ICONINFO info{};
  if (!GetCursor() || !GetIconInfo(GetCursor(), &info)) return out;
  BITMAP bm{};
  if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bm, &bm)) out.size = {bm.bmWidth, bm.bmHeight};
  out.hot_spot = {int32_t(info.xHotspot), int32_t(info.yHotspot)};
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return out;
}

// A style's image cursor shows as soon as the pointer is over its element: loaded at once,
// held at its hot spot (the top-left corner without one), kept once per URL in the document;
// URLs that fail or hold no image leave the choice to the ancestors.
TEST_F(DocumentImages, ImageCursorsShowAtOnceFromTheCursorTable) {
  load("<html><body style='margin:0;cursor:pointer'>"
       "<div id=spot style='height:20px;cursor:url(halvir:icon-copy-sign.png) 3 4'></div>"
       "<div id=corner style='height:20px;cursor:url(halvir:icon-none-sign.png)'></div>"
       "<div id=again style='height:20px;cursor:url(halvir:icon-copy-sign.png) 3 4'></div>"
       "<div id=missing style='height:20px;cursor:url(halvir:no-such-picture.png)'></div>"
       "<div id=text style='height:20px;cursor:url(halvir:ux-master.css)'></div>"
       "</body></html>");
  fit_to_window();
  ShowWindow(w, SW_SHOWNORMAL);
  pump();
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  struct row {
    const char* what;
    int y;
    gool::size size;
    gool::point hot_spot;
    bool falls_back;  // the body's hand shows
  } rows[] = {
      {"with a hot spot", 10, {13, 13}, {3, 4}, false},
      {"without one: the top-left corner", 30, {13, 13}, {0, 0}, false},
      {"the same URL and hot spot again", 50, {13, 13}, {3, 4}, false},
      {"a URL that fails", 70, {-1, -1}, {-1, -1}, true},
      {"bytes that are no picture", 90, {-1, -1}, {-1, -1}, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    sys::headless::mouse_move(origin.x + 5, origin.y + r.y);
    pump();
    if (r.falls_back) {
      EXPECT_EQ(GetCursor(), hand);
      continue;
    }
    shown_cursor_shape shown = shape_of_shown_cursor();
    EXPECT_EQ(shown.size, r.size);
    EXPECT_EQ(shown.hot_spot, r.hot_spot);
  }
  // One entry per URL (a second hot spot for it gets the first's cursor): bytes that make no
  // cursor are remembered as none, a failed load is not remembered.
  auto* doc = html::as_document(v->document());
  ASSERT_NE(doc, nullptr);
  tool::handle<gool::cursor> kept;
  EXPECT_TRUE(doc->cursors.find(tool::string("halvir:icon-copy-sign.png"), kept) && kept);
  EXPECT_TRUE(doc->cursors.find(tool::string("halvir:ux-master.css"), kept) && !kept);
  EXPECT_FALSE(doc->cursors.exists(tool::string("halvir:no-such-picture.png")));
}

// A script's cursor picture is the element's run-time cursor at once, under a still pointer; a
// call without a picture clears it, and the style's cursor shows again.
TEST_F(DocumentImages, ScriptCursorPicturesAreSetAndCleared) {
  load("<html><body style='margin:0;cursor:pointer'><div id=spot style='height:40px'></div></body></html>");
  fit_to_window();
  ShowWindow(w, SW_SHOWNORMAL);
  pump();
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  sys::headless::mouse_move(origin.x + 5, origin.y + 10);
  pump();
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  EXPECT_EQ(GetCursor(), hand);
  EXPECT_EQ(run("document.$('#spot').style.setCursor(new Graphics.Image(9, 7, function(g) {}, 'red'), 2, 3)"), "true");
  pump();
  shown_cursor_shape shown = shape_of_shown_cursor();
  EXPECT_EQ(shown.size, gool::size(9, 7));
  EXPECT_EQ(shown.hot_spot, gool::point(2, 3));
  EXPECT_EQ(run("document.$('#spot').style.setCursor()"), "true");
  pump();
  EXPECT_EQ(GetCursor(), hand);
  EXPECT_EQ(run("document.$('#spot').style.setCursor('no picture', 1, 1)"), "true");
  pump();
  EXPECT_EQ(GetCursor(), hand);
}

}  // namespace
}  // namespace test_api
