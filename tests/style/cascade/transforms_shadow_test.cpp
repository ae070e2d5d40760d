/*
 * Checks transform lists and shadow definitions: equality, hashing and the matrices that rotation
 * and translation produce. Transforms turn lengths into pixels through a resolver, and a simple
 * one here handles pixels and percentages. Rotations are checked by running points through x' =
 * a*x + c*y + e and y' = b*x + d*y + f.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "style/cascade/shadow_def.h"
#include "style/cascade/transforms.h"

namespace {

using html::length_triple;

// Pixels and percentages of the base, nothing else.
class simple_pixels : public html::pixel_resolver {
 public:
  float pixels(const length_triple& l, bool, float base) const override {
    // Percent is stored in thousandths too, so 50% is 50000, and 50000 / 100000 of a base of 200
    // is 100.
    if (l.unit() == tool::percent) return base * float(l.number()) / 100000.0f;
    return float(l.number()) / 1000.0f;
  }
};

tool::handle<html::transforms> list_of(std::initializer_list<html::transform_t*> items) {
  tool::handle<html::transforms> t = new html::transforms();
  for (html::transform_t* i : items) t->items.push(i);
  return t;
}

html::x_translation* move(double x, double y) {
  html::x_translation* t = new html::x_translation();
  t->x = length_triple::make(x, tool::px);
  t->y = length_triple::make(y, tool::px);
  return t;
}

TEST(Transforms, EqualityAndKinds) {
  auto a = list_of({move(1, 2), new html::x_rotation()});
  auto b = list_of({move(1, 2), new html::x_rotation()});
  auto c = list_of({move(1, 3)});
  EXPECT_TRUE(a->equal(b));
  EXPECT_TRUE(a->same_kinds(*b));
  EXPECT_FALSE(a->equal(c));
  EXPECT_FALSE(a->same_kinds(*c));
  // A null list counts as an empty one, and neutral() compares equal to it as well.
  EXPECT_TRUE(list_of({})->equal(nullptr));
  EXPECT_FALSE(a->equal(nullptr));
  EXPECT_TRUE(a->neutral()->equal(nullptr));
  EXPECT_TRUE(a->clone()->equal(a));
  EXPECT_EQ(a->hash(), b->hash());
}

TEST(Transforms, RotationTurnsXTowardsY) {
  simple_pixels px;
  html::x_rotation r;
  // A quarter turn takes the point (1, 0) to (0, 1).
  r.angle = float(M_PI / 2);
  html::xform m;
  r.apply_to(px, 0, 0, m);
  EXPECT_NEAR(m.a * 1 + m.c * 0 + m.e, 0, 1e-5);
  EXPECT_NEAR(m.b * 1 + m.d * 0 + m.f, 1, 1e-5);
  // Around (10, 10) the point (20, 10) lies 10 to the right, so the quarter turn lands it on (10,
  // 20).
  r.cx = length_triple::make(10, tool::px);
  r.cy = length_triple::make(10, tool::px);
  html::xform around;
  r.apply_to(px, 0, 0, around);
  EXPECT_NEAR(around.a * 20 + around.c * 10 + around.e, 10, 1e-4);
  EXPECT_NEAR(around.b * 20 + around.d * 10 + around.f, 20, 1e-4);
}

TEST(Transforms, TranslationPercentOfTheBorderBox) {
  simple_pixels px;
  html::x_translation t;
  t.x = length_triple::make(50, tool::percent);
  html::xform m;
  t.apply_to(px, 200, 50, m);
  EXPECT_FLOAT_EQ(m.e, 100);
}

TEST(ShadowDef, EqualComparesInsetAndChainOnly) {
  tool::handle<html::shadow_def> a = new html::shadow_def(), b = new html::shadow_def();
  b->color = 0xFF;
  // The colour differs, yet equal ignores it; shadows_equal is the comparison that notices.
  EXPECT_TRUE(a->equal(*b));
  EXPECT_FALSE(html::shadows_equal(a, b));
  b->inset = 1;
  EXPECT_FALSE(a->equal(*b));
  b->inset = -1;  // folds with 255
  EXPECT_TRUE(a->equal(*b));
  b->next = new html::shadow_def();
  EXPECT_FALSE(a->equal(*b));
  EXPECT_EQ(html::no_shadow(), html::no_shadow());
  EXPECT_EQ(html::no_shadow()->inset, 255);
}

}  // namespace
