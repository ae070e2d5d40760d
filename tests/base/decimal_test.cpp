/*
 * Feeds tables of text to the decimal and digit scanners and compares the value and, for decimals,
 * the scaled integer and the characters left over. A successful decimal scan moves the start of
 * the text past what it used, a failed one leaves it alone, and scaling answers false when 64 bits
 * are too few.
 */
#include <gtest/gtest.h>

#include "base/decimal.h"

namespace {

TEST(Decimal, ScansExactlyAndScales) {
  struct row {
    const char* text;
    int64_t thousandths;  // scaled(3)
    double value;
    size_t rest;  // characters left unread
  } rows[] = {
      {"0.29", 290, 0.29, 0},
      {" 7.001x", 7001, 7.001, 1},
      {"-1.5", -1500, -1.5, 0},
      {"+.5", 500, 0.5, 0},
      {"7.", 7000, 7.0, 0},
      {"25e-1", 2500, 2.5, 0},
      {"0.75E+1", 7500, 7.5, 0},
      {"3e", 3000, 3.0, 1},  // a marker without digits stays unread
      {"0.0009", 0, 0.0009, 0},
      {"000000000000000000000012", 12000, 12.0, 0},
      {"12345678901234567890123", 0, 1.2345678901234567e22, 0},  // digits past the 19th only scale
  };
  for (const row& r : rows) {
    tool::chars t(r.text);
    tool::decimal d;
    ASSERT_TRUE(tool::scan_decimal(t, d)) << r.text;
    EXPECT_EQ(t.length, r.rest) << r.text;
    EXPECT_DOUBLE_EQ(d.to_double(), r.value) << r.text;
    int64_t scaled = 0;
    // Zero thousandths with a value of 1 or more marks the row that must overflow. 0.0009 has zero
    // thousandths too, but there 0.9 is cut to 0 and scaling succeeds.
    if (r.thousandths || r.value < 1) {
      ASSERT_TRUE(d.scaled(3, scaled)) << r.text;
      EXPECT_EQ(scaled, r.thousandths) << r.text;
    } else {
      EXPECT_FALSE(d.scaled(3, scaled)) << r.text;  // beyond 64 bits
    }
  }
  for (const char* bad : {"", " ", "-", ".", "e5", "+-1", "x1"}) {
    tool::chars t(bad);
    tool::decimal d;
    EXPECT_FALSE(tool::scan_decimal(t, d)) << bad;
    EXPECT_EQ(t.start, bad);
  }
  // Both exponents exceed 32 bits: the large one must end in overflow, the tiny one in a plain 0.
  tool::chars huge("1e99999999999");
  tool::decimal d;
  int64_t out;
  ASSERT_TRUE(tool::scan_decimal(huge, d));
  EXPECT_FALSE(d.scaled(0, out));
  tool::chars tiny("1e-99999999999");
  ASSERT_TRUE(tool::scan_decimal(tiny, d));
  EXPECT_TRUE(d.scaled(0, out));
  EXPECT_EQ(out, 0);
}

TEST(Decimal, DigitsSaturate) {
  struct row {
    const char* text;
    bool ok;
    uint64_t value;
  } rows[] = {{" 42:", true, 42},
              {"18446744073709551615", true, UINT64_MAX},
              {"99999999999999999999999", true, UINT64_MAX},
              {"-1", false, 0},
              {"", false, 0}};
  for (const row& r : rows) {
    tool::chars t(r.text);
    uint64_t v = 0;
    EXPECT_EQ(tool::scan_digits(t, v), r.ok) << r.text;
    EXPECT_EQ(v, r.value) << r.text;
  }
}

}  // namespace
