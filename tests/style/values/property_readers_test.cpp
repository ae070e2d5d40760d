/*
 * Checks the functions that turn parsed declaration terms into style fields: radii, integer codes,
 * cursors, font variants, URLs and aspects. A text goes through terms into a value list, or
 * through term or ident into a single value, and the reader writes its result through a reference
 * argument; where it returns a bool, that tells whether the value was accepted. Several tests hand
 * the same output variable to one reader after another, so the order of their steps matters: a
 * later check may rely on what an earlier step left there.
 */
#include "style/values/property_readers.h"
#include <gtest/gtest.h>
#include <climits>
#include "dom/attribute_names.h"
#include "style/cascade/style.h"
#include "style/values/aspect_values.h"
#include "style/values/length_text.h"
#include "style_fixtures.h"
#include "support/fake_style_resources.h"
#include "value_terms.h"

namespace {

using html::length_triple;
using style_test::ident;
using style_test::term;
using style_test::terms;

// Values before the slash are horizontal radii and those after it vertical; without a slash both
// get the same list. Missing corners copy the opposite one, so 1 2 3 fills the corners as 1 2 3 2.
// More than four values on either side make the whole declaration fail.
TEST(PropertyReaders, BorderRadius) {
  struct row {
    const char16_t* text;
    bool ok;
    int h[4], v[4];  // px per corner: top-left, top-right, bottom-right, bottom-left
  } rows[] = {
      {u"10px 20px / 5px", true, {10, 20, 10, 20}, {5, 5, 5, 5}},
      {u"1px 2px 3px", true, {1, 2, 3, 2}, {1, 2, 3, 2}},
      {u"1px 2px 3px / 4px 5px 6px", true, {1, 2, 3, 2}, {4, 5, 6, 5}},
      {u"1px 2px 3px 4px", true, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {u"1px 2px 3px 4px 5px", false, {}, {}},
      {u"1px / 1px 2px 3px 4px 5px", false, {}, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(tool::ustring_to_utf8(tool::wchars(r.text)).c_str());
    html::corner_radii c;
    html::value_list t = terms(r.text);
    ASSERT_EQ(html::read_border_radius(c, t()), r.ok);
    if (!r.ok) continue;
    // The eight radii lie in pairs, horizontal then vertical, corner by corner, in thousandths:
    // corner 1 of the first row is c[2] = 20000 and c[3] = 5000.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(c[size_t(2 * i)].number(), r.h[i] * 1000) << "corner " << i;
      EXPECT_EQ(c[size_t(2 * i + 1)].number(), r.v[i] * 1000) << "corner " << i;
    }
  }
  html::corner_radii c;
  html::value_list two = terms(u"3px 4px");
  // A single corner takes at most two values, horizontal and vertical. Corner 2 therefore fills
  // c[4] and c[5], and a third value is refused.
  ASSERT_TRUE(html::read_corner_radius(c, 2, two()));
  EXPECT_EQ(c[4].number(), 3000);
  EXPECT_EQ(c[5].number(), 4000);
  html::value_list three = terms(u"1px 2px 3px");
  EXPECT_FALSE(html::read_corner_radius(c, 2, three()));
}

TEST(PropertyReaders, OverflowDragDropAndCounts) {
  int32_t code = 0;
  tool::value manner;
  html::value_list ov = terms(u"auto scroll-manner(step: 10px)");
  // The second term must be a function, which is kept in manner; a plain length in that place
  // makes the read fail.
  ASSERT_TRUE(html::read_overflow(code, manner, ov()));
  EXPECT_EQ(code, 3);
  EXPECT_TRUE(manner.is_function());
  html::value_list none = terms(u"none");
  ASSERT_TRUE(html::read_overflow(code, manner, none()));
  EXPECT_EQ(code, -1);
  html::value_list bad_manner = terms(u"auto 10px");
  EXPECT_FALSE(html::read_overflow(code, manner, bad_manner()));

  int32_t d = 0;
  EXPECT_TRUE(html::read_draggable(d, ident(u"copy-move")));
  EXPECT_EQ(d, 3);
  EXPECT_TRUE(html::read_draggable(d, html::make_marker(html::NONE_MARKER)));
  EXPECT_EQ(d, 0);
  // Drag and drop codes are separate sets, so 3 means copy-move in one and prepend in the other.
  // The none marker also differs: draggable takes it as 0, while drop refuses it.
  EXPECT_TRUE(html::read_drop(d, ident(u"prepend")));
  EXPECT_EQ(d, 3);
  EXPECT_FALSE(html::read_drop(d, html::make_marker(html::NONE_MARKER)));
  EXPECT_TRUE(html::read_drop(d, html::make_marker(html::INHERIT_MARKER)));
  EXPECT_EQ(d, html::INHERIT_VALUE);

  int32_t n = 0;
  EXPECT_TRUE(html::read_iteration_count(n, ident(u"infinite")));
  // Infinite is stored as a negative code, which keeps it apart from real counts.
  EXPECT_EQ(n, -3);
  EXPECT_TRUE(html::read_iteration_count(n, tool::value(4)));
  EXPECT_EQ(n, 4);
  EXPECT_TRUE(html::read_duration_ms(n, term(u"250ms")));
  EXPECT_EQ(n, 250);
  // A duration needs a time unit. The refused plain number still overwrites the output with -1, so
  // the 250 from the step before does not linger.
  EXPECT_FALSE(html::read_duration_ms(n, tool::value(3)));
  EXPECT_EQ(n, -1);
  float f = 0;
  EXPECT_TRUE(html::read_float_or_unset(f, tool::value()));
  // Infinity stands for unset in this field, so an undefined value is accepted rather than
  // refused.
  EXPECT_TRUE(std::isinf(f));
  EXPECT_TRUE(html::read_float_or_unset(f, tool::value(4)));
  EXPECT_EQ(f, 4);
}

TEST(PropertyReaders, OpacityByte) {
  // Plain numbers are limited to the range 0 to 1 before scaling to a byte, and the fraction is
  // then dropped: 0.5 x 255 = 127.5 gives 127. Negative results are codes and not opacities: -1
  // for the percentage, -2 for inherit.
  struct row {
    tool::value v;
    int32_t out;
  } rows[] = {
      {tool::value(1), 255},
      {tool::value(0), 0},
      {tool::value::make_float(0.5), 127},
      {tool::value::make_float(7.5), 255},
      {tool::value::make_float(-1), 0},
      {tool::value(INT_MAX), 255},  // no overflow of n x 255
      {tool::value(INT_MIN), 0},
      {tool::value(8421505), 255},  // n x 255 wraps to a small number in 32 bits
      {term(u"50%"), -1},
      {html::make_marker(html::INHERIT_MARKER), -2},
      {tool::value::make_big_int(5), 0},
  };
  for (const row& r : rows) {
    // No row expects 99, so a reader that leaves the output unwritten is caught.
    int32_t out = 99;
    html::read_opacity_byte(out, r.v);
    EXPECT_EQ(out, r.out);
  }
}

TEST(PropertyReaders, Cursors) {
  tool::handle<html::element> doc = style_test::make_document("<html></html>");
  html::element_context ctx(nullptr, doc);
  tool::handle<gool::cursor> c;
  html::value_list none = terms(u"none");
  EXPECT_FALSE(html::read_cursor(c, none(), ctx)) << "nothing without the view's resources";
  // The fake resources last until the end of the test; the refused read above has to come before
  // them.
  test_support::scoped_style_resources resources;
  // The cast holds only while c points to a cursor made by the fake resources, so call this after
  // a successful read.
  auto fake = [&] { return static_cast<test_support::fake_cursor*>(c.ptr()); };
  html::value_list hot = terms(u"url(a.cur) 4 6");
  ASSERT_TRUE(html::read_cursor(c, hot(), ctx));
  // The relative name is resolved against the document's URL, and the two numbers after it become
  // the hot spot.
  EXPECT_EQ(fake()->url, "http://host/dir/a.cur");
  EXPECT_TRUE(fake()->has_hot_spot);
  EXPECT_EQ(fake()->x, 4);
  EXPECT_EQ(fake()->y, 6);
  ASSERT_TRUE(html::read_cursor(c, none(), ctx));
  EXPECT_EQ(fake()->stock, 16);
  html::value_list pointer = terms(u"pointer");
  ASSERT_TRUE(html::read_cursor(c, pointer(), ctx));
  EXPECT_EQ(fake()->stock, 13);
  // The second handle keeps the cursor alive, so an equal pointer below really means the same
  // object and not a new one at a reused address.
  tool::handle<gool::cursor> before = c;
  // An unknown word, a keyword in the wrong case, a hot spot that is not a number and a plain
  // length are each refused, and the cursor already held stays in place.
  for (const char16_t* bad : {u"grab", u"Pointer", u"url(a.cur) 4 red", u"10px"}) {
    html::value_list t = terms(bad);
    EXPECT_FALSE(html::read_cursor(c, t(), ctx));
    EXPECT_EQ(c.ptr(), before.ptr());
  }
  html::value_list inherit = terms(u"inherit");
  ASSERT_TRUE(html::read_cursor(c, inherit(), ctx));
  EXPECT_EQ(c.ptr(), resources.fake.inherit.ptr());
}

TEST(PropertyReaders, FontVariantAndValueTests) {
  html::style s;
  html::value_list t = terms(u"small-caps bogus");
  // Unknown words are passed over as long as one is known; the read fails only when nothing in the
  // list is.
  EXPECT_TRUE(html::read_font_variant(s, t()));
  EXPECT_EQ(s.font_variant_caps, 1);
  html::value_list junk = terms(u"bogus");
  EXPECT_FALSE(html::read_font_variant(s, junk()));

  tool::string name;
  tool::value def;
  // The name comes back without its leading dashes, and the fallback as a typed value: 4px is 4000
  // thousandths.
  ASSERT_TRUE(html::variable_reference(term(u"var(--gap, 4px)"), name, def));
  EXPECT_EQ(name, tool::string("gap"));
  EXPECT_TRUE(def == tool::value::make_thousandths(4000, tool::px));
  EXPECT_FALSE(html::variable_reference(term(u"calc-me(1)"), name, def));
  EXPECT_TRUE(html::value_is_identifier(ident(u"x"), u"x"));
  // A string with the same text is not an identifier; the kind of the value counts as well as its
  // characters.
  EXPECT_FALSE(html::value_is_identifier(tool::value(tool::ustring(u"x")), u"x"));
  EXPECT_TRUE(html::url_reference_to_value(tool::string("a.png")).units() == uint32_t(tool::string_kind::url));
  EXPECT_TRUE(html::url_reference_to_value(tool::string()).is_undefined());
}

TEST(PropertyReaders, AttributeUrls) {
  tool::handle<html::element> doc = style_test::make_document(
      "<a id=a href='#top'></a><a id=b href='pics/x.png'></a><a id=c href='my pic é.png'></a>");
  uint32_t href = tool::intern_symbol("href");
  tool::chars base("http://host/dir/page.html");
  // A bare fragment stays as written. Other relative URLs replace the last part of the base, so
  // page.html gives way to pics/x.png, and spaces and non-ASCII letters are percent-encoded from
  // UTF-8: é becomes %C3%A9.
  EXPECT_EQ(html::element_attribute_url(style_test::by_id(doc, "a")->attributes, base, href),
            tool::string("#top"));
  EXPECT_EQ(html::element_attribute_url(style_test::by_id(doc, "b")->attributes, base, href),
            tool::string("http://host/dir/pics/x.png"));
  EXPECT_EQ(html::element_attribute_url(style_test::by_id(doc, "c")->attributes, base, href),
            tool::string("http://host/dir/my%20pic%20%C3%A9.png"));
  // A missing attribute gives an empty string, not the base URL.
  EXPECT_EQ(
      html::element_attribute_url(style_test::by_id(doc, "a")->attributes, base, tool::intern_symbol("src")),
      tool::string());
}

TEST(Aspects, AddReplaceAndShare) {
  // The handle starts out null and the first read creates the block. Since read works on this one
  // handle throughout, each step builds on the list left by the step before.
  tool::handle<html::handler_list_v::items> list;
  auto read = [&](const char16_t* text) {
    html::value_list t = terms(text);
    html::read_aspects(list, t());
  };
  read(u"Tabs url(tabs.js)");
  ASSERT_EQ(list->list.length(), 1);
  EXPECT_EQ(list->list[0].url, tool::string("http://host/dir/tabs.js"));
  read(u"Tabs url(other.js)");
  EXPECT_EQ(list->list[0].url, tool::string("http://host/dir/tabs.js")) << "same arguments: nothing changes";
  tool::handle<html::handler_list_v::items> shared = list;  // a copied style shares the block
  // New arguments replace the whole entry, so the old URL goes too. The block has a second holder
  // now, so the change must be made in a copy.
  read(u"Tabs(vertical: true)");
  ASSERT_EQ(list->list.length(), 1);
  EXPECT_EQ(list->list[0].url, tool::string(""));
  EXPECT_EQ(list->list[0].args.size(), 1);
  EXPECT_NE(list.ptr(), shared.ptr());
  EXPECT_EQ(shared->list[0].args.size(), 0) << "the other holder's list is unchanged";
  // A URL belongs to the name just before it, so B gets b.js and A stays without one. The stray
  // length is ignored, and Tabs keeps its place at index 0.
  read(u"A B url(b.js) 10px");
  ASSERT_EQ(list->list.length(), 3);
  EXPECT_EQ(list->list[1].name, tool::string("A"));
  EXPECT_EQ(list->list[1].url, tool::string(""));
  EXPECT_EQ(list->list[2].url, tool::string("http://host/dir/b.js"));
  tool::value v = html::aspects_to_value(list);
  ASSERT_EQ(v.size(), 3);
  // Each entry reads back as its own list, with the name first and the URL second.
  EXPECT_TRUE(v.get_item(2).get_item(0) == ident(u"B"));
  EXPECT_EQ(v.get_item(2).get_item(1).units(), uint32_t(tool::string_kind::url));
  EXPECT_TRUE(html::aspects_to_value(nullptr).is_undefined());
  tool::handle<html::handler_list_v::items> before = list;
  // An empty list adds nothing and must not even replace the block.
  read(u"");
  EXPECT_EQ(list.ptr(), before.ptr());
}

}  // namespace
