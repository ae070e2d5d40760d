/*
 * Converts between style values and the integer codes of a keyword family, whose table is passed
 * in as a descriptor. Single keywords and bit sets share convert and differ there only in the
 * integers they accept. UNDEFINED_VALUE and INHERIT_VALUE travel in the same integers as the
 * codes, so they need tests of their own.
 */
#include "style/values/keyword_values.h"
#include "dom/ports/style.h"
#include "style/values/length_text.h"

namespace html {

namespace {

bool has_code(const keyword_descriptor& d, int32_t code) { return d.name_of(code) != nullptr; }

int32_t all_bits(const keyword_descriptor& d) {
  int32_t bits = 0;
  for (size_t i = 0; i < d.count; ++i) bits |= d.entries[i].value;
  return bits;
}

// Steps shared by both forms; an integer is taken when `integer_ok` accepts it.
template <typename IntegerOk>
bool convert(const keyword_descriptor& d, int32_t& code, const tool::value& v, IntegerOk integer_ok) {
  if (v.is_undefined()) return false;
  if (is_marker(v, INHERIT_MARKER)) {
    code = INHERIT_VALUE;
    return true;
  }
  // A marker counts as its word only if the family has that word; otherwise the checks below go
  // on.
  if (is_marker(v, NONE_MARKER) && parse_keyword(d, code, u"none")) return true;
  if (is_marker(v, AUTO_MARKER) && parse_keyword(d, code, u"auto")) return true;
  if (v.is_enum()) {
    // The descriptor's address identifies the family, so an enum of another family is refused even
    // when its code would fit.
    if (v.enum_def() != &d) return false;
    code = int32_t(v.units());
    return true;
  }
  if (v.is_string()) return parse_keyword(d, code, v.get_chars());
  // Integers stand for codes only where the table has them: "display: 42" is no display.
  if (v.is_int() && v.units() == 0 && integer_ok(v.get_int())) {
    code = v.get_int();
    return true;
  }
  return false;
}

}  // namespace

bool keyword_from_value(const keyword_descriptor& d, int32_t& code, const tool::value& v) {
  return convert(d, code, v, [&](int32_t n) { return has_code(d, n); });
}

void keyword_result(const keyword_descriptor& d, int32_t& code, const tool::value& v) {
  code = UNDEFINED_VALUE;
  keyword_from_value(d, code, v);
}

tool::value keyword_to_value(const keyword_descriptor& d, int32_t code) {
  if (code == UNDEFINED_VALUE) return tool::value();
  if (code == INHERIT_VALUE) return make_marker(INHERIT_MARKER);
  return tool::value::make_enum(&d, code);
}

tool::wchars keyword_text(const keyword_descriptor& d, int32_t code) {
  const char16_t* name = d.name_of(code);
  return name ? tool::wchars(name) : tool::wchars();
}

bool keyword_bits_from_value(const keyword_descriptor& d, int32_t& accumulator, const tool::value& v) {
  int32_t c = UNDEFINED_VALUE;
  int32_t bits = all_bits(d);
  // Any union of table bits passes: with entries 1, 2 and 4 the mask is 7, so 5 is taken and 8 is
  // refused.
  if (!convert(d, c, v, [&](int32_t n) { return n >= 0 && (n & ~bits) == 0; })) return false;
  if (c == UNDEFINED_VALUE) return true;
  // Inherit and 0 replace what was gathered, other codes add to it: 1 then 4 gives 5, and a
  // following 0 gives 0.
  if (c == INHERIT_VALUE || c == 0)
    accumulator = c;
  else
    accumulator = c | (is_set(accumulator) ? accumulator : 0);
  return true;
}

bool keyword_bits_from_list(const keyword_descriptor& d, int32_t& field, tool::slice<tool::value> values) {
  // The field keeps bits it had before the call: with 8 in it, the values 1 and 4 make it 9 and
  // then 13.
  int32_t running = UNDEFINED_VALUE;
  bool any = false;
  for (const tool::value& v : values) {
    if (!keyword_bits_from_value(d, running, v)) continue;
    any = true;
    if (running == INHERIT_VALUE)
      field = INHERIT_VALUE;
    else if (running == 0)
      field = 0;
    else if (running != UNDEFINED_VALUE)
      field = running | (is_set(field) ? field : 0);
  }
  return any;
}

}  // namespace html
