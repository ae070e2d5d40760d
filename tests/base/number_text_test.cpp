#include <gtest/gtest.h>

#include "base/number_text.h"
#include "sys/fail.h"
#include "sys/kernel/error.h"

namespace {

TEST(NumberText, Roman) {
  struct row {
    unsigned number;
    const char* lower;
  } rows[] = {
      {0, ""},
      {1, "i"},
      {4, "iv"},
      {9, "ix"},
      {14, "xiv"},
      {40, "xl"},
      {90, "xc"},
      {400, "cd"},
      {1994, "mcmxciv"},
      {3888, "mmmdccclxxxviii"},
      {4000, "mv_"},
      {10000, "x_"},
      {500000, "d_"},
      {1000000, "m_"},
      {3999999, "m_m_m_c_m_x_c_mx_cmxcix"},
      {4000000, "???"},
      {4294967295u, "???"},
  };
  for (const row& r : rows) EXPECT_EQ(tool::to_roman(r.number), r.lower) << r.number;
  EXPECT_EQ(tool::to_roman(1994, true), "MCMXCIV");
  EXPECT_EQ(tool::to_roman(4000, true), "MV_");
}

TEST(NumberText, Alpha) {
  struct row {
    int number;
    const char* lower;
  } rows[] = {{1, "a"},    {26, "z"},    {27, "aa"}, {28, "ab"}, {52, "az"},
              {702, "zz"}, {703, "aaa"}, {0, ""},    {-5, ""},   {INT32_MAX, "fxshrxw"}};
  for (const row& r : rows) EXPECT_EQ(tool::to_alpha(r.number), r.lower) << r.number;
  EXPECT_EQ(tool::to_alpha(703, true), "AAA");
}

TEST(NumberText, PaddedDecimal) {
  struct row {
    int32_t number;
    int min_digits;
    const char* text;
  } rows[] = {
      {0, 0, "0"},
      {-5, 3, "-005"},
      {123456789, 8, "123456789"},
      {1234, 8, "00001234"},
      {INT32_MIN, 0, "-2147483648"},
      {INT32_MAX, 0, "2147483647"},
      {7, -3, "7"},
      {1, 40, "00000000000000000000000000000001"},  // at most 32 digits
  };
  for (const row& r : rows) {
    tool::itoa t(r.number, r.min_digits);
    EXPECT_EQ(tool::chars(t), tool::chars(r.text)) << r.number;
    EXPECT_EQ(t.c_str()[t.length], 0);
  }
}

TEST(NumberText, UniqueIds) {
  tool::string a = tool::unique_id(), b = tool::unique_id();
  EXPECT_NE(a, b);
  for (const tool::string& id : {a, b}) {
    EXPECT_GE(id.length(), 4u);
    EXPECT_LE(id.length(), 28u);
    for (char c : id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) << id.c_str();
  }
  sys::fail_next("CoCreateGuid", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(tool::unique_id(), "");
}

}  // namespace
