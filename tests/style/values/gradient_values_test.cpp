/*
 * Checks how gradient function text becomes gradient objects, and how those objects are compared,
 * copied, written back and blended. A case usually builds a style term from text, passes it to
 * parse_gradient, then casts the result to the linear or radial type to read its fields. The cast
 * is unchecked, so the text in a case has to name the matching function. Lengths are compared in
 * thousandths of a unit, stop positions as fractions from 0 to 1.
 */
#include "style/values/gradient_values.h"
#include <gtest/gtest.h>
#include <vector>
#include "graphics/color.h"
#include "style/values/length_text.h"
#include "value_terms.h"

namespace {

using html::gradient;
using style_test::term;

// A wrong result is recorded with the text but does not stop the test, and the handle is returned
// either way. Callers that dereference it without an ASSERT rely on the parse having filled it.
tool::handle<gradient> parse(const char16_t* text, bool expect = true) {
  tool::handle<gradient> g;
  EXPECT_EQ(html::parse_gradient(g, term(text)), expect) << tool::ustring_to_utf8(tool::wchars(text)).c_str();
  return g;
}

std::vector<float> positions(const gradient& g) {
  std::vector<float> p;
  for (const html::color_stop& s : g.stops) p.push_back(s.position);
  return p;
}

// Percent numbers are held in thousandths, so 50% is stored as 50000.
bool is_percent(const html::length_triple& l, int percent) {
  return l.unit() == tool::percent && l.number() == percent * 1000;
}

TEST(Gradients, LinearPointsStopsAndAngle) {
  EXPECT_FALSE(parse(u"linear-gradient(red, blue)", false)) << "two arguments are too few";
  tool::handle<gradient> g = parse(u"linear-gradient(red, green, blue)");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->kind(), gradient::LINEAR);
  // Stops without positions are spread evenly: the first goes to 0, the last to 1, and the middle
  // one of three to 0.5.
  EXPECT_EQ(positions(*g), (std::vector<float>{0, 0.5f, 1}));

  tool::handle<gradient> to_left_g = parse(u"linear-gradient(to left, red, blue)");
  auto* to_left = static_cast<html::linear_gradient*>(to_left_g.ptr());
  ASSERT_TRUE(to_left);
  // "to left" names the end of the line, so it starts at the right edge, 100% across and 50% down,
  // and the second point stays undefined. Plain "left" below names the start itself, which puts x1
  // at 0.
  EXPECT_TRUE(is_percent(to_left->x1, 100));
  EXPECT_TRUE(is_percent(to_left->y1, 50));
  EXPECT_TRUE(to_left->x2.is_undefined());
  tool::handle<gradient> left = parse(u"linear-gradient(left, red, blue)");
  EXPECT_TRUE(is_percent(static_cast<html::linear_gradient*>(left.ptr())->x1, 0));
  tool::handle<gradient> two = parse(u"linear-gradient(left top, right bottom, red, blue)");
  auto* t = static_cast<html::linear_gradient*>(two.ptr());
  EXPECT_TRUE(is_percent(t->x2, 100) && is_percent(t->y2, 100));
  tool::handle<gradient> lengths = parse(u"linear-gradient(10px 20px, red, blue)");
  auto* l = static_cast<html::linear_gradient*>(lengths.ptr());
  EXPECT_EQ(l->x1.number(), 10000);
  EXPECT_EQ(l->y1.number(), 20000);
  tool::handle<gradient> angled = parse(u"linear-gradient(90deg, red, blue)");
  // The angle is kept in radians, so 90deg becomes pi/2, about 1.5708.
  EXPECT_NEAR(static_cast<html::linear_gradient*>(angled.ptr())->angle, 1.5708, 1e-3);
  // "to" out of first place, or three terms: not a point, so not a stop either
  EXPECT_FALSE(parse(u"linear-gradient(left to, red, blue)", false));
  EXPECT_FALSE(parse(u"linear-gradient(to left top, red, blue)", false));
}

TEST(Gradients, StopPositionsResolve) {
  tool::handle<gradient> g = parse(u"linear-gradient(red 10%, green, blue 5%, white)");
  ASSERT_TRUE(g);
  // A stop may not lie before an earlier one, so blue's 5% is raised to red's 10%. Green then
  // falls between 0.1 and 0.1, and white, being last without a position, goes to 1.
  EXPECT_EQ(positions(*g), (std::vector<float>{0.1f, 0.1f, 0.1f, 1}));
  g = parse(u"linear-gradient(red, green, blue 50%, white, black)");
  std::vector<float> p = positions(*g);
  ASSERT_EQ(p.size(), 5u);
  // Gaps are filled between the nearest known positions: green lies halfway from 0 to 0.5, and
  // white halfway from 0.5 to 1.
  EXPECT_FLOAT_EQ(p[1], 0.25f);
  EXPECT_FLOAT_EQ(p[3], 0.75f);
  EXPECT_FLOAT_EQ(p[4], 1);
  html::linear_gradient one;
  // Infinity as the position marks a stop that was given none, which the resolve step must replace
  // with a real fraction.
  html::gradient_add_stop(one, INFINITY, 0);
  html::resolve_stop_positions(one);
  EXPECT_FLOAT_EQ(one.stops[0].position, 1) << "a lone stop is the last one";
}

TEST(Gradients, FailedParseKeepsThePreviousGradient) {
  tool::handle<gradient> g = parse(u"linear-gradient(red, green, blue)");
  // The handle keeps the object in place, so comparing this address later shows whether a failed
  // parse replaced it.
  gradient* before = g;
  // The refused forms are a length with no colour as a stop, a circle with neither size nor
  // radius, a function name that is not supported, and a stop position in px.
  for (const char16_t* bad : {u"linear-gradient(red, green, 5px)", u"radial-gradient(circle, red, blue)",
                              u"conic-gradient(red, green, blue)", u"linear-gradient(red, green 5px, blue)"}) {
    SCOPED_TRACE(tool::ustring_to_utf8(tool::wchars(bad)).c_str());
    EXPECT_FALSE(html::parse_gradient(g, term(bad)));
    EXPECT_EQ(g.ptr(), before);
    EXPECT_EQ(g->stops.length(), 3);
  }
  EXPECT_FALSE(html::parse_gradient(g, style_test::ident(u"red")));
  EXPECT_EQ(g.ptr(), before);
}

TEST(Gradients, RadialShapes) {
  // Shape is 1 for circle and 2 for ellipse. Size is 0 for contain, 1 for closest-corner, 2 for
  // farthest-side and 3 for cover. Explicit radii give shape 0 with size 3, and a gradient with no
  // shape term at all gets 2 and 3. A leading point such as "center" or "10px 20px" is the centre
  // and leaves these codes alone.
  struct row {
    const char16_t* text;
    int32_t shape, size;
  } rows[] = {
      {u"radial-gradient(circle farthest-side, red, blue)", 1, 2},
      {u"radial-gradient(ellipse cover, red, blue)", 2, 3},
      {u"radial-gradient(ellipse closest-corner, red, blue)", 2, 1},
      {u"radial-gradient(circle 10px, red, blue)", 0, 3},
      {u"radial-gradient(ellipse 10px 20px, red, blue)", 0, 3},
      {u"radial-gradient(red, green, blue)", 2, 3},
      {u"radial-gradient(center, circle contain, red, blue)", 1, 0},
      {u"radial-gradient(10px 20px, 5px, red, blue)", 0, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(tool::ustring_to_utf8(tool::wchars(r.text)).c_str());
    tool::handle<gradient> g = parse(r.text);
    // Stops the test before a null pointer would be cast and read below.
    ASSERT_TRUE(g);
    auto* rg = static_cast<html::radial_gradient*>(g.ptr());
    EXPECT_EQ(rg->shape, r.shape);
    EXPECT_EQ(rg->size, r.size);
  }
  tool::handle<gradient> at = parse(u"radial-gradient(circle 10px at 5px 6px, red, blue)");
  auto* rg = static_cast<html::radial_gradient*>(at.ptr());
  // A circle's single radius fills both rx and ry, and the point after "at" gives the centre.
  EXPECT_EQ(rg->rx.number(), 10000);
  EXPECT_EQ(rg->ry.number(), 10000);
  EXPECT_EQ(rg->cx.number(), 5000);
  EXPECT_EQ(rg->cy.number(), 6000);
  EXPECT_FALSE(parse(u"radial-gradient(circle sideways, red, blue)", false));
}

TEST(Gradients, NoneCopiesAndComparison) {
  tool::handle<gradient> none;
  // The none marker counts as a successful parse. It yields one shared object instead of an empty
  // handle, so callers can call methods on the result without a null test.
  ASSERT_TRUE(html::parse_gradient(none, html::make_marker(html::NONE_MARKER)));
  EXPECT_EQ(none.ptr(), html::shared_null_gradient());
  EXPECT_TRUE(none->to_value().is_undefined());
  EXPECT_TRUE(none->is_transparent());

  tool::handle<gradient> a = parse(u"linear-gradient(to left, red, blue)");
  tool::handle<gradient> b = a->copy();
  // A copy is a separate object, but it has to compare equal and hash the same as its source.
  EXPECT_NE(a.ptr(), b.ptr());
  EXPECT_TRUE(a->equal(*b));
  EXPECT_EQ(a->hash(), b->hash());
  EXPECT_TRUE(a->same_structure(*b));
  EXPECT_FALSE(a->is_transparent());
  tool::handle<gradient> c = parse(u"linear-gradient(to left, red, green)");
  EXPECT_FALSE(a->equal(*c));
  // Structure ignores colours but not the number of stops. An angle in place of a side also makes
  // it differ, even with two stops on both sides.
  EXPECT_TRUE(a->same_structure(*c));
  EXPECT_FALSE(a->same_structure(*parse(u"linear-gradient(to left, red, green, blue)")));
  EXPECT_FALSE(a->same_structure(*parse(u"linear-gradient(90deg, red, green)")));
  // One stop with partial alpha is enough to make the whole gradient count as transparent.
  EXPECT_TRUE(parse(u"linear-gradient(red, rgba(0,0,0,0.5), blue)")->is_transparent());
  tool::value v = a->to_value();
  ASSERT_TRUE(v.is_function());
  EXPECT_TRUE(v.get_function()->name() == tool::wchars(u"linear-gradient"));
}

TEST(Gradients, Interpolation) {
  html::element_context ctx(nullptr, nullptr);
  tool::handle<gradient> from = parse(u"linear-gradient(to left, #ff0000, #0000ff)");
  tool::handle<gradient> to = parse(u"linear-gradient(to right, #0000ff, #ff0000)");
  // The result is written into a copy of the start gradient, so the target already has the same
  // stops and points as the start.
  tool::handle<gradient> running = from->copy();
  auto* r = static_cast<html::linear_gradient*>(running.ptr());
  html::interpolate_linear(*r, ctx, static_cast<html::linear_gradient&>(*from),
                           static_cast<html::linear_gradient&>(*to), 0.5);
  EXPECT_EQ(positions(*r), (std::vector<float>{0, 1}));
  gool::color mid(r->stops[0].color);
  // Red runs from 255 to 0 and blue from 0 to 255. Halfway is 127.5, which is cut to 127.
  EXPECT_EQ(mid.red(), 127);
  EXPECT_EQ(mid.blue(), 127);
  EXPECT_EQ(mid.alpha(), 255);
  // "to left" starts at 100% and "to right" at 0%, so the blended start point is at 50%.
  EXPECT_TRUE(is_percent(r->x1, 50));
  EXPECT_TRUE(std::isinf(r->angle)) << "an unset start angle stays unset";

  tool::handle<gradient> angled = parse(u"linear-gradient(0deg, red, blue)");
  tool::handle<gradient> angled_to = parse(u"linear-gradient(90deg, red, blue)");
  tool::handle<gradient> run2 = angled->copy();
  html::interpolate_linear(static_cast<html::linear_gradient&>(*run2), ctx,
                           static_cast<html::linear_gradient&>(*angled),
                           static_cast<html::linear_gradient&>(*angled_to), 0.5);
  // Halfway between 0 and pi/2 is pi/4, about 0.7854.
  EXPECT_NEAR(static_cast<html::linear_gradient&>(*run2).angle, 0.7854, 1e-3);

  tool::handle<gradient> rf = parse(u"radial-gradient(circle 10px, red, blue)");
  tool::handle<gradient> rt = parse(u"radial-gradient(circle 30px, red, blue)");
  tool::handle<gradient> rr = rf->copy();
  html::interpolate_radial(static_cast<html::radial_gradient&>(*rr), ctx,
                           static_cast<html::radial_gradient&>(*rf), static_cast<html::radial_gradient&>(*rt),
                           0.5);
  EXPECT_EQ(static_cast<html::radial_gradient&>(*rr).rx.number(), 20000);
}

}  // namespace
