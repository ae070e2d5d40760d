/*
 * Checks string comparison by collation rules: order, case folding, explicit lengths, locales and
 * the ignore flags, for UTF-16 and UTF-8 input. Most tests are tables run through one call. A
 * comparison returns one of three non-zero CSTR values, which leaves 0 to mean failure, with the
 * reason in GetLastError.
 */
#include <gtest/gtest.h>

#include <string>

#include "sys/kernel/error.h"
#include "sys/nls/compare.h"

namespace {

TEST(CompareStringW, OrdersAndFoldsCase) {
  // A length of -1 means the string ends at its terminator; any other counts units, so "abcX" and
  // "abcY" are equal at length 3.
  const struct {
    const char16_t* a;
    int na;
    const char16_t* b;
    int nb;
    DWORD flags;
    int expected;
  } cases[] = {
      {u"abc", -1, u"abc", -1, 0, CSTR_EQUAL},
      {u"abc", -1, u"abd", -1, 0, CSTR_LESS_THAN},
      {u"abd", -1, u"abc", -1, 0, CSTR_GREATER_THAN},
      {u"ab", -1, u"abc", -1, 0, CSTR_LESS_THAN},
      {u"abc", -1, u"ab", -1, 0, CSTR_GREATER_THAN},
      {u"", -1, u"", -1, 0, CSTR_EQUAL},
      {u"abcX", 3, u"abcY", 3, 0, CSTR_EQUAL},
      {u"abcX", 3, u"abc", -1, 0, CSTR_EQUAL},
      {u"ABC", -1, u"abc", -1, NORM_IGNORECASE, CSTR_EQUAL},
      {u"ABC", -1, u"abd", -1, NORM_IGNORECASE, CSTR_LESS_THAN},
      {u"\u00C9T\u00C9", -1, u"\u00E9t\u00E9", -1, NORM_IGNORECASE, CSTR_EQUAL},
      {u"\u0178", -1, u"\u00FF", -1, LINGUISTIC_IGNORECASE, CSTR_EQUAL},
      {u"\u00D7", -1, u"\u00F7", -1, NORM_IGNORECASE, CSTR_GREATER_THAN},  // not a case pair; ÷ collates first
      // Punctuation collates before symbols, whatever their UTF-16 units.
      {u"\uFF61", -1, u"\U0001F600", -1, 0, CSTR_LESS_THAN},
  };
  for (const auto& c : cases) {
    // The pointer difference is the row's index, which names the failing case.
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " case " << (&c - cases));
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, c.flags, c.a, c.na, c.b, c.nb), c.expected);
  }
  EXPECT_NE(CompareStringW(LOCALE_INVARIANT, 0, u"ABC", -1, u"abc", -1), CSTR_EQUAL);
}

TEST(CompareStringA, ReadsUtf8) {
  EXPECT_EQ(
      CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, "\xC3\x89t\xC3\xA9", -1, "\xC3\xA9T\xC3\x89", -1),
      CSTR_EQUAL);
  // The same pair as in the UTF-16 table, which must sort the same way from UTF-8.
  EXPECT_EQ(CompareStringA(LOCALE_SYSTEM_DEFAULT, 0, "\xEF\xBD\xA1", -1, "\xF0\x9F\x98\x80", -1),
            CSTR_LESS_THAN);
  // Lengths count bytes here; the differing third byte lies outside both.
  EXPECT_EQ(CompareStringA(LOCALE_SYSTEM_DEFAULT, 0, "abX", 2, "abY", 2), CSTR_EQUAL);
}

TEST(CompareString, RejectsBadArguments) {
  const struct {
    const char16_t* a;
    int na;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {nullptr, -1, 0, ERROR_INVALID_PARAMETER},
      {u"a", -2, 0, ERROR_INVALID_PARAMETER},
      {u"a", -1, 0x40000000, ERROR_INVALID_FLAGS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // Clears the error first, so the value checked below must come from this call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(0, CompareStringW(LOCALE_USER_DEFAULT, c.flags, c.a, c.na, u"a", -1));
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(0, CompareStringA(LOCALE_USER_DEFAULT, 0, "a", -1, nullptr, -1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CompareStringEx, FollowsTheLocaleAndFlags) {
  const struct {
    const char16_t* locale;
    const char16_t* a;
    const char16_t* b;
    DWORD flags;
    int expected;
  } cases[] = {
      // Collation, not code points: accented letters sit beside their base letters.
      {u"en-US", u"\u00E9cole", u"ezra", 0, CSTR_LESS_THAN},
      {u"en-US", u"abc", u"ABC", 0, CSTR_LESS_THAN},
      {u"de-DE", u"\u00E4", u"z", 0, CSTR_LESS_THAN},
      {u"sv-SE", u"\u00E4", u"z", 0, CSTR_GREATER_THAN},         // Swedish puts ä after z
      {u"tr-TR", u"I", u"\u0131", NORM_IGNORECASE, CSTR_EQUAL},  // dotless i is I's lower case in Turkish
      {u"en-US", u"\u00C9T\u00C9", u"ete", NORM_IGNORENONSPACE, CSTR_GREATER_THAN},
      {u"en-US", u"\u00C9T\u00C9", u"ete", NORM_IGNORENONSPACE | NORM_IGNORECASE, CSTR_EQUAL},
      {u"en-US", u"r\u00E9sum\u00E9", u"resume", LINGUISTIC_IGNOREDIACRITIC, CSTR_EQUAL},
      {u"en-US", u"a10", u"a9", 0, CSTR_LESS_THAN},
      {u"en-US", u"a10", u"a9", SORT_DIGITSASNUMBERS, CSTR_GREATER_THAN},
      {u"en-US", u"co-op", u"coop", NORM_IGNORESYMBOLS, CSTR_EQUAL},
      {u"ja-JP", u"\uFF21", u"A", NORM_IGNOREWIDTH, CSTR_EQUAL},
      {u"ja-JP", u"\u30AB", u"\u304B", NORM_IGNOREKANATYPE, CSTR_EQUAL},
      {u"", u"a", u"B", 0, CSTR_LESS_THAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(CompareStringEx(c.locale, c.flags, c.a, -1, c.b, -1, nullptr, nullptr, 0), c.expected);
  }
  SetLastError(ERROR_SUCCESS);
  // The strings are equal, so 0 can only mean that the locale was refused.
  EXPECT_EQ(CompareStringEx(u"xx-XX", 0, u"a", -1, u"a", -1, nullptr, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CompareStringW(LOCALE_NEUTRAL, 0, u"a", -1, u"a", -1), 0);
  // 0x041D is the Swedish locale's number, so selecting it by number gives the same order as
  // "sv-SE" above.
  EXPECT_EQ(CompareStringW(0x041D, 0, u"\u00E4", -1, u"z", -1), CSTR_GREATER_THAN);
}

}  // namespace
