/*
 * Checks how apply_transition_item enters timings into a style's transition list. A shorthand
 * property becomes one entry for each of its parts, a later item retimes entries already there,
 * and an item without timing is refused. The list is created on demand, and the shared empty
 * record from no_transitions is replaced before anything is written.
 */
#include <gtest/gtest.h>
#include <vector>
#include "style/cascade/style.h"
#include "style/cascade/transition_def.h"

namespace {

// Goes in a straight line from b to b + c as t runs from 0 to d.
float linear(const html::ease::ease_params&, float t, float b, float c, float d) { return b + c * t / d; }

html::transition_item timed(uint32_t property, int32_t duration) {
  html::transition_item t;
  t.property = property;
  t.easing.func = &linear;
  t.duration = duration;
  return t;
}

std::vector<uint32_t> ids(const html::transition_def& d) {
  std::vector<uint32_t> out;
  // Keys are read in entry order, so comparisons of the result also check the order.
  for (const auto& e : d.items.entries()) out.push_back(e.key);
  return out;
}

struct expansion_row {
  uint32_t property;
  std::vector<uint32_t> items;
};

TEST(TransitionDef, ShorthandsExpandInEntryOrder) {
  const expansion_row rows[] = {
      {91, {92, 93, 94, 95}},                           // margin
      {70, {72, 74, 78, 80, 82, 84, 87, 89}},           // border
      {6, {8, 16, 5}},                                  // font
      {128, {128}},                                     // opacity stands for itself
      {132, {143, 144, 137, 138, 139, 140, 141, 142}},  // border-radius
  };
  for (const expansion_row& row : rows) {
    html::style s;
    EXPECT_TRUE(html::apply_transition_item(s, timed(row.property, 300)));
    ASSERT_TRUE(s.transitions);
    EXPECT_EQ(ids(*s.transitions), row.items) << row.property;
    for (const auto& e : s.transitions->items.entries()) {
      EXPECT_EQ(e.value.duration, 300);
      // The item stored for a part carries that part's own id, not the shorthand's.
      EXPECT_EQ(e.value.property, e.key);
      EXPECT_EQ(e.value.reverse_duration, -1);
    }
  }
}

TEST(TransitionDef, LaterPartRetimesInPlace) {
  html::style s;
  html::apply_transition_item(s, timed(70, 300));
  // Property 77 covers 78 and 80, so just those two change to 900 and the order of the eight
  // entries stays.
  html::apply_transition_item(s, timed(77, 900));  // border-left
  EXPECT_EQ(ids(*s.transitions), (std::vector<uint32_t>{72, 74, 78, 80, 82, 84, 87, 89}));
  for (const auto& e : s.transitions->items.entries())
    EXPECT_EQ(e.value.duration, e.key == 78 || e.key == 80 ? 900 : 300) << e.key;
}

TEST(TransitionDef, NoTimingEntersNothing) {
  html::style s;
  html::transition_item none;
  none.property = 5;
  EXPECT_FALSE(html::apply_transition_item(s, none));
  EXPECT_FALSE(s.transitions);
}

TEST(TransitionDef, SharedNoneIsNeverChanged) {
  html::style s;
  s.transitions = html::no_transitions();
  EXPECT_TRUE(html::apply_transition_item(s, timed(5, 200)));
  // The style must get its own list, or the entry would show up wherever the shared one is used.
  EXPECT_NE(s.transitions.ptr(), html::no_transitions().ptr());
  EXPECT_EQ(html::no_transitions()->items.size(), 0);
  EXPECT_EQ(html::no_transitions().ptr(), html::no_transitions().ptr());
}

}  // namespace
