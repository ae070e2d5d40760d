/*
 * Runs declaration text through the style-sheet value parser and checks what the shadow and
 * transition converters store from it. The shadow tests pass one handle through several parses, so
 * they also show what a later parse does to an earlier list. The transition tests fill the name
 * tables first and keep one style per test, so each parse call is judged against the state the
 * previous one left.
 */
#include <gtest/gtest.h>
#include "dom/css_property.h"
#include "dom/name_tables.h"
#include "style/cascade/style.h"
#include "style/values/easing.h"
#include "style/values/shadow_values.h"
#include "style/values/transition_values.h"
#include "value_terms.h"

namespace {

using style_test::terms;

bool parse_shadows(tool::handle<html::shadow_def>& s, const char16_t* text) {
  html::value_list t = terms(text);
  return html::parse_shadow_list(s, t());
}

TEST(Shadows, OneShadow) {
  tool::handle<html::shadow_def> s;
  // Lengths are held in thousandths, so 2px reads as 2000. Parts that are not given keep their
  // unset values: undefined lengths, and 255 for inset, which becomes 1 once the keyword is seen.
  ASSERT_TRUE(parse_shadows(s, u"2px 3px"));
  EXPECT_EQ(s->x.number(), 2000);
  EXPECT_EQ(s->y.number(), 3000);
  EXPECT_TRUE(s->blur.is_undefined());
  EXPECT_TRUE(s->spread.is_undefined());
  EXPECT_EQ(s->color, 0x8000000000000000ull);
  EXPECT_EQ(s->inset, 255);
  // Lengths fill x, y, blur and spread in the order they come. The 4 and the 0.5 take no slot, so
  // 5px lands in y, 6px in blur, and nothing is left for spread.
  ASSERT_TRUE(parse_shadows(s, u"inset 0 4 5px 6px red 0.5"));
  EXPECT_EQ(s->inset, 1);
  EXPECT_EQ(s->x.number(), 0) << "the int 0 is a length";
  EXPECT_EQ(s->y.number(), 5000) << "other plain numbers are skipped";
  EXPECT_EQ(s->blur.number(), 6000);
  EXPECT_TRUE(s->spread.is_undefined());
  EXPECT_FALSE(s->next);
}

TEST(Shadows, BadShadowsKeepThePreviousList) {
  tool::handle<html::shadow_def> s;
  ASSERT_TRUE(parse_shadows(s, u"1px 1px red"));
  html::shadow_def* before = s;
  // The cases are a repeated keyword, a second colour, a fifth length, an unknown word, and a list
  // whose middle shadow is bad. That last one shows that good neighbours do not save a list.
  for (const char16_t* bad : {u"inset inset 1px 1px", u"red blue 1px 1px", u"1px 2px 3px 4px 5px",
                              u"outset 1px 1px", u"1px 1px, 2px 2px red green, 3px 3px"}) {
    SCOPED_TRACE(tool::ustring_to_utf8(tool::wchars(bad)).c_str());
    EXPECT_FALSE(parse_shadows(s, bad));
    // Comparing pointers proves that the old list was left in place, not rebuilt with equal
    // contents.
    EXPECT_EQ(s.ptr(), before);
  }
  EXPECT_TRUE(parse_shadows(s, u"none"));
  EXPECT_FALSE(s) << "none clears the list";
  ASSERT_TRUE(parse_shadows(s, u"1px 1px red"));
  EXPECT_TRUE(parse_shadows(s, u"1px 1px, none"));
  EXPECT_FALSE(s) << "none inside a list clears it too";
}

TEST(Shadows, ListsReadBackInSourceOrder) {
  tool::handle<html::shadow_def> s;
  ASSERT_TRUE(parse_shadows(s, u"1px 1px red, 2px 2px blue, inset 3px 3px 4px 5px"));
  int n = 0;
  // The counter moves inside the check, so the shadows must hold 1000, 2000 and 3000 in turn. The
  // count is tested afterwards because an empty list would pass the loop.
  for (html::shadow_def* i = s; i; i = i->next) EXPECT_EQ(i->x.number(), ++n * 1000);
  EXPECT_EQ(n, 3);
  tool::value v = html::shadows_to_value(s);
  ASSERT_EQ(v.size(), 3);
  // Only the given parts are read back: x, y and the colour make three here, while the keyword and
  // four lengths make five for the last shadow.
  EXPECT_EQ(v.get_item(0).size(), 3);
  tool::value inset = v.get_item(2);
  ASSERT_EQ(inset.size(), 5);
  EXPECT_TRUE(inset.get_item(0) == style_test::ident(u"inset"));
  EXPECT_EQ(html::shadows_to_value(s->next->next).size(), 5) << "one shadow reads as its own array";
  EXPECT_TRUE(html::shadows_to_value(nullptr).is_undefined());
}

struct Transitions : ::testing::Test {
  void SetUp() override { html::build_name_tables(true); }
  html::style st;
  void parse(const char16_t* text) {
    html::value_list t = terms(text);
    html::parse_transition(st, t());
  }
  // A missing list and an empty one both count as 0, so a test that must tell them apart compares
  // the pointer itself.
  int items() const { return st.transitions ? st.transitions->items.size() : 0; }
};

TEST_F(Transitions, EffectsArePooled) {
  parse(u"slide-left 300ms");
  ASSERT_TRUE(st.animated_effect);
  EXPECT_EQ(st.animated_effect->effect, 5);
  EXPECT_EQ(st.animated_effect->item.duration, 300);
  // A single time serves both directions of an effect, unlike a property item, whose reverse
  // duration stays at -1.
  EXPECT_EQ(st.animated_effect->item.reverse_duration, 300);
  EXPECT_EQ(items(), 0) << "an effect adds no property transition";
  html::style other;
  html::value_list t = terms(u"slide-left 300ms");
  html::parse_transition(other, t());
  EXPECT_EQ(other.animated_effect.ptr(), st.animated_effect.ptr()) << "equal effects share one instance";
  parse(u"blend 200ms linear");
  EXPECT_EQ(st.animated_effect->effect, 1);
  // The other style still holds the slide-left instance, so a new effect replaces the handle in
  // one style and leaves the shared object alone.
  EXPECT_NE(other.animated_effect.ptr(), st.animated_effect.ptr());
}

TEST_F(Transitions, PropertyItems) {
  parse(u"width 1s 2s");
  ASSERT_EQ(items(), 1);
  const html::transition_item& w = st.transitions->items.value(0);
  EXPECT_EQ(int(w.property), html::css_property::lookup(tool::chars("width")));
  EXPECT_EQ(w.duration, 1000);
  EXPECT_EQ(w.delay, 2000);
  EXPECT_TRUE(w.easing) << "quad-out when no easing is given";
  EXPECT_EQ(w.reverse_duration, -1);
  parse(u"width 1s 2s 3s ease-in");
  ASSERT_EQ(items(), 1);
  EXPECT_EQ(st.transitions->items.value(0).delay, 3000) << "a third duration replaces the delay";
  parse(u"slide-left 300ms, height 1s");
  EXPECT_FALSE(st.animated_effect) << "in a list, an effect name is a property name";
  ASSERT_EQ(items(), 1);
  EXPECT_EQ(int(st.transitions->items.value(0).property), html::css_property::lookup(tool::chars("height")));
  // Two names that yield no item, an unknown word after a good start, and a value with no name at
  // all end alike, with no items.
  for (const char16_t* none : {u"direction 1s", u"transition 1s", u"width 1s bogus", u"10px"}) {
    SCOPED_TRACE(tool::ustring_to_utf8(tool::wchars(none)).c_str());
    parse(none);
    EXPECT_EQ(items(), 0);
  }
  parse(u"none");
  EXPECT_EQ(st.transitions.ptr(), html::no_transitions().ptr());
}

TEST_F(Transitions, UnknownNamesDoNotGrowTheRegistry) {
  // The registry belongs to the whole process and other tests may add names to it, so the count is
  // compared with its value at the start and not with a fixed number.
  int before = html::css_property::process_registry().count();
  parse(u"no-such-property-anywhere 1s");
  EXPECT_EQ(items(), 0);
  parse(u"width 1s, another-unknown-name 2s");
  EXPECT_EQ(items(), 1);
  EXPECT_EQ(html::css_property::process_registry().count(), before);
  EXPECT_EQ(html::css_property::lookup(tool::chars("no-such-property-anywhere")), -1);
}

}  // namespace
