/*
 * Checks a length value on its own: how it counts references to an expression it holds, what
 * assignment does to its bounds, and how numbers become stored integers.
 */
#include "style/values/length_triple.h"
#include <gtest/gtest.h>

namespace {

struct counted_expr : tool::resource {};

TEST(LengthTriple, ExpressionReferencesFollowCopiesAndClears) {
  auto* e = new counted_expr;
  e->add_ref();  // the test's own reference
  {
    html::length_triple a = html::length_triple::make_expression(e);
    EXPECT_EQ(e->get_ref_count(), 2);
    html::length_triple b(a);
    EXPECT_EQ(e->get_ref_count(), 3);
    b.assign(b);  // self-assignment changes nothing
    EXPECT_EQ(e->get_ref_count(), 3);
    b.clear();
    EXPECT_TRUE(b.is_undefined());
    EXPECT_EQ(e->get_ref_count(), 2);
  }
  // Leaving the scope destroys a, which gives up the last reference not held by the test.
  EXPECT_EQ(e->get_ref_count(), 1);
  e->release();
}

TEST(LengthTriple, AssignDropsBoundsTheSourceLacks) {
  html::length_triple t = html::length_triple::make(10, tool::px);
  t.set_max(html::length_triple::make(50, tool::px).value_part());
  EXPECT_EQ(t.max_part().unit, tool::px);
  // The source has no maximum, so the unit of the old 50px bound goes back to 0 instead of
  // surviving the assignment.
  t.assign(html::length_triple::make(2, tool::em));
  EXPECT_EQ(t.max_part().unit, 0u);
  EXPECT_EQ(t.number(), 2000);
}

TEST(LengthTriple, MakeStoresThousandthsOrIntegers) {
  struct row {
    double n;
    uint32_t unit;
    int32_t expect;
  };
  // Ordinary units store n x 1000 with halves rounded away from zero, so -0.0005 gives -1. The
  // keyword and font_step rows drop the fraction instead, and huge numbers stop at the int32
  // limits.
  const row rows[] = {
      {1.5, tool::em, 1500},        {-0.0005, tool::px, -1},     {0.0005, tool::px, 1},
      {12.9, tool::keyword, 12},    {-1.7, tool::font_step, -1}, {1e30, tool::px, INT32_MAX},
      {-1e30, tool::px, INT32_MIN},
  };
  for (const row& r : rows) EXPECT_EQ(html::length_triple::make(r.n, r.unit).number(), r.expect) << r.n;
  EXPECT_TRUE(html::length_triple::inherit_marker().is_inherit());
}

}  // namespace
