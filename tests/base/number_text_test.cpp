/*
 * Checks number formatting: Roman and letter numerals, integers, shortest floating-point text,
 * zero-padded decimals and random identifiers. Most tests walk a table of inputs and expected
 * texts, while the floating-point test compares thousands of generated values with the standard
 * library. The UTF-16 writers fill a caller's buffer of number_text_room units and return the
 * length, which ascii then uses to narrow the result for comparison.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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
  // An underscore multiplies the letter before it by a thousand, so 4000 is m plus v_, that is
  // 5000 less 1000. Zero gives empty text, and 4000000 is the first value answered with question
  // marks.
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
  // There is no zero digit: 26 is z and 27 is aa, and 703 is 676 + 26 + 1, hence aaa. Zero and
  // negative numbers give empty text.
  for (const row& r : rows) EXPECT_EQ(tool::to_alpha(r.number), r.lower) << r.number;
  EXPECT_EQ(tool::to_alpha(703, true), "AAA");
}

// Reads exactly length units, so the writers need not terminate their output. Narrowing loses
// nothing for digits, signs and plain letters.
std::string ascii(const char16_t* text, size_t length) {
  std::string s;
  for (size_t i = 0; i < length; ++i) s += char(text[i]);
  return s;
}

TEST(NumberText, WriteInteger) {
  struct row {
    int64_t number;
    const char* text;
  } rows[] = {
      {0, "0"},
      {7, "7"},
      {-7, "-7"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {-1000, "-1000"},
      {123456789, "123456789"},
      {999999999999999999, "999999999999999999"},
      {1000000000000000000, "1000000000000000000"},
      {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const row& r : rows) {
    char16_t out[tool::number_text_room];
    size_t n = tool::write_integer(r.number, out);
    EXPECT_EQ(ascii(out, n), r.text);
  }
}

// The shortest text that reads back: the same digits as the standard library's shortest form,
// fixed between 1e-6 and 1e21 and with an exponent outside, over decimals of every length,
// numbers of every magnitude and arbitrary bit patterns.
TEST(NumberText, WriteShortestFloat) {
  // Zero is tested apart because it lies below 1e-6 yet must come out fixed. The range is judged
  // on the absolute value, but d itself is formatted so that the sign survives, that of -0.0
  // included.
  auto expected = [](double d) {
    char b[64];
    double a = std::fabs(d);
    std::to_chars_result c = a == 0 || (a >= 1e-6 && a < 1e21)
                                 ? std::to_chars(b, b + sizeof b, d, std::chars_format::fixed)
                                 : std::to_chars(b, b + sizeof b, d);
    return std::string(b, c.ptr);
  };
  std::vector<double> numbers = {0.0, -0.0, 0.05, 123.25, 1e-6,   9.999999e-7, 9999999.5, 1e7,  0.1,
                                 0.3, 1e21, 1e-7, 5e-324, -1e300, 4.35,        2.675,     1e23, 0.000123};
  // A fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937_64 random(7);
  // Whole numbers from -1000000 to 1000000 divided by a power of ten give decimals of up to nine
  // places.
  for (int digits = 0; digits <= 9; ++digits)
    for (int i = 0; i < 2000; ++i)
      numbers.push_back(double(int64_t(random() % 2000001) - 1000000) / std::pow(10.0, digits));
  // Shifting by 11 leaves 53 bits, which a double holds exactly. Scaling by 2^-80 to 2^19 then
  // spreads the values across both places where the notation changes.
  for (int i = 0; i < 5000; ++i)
    numbers.push_back(std::ldexp(double(random() >> 11), int(random() % 100) - 80));
  // Raw bit patterns reach subnormals and extreme exponents. Infinities and NaNs are dropped here.
  for (int i = 0; i < 5000; ++i) {
    uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isfinite(d)) numbers.push_back(d);
  }
  for (double d : numbers) {
    char16_t out[tool::number_text_room];
    size_t n = tool::write_shortest_float(d, out);
    // ASSERT stops at the first mismatch instead of reporting one for each of the thousands of
    // values.
    ASSERT_EQ(ascii(out, n), expected(d)) << d;
  }
  char16_t out[tool::number_text_room];
  EXPECT_EQ(ascii(out, tool::write_shortest_float(0.05, out)), "0.05");
  EXPECT_EQ(ascii(out, tool::write_shortest_float(-1e-7, out)), "-1e-07");
  EXPECT_EQ(ascii(out, tool::write_shortest_float(-1.7976931348623157e308, out)), "-1.7976931348623157e+308");
  EXPECT_EQ(ascii(out, tool::write_shortest_float(std::nan(""), out)), "nan");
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
  // The minimum counts digits and not the sign, so -5 with 3 gives -005. It pads but never cuts:
  // nine digits stay nine when 8 are asked for.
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
  // The forced failure shows that callers must expect an empty identifier when no GUID can be
  // made.
  sys::fail_next("CoCreateGuid", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(tool::unique_id(), "");
}

}  // namespace
