/*
 * Checks transform functions from text to matrix, back to values, and through a transition. Most
 * matrix checks map a point and compare where it lands, which makes the order of functions and the
 * origin visible without fixing the matrix entries. The transition tests pair a start and an end
 * list, step halfway and read the running list.
 */
#include "style/values/transform_values.h"
#include <gtest/gtest.h>
#include <cmath>
#include "style/values/element_context.h"
#include "style/values/length_text.h"
#include "value_terms.h"

namespace {

using html::length_triple;
using style_test::terms;

// Pixels and percentages of the base.
class simple_pixels : public html::pixel_resolver {
 public:
  // Numbers arrive in thousandths, so 50% is 50000 and on a base of 100 gives 100 * 50000 / 100000
  // = 50. Other units are taken as pixels one to one, and the flag is ignored.
  float pixels(const length_triple& l, bool, float base) const override {
    if (l.unit() == tool::percent) return base * float(l.number()) / 100000.0f;
    return float(l.number()) / 1000.0f;
  }
};

struct point {
  float x, y;
};
// The point is a column vector: a, c and e make the new x, while b, d and f make the new y.
point map(const html::xform& m, point p) {
  return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

tool::handle<html::transforms> parse(const char16_t* text) {
  html::value_list t = terms(text);
  return html::parse_transform_list(t());
}

// The list's matrix for a 100 x 50 box turning about the given origin (px).
html::xform matrix(const char16_t* text, double ox = 0, double oy = 0) {
  // The origin is passed as real px lengths even when it is 0, because an undefined length would
  // select the box centre instead.
  tool::handle<html::transforms> list = parse(text);
  EXPECT_TRUE(list) << "parses: " << tool::ustring_to_utf8(tool::wchars(text)).c_str();
  // A fatal assertion cannot be used in a function that returns a value, so a failed parse is
  // recorded above and a default matrix goes back in place of a null dereference.
  if (!list) return {};
  simple_pixels px;
  return html::transforms_matrix(*list, px, 100, 50, length_triple::make(ox, tool::px),
                                 length_triple::make(oy, tool::px));
}

void expect_maps(const html::xform& m, point from, point to) {
  point p = map(m, from);
  // The tolerance absorbs float rounding; the cosine of 90 degrees, for one, does not come out as
  // exactly 0.
  EXPECT_NEAR(p.x, to.x, 1e-3);
  EXPECT_NEAR(p.y, to.y, 1e-3);
}

TEST(TransformValues, ComposedMatrices) {
  struct row {
    const char16_t* text;
    point from, to;
  } rows[] = {
      {u"translate(10px, 20px)", {1, 1}, {11, 21}},
      {u"translate(10px)", {0, 0}, {10, 0}},        // y defaults to 0
      {u"translate(10px 20px)", {0, 0}, {10, 20}},  // blank-separated arguments
      {u"translate(50%, 50%)", {0, 0}, {50, 25}},   // percentages of the border box
      {u"scale(2)", {3, 4}, {6, 8}},
      {u"scale(2, 3)", {3, 4}, {6, 12}},
      {u"rotate(90deg)", {1, 0}, {0, 1}},
      {u"rotate(90)", {1, 0}, {0, 1}},  // a plain number is degrees
      {u"skew(45deg, 0deg)", {0, 1}, {1, 1}},
      {u"skew(45deg)", {1, 0}, {1, 1}},  // one angle slants both axes
      {u"matrix(1, 0, 0, 1, 5, 6)", {0, 0}, {5, 6}},
      {u"matrix(2, 0, 0, 2, 0px, 1px)", {1, 1}, {2, 3}},
      // the last function acts first: rotate, then translate
      {u"translate(10px, 0px) rotate(90deg)", {1, 0}, {10, 1}},
      {u"rotate(90deg) translate(10px, 0px)", {1, 0}, {0, 11}},
  };
  // The last two rows differ only in order. Rotating first takes (1, 0) to (0, 1) and the shift
  // makes it (10, 1); shifting first gives (11, 0), which the rotation takes to (0, 11).
  for (const row& r : rows) {
    SCOPED_TRACE(tool::ustring_to_utf8(tool::wchars(r.text)).c_str());
    expect_maps(matrix(r.text), r.from, r.to);
  }
}

TEST(TransformValues, OriginAndRotationAboutAPoint) {
  // the default origin is the box centre (50, 25): the centre stays, a corner turns about it
  tool::handle<html::transforms> list = parse(u"rotate(180deg)");
  simple_pixels px;
  // Two undefined lengths ask for the default origin.
  html::xform m = html::transforms_matrix(*list, px, 100, 50, length_triple(), length_triple());
  expect_maps(m, {50, 25}, {50, 25});
  expect_maps(m, {0, 0}, {100, 50});
  // rotate about 10px right of and below the origin: origin (20, 20) and the item's (10, 10) add up
  html::xform about = matrix(u"rotate(45deg, 10px, 10px)", 20, 20);
  expect_maps(about, {30, 30}, {30, 30});
  // The start lies 10 to the right of the fixed point (30, 30), so a turn of 45 degrees puts it
  // near (37.07, 37.07).
  expect_maps(about, {40, 30}, {float(30 + 10 * std::cos(M_PI / 4)), float(30 + 10 * std::sin(M_PI / 4))});
}

TEST(TransformValues, NoneAndFailures) {
  tool::handle<html::transforms> none = parse(u"none");
  // "none" gives a list with no items, while a failed parse gives a null handle. Callers can
  // therefore tell an explicit none from a bad value.
  ASSERT_TRUE(none);
  EXPECT_EQ(none->items.length(), 0);
  simple_pixels px;
  html::xform m = html::transforms_matrix(*none, px, 10, 10, length_triple(), length_triple());
  expect_maps(m, {3, 4}, {3, 4});

  // Wrong argument counts, wrong units, unknown names and stray words each fail the whole value,
  // even when a good function comes first, as in "rotate(1deg) bogus".
  for (const char16_t* bad : {u"rotate(1deg, 2px)", u"matrix(1, 2, 3, 4, 5)", u"scale(50%)", u"scale(1px)",
                              u"twist(1)", u"rotate(1deg) bogus", u"translate(red)", u"translate()",
                              u"rotate(1deg, 2px, red)", u"skew(1deg, 2deg, 3deg)"}) {
    SCOPED_TRACE(tool::ustring_to_utf8(tool::wchars(bad)).c_str());
    EXPECT_FALSE(parse(bad));
  }
}

TEST(TransformValues, ItemsAndReadBack) {
  tool::handle<html::transforms> list =
      parse(u"translate(10px) scale(2) rotate(90deg) skew(10deg) matrix(1,2,3,4,5,6)");
  ASSERT_TRUE(list);
  // The casts below are unchecked and rely on each item sitting at the place of its function in
  // the text, so the count is asserted first.
  ASSERT_EQ(list->items.length(), 5);
  auto* t = static_cast<html::x_translation*>(list->items[0].ptr());
  // The omitted y is stored as a real 0px and not left undefined, which is why the text form below
  // shows both arguments.
  EXPECT_EQ(t->y.unit(), uint32_t(tool::px));
  EXPECT_EQ(t->y.number(), 0);
  auto* sk = static_cast<html::x_skew*>(list->items[3].ptr());
  EXPECT_EQ(sk->ax, sk->ay);
  EXPECT_EQ(list->items[0]->to_text(), tool::ustring(u"translate(10px,0px)"));
  // Angles are held in radians but written as plain degrees, a form that the parser accepts again.
  EXPECT_EQ(list->items[2]->to_text(), tool::ustring(u"rotate(90)"));
  EXPECT_EQ(list->items[4]->to_text(), tool::ustring(u"matrix(1,2,3,4,5,6)"));

  tool::value v = html::transforms_to_value(list);
  ASSERT_TRUE(v.is_array());
  ASSERT_EQ(v.size(), 5);
  const char16_t* names[] = {u"translate", u"scale", u"rotate", u"skew", u"matrix"};
  // Defaults are written out on reading back: scale(2) and skew(10deg) give two arguments each. A
  // rotation without a centre point gives only its angle.
  const int counts[] = {2, 2, 1, 2, 6};
  for (int i = 0; i < 5; ++i) {
    tool::value f = v.get_item(i);
    ASSERT_TRUE(f.is_function());
    EXPECT_TRUE(f.get_function()->name() == tool::wchars(names[i]));
    EXPECT_EQ(f.get_function()->args.size(), counts[i]);
  }
  EXPECT_TRUE(v.get_item(2).get_function()->args.value(0).is_angle());
  EXPECT_EQ(html::transforms_to_value(parse(u"none")).size(), 0);
  EXPECT_TRUE(html::transforms_to_value(nullptr).is_undefined());
}

TEST(TransformValues, TransformOrigin) {
  // Both lengths are carried through the four parses, so each check depends on what the one before
  // it left behind.
  length_triple x, y;
  html::value_list one = terms(u"10px");
  html::parse_transform_origin(x, y, one());
  // A single term sets both axes.
  EXPECT_EQ(x.number(), 10000);
  EXPECT_EQ(y.number(), 10000);
  html::value_list two = terms(u"5 20%");
  html::parse_transform_origin(x, y, two());
  EXPECT_EQ(x.unit(), uint32_t(tool::dip));
  EXPECT_EQ(y.unit(), uint32_t(tool::percent));
  html::value_list bad = terms(u"4px red");
  html::parse_transform_origin(x, y, bad());
  EXPECT_TRUE(x.is_undefined());
  EXPECT_EQ(y.unit(), uint32_t(tool::percent)) << "y keeps its value";
  html::value_list three = terms(u"1px 2px 3px");
  html::parse_transform_origin(x, y, three());
  EXPECT_TRUE(x.is_undefined()) << "three terms change nothing";
}

struct TransformTransition : ::testing::Test {
  html::element_context ctx{nullptr, nullptr};
  html::transforms_transition tr;
};

TEST_F(TransformTransition, SameShapeInterpolates) {
  ASSERT_TRUE(tr.begin(parse(u"translate(0px, 10px) scale(1) rotate(0deg) skew(0deg)"),
                       parse(u"translate(100px, 30px) scale(3) rotate(90deg) skew(20deg)")));
  // Halfway, x goes from 0 to 50px and y from 10 to 20px, stored as 50000 and 20000; the scale is
  // 2, and the angles are half of 90 and 20 degrees.
  tr.step(ctx, 0.5f);
  auto* t = static_cast<html::x_translation*>(tr.running->items[0].ptr());
  EXPECT_EQ(t->x.number(), 50000);
  EXPECT_EQ(t->y.number(), 20000);
  EXPECT_FLOAT_EQ(static_cast<html::x_scaling*>(tr.running->items[1].ptr())->sx, 2);
  EXPECT_NEAR(static_cast<html::x_rotation*>(tr.running->items[2].ptr())->angle, M_PI / 4, 1e-5);
  EXPECT_NEAR(static_cast<html::x_skew*>(tr.running->items[3].ptr())->ax, 10 * M_PI / 180, 1e-5);
}

TEST_F(TransformTransition, MissingListsAndShapes) {
  EXPECT_FALSE(tr.begin(nullptr, nullptr));
  // Items are paired by position, so the same functions in another order cannot be animated.
  EXPECT_FALSE(tr.begin(parse(u"rotate(1deg) scale(2)"), parse(u"scale(2) rotate(1deg)")));
  EXPECT_FALSE(tr.begin(parse(u"scale(2)"), parse(u"scale(2)"))) << "equal lists do not animate";
  // a missing start list is the neutral list of the end one
  ASSERT_TRUE(tr.begin(nullptr, parse(u"scale(3)")));
  tr.step(ctx, 0.5f);
  // The neutral scale is 1, and halfway from 1 to 3 is 2.
  EXPECT_FLOAT_EQ(static_cast<html::x_scaling*>(tr.running->items[0].ptr())->sx, 2);
  // a matrix keeps its start value
  ASSERT_TRUE(tr.begin(parse(u"matrix(1,0,0,1,0,0)"), parse(u"matrix(2,0,0,2,0,0)")));
  tr.step(ctx, 0.5f);
  // The pair is accepted for animation, yet a reads 1 at the midpoint and not 1.5.
  EXPECT_FLOAT_EQ(static_cast<html::x_matrix*>(tr.running->items[0].ptr())->m.a, 1);
}

}  // namespace
