/*
 * Checks the readers that fill background, foreground and list-style fields from lists of terms.
 * The low-level readers take a slice, consume the terms they understand and leave the rest to the
 * next reader, so the tests check both the value and the number of terms left. The shorthand
 * parsers are run against a style object in a fixture whose fake resources supply image records
 * with readable keys. The style persists between calls within one test, which shows what a
 * shorthand resets.
 */
#include "style/values/layer_values.h"
#include <gtest/gtest.h>
#include "support/fake_style_resources.h"
#include "style/cascade/style.h"
#include "style/values/background_values.h"
#include "style/values/converters.h"
#include "style/values/gradient_values.h"
#include "style/values/length_text.h"
#include "style_fixtures.h"
#include "value_terms.h"

namespace {

using html::length_triple;
using style_test::terms;

// Keyword lengths hold the bare code, here 11, while percent and px numbers are held in
// thousandths.
bool is_auto(const length_triple& l) { return l.unit() == tool::keyword && l.number() == 11; }
bool is_percent_of(const length_triple& l, int p) { return l.unit() == tool::percent && l.number() == p * 1000; }
bool is_px(const length_triple& l, int n) { return l.unit() == tool::px && l.number() == n * 1000; }

TEST(BackgroundReaders, Repeat) {
  // The low digits of the code give the mode and higher bits the modifiers. Expand is 5;
  // stretch-top and stretch-left add 0x30 for 0x35, stretch-center adds 0x100, and stretch-bottom
  // another 0x80 for 0x185. keep-ratio adds 0x8000 after no-repeat or inside stretch(), but is
  // left unread after expand or repeat. An unknown argument inside expand() is ignored, and mode
  // words must be in lower case.
  struct row {
    const char16_t* text;
    bool ok;
    int32_t code;
    size_t left;  // values not consumed
  } rows[] = {
      {u"repeat-x", true, 2, 0},
      {u"expand stretch-top stretch-left", true, 0x35, 0},
      {u"expand stretch-center", true, 0x105, 0},
      {u"expand keep-ratio", true, 5, 1},
      {u"no-repeat keep-ratio", true, 0x8000, 0},
      {u"repeat keep-ratio", true, 1, 1},
      {u"stretch(keep-ratio)", true, 0x8004, 0},
      {u"no-repeat(keep-ratio) red", true, 0x8000, 1},
      {u"expand(stretch-middle, stretch-bottom, other)", true, 0x185, 0},
      {u"Repeat-X", false, int32_t(0x80000000), 1},
      {u"10px", false, int32_t(0x80000000), 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(tool::ustring_to_utf8(tool::wchars(r.text)).c_str());
    html::value_list t = terms(r.text);
    // The reader shortens this slice as it consumes terms, while the list t keeps the values and
    // must outlive it.
    tool::slice<tool::value> s = t();
    // Any starting number would do, because a failed read overwrites it with 0x80000000 instead of
    // leaving it.
    int32_t code = 7;
    EXPECT_EQ(html::read_background_repeat(code, s), r.ok);
    EXPECT_EQ(code, r.code);
    EXPECT_EQ(s.length, r.left);
  }
  tool::value v = html::background_repeat_to_value(0x105);
  ASSERT_EQ(v.size(), 2);
  EXPECT_TRUE(v.get_item(0) == style_test::ident(u"expand"));
  // stretch-center and stretch-middle share a bit, and writing back uses stretch-middle.
  EXPECT_TRUE(v.get_item(1) == style_test::ident(u"stretch-middle"));
  EXPECT_TRUE(html::background_repeat_to_value(2) == style_test::ident(u"repeat-x"));
  EXPECT_EQ(html::background_repeat_to_value(0x8004).size(), 2);
  // A mode without modifiers is written as a single word, not as a list of one. A code with no
  // known mode, such as 9, gives an undefined value.
  EXPECT_TRUE(html::background_repeat_to_value(5) == style_test::ident(u"expand"));
  EXPECT_TRUE(html::background_repeat_to_value(int32_t(0x80000000)).is_undefined());
  EXPECT_TRUE(html::background_repeat_to_value(9).is_undefined());
}

TEST(BackgroundReaders, Position) {
  struct row {
    const char16_t* text;
    size_t left;
    // expected sides as text: "a" auto, "p50" percent, "x10" px
    const char* sides[4];
  } rows[] = {
      {u"right 10px bottom 20px", 0, {"a", "a", "x10", "x20"}},
      {u"bottom left", 0, {"p0", "p100", "a", "a"}},
      {u"center", 0, {"p50", "p50", "a", "a"}},
      {u"top", 0, {"p50", "p0", "a", "a"}},
      {u"bottom", 0, {"p50", "p100", "a", "a"}},
      {u"right", 0, {"p100", "p50", "a", "a"}},
      {u"10px 20px", 0, {"x10", "x20", "a", "a"}},
      {u"left 10px center", 0, {"x10", "p50", "a", "a"}},
      {u"center top 5px", 0, {"p50", "x5", "a", "a"}},
      {u"0% 10px 100% 20px", 0, {"x20", "p0", "x10", "p100"}},  // top, right, bottom, left
      {u"10px 20px no-repeat red", 2, {"x10", "x20", "a", "a"}},
  };
  // The first letter picks the unit and the rest is the number: "p50" is 50% and "x10" is 10px.
  auto check = [](const length_triple& l, const char* want) {
    if (want[0] == 'a') return is_auto(l);
    int n = atoi(want + 1);
    return want[0] == 'p' ? is_percent_of(l, n) : is_px(l, n);
  };
  for (const row& r : rows) {
    SCOPED_TRACE(tool::ustring_to_utf8(tool::wchars(r.text)).c_str());
    html::value_list t = terms(r.text);
    tool::slice<tool::value> s = t();
    html::image_layer layer;
    ASSERT_TRUE(html::read_background_position(layer, s));
    EXPECT_EQ(s.length, r.left);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(check(layer.position[i], r.sides[i])) << "side " << i;
  }
  html::value_list bad = terms(u"red");
  tool::slice<tool::value> s = bad();
  html::image_layer layer;
  EXPECT_FALSE(html::read_background_position(layer, s));
  // A refused position leaves the layer as it was built.
  EXPECT_TRUE(layer.position[0].is_undefined());

  int32_t frame = 0;
  EXPECT_TRUE(html::read_image_frame(frame, style_test::ident(u"last")));
  // The word last is stored as -2, while a plain number is stored as it is.
  EXPECT_EQ(frame, -2);
  EXPECT_TRUE(html::read_image_frame(frame, tool::value(3)));
  EXPECT_EQ(frame, 3);
  EXPECT_FALSE(html::read_image_frame(frame, style_test::ident(u"middle")));
}

// Members are built in the order they are declared. The resources come first and so outlive the
// document and the style, and doc must stand before ctx, which is made from it.
struct Layers : ::testing::Test {
  test_support::scoped_style_resources resources;
  tool::handle<html::element> doc = style_test::make_document("<html><body></body></html>");
  html::element_context ctx{nullptr, doc};
  html::style st;

  void background(const char16_t* text) {
    html::value_list t = terms(text);
    html::parse_background(ctx, st, t());
  }
  // The shared none record is recognised by its address before the cast is tried. A null image, or
  // a record of another type, gives "null".
  std::string image_key(const html::image_ref& r) {
    if (r.image.ptr() == html::none_image_record()) return "none";
    auto* f = dynamic_cast<test_support::fake_image_rec*>(r.image.ptr());
    return f ? f->key : std::string("null");
  }
};

TEST_F(Layers, FourColoursMakeGradients) {
  // Four colours stand for the corners, clockwise from the top left. Equal pairs along the top and
  // bottom make a vertical gradient, as here; equal pairs on the left and right make a horizontal
  // one. Other mixes give no gradient, and the first colour becomes the plain background.
  background(u"red red blue blue");
  ASSERT_TRUE(st.background_gradient);
  ASSERT_EQ(st.background_gradient->kind(), html::gradient::LINEAR);
  auto* v = static_cast<html::linear_gradient*>(st.background_gradient.ptr());
  EXPECT_TRUE(is_percent_of(v->x2, 0) && is_percent_of(v->y2, 100)) << "top to bottom";
  EXPECT_EQ(v->stops.length(), 2);
  background(u"red blue blue red");
  auto* h = static_cast<html::linear_gradient*>(st.background_gradient.ptr());
  EXPECT_TRUE(is_percent_of(h->x2, 100) && is_percent_of(h->y2, 0)) << "left to right";
  background(u"red blue green yellow");
  EXPECT_EQ(st.background_gradient.ptr(), html::shared_null_gradient());
  EXPECT_EQ(gool::color(st.background_color).red(), 255);
  background(u"red red blue blue green");
  EXPECT_EQ(st.background_gradient->kind(), html::gradient::LINEAR) << "the fifth colour just ends the list";
}

TEST_F(Layers, ShorthandSetsEveryLayerField) {
  // Set beforehand so that the reset to auto, checked further down, can be seen.
  st.background.size[0] = length_triple::make(5, tool::px);
  background(u"url(a.png) no-repeat 10px 20px fixed #00ff00 linear-gradient(red, green, blue)");
  EXPECT_EQ(image_key(st.background.image), "http://host/dir/a.png");
  // no-repeat has the code 0, which is also what an empty background leaves.
  EXPECT_EQ(st.background.repeat, 0);
  EXPECT_TRUE(is_px(st.background.position[0], 10));
  EXPECT_TRUE(is_px(st.background.position[1], 20));
  EXPECT_TRUE(is_auto(st.background.position[2]));
  EXPECT_EQ(st.background.attachment, 1);
  EXPECT_TRUE(is_auto(st.background.size[0])) << "the shorthand resets the size";
  EXPECT_EQ(gool::color(st.background_color).green(), 255);
  EXPECT_EQ(st.background_gradient->stops.length(), 3);

  // An empty shorthand still writes the fields, so nothing from the call above survives.
  background(u"");
  EXPECT_EQ(st.background_color, html::NONE_COLOR);
  EXPECT_EQ(st.background_gradient.ptr(), html::shared_null_gradient());
  EXPECT_EQ(image_key(st.background.image), "none");
  EXPECT_EQ(st.background.repeat, 0);

  // If parsing went on past the unknown word, repeat-y would change the repeat code.
  background(u"blue bogus repeat-y");
  EXPECT_EQ(st.background.repeat, 0) << "terms after one nobody takes are ignored";

  html::value_list t = terms(u"url(f.png) red blue stretch");
  // The foreground does not turn several colours into a gradient: each colour overwrites the one
  // before, so blue remains.
  html::parse_foreground(ctx, st, t());
  EXPECT_EQ(image_key(st.foreground.image), "http://host/dir/f.png");
  EXPECT_EQ(gool::color(st.foreground_color).blue(), 255) << "the last colour wins";
  EXPECT_EQ(st.foreground.repeat, 4);
}

TEST_F(Layers, ImageReferences) {
  html::image_ref a, b, m;
  ASSERT_TRUE(html::parse_image_ref(ctx, a, style_test::term(u"url(x.png)")));
  tool::value plain = tool::value(tool::ustring(u"url(http://host/dir/x.png)"));
  ASSERT_TRUE(html::parse_image_ref(ctx, b, plain));
  // Records are shared by resolved address: the relative url and the full one must end at the same
  // object.
  EXPECT_EQ(a.image.ptr(), b.image.ptr()) << "a url token and url() text reach the same record";
  ASSERT_TRUE(html::parse_image_ref(ctx, m, style_test::term(u"image-map(icons)")));
  // The key joins the map name and the part name with "#", and the part is empty when none is
  // given.
  EXPECT_EQ(image_key(m), "map:icons#");
  ASSERT_TRUE(html::parse_image_ref(ctx, m, style_test::term(u"image-map(icons, open)")));
  EXPECT_EQ(image_key(m), "map:icons#open");
  ASSERT_TRUE(html::parse_image_ref(ctx, a, style_test::term(u"url(x.png#frag)")));
  // With a fragment in the url, base is filled as well as the image.
  EXPECT_TRUE(a.base);
  EXPECT_FALSE(html::parse_image_ref(ctx, a, style_test::term(u"10px")));
  EXPECT_EQ(image_key(a), "http://host/dir/x.png#frag") << "untouched";
  ASSERT_TRUE(html::parse_image_ref(ctx, a, html::make_marker(html::NONE_MARKER)));
  EXPECT_EQ(a.image.ptr(), html::none_image_record());
}

TEST_F(Layers, SizeAttachmentAndListStyle) {
  length_triple w, h;
  html::value_list one = terms(u"10px");
  ASSERT_TRUE(html::parse_layer_size(w, h, one()));
  EXPECT_TRUE(is_px(w, 10));
  // A missing height becomes auto instead of repeating the width.
  EXPECT_TRUE(is_auto(h));
  html::value_list cover = terms(u"cover");
  ASSERT_TRUE(html::parse_layer_size(w, h, cover()));
  // cover is a keyword code stored in both parts, 17, and contain is 18 below.
  EXPECT_EQ(w.number(), 17);
  EXPECT_EQ(h.number(), 17);
  length_triple width = length_triple::make(1, tool::px), scratch;
  html::value_list contain = terms(u"contain");
  ASSERT_TRUE(html::parse_layer_size(width, scratch, contain()));
  EXPECT_EQ(width.number(), 18);
  html::value_list bad = terms(u"red");
  EXPECT_FALSE(html::parse_layer_size(w, h, bad()));

  int32_t a = -1;
  EXPECT_TRUE(html::parse_attachment(a, style_test::ident(u"local")));
  EXPECT_EQ(a, 2);
  // Attachment words must be in lower case, unlike the words read through the keyword tables.
  EXPECT_FALSE(html::parse_attachment(a, style_test::ident(u"Local")));

  // An unknown word is skipped here and the terms after it still apply, whereas the background
  // shorthand stops at the first term it cannot place.
  html::value_list ls = terms(u"square bogus inside url(m.png)");
  html::parse_list_style(ctx, st, ls());
  EXPECT_EQ(st.list_style_type, 3);
  EXPECT_EQ(st.list_style_position, 1);
  EXPECT_EQ(image_key(st.list_style_image), "http://host/dir/m.png");
  html::value_list none = terms(u"none");
  html::parse_list_style(ctx, st, none());
  EXPECT_EQ(st.list_style_type, 0);
}

}  // namespace
