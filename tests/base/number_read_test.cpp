/*
 * Checks conversions between numbers and text: reading a signed 64-bit integer from the front of a
 * UTF-16 slice, writing one back, and formatting a count of thousandths between a prefix and a
 * suffix. The reader works on the slice it is given, so its test checks the result, the overflow
 * flag, the value and the new start together.
 */
#include <gtest/gtest.h>
#include "base/number_read.h"

using tool::wchars;

namespace {

struct integer_case {
  const char16_t* text;
  bool read;
  bool overflow;
  int64_t value;
  size_t consumed;
};

TEST(NumberRead, ReadInteger) {
  const integer_case cases[] = {
      {u"  -42px", true, false, -42, 5},
      {u"+7", true, false, 7, 2},
      {u"4000000000", true, false, 4000000000LL, 10},
      {u"9223372036854775807", true, false, INT64_MAX, 19},
      {u"-9223372036854775808", true, false, INT64_MIN, 20},
      {u"9223372036854775808", false, true, 0, 0},
      {u"-9223372036854775809", false, true, 0, 0},
      {u"123456789012345678901234", false, true, 0, 0},
      {u"-", false, false, 0, 0},
      {u"x1", false, false, 0, 0},
  };
  for (const auto& c : cases) {
    wchars text(c.text);
    int64_t v = 0;
    // Starts true, so the rows that expect false prove that the call writes the flag even when
    // nothing overflows.
    bool overflow = true;
    EXPECT_EQ(tool::read_integer(text, v, &overflow), c.read) << int(&c - cases);
    EXPECT_EQ(overflow, c.overflow) << int(&c - cases);
    EXPECT_EQ(v, c.value) << int(&c - cases);
    // Two blanks, the sign and two digits make 5 for the first row; a failed read leaves the start
    // where it was.
    EXPECT_EQ(text.start - c.text, ptrdiff_t(c.consumed)) << int(&c - cases);
  }
}

TEST(NumberRead, IntToWstring) {
  EXPECT_EQ(wchars(tool::int_to_wstring(0)), u"0");
  EXPECT_EQ(wchars(tool::int_to_wstring(-120)), u"-120");
  EXPECT_EQ(wchars(tool::int_to_wstring(INT64_MIN)), u"-9223372036854775808");
  EXPECT_EQ(tool::int_to_wstring(5).c_str()[1], 0);
}

TEST(NumberRead, ThousandthsText) {
  struct {
    int32_t n;
    const char16_t* prefix;
    const char16_t* suffix;
    const char16_t* text;
  } cases[] = {
      {12500, u"", u"px", u"12.5px"},
      {12000, u"", u"px", u"12px"},
      {-500, u"", u"px", u"-0.5px"},
      {1, u"", u"", u"0.001"},
      {0, u"", u"", u"0"},
      {10250, u"width(", u"%)", u"width(10.25%)"},
      {INT32_MIN, u"", u"", u"-2147483.648"},
  };
  // Trailing zeros of the fraction go, and the point with them: 12500 gives 12.5 but 12000 gives
  // 12.
  for (const auto& c : cases)
    EXPECT_EQ(wchars(tool::thousandths_text(c.n, c.prefix, c.suffix)), wchars(c.text)) << c.n;
}

}  // namespace
