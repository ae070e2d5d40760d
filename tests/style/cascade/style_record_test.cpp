/*
 * Pins down the life of a style record: its undefined starting values, copying, private copies,
 * equality and hashing. Equality treats certain markers and defaults as the same value, and a
 * table of rows states whether two records stay equal after a change, tested in both directions.
 * The hash is cached on first use, so a record must be complete before it is hashed. Expression
 * payloads are reference counted, and the copy test watches that count.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include "style/cascade/style.h"
#include "style/cascade/style_pool.h"

namespace {

using html::length_triple;
using html::style;

// A counted stand-in for an expression payload.
class expression : public tool::resource {};

length_triple px_record(double n) { return length_triple::make(n, tool::px); }

// There is no single undefined value: depending on the field it is a marker, -1, infinity, a zero
// unit, 0, an empty string or a null handle.
TEST(StyleRecord, StartsUndefined) {
  style s;
  EXPECT_EQ(s.font_style, html::UNDEFINED_VALUE);
  EXPECT_EQ(s.color, html::COLOR_UNDEFINED);
  EXPECT_EQ(s.fill_opacity, -1);
  EXPECT_EQ(s.animation_delay, -1);
  EXPECT_TRUE(std::isinf(s.zoom));
  EXPECT_EQ(s.font_size.unit(), 0u);
  EXPECT_TRUE(s.font_family.is_empty());
  EXPECT_TRUE(s.text_shadow.is_null());
  EXPECT_EQ(s.border_style[3], html::UNDEFINED_VALUE);
  EXPECT_EQ(s.animation_iteration_count, 0);
  EXPECT_EQ(s.mapping, 0u);
  EXPECT_FALSE(s.is_private);
}

TEST(StyleRecord, CopySharesAndStartsCachesAfresh) {
  tool::handle<expression> e = new expression();
  tool::handle<style> a = new style();
  a->font_size = length_triple::make_expression(e);
  a->custom_properties.set(7, tool::value(1));
  a->variables.set(9, tool::value(2));
  // Both caches are filled here so that the zeros found in the copy prove they were reset and not
  // just unused.
  a->variables.hash();
  a->hash();
  a->font = new expression();
  a->is_private = true;
  a->transforms = new html::transforms();
  // Taken after the source is complete, so that only the copy can move the count.
  long before = e->get_ref_count();
  {
    // The copy adds one reference to the expression and gives it back when the block ends. Custom
    // properties, font and the private mark stay behind, while variables are copied and transforms
    // shared.
    tool::handle<style> b = new style(*a);
    EXPECT_EQ(e->get_ref_count(), before + 1);
    EXPECT_TRUE(b->custom_properties.is_empty());
    EXPECT_TRUE(b->font.is_null());
    EXPECT_EQ(b->hash_cache, 0u);
    EXPECT_FALSE(b->is_private);
    EXPECT_EQ(b->variables.cached_hash(), 0u);
    EXPECT_EQ(b->variables.get(9), tool::value(2));
    EXPECT_EQ(b->transforms.ptr(), a->transforms.ptr());
  }
  EXPECT_EQ(e->get_ref_count(), before);
}

TEST(StyleRecord, PrivateRecords) {
  tool::handle<style> empty = html::new_private_style(nullptr);
  EXPECT_TRUE(empty->is_private);
  EXPECT_TRUE(empty->equal(style()));
  style src;
  src.width = px_record(10);
  src.custom_properties.set(3, tool::value(4));
  tool::handle<style> copy = html::new_private_style(&src);
  EXPECT_TRUE(copy->is_private);
  // Custom properties take part in equality, so this also shows that a private copy keeps them,
  // unlike the copy constructor.
  EXPECT_TRUE(copy->equal(src));
}

TEST(StyleRecord, AssigningToItselfChangesNothing) {
  style s;
  s.width = px_record(5);
  s.variables.set(1, tool::value(1));
  // Self-assignment must not clear the record before reading from it; the width and the one
  // variable have to survive.
  s.assign(s);
  EXPECT_TRUE(length_triple::make(5, tool::px).unit() == s.width.unit());
  EXPECT_EQ(s.width.number(), 5000);
  EXPECT_EQ(s.variables.length(), 1);
}

TEST(StyleRecord, NullStyleIsOneRecord) {
  EXPECT_EQ(html::null_style_record(), html::null_style_record());
  EXPECT_TRUE(html::null_style_record()->equal(style()));
}

// Rows: a change made to the second record, and whether the two records stay equal.
struct equality_row {
  const char* what;
  std::function<void(style&, style&)> change;
  bool equal;
};

class StyleEquality : public ::testing::TestWithParam<equality_row> {};

TEST_P(StyleEquality, FoldsMarkersOnly) {
  style a, b;
  GetParam().change(a, b);
  EXPECT_EQ(a.equal(b), GetParam().equal) << GetParam().what;
  // Equality has to be symmetric, so the folding must not depend on which record holds the marker.
  EXPECT_EQ(b.equal(a), GetParam().equal) << GetParam().what;
  // Equal records may still hash apart, for instance when a keyword is 0 in one and undefined in
  // the other, so whole hashes are compared only if the char and rect parts agree.
  if (GetParam().equal && a.char_style::hash() == b.char_style::hash() &&
      a.rect_style::hash() == b.rect_style::hash())
    EXPECT_EQ(a.hash(), b.hash());
}

const equality_row equality_rows[] = {
    {"white-space undefined and inherit", [](style&, style& b) { b.white_space = html::INHERIT_VALUE; }, true},
    {"keyword 0 against undefined", [](style&, style& b) { b.white_space = 0; }, true},
    {"an explicit 0 width is not an undefined width", [](style&, style& b) { b.width = px_record(0); }, false},
    {"0px font size is not undefined", [](style&, style& b) { b.font_size = px_record(0); }, false},
    {"0px against 0em",
     [](style& a, style& b) {
       // Both lengths are zero but their units differ, and the unit counts.
       a.width = px_record(0);
       b.width = length_triple::make(0, tool::em);
     },
     false},
    {"equal lengths",
     [](style& a, style& b) {
       a.width = px_record(3);
       b.width = px_record(3);
     },
     true},
    {"a bound makes a difference",
     [](style& a, style& b) {
       a.width = px_record(3);
       b.width = px_record(3);
       // The values are both 3px; the maximum of 9px on one side alone breaks equality.
       b.width.set_max(px_record(9).value_part());
     },
     false},
    {"background clip", [](style&, style& b) { b.background.clip = 2; }, false},
    {"zoom unset equals zoom 0", [](style& a, style&) { a.zoom = 0; }, true},
    {"opacity unset equals opaque", [](style&, style& b) { b.opacity = 255; }, true},
    {"iteration count unset equals 1", [](style&, style& b) { b.animation_iteration_count = 1; }, true},
    {"border style", [](style&, style& b) { b.border_style[2] = 1; }, false},
    {"colour", [](style&, style& b) { b.color = 0xFF; }, false},
    {"flags", [](style&, style& b) { b.flags = html::STYLE_HAS_BEFORE; }, false},
    {"variables", [](style&, style& b) { b.variables.set(5, tool::value(1)); }, false},
    {"custom properties", [](style&, style& b) { b.custom_properties.set(5, tool::value(1)); }, false},
    {"font family text",
     [](style& a, style& b) {
       a.font_family = tool::ustring(u"Arial");
       b.font_family = tool::ustring(u"Arial");
     },
     true},
    {"transitions take no part", [](style&, style& b) { b.transitions = new html::transition_def(); }, true},
    {"shadow chains by content",
     [](style& a, style& b) {
       a.box_shadow = new html::shadow_def();
       b.box_shadow = new html::shadow_def();
       // Each record has its own shadow object, so the colour decides the result here, and in the
       // row below equal content is enough.
       b.box_shadow->color = 5;
     },
     false},
    {"equal shadows",
     [](style& a, style& b) {
       a.text_shadow = new html::shadow_def();
       b.text_shadow = new html::shadow_def();
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Rows, StyleEquality, ::testing::ValuesIn(equality_rows));

TEST(StyleHash, PresenceNotPayload) {
  style unset, zero;
  // An explicit 0 still counts as present, so it must not hash like an unset width.
  zero.width = px_record(0);
  EXPECT_NE(unset.hash(), zero.hash());
}

TEST(StyleHash, CachedOnce) {
  style s;
  s.width = px_record(4);
  uint32_t h = s.hash();
  EXPECT_NE(h, 0u);
  EXPECT_EQ(s.hash_cache, h);
  s.width = px_record(5);  // a record is not changed after hashing; the cache shows it is not recomputed
  EXPECT_EQ(s.hash(), h);
}

TEST(StyleHash, SameHashDifferentRecordsStayApart) {
  // Keyword folding keeps hashes apart for 0 and undefined, yet equal; two pool entries are fine
  // as long as lookups of unequal records never meet.
  html::style_pool pool;
  style a, b;
  a.border_style[0] = 1;
  b.border_style[0] = 2;
  // Styles 1 and 2 make unequal records, which must get separate entries whatever their hashes.
  EXPECT_NE(pool.intern(a), pool.intern(b));
}

}  // namespace
