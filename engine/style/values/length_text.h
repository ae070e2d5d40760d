// Lengths as text and as variant values: reading numbers and lengths from style and attribute
// text, turning tool::value terms into length slots and back, and the integer-attribute readers.
#pragma once
#include <cstdint>
#include "base/slice.h"
#include "base/string.h"
#include "base/value.h"
#include "style/values/length_triple.h"

namespace html {

// Unit words of the null values the value parser makes for three bare keywords.
constexpr uint32_t INHERIT_MARKER = 0xFFFF;
constexpr uint32_t NONE_MARKER = 0xAFEE;
constexpr uint32_t AUTO_MARKER = 0xAFEF;

inline tool::value make_marker(uint32_t unit) { return tool::value::make_null(unit); }
inline bool is_marker(const tool::value& v, uint32_t unit) { return v.is_null() && v.units() == unit; }

// How a number without unit reads.
enum number_mode : int {
  as_number = 0,  // "#"
  as_pixels = 1,  // ppx from text, px from values
  as_dips = 2,
  as_fraction = 3,  // 0.5 is 50%
};

// Reads an optional sign, digits, a fraction and an exponent from the front of the slice and
// advances past them. The default when no digit was read (a sign stays consumed). Numbers too large
// for a float come back as the largest float with their sign, too small ones as zero.
float parse_number_prefix(tool::wchars& text, float def);

// The whole text as a length; out stays undefined when it does not read.
void parse_length(length_triple& out, tool::wchars text, number_mode mode);
// Keyword lengths ("medium", "smaller", "thin", "system-…", "*"); false leaves out as it was.
bool length_keyword_from_text(length_triple& out, tool::wchars text);
// A length at the front of the text (lists of lengths); advances past it. Undefined, with the text
// untouched, when no number starts it.
length_triple parse_length_prefix(tool::wchars& text);
// The unit name at the front of the text; the count of characters matched, 0 for none.
size_t match_unit_prefix(tool::wchars text, uint32_t& unit);

// A value term into a length; false leaves out as it was (unless noted by the step that cleared it).
bool length_from_value(length_triple& out, const tool::value& v, number_mode mode);
tool::value length_to_value(const length_triple& l);

// The unit's text ("px", "50%", "auto", "width(30%)"); empty for units without text.
tool::ustring length_unit_text(const length_triple& l);
// Number and unit ("1.5px", "2px"), or the unit text where it holds the number already.
tool::ustring length_to_string(const length_triple& l);

void make_percent_length(length_triple& out, float percent);
inline length_triple percent_length(float percent) {
  length_triple l;
  make_percent_length(l, percent);
  return l;
}
bool value_is_percent_length(const tool::value& v);
bool value_is_none_marker(const tool::value& v);
bool value_is_auto(const tool::value& v);
bool value_is_inherit(const tool::value& v);

// Integer attributes. read_decimal_int: -32768 unless the whole text is a decimal integer (0 for
// digits that do not form one). read_int_or_percent: INT32_MAX for an empty text, else the leading
// integer, negated when a "%" follows it.
void read_decimal_int(int32_t& out, tool::wchars text);
void read_int_or_percent(int32_t& out, tool::wchars text);

}  // namespace html
