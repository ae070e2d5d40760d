/*
 * Checks number, currency, date and time formatting by locale name, the locale facts behind it,
 * comparison, locale identifiers and the cached language. Results are compared with fixed texts,
 * often turned into UTF-8 first so that a failure prints readably. Some tests change state shared
 * by the whole process, namely the module table, the COM classes and the default locale, and put
 * these back before they end, because other tests depend on them.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/func_proxy.h"
#include "base/locale.h"
#include "sys/kernel/module.h"
#include "sys/nls/locale.h"
#include "sys/nls/utf.h"
#include "sys/nls/mlang.h"

namespace {

using tool::ustring;
using tool::wchars;
namespace locale = tool::locale;

// Goes by length, so the text needs no terminator.
std::string utf8(wchars s) { return sys::to_utf8(std::u16string_view(s.start, s.length)); }
std::string utf8(const ustring& s) { return utf8(s()); }

// Thursday 7 March 2024, 14:05:09 (UTC ticks, formatted as they are).
tool::datetime afternoon() {
  tool::datetime d;
  // ASSERT can't be used in a function that returns a value, so a failure is only recorded and d
  // is returned anyway.
  EXPECT_TRUE(tool::datetime::make(2024, 3, 7, 14, 5, 9, d));
  return d;
}

TEST(LocaleFormat, FormatsLikeWindowsInTheCheckedLocales) {
  // The yen is shown without decimals, so 1234.56 rounds up to 1,235. The French group separator
  // is U+202F, a narrow no-break space that looks like a plain one in a failure message.
  const struct {
    const char16_t* locale;
    const char16_t *number, *currency, *short_date, *long_date, *short_time, *long_time;
  } cases[] = {
      {u"en-US", u"1,234.56", u"$1,234.56", u"3/7/2024", u"Thursday, March 7, 2024", u"2:05 PM",
       u"2:05:09 PM"},
      {u"de-DE", u"1.234,56", u"1.234,56 \u20AC", u"07.03.2024", u"Donnerstag, 7. M\u00E4rz 2024", u"14:05",
       u"14:05:09"},
      {u"fr-FR", u"1\u202F234,56", u"1\u202F234,56 \u20AC", u"07/03/2024", u"jeudi 7 mars 2024", u"14:05",
       u"14:05:09"},
      {u"ja-JP", u"1,234.56", u"\u00A51,235", u"2024/03/07", u"2024\u5E743\u67087\u65E5", u"14:05",
       u"14:05:09"},
  };
  for (const auto& c : cases) {
    // Adds the locale to each failure, since all rows run through the same checks.
    SCOPED_TRACE(utf8(wchars(c.locale)));
    EXPECT_EQ(utf8(locale::format_number(c.locale, u"1234.56")), utf8(wchars(c.number)));
    EXPECT_EQ(utf8(locale::format_currency(c.locale, u"1234.56")), utf8(wchars(c.currency)));
    EXPECT_EQ(utf8(locale::format_date(c.locale, afternoon(), u"short")), utf8(wchars(c.short_date)));
    // An empty style means the short one.
    EXPECT_EQ(utf8(locale::format_date(c.locale, afternoon(), u"")), utf8(wchars(c.short_date)));
    EXPECT_EQ(utf8(locale::format_date(c.locale, afternoon(), u"long")), utf8(wchars(c.long_date)));
    EXPECT_EQ(utf8(locale::format_time(c.locale, afternoon(), u"short")), utf8(wchars(c.short_time)));
    EXPECT_EQ(utf8(locale::format_time(c.locale, afternoon(), u"long")), utf8(wchars(c.long_time)));
  }
  // Style text that isn't a known name is used as a picture: dddd gives the weekday name, d the
  // day without a leading zero, and quoted text is copied.
  EXPECT_EQ(utf8(locale::format_date(u"de-DE", afternoon(), u"dddd 'der' d.")), "Donnerstag der 7.");
  EXPECT_EQ(utf8(locale::format_time(u"en-US", afternoon(), u"HH'h'mm")), "14h05");
}

// Parsing fills each field the text doesn't name with a US-style default instead of leaving it
// unset.
TEST(LocaleFormat, OptionsTextKeepsDefaults) {
  locale::number_format f;
  ASSERT_TRUE(locale::parse_format_options(u"precision: 3", f));
  EXPECT_EQ(f.precision, 3);
  EXPECT_EQ(f.currency_symbol, u"$");
  EXPECT_EQ(f.decimal_separator, u".");
  EXPECT_EQ(f.group_separator, u",");
  EXPECT_EQ(f.grouping, 3);
  EXPECT_EQ(f.negative_order, 0);
  EXPECT_EQ(f.positive_order, 0);
  EXPECT_EQ(f.leading_zero, 0);
  // The options rule over the locale's own separators.
  EXPECT_EQ(utf8(locale::format_number(u"de-DE", u"-1234.5", &f)), "(1,234.500)");

  ASSERT_TRUE(locale::parse_format_options(
      u"currency:'EUR', decimal-sep:',', grouping-sep:'.', leading-zero:true, positive-order:3, "
      u"negative-order:8, precision:1",
      f));
  // One decimal rounds 1234.56 to 1.234,6. Positive order 3 puts the symbol last after a space,
  // and negative order 8 does the same with a minus in front. leading-zero keeps the 0 in -0,5
  // below.
  EXPECT_EQ(utf8(locale::format_currency(u"en-US", u"1234.56", &f)), "1.234,6 EUR");
  EXPECT_EQ(utf8(locale::format_currency(u"en-US", u"-0.5", &f)), "-0,5 EUR");

  // Text that isn't a list of names and values is refused as a whole. The target then keeps its 7
  // and its empty symbol and doesn't get the defaults that a successful parse fills in.
  locale::number_format untouched;
  untouched.precision = 7;
  EXPECT_FALSE(locale::parse_format_options(u"42", untouched));
  EXPECT_FALSE(locale::parse_format_options(u"precision 3", untouched));
  EXPECT_EQ(untouched.precision, 7);
  EXPECT_EQ(untouched.currency_symbol, u"");
}

// One unset structure gives different results for the two kinds. Numbers drop the zero before the
// point and use a minus sign; currency keeps the zero and uses parentheses, with no symbol.
// Neither takes the German separators, because passing options at all switches the locale's own
// off.
TEST(LocaleFormat, UnsetOptionsTakeBuiltInDefaults) {
  locale::number_format f;  // every field unset
  EXPECT_EQ(utf8(locale::format_number(u"de-DE", u"0.5", &f)), ".50");
  EXPECT_EQ(utf8(locale::format_number(u"de-DE", u"-12345", &f)), "-12,345.00");
  EXPECT_EQ(utf8(locale::format_currency(u"de-DE", u"0.5", &f)), "0.50");
  EXPECT_EQ(utf8(locale::format_currency(u"de-DE", u"-2", &f)), "(2.00)");
}

TEST(LocaleFormat, FailuresDegradeHarmlessly) {
  // Rejected number texts come back unchanged, whatever the locale or options.
  for (const char16_t* text : {u"12abc", u"1e5", u"", u"--1"}) {
    EXPECT_EQ(locale::format_number(u"en-US", text), text);
    EXPECT_EQ(locale::format_currency(u"en-US", text), text);
  }
  EXPECT_EQ(locale::format_number(u"xx-XX", u"1234.5"), u"1234.5");
  locale::number_format huge;
  // A million decimals here and 300 digits below are more than the formatter takes. The fallback
  // is the same as for rejected text: the input comes back.
  huge.precision = 1000000;
  EXPECT_EQ(locale::format_number(u"en-US", u"1.5", &huge), u"1.5");
  std::u16string long_number(300, u'7');
  EXPECT_EQ(locale::format_number(u"en-US", long_number.c_str()), long_number.c_str());

  // A date has no input text to fall back on, so a failure gives an empty string, as does the
  // negative tick count below.
  EXPECT_EQ(locale::format_date(u"xx-XX", afternoon(), u"long"), u"");
  EXPECT_EQ(locale::format_time(u"no such locale!", afternoon(), u""), u"");
  // An unclosed quote copies the rest of the picture.
  EXPECT_EQ(utf8(locale::format_date(u"en-US", afternoon(), u"d 'of MMMM")), "7 of MMMM");
  EXPECT_EQ(locale::format_date_picture(-1, u"d", u"en-US"), u"");
}

// One style applies to both parts, which are joined by a single space with the date first.
TEST(LocaleFormat, JoinsDateAndTime) {
  int64_t t = afternoon().ticks;
  EXPECT_EQ(
      utf8(locale::format_date_time(t, locale::SHORT_STYLE, locale::DATE_PART | locale::TIME_PART, u"en-US")),
      "3/7/2024 2:05 PM");
  EXPECT_EQ(
      utf8(locale::format_date_time(t, locale::LONG_STYLE, locale::DATE_PART | locale::TIME_PART, u"de-DE")),
      "Donnerstag, 7. M\xC3\xA4rz 2024 14:05:09");
  EXPECT_EQ(utf8(locale::format_date_time(t, locale::SHORT_STYLE, locale::TIME_PART, u"en-US")), "2:05 PM");
  EXPECT_EQ(utf8(locale::format_date_time(t, locale::SHORT_STYLE, locale::DATE_PART, u"en-US")), "3/7/2024");
  // The picture asks for digits only, with no month or day names, so it can be checked under the
  // empty locale name.
  EXPECT_EQ(utf8(locale::format_date_picture(t, u"yyyy-MM-dd", u"")), "2024-03-07");
  EXPECT_EQ(locale::format_date_time(t, locale::SHORT_STYLE, locale::TIME_PART, u"xx-XX"), u"");
}

// Order 0 is month first, 1 day first and 2 year first, matching the short dates tested above. A
// null am means the mark isn't checked for that locale.
TEST(LocaleFacts, OrderAndClock) {
  const struct {
    const char16_t* locale;
    int order;
    char16_t separator;
    int clock_24;
    const char* am;
  } cases[] = {
      {u"en-US", 0, u'/', 0, "AM"},
      {u"de-DE", 1, u'.', 1, nullptr},
      {u"ja-JP", 2, u'/', 1, "\xE5\x8D\x88\xE5\x89\x8D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(utf8(wchars(c.locale)));
    // Starts from values that no row expects, so an output the call didn't set is noticed.
    int order = -1, clock = -1, mark_first = -1;
    char16_t sep = 0;
    ustring am, pm;
    ASSERT_TRUE(locale::date_order(c.locale, order, sep));
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(sep, c.separator);
    ASSERT_TRUE(locale::time_conventions(c.locale, clock, mark_first, am, pm));
    EXPECT_EQ(clock, c.clock_24);
    EXPECT_EQ(mark_first, 0);
    if (c.am) {
      EXPECT_EQ(utf8(am), c.am);
    }
  }
  int order;
  char16_t sep;
  EXPECT_FALSE(locale::date_order(u"xx-XX", order, sep));
}

// Results are -1, 0 or 1 for the order and -2 for failure, so a caller that only tests for a
// negative number would take a failure for "less". The order depends on the locale: U+00E4 sorts
// after z in Swedish. Flag 1 ignores case.
TEST(LocaleCompare, CollatesAndReportsFailure) {
  EXPECT_EQ(locale::compare(u"\u00E9", u"f", 0, u""), -1);
  EXPECT_EQ(locale::compare(u"\u00E4", u"z", 0, u"sv-SE"), 1);
  EXPECT_EQ(locale::compare(u"ABC", u"abc", 1, u"en-US"), 0);
  EXPECT_EQ(locale::compare(u"b", u"a", 0, u"en-US"), 1);
  EXPECT_EQ(locale::compare(u"a", u"a", 0, u"xx-XX"), -2);
  EXPECT_EQ(locale::compare(u"a", u"a", 0x80, u"en-US"), -2);  // an unknown flag
  // Works like strcmp: 0 means that the text is "on" in whatever case.
  EXPECT_EQ(tool::compare_on_ignore_case("ON"), 0);
  EXPECT_NE(tool::compare_on_ignore_case("off"), 0);
}

TEST(LocaleIdentifiers, FallBackThroughMLang) {
  EXPECT_EQ(locale::lcid_of(u"de-DE"), 0x0407u);
  EXPECT_EQ(locale::lcid_of(u""), LOCALE_INVARIANT);
  EXPECT_EQ(locale::lcid_of(u"xx-XX"), 0u);

  // Without LocaleNameToLCID the MLang service answers; without it too, the user default.
  sys::remove_function(u"kernel32.dll", "LocaleNameToLCID");
  mswin::reset_bindings();
  EXPECT_EQ(locale::lcid_of(u"fr-FR"), 0x040Cu);
  // The routes differ for an unknown name: 0 while LocaleNameToLCID is there, the user default
  // once it is gone.
  EXPECT_EQ(locale::lcid_of(u"xx-XX"), LOCALE_USER_DEFAULT);
  sys::remove_com_class(CLSID_CMultiLanguage);
  EXPECT_EQ(locale::lcid_of(u"fr-FR"), LOCALE_USER_DEFAULT);
  sys::restore_com_classes();
  sys::restore_modules();
  // Has to follow restore_modules, so that the next lookup finds LocaleNameToLCID again, as the
  // last check shows.
  mswin::reset_bindings();
  EXPECT_EQ(locale::lcid_of(u"ja-JP"), 0x0411u);
}

TEST(LocaleLanguage, CachesAndReplaces) {
  sys::set_default_locale(u"de-AT");
  ustring language, country;
  // The cache may be filled already by an earlier test: replace it first, then read it back.
  locale::set_language_and_country(ustring(u"pt"), ustring(u"BR"));
  ASSERT_TRUE(locale::language_and_country(language, country));
  EXPECT_EQ(language, u"pt");
  EXPECT_EQ(country, u"BR");
  // Empty values are kept as the answer "unknown". The default locale set above, de-AT, would give
  // a language and a country, so the false result shows that it isn't asked again.
  locale::set_language_and_country(ustring(), ustring());
  EXPECT_FALSE(locale::language_and_country(language, country));
  sys::set_default_locale(nullptr);
}

}  // namespace
