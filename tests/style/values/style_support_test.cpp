/*
 * Checks the small helpers that the style code shares: readers for dynamic values, property ids,
 * matrix products, index paths between elements, text comparison and state bits. Each test calls
 * its helper directly, with the edge cases beside the plain ones. Only the index path test needs a
 * parsed document.
 */
#include <gtest/gtest.h>
#include "base/value.h"
#include "dom/css_property.h"
#include "dom/element.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "style/values/style_support.h"
#include "style_fixtures.h"

using html::element;
namespace sb = html::state_bits;

namespace {

TEST(StyleSupport, ValueReaders) {
  tool::value url = tool::value::make_string(tool::wchars(u"a.png"), tool::string_kind::url);
  EXPECT_TRUE(html::value_is_url(url));
  EXPECT_FALSE(html::value_is_url(tool::value(u"a.png")));
  EXPECT_EQ(html::value_get_wstring(url)(), tool::wchars(u"a.png"));
  EXPECT_EQ(html::value_get_string(url), tool::string("a.png"));
  // A value that is not a string reads as empty text; the number 3 is not converted to "3".
  EXPECT_TRUE(html::value_get_wstring(tool::value(3)).is_empty());
  EXPECT_TRUE(html::value_get_string(tool::value(3)).is_empty());

  EXPECT_FALSE(html::string_is_set(tool::string()));
  EXPECT_TRUE(html::string_is_set(tool::string("x")));

  tool::value items[] = {tool::value(1), tool::value(2), tool::value(3)};
  tool::value array = tool::value::make_array(tool::slice<tool::value>(items, 3));
  EXPECT_EQ(html::value_get_item(array, 2).get_int(), 3);
  // An index past the end or below zero gives undefined, so callers can probe without checking the
  // size first.
  EXPECT_TRUE(html::value_get_item(array, 3).is_undefined());
  EXPECT_TRUE(html::value_get_item(array, -1).is_undefined());
  tool::value map;
  map.set_prop("b", tool::value(20));
  map.set_prop("a", tool::value(10));
  EXPECT_EQ(html::value_get_item(map, 0).get_int(), 20);  // insertion order
  EXPECT_EQ(html::value_get_item(map, 1).get_int(), 10);
  EXPECT_TRUE(html::value_get_item(map, 2).is_undefined());
  EXPECT_TRUE(html::value_get_item(tool::value(u"abc"), 0).is_undefined());
}

TEST(StyleSupport, PropertyIds) {
  EXPECT_EQ(html::property_id_of(tool::chars("color")), html::css_property::lookup(tool::chars("color")));
  // An unknown name gets an id here, whereas css_property::lookup answers -1 and adds nothing.
  int fresh = html::property_id_of(tool::chars("x-made-up-property"));
  EXPECT_GE(fresh, 0);
  // The length 18 cuts the text to "x-made-up-property". The name must be read by its length and
  // not up to the terminating zero, or this would get a different id.
  EXPECT_EQ(html::property_id_of(tool::chars("x-made-up-property-and-more", 18)), fresh);
}

TEST(StyleSupport, MatrixProduct) {
  html::xform m{1.5f, 2, -3, 4, 5, 6};
  html::xform id;
  html::xform_multiply(m, id);
  EXPECT_EQ(m.a, 1.5f);
  EXPECT_EQ(m.c, -3.0f);
  EXPECT_EQ(m.f, 6.0f);
  html::xform t{1, 0, 0, 1, 10, 0}, scale{2, 0, 0, 2, 0, 0};
  // The product is written into the first argument, which is also returned. The first matrix acts
  // first: the shift of 10 is then scaled by 2, which makes e 20.
  html::xform& r = html::xform_multiply(t, scale);
  EXPECT_EQ(&r, &t);
  EXPECT_TRUE(t.a == 2 && t.b == 0 && t.c == 0 && t.d == 2 && t.e == 20 && t.f == 0);
}

TEST(StyleSupport, IndexPath) {
  tool::handle<element> doc =
      style_test::make_document("<div id=a><p id=b>x<i></i><b id=c></b></p></div><p id=d></p>");
  element* a = style_test::by_id(doc, "a");
  element* c = style_test::by_id(doc, "c");
  tool::array<uint32_t> path;
  // The path starts below the ancestor and ends at the element: one step for b inside a, one for c
  // inside b.
  html::index_path(c, a, path);
  ASSERT_EQ(path.length(), 2);
  EXPECT_EQ(path[0], 0u);
  EXPECT_EQ(path[1], 4u);  // third child, the text counted

  path.clear();
  html::index_path(a, a, path);
  EXPECT_TRUE(path.is_empty());

  path.push(99);                                           // appends
  html::index_path(c, style_test::by_id(doc, "d"), path);  // not an ancestor: from the root
  // The 99 already there stays in front, followed by the steps for a, b and c, which makes four
  // entries.
  ASSERT_EQ(path.length(), 4);
  EXPECT_EQ(path[1], 0u);
  EXPECT_EQ(path[3], 4u);
}

TEST(StyleSupport, TextEquality) {
  tool::handle<html::node> a(new html::text(tool::wchars(u"abc")));
  tool::handle<html::node> b(new html::text(tool::wchars(u"abc")));
  tool::handle<html::node> c(new html::text(tool::wchars(u"abd")));
  tool::handle<html::node> e(new element(html::TAG_P));
  EXPECT_TRUE(html::text_equals(a, b));
  EXPECT_FALSE(html::text_equals(a, c));
  // A node that is not text compares as unequal, and so does a null one.
  EXPECT_FALSE(html::text_equals(a, e));
  EXPECT_FALSE(html::text_equals(a, nullptr));
}

TEST(StyleSupport, StateBits) {
  struct row {
    html::element_state before, bits, after;
  };
  // Setting one state of an exclusive pair clears its opposite. When EXPANDED and COLLAPSED are
  // asked for together, EXPANDED wins. Unrelated states add up, as the last row shows.
  const row rows[] = {
      {0, sb::EXPANDED | sb::COLLAPSED, sb::EXPANDED},
      {sb::EXPANDED, sb::COLLAPSED, sb::COLLAPSED},
      {sb::UNCHECKED, sb::CHECKED, sb::CHECKED},
      {sb::CHECKED, sb::UNCHECKED, sb::UNCHECKED},
      {sb::bit(34), sb::bit(33), sb::bit(33)},
      {sb::bit(33), sb::bit(34), sb::bit(34)},
      {sb::CONTENT_NON_EDITABLE, sb::CONTENT_EDITABLE, sb::CONTENT_EDITABLE},
      {sb::CONTENT_EDITABLE, sb::CONTENT_NON_EDITABLE, sb::CONTENT_NON_EDITABLE},
      {0, sb::bit(60) | sb::ROOT | sb::HOVER, sb::HOVER},  // outside the settable states
      {sb::FOCUS, sb::HOVER, sb::FOCUS | sb::HOVER},
  };
  for (const row& r : rows) {
    html::element_state w = r.before;
    // The word is changed in place and also returned, so both results are checked.
    EXPECT_EQ(html::state_bits_set(w, r.bits), r.after);
    EXPECT_EQ(w, r.after);
  }
}

}  // namespace
