/*
 * Checks the Unicode tables behind case mapping, character classes and script groups. Most tests
 * walk a table of code points, picked for boundaries and odd cases, and print the failing one in
 * hexadecimal. Two go further: one follows case mapping into wide strings, the other queries
 * classes from several threads at once and compares the answers with those of a single thread.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>
#include "base/char_table.h"
#include "base/string.h"

namespace ct = tool::char_table;

namespace {

TEST(CharTable, CaseMapping) {
  // Each mapping goes from one code point to one code point and need not be reversible: 0x1E9E
  // lowers to 0x00DF, but 0x00DF stays as it is when raised.
  struct Case {
    uint32_t cp, lower, upper;
  } cases[] = {
      {'A', 'a', 'A'},
      {'a', 'a', 'A'},
      {'1', '1', '1'},
      {0x01C5, 0x01C6, 0x01C4},  // title case: both ways
      {0x01C4, 0x01C6, 0x01C4},
      {0x01C6, 0x01C6, 0x01C4},
      {0x00DF, 0x00DF, 0x00DF},  // no single upper form
      {0x1E9E, 0x00DF, 0x1E9E},
      {0x00C0, 0x00E0, 0x00C0},
      {0x00FF, 0x00FF, 0x0178},
      {0x03A3, 0x03C3, 0x03A3},
      {0x03C2, 0x03C2, 0x03A3},
      {0x0401, 0x0451, 0x0401},
      {0x0130, 0x0069, 0x0130},
      {0x1F88, 0x1F80, 0x1F88},
      {0x10400, 0x10428, 0x10400},
      {0xD800, 0xD800, 0xD800},  // unpaired surrogates are no letters
      {0xDFFF, 0xDFFF, 0xDFFF},
      {0x2160, 0x2160, 0x2160},  // a case pair, but not letters: unchanged
      {0x24D0, 0x24D0, 0x24D0},
      {0x110000, 0x110000, 0x110000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ct::to_lower(c.cp), c.lower) << std::hex << c.cp;
    EXPECT_EQ(ct::to_upper(c.cp), c.upper) << std::hex << c.cp;
  }
}

TEST(CharTable, WideStringsUseTheTables) {
  tool::ustring s(u"\u041F\u0440\u0438\u0432\u0435\u0442 a\xD800z");
  s.to_upper();
  EXPECT_EQ(s, u"\u041F\u0420\u0418\u0412\u0415\u0422 A\xD800Z");
  EXPECT_TRUE(tool::eq_ci(tool::wchars(u"\u03A3\u0399\u0393\u039C\u0391"),
                          tool::wchars(u"\u03C3\u03B9\u03B3\u03BC\u03B1")));
}

TEST(CharTable, Classes) {
  using C = ct::char_class;
  // One code point belongs to several classes at once, so 'A' has rows for its category, its
  // direction and the broader groups. ASSIGNED and UNASSIGNED are not opposites: 0x0378 is in
  // neither.
  struct Case {
    uint32_t cp;
    C cls;
    bool member;
  } cases[] = {
      {'A', C::UPPERCASE_LETTER, true},
      {'A', C::BIDI_L, true},
      {'A', C::ASSIGNED, true},
      {'A', C::CASED_LETTER, true},
      {'A', C::LOWERCASE_LETTER, false},
      {'0', C::DECIMAL_DIGIT, true},
      {'0', C::BIDI_EN, true},
      {' ', C::SPACE_SEPARATOR, true},
      {' ', C::BIDI_WS, true},
      {'\n', C::CONTROL, true},
      {'\n', C::BIDI_B, true},
      {0x0301, C::NONSPACING_MARK, true},
      {0x05D0, C::OTHER_LETTER, true},
      {0x05D0, C::BIDI_R, true},
      {0x05D0, C::CASED_LETTER, false},
      {0x0627, C::BIDI_AL, true},
      {0x0660, C::BIDI_AN, true},
      {0x00E9, C::CANONICAL_DECOMPOSITION, true},
      {'e', C::CANONICAL_DECOMPOSITION, false},
      {0x01C5, C::TITLECASE_LETTER, true},
      {0x00AB, C::INITIAL_QUOTE, true},
      {0x00BB, C::FINAL_QUOTE, true},
      {0x2028, C::LINE_SEPARATOR, true},
      {0x20AC, C::CURRENCY_SYMBOL, true},
      {0xE000, C::PRIVATE_USE, true},
      {0x1F600, C::ABOVE_BMP, true},
      {0x1F600, C::OTHER_SYMBOL, true},
      {0xFFFF, C::ABOVE_BMP, false},
      {0xE01EF, C::ASSIGNED, true},
      {0xE01F0, C::ASSIGNED, false},
      {0xF0000, C::ASSIGNED, false},
      {0xF0000, C::PRIVATE_USE, true},
      {0x0378, C::ASSIGNED, false},
      {0x0378, C::UNASSIGNED, false},
      {'A', C(40), false},
      {0x110000, C::ASSIGNED, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ct::is(c.cp, c.cls), c.member) << std::hex << c.cp << " class " << std::dec << unsigned(c.cls);
  // Two empty masks select no class, so nothing can match.
  EXPECT_FALSE(ct::is_class('A', 0, 0));
  // One matching bit is enough: 'A' is no decimal digit, yet the uppercase bit makes the result
  // true.
  EXPECT_TRUE(ct::is_class('A', ct::mask1(C::DECIMAL_DIGIT) | ct::mask1(C::UPPERCASE_LETTER), 0));
  EXPECT_TRUE(ct::is_class('A', 0, ct::mask2(C::ASSIGNED)));
}

TEST(CharTable, ClassesAgreeAcrossThreads) {
  const uint32_t mask = ct::mask1(ct::OTHER_LETTER) | ct::mask1(ct::BIDI_R);
  std::vector<char> expected;
  // The expected answers are computed before any thread starts, so the threads only read this
  // vector.
  for (uint32_t cp = 0x0500; cp < 0x3000; ++cp) expected.push_back(ct::is_class(cp, mask, 0));
  std::vector<std::thread> threads;
  // Sized in advance with one counter per thread, so the threads need no lock: none writes to
  // another's element and the vector never reallocates.
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // The first call, with empty masks, must be false and sends each thread to a different
      // plane, 0 to 3, while the second call makes them all query the same range.
      for (uint32_t cp = 0x0500; cp < 0x3000; ++cp)
        if (ct::is_class(cp + 0x10000 * uint32_t(t), 0, 0) ||
            ct::is_class(cp, mask, 0) != bool(expected[cp - 0x0500]))
          ++mismatches[size_t(t)];
    });
  // The counters may be read only after every thread has ended.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(CharTable, ScriptGroups) {
  // Neighbouring code points pin the edges of a range: 0x03FF and 0x0500 lie just outside
  // Cyrillic, 0x0400 and 0x04FF just inside. Likewise 0xFF64 is Han and 0xFF65 already kana.
  struct Case {
    uint32_t cp;
    int group;
  } cases[] = {
      {'A', ct::SCRIPT_OTHER},       {0x03FF, ct::SCRIPT_OTHER},   {0x0400, ct::SCRIPT_CYRILLIC},
      {0x04FF, ct::SCRIPT_CYRILLIC}, {0x0500, ct::SCRIPT_OTHER},   {0x05D0, ct::SCRIPT_HEBREW},
      {0x0627, ct::SCRIPT_ARABIC},   {0x1100, ct::SCRIPT_KOREAN},  {0xAC00, ct::SCRIPT_KOREAN},
      {0x3042, ct::SCRIPT_KANA},     {0x4E2D, ct::SCRIPT_HAN},     {0x2603, ct::SCRIPT_SYMBOLS},
      {0x25FA, ct::SCRIPT_OTHER},    {0xFF64, ct::SCRIPT_HAN},     {0xFF65, ct::SCRIPT_KANA},
      {0xFFA0, ct::SCRIPT_KOREAN},   {0xFFDD, ct::SCRIPT_OTHER},   {0x1B001, ct::SCRIPT_KANA},
      {0x1F600, ct::SCRIPT_SYMBOLS}, {0x20000, ct::SCRIPT_HAN},    {0x2A6E0, ct::SCRIPT_OTHER},
      {0x2FA1F, ct::SCRIPT_HAN},     {0x110000, ct::SCRIPT_OTHER},
  };
  for (const Case& c : cases) EXPECT_EQ(ct::script_group(c.cp), c.group) << std::hex << c.cp;
}

}  // namespace
