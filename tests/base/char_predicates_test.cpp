/*
 * Checks the character predicates on code points inside and outside ASCII, then the values of
 * hexadecimal digits. Each row states four expected classes, and the loop derives the fifth,
 * is_alnum, from two of them.
 */
#include <gtest/gtest.h>
#include "base/char_table.h"

namespace ct = tool::char_table;

TEST(CharPredicates, AsciiFastPathAndUnicodeClasses) {
  // Digits count as such only in ASCII here: 0x0663 is neither digit nor letter, so is_alnum is
  // false for it too. The fullwidth A at 0xFF21 is a letter but no hexadecimal digit.
  struct char_case {
    uint32_t cp;
    bool alpha, digit, xdigit, space;
  };
  const char_case cases[] = {
      {'a', true, false, true, false},      {'Z', true, false, false, false},
      {'7', false, true, true, false},      {'_', false, false, false, false},
      {' ', false, false, false, true},     {'\v', false, false, false, true},
      {0xE9, true, false, false, false},    {0xD7, false, false, false, false},   // é, ×
      {0xAA, true, false, false, false},    {0xA0, false, false, false, true},    // ª, no-break space
      {0x436, true, false, false, false},   {0x6F22, true, false, false, false},  // Cyrillic, CJK
      {0x0663, false, false, false, false},                                       // Arabic-Indic three
      {0x3000, false, false, false, true},  {0x2028, false, false, false, true},
      {0x200B, false, false, false, false},                                       // zero width space
      {0xD83D, false, false, false, false}, {0xFF21, true, false, false, false},  // surrogate, fullwidth A
  };
  for (const char_case& c : cases) {
    EXPECT_EQ(ct::is_alpha(c.cp), c.alpha) << std::hex << c.cp;
    EXPECT_EQ(ct::is_digit(c.cp), c.digit) << std::hex << c.cp;
    EXPECT_EQ(ct::is_xdigit(c.cp), c.xdigit) << std::hex << c.cp;
    EXPECT_EQ(ct::is_space(c.cp), c.space) << std::hex << c.cp;
    EXPECT_EQ(ct::is_alnum(c.cp), c.alpha || c.digit) << std::hex << c.cp;
  }
  EXPECT_EQ(ct::hex_value('f'), 15);
  EXPECT_EQ(ct::hex_value('F'), 15);
  EXPECT_EQ(ct::hex_value('9'), 9);
  // Failure has to be -1, since 0 is the value of the digit '0'.
  EXPECT_EQ(ct::hex_value('g'), -1);
  EXPECT_EQ(ct::hex_value(0xFF10), -1);  // fullwidth zero
}
