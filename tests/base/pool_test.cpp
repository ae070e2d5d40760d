/*
 * Checks the interning pools, which keep one copy of each distinct item and hand out its index in
 * order of first arrival. What counts as equal depends on the pool: exact text, text without
 * regard to case, or equality of values. The handle pool returns the shared object itself instead
 * of an index.
 */
#include <gtest/gtest.h>
#include "base/pool.h"
#include "base/value.h"

using tool::string;
using tool::ustring;
using tool::value;

TEST(Pool, InternsOnceAndKeepsIndexes) {
  tool::pool<string> p;
  EXPECT_EQ(p.bucket_count(), 36u);
  EXPECT_EQ(p.intern("alpha"), 0);
  EXPECT_EQ(p.intern("beta"), 1);
  EXPECT_EQ(p.intern(string("alpha")), 0);
  EXPECT_EQ(p.size(), 2);
  // With false the search must not add the name, so the size stays at 2.
  EXPECT_EQ(p.string_hash_table_find("gamma", false), -1);
  EXPECT_EQ(p.size(), 2);
  const char* alpha_chars = p[0].c_str();
  // Builds a to z, then aa to zz and so on: 2000 different strings, far more than the 36 initial
  // buckets.
  for (int i = 0; i < 2000; ++i) p.intern(string(char('a' + i % 26), size_t(i / 26 + 1)));
  EXPECT_EQ(p.intern("alpha"), 0);
  EXPECT_EQ(p[0].c_str(), alpha_chars);  // items never move
  EXPECT_TRUE(p[-1].is_empty());
}

TEST(Pool, CaseInsensitiveWideStrings) {
  tool::pool<ustring, tool::ustring_ignore_case> p;
  EXPECT_EQ(p.intern(u"Width"), 0);
  EXPECT_EQ(p.intern(u"WIDTH"), 0);
  EXPECT_EQ(p.intern(u"\u00C9t\u00E9"), 1);
  EXPECT_EQ(p.intern(u"\u00E9T\u00C9"), 1);
  EXPECT_EQ(p[0], ustring(u"Width"));
}

TEST(Pool, ValuesInternByEquality) {
  tool::pool<value> constants;
  EXPECT_EQ(constants.intern(value(1)), 0);
  // The integer 1 and the float 1.0 are kept apart, so a constant keeps its type.
  EXPECT_EQ(constants.intern(value(1.0)), 1);
  EXPECT_EQ(constants.intern(value(u"a")), 2);
  EXPECT_EQ(constants.intern(value::make_string("a")), 2);
  EXPECT_EQ(constants.intern(value(1)), 0);
}

namespace {
// Counts destructions through a pointer, since the object is gone by the time the test looks.
struct shape : tool::function_value {
  int* deaths;
  shape(const char16_t* n, int* d) : function_value(ustring(n)), deaths(d) {}
  ~shape() override { ++*deaths; }
};
}  // namespace

TEST(Pool, HandlePoolSharesEqualObjectsAndReleasesThemWhenDestroyed) {
  int deaths = 0;
  {
    tool::handle_pool<tool::function_value> functions(32);
    EXPECT_EQ(functions.bucket_count(), 32u);
    tool::handle<tool::function_value> first = functions.intern_object(new shape(u"f", &deaths));
    tool::handle<tool::function_value> again = functions.intern_object(new shape(u"f", &deaths));
    EXPECT_EQ(first.ptr(), again.ptr());
    EXPECT_EQ(deaths, 1);  // the duplicate went away
    EXPECT_EQ(functions.size(), 1);
    first.release();
    again.release();
    EXPECT_EQ(deaths, 1);  // the pool still holds it
  }
  EXPECT_EQ(deaths, 2);
}
