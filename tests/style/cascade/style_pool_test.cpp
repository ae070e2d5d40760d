/*
 * Checks that equal style records share one pool entry and that unused entries are swept in
 * batches. The pool keeps its own copies, and a handle held outside marks a record as used, so the
 * tests steer the sweep by holding or dropping handles. The last test covers share_style, which
 * keeps some records out of sharing.
 */
#include <gtest/gtest.h>
#include <vector>
#include "style/cascade/style_pool.h"
#include "style/sheets/style_bag.h"

namespace {

using html::style;

style with_width(int n) {
  style s;
  s.width = html::length_triple::make(n, tool::px);
  return s;
}

TEST(StylePool, EqualRecordsShareOneEntry) {
  html::style_pool pool;
  style a = with_width(1), b = with_width(1);
  int i = pool.intern(a);
  EXPECT_EQ(pool.intern(b), i);
  EXPECT_EQ(pool.size(), 1);
  EXPECT_NE(pool.item(i).ptr(), &a);  // the pool keeps a copy
  EXPECT_TRUE(pool.item(i)->equal(a));
  EXPECT_TRUE(pool.item(-1).is_null());
  EXPECT_TRUE(pool.item(5).is_null());
}

TEST(StylePool, SweepDropsUnusedRecordsAfterAHundredAdditions) {
  html::style_pool pool;
  std::vector<tool::handle<style>> held;
  for (int n = 0; n < 100; ++n) {
    int i = pool.intern(with_width(n));
    if (n % 2 == 0) held.push_back(pool.item(i));
  }
  EXPECT_EQ(pool.size(), 100);
  // Fifty of the hundred records are held, so the sweep leaves 50 and the new one makes 51.
  pool.intern(with_width(1000));  // the 101st addition sweeps first
  EXPECT_EQ(pool.size(), 51);
  for (const tool::handle<style>& h : held) {
    // Looks the record up again by content, so the test does not rely on its old index surviving
    // the sweep.
    int i = pool.intern(*h);
    EXPECT_EQ(pool.item(i).ptr(), h.ptr()) << "a record in use keeps its identity";
  }
}

TEST(StylePool, NoSweepWhileEverythingIsUsed) {
  html::style_pool pool;
  std::vector<tool::handle<style>> held;
  for (int n = 0; n < 101; ++n) held.push_back(pool.item(pool.intern(with_width(n))));
  EXPECT_EQ(pool.size(), 101);
  held.clear();
  // The counter was reset at the 101st addition: a hundred more pass before the next sweep.
  for (int n = 200; n < 300; ++n) pool.intern(with_width(n));
  // The 101 released records are still here beside the hundred new ones; the next addition sweeps
  // all 201 before adding its own.
  EXPECT_EQ(pool.size(), 201);
  pool.intern(with_width(300));
  EXPECT_EQ(pool.size(), 1);
}

TEST(ShareStyle, CustomPropertiesAndTransitionsStayPrivate) {
  tool::handle<html::doc_style_bag> bag = new html::doc_style_bag();
  style plain = with_width(3);
  tool::handle<style> a = bag->share_style(plain), b = bag->share_style(with_width(3));
  EXPECT_EQ(a.ptr(), b.ptr());
  EXPECT_FALSE(a->is_private);
  style custom = with_width(3);
  custom.custom_properties.set(4, tool::value(1));
  tool::handle<style> c = bag->share_style(custom), d = bag->share_style(custom);
  // Even the same source gives two separate private records once it has custom properties.
  EXPECT_NE(c.ptr(), d.ptr());
  EXPECT_TRUE(c->is_private);
  style animated = with_width(3);
  animated.transitions = new html::transition_def();
  EXPECT_TRUE(bag->share_style(animated)->is_private);
}

}  // namespace
