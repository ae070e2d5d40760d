// What the layer knows of one locale, read once from ICU's data and kept for the process: the
// separators, grouping, currency, names and the date and time pictures in Windows form. Internal
// to the national-language family.
#pragma once

#include <string>

namespace sys::nls {

struct locale_data {
  std::string icu_id;  // "" for the invariant locale
  std::u16string name, language, country;

  std::u16string decimal, thousand, grouping;  // grouping as Windows writes it: "3;0"
  std::u16string negative_sign, positive_sign;
  int digits = 2, leading_zero = 1, negative_number = 1;

  std::u16string currency, mon_decimal, mon_thousand, mon_grouping;
  int currency_digits = 2, positive_currency = 0, negative_currency = 1;

  // Windows pictures.
  std::u16string short_date, long_date, year_month, month_day, time_format, short_time;
  std::u16string date_separator, time_separator;
  int date_order = 0;         // 0 month-day-year, 1 day-month-year, 2 year-month-day
  int time_24 = 0;            // 1: 24-hour clock
  int time_mark_first = 0;    // 1: the AM/PM mark precedes the time
  int first_day_of_week = 0;  // 0 Monday to 6 Sunday

  std::u16string am, pm;
  std::u16string months[12], abbrev_months[12];                        // in dates ("format" forms)
  std::u16string standalone_months[12], standalone_abbrev_months[12];  // alone
  std::u16string days[7], abbrev_days[7];                              // 0 Sunday to 6 Saturday
  std::u16string era;
};

// The data of a locale by ICU id (as the name and LCID lookups give it); never null.
const locale_data& data_of(const char* icu_id);

}  // namespace sys::nls
