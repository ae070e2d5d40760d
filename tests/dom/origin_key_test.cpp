/*
 * Checks that the keys of successive style units sort in the order of their numbers and that none
 * is a prefix of another. The keys are compared as strings with the signed-byte order defined
 * below, over the first 20000 units and a few chosen ones.
 */
#include <gtest/gtest.h>
#include <string>
#include "dom/origin_key.h"

namespace {

std::string key(uint32_t unit) { return std::string(html::style_origin_key(unit).chars()); }

// The order rules of equal specificity take: bytes compared as signed characters, a prefix first.
bool before(const std::string& a, const std::string& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return static_cast<signed char>(a[i]) < static_cast<signed char>(b[i]);
  return a.size() < b.size();
}

bool is_prefix(const std::string& p, const std::string& s) { return s.compare(0, p.size(), p) == 0; }

TEST(OriginKey, FirstElementsKeepTheirLetters) {
  EXPECT_EQ(key(html::FIRST_STYLE_UNIT), "A");
  EXPECT_EQ(key(html::FIRST_STYLE_UNIT + 24), "Y");
  // A to Y serve the first 25 units alone; Z is kept to open longer keys, so no short key is a
  // prefix of them.
  EXPECT_EQ(key(html::FIRST_STYLE_UNIT + 25), "ZAA");
}

TEST(OriginKey, OrderedPrefixFreeAndApartFromOtherKeys) {
  std::string previous;
  for (uint32_t n = 0; n < 20000; ++n) {
    std::string k = key(html::FIRST_STYLE_UNIT + n);
    for (char c : k) ASSERT_TRUE(c >= 'A' && c <= 'Z') << n;
    ASSERT_FALSE(is_prefix(k, "z") || is_prefix("z", k) || is_prefix(k, " ")) << n;
    if (n) {
      // Comparing neighbours is enough: in sorted order, strings between a prefix and its
      // extension share that prefix too.
      ASSERT_TRUE(before(previous, k)) << n;
      ASSERT_FALSE(is_prefix(previous, k)) << n;
    }
    previous = k;
  }
  // The 64th, 58th and 192nd elements, which a byte counter would misplace.
  EXPECT_TRUE(before(key(html::FIRST_STYLE_UNIT + 62), key(html::FIRST_STYLE_UNIT + 63)));
  EXPECT_NE(key(html::FIRST_STYLE_UNIT + 57), "z");
  EXPECT_EQ(key(html::FIRST_STYLE_UNIT + 191).find('\0'), std::string::npos);
  EXPECT_LT(key(0xFFFFFFFFu).size(), 10u);
}

}  // namespace
