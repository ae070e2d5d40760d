/*
 * Turns values into text and text into values. value_to_text picks a form by type tag and passes
 * lengths, functions and containers on to length_text, function_text and the xjson writer;
 * function_text comes back to value_to_text for its keys. In the other direction parse tries the
 * plain readings first, then parse_number, which leaves a suffix to unit_value. Undefined from
 * those two means the text was not understood, and parse then keeps it as a string. Durations are
 * held in seconds and angles in radians; the unit word chooses how they are written.
 */
#include "base/value_text.h"
#include <cmath>
#include "base/color.h"
#include "base/datetime.h"
#include "base/format.h"
#include "base/number_read.h"
#include "base/number_text.h"
#include "base/utf.h"
#include "base/value.h"
#include "base/xjson.h"

namespace tool {

namespace {

// Both angle factors are rounded. unit_value reads and unit_literal_text writes with the same
// ones, and the round-trip tests there depend on that.
constexpr double degrees_per_radian = 57.2957795;
constexpr double radians_per_grad = 0.015707963;

const char16_t* const not_a_length = u"{not a length unit}";

const char16_t* keyword_text(int32_t code) {
  static const char16_t* const sizes[] = {u"smaller", u"none",     u"larger",      u"xx-small",
                                          u"x-small", u"small",    u"medium",      u"large",
                                          u"x-large", u"xx-large", u"thin",        u"thick",
                                          u"auto",    u"inherit",  u"min-content", u"max-content"};
  static const char16_t* const system[] = {u"system-scrollbar-height",  u"system-scrollbar-width",
                                           u"system-small-icon-height", u"system-small-icon-width",
                                           u"system-border-width",      u"system-border-3d-width"};
  // The first table starts at code -1, hence the shift by one: automatic is 11 and reads
  // sizes[12], "auto". Codes 15 to 18 belong to neither table and get the placeholder.
  if (code >= -1 && code <= 14) return sizes[code + 1];
  if (code >= 19 && code <= 24) return system[code - 19];
  return not_a_length;
}

struct unit_affix {
  length_unit unit;
  const char16_t* prefix;
  const char16_t* suffix;
};
// Searched by exact unit, so the order is free. Keywords and plain numbers are absent because
// length_text treats them separately.
constexpr unit_affix length_affixes[] = {
    {length_unit::em, u"", u"em"},
    {length_unit::ex, u"", u"ex"},
    {length_unit::percent, u"", u"%"},
    {length_unit::flex, u"", u"*"},
    {length_unit::px, u"", u"px"},
    {length_unit::in, u"", u"in"},
    {length_unit::cm, u"", u"cm"},
    {length_unit::mm, u"", u"mm"},
    {length_unit::pt, u"", u"pt"},
    {length_unit::pc, u"", u"pc"},
    {length_unit::dip, u"", u"dip"},
    {length_unit::vw, u"", u"vw"},
    {length_unit::vh, u"", u"vh"},
    {length_unit::vmin, u"", u"vmin"},
    {length_unit::vmax, u"", u"vmax"},
    {length_unit::rem, u"", u"rem"},
    {length_unit::ppx, u"", u"ppx"},
    {length_unit::ch, u"", u"ch"},
    {length_unit::width_percent, u"width(", u"%)"},
    {length_unit::height_percent, u"height(", u"%)"},
};

// "%.2g" of a number and its unit name.
ustring short_number_text(double x, const char16_t* unit) {
  char16_t buffer[400];
  size_t n = format_fixed(buffer, sizeof(buffer) / sizeof(buffer[0]), u"%.2g%s", x, unit);
  // The length is capped at 399, so the string stays inside the buffer even when the reported
  // count is larger.
  return ustring(buffer, n < 400 ? n : 399);
}

}  // namespace

float_wtext float_text(double d) {
  float_wtext r;
  constexpr size_t room = sizeof(r.text) / sizeof(r.text[0]);
  size_t n = format_fixed(r.text, room, u"%f", d);
  // Capping at room - 1 keeps a place for the terminating zero written below.
  if (n >= room) n = room - 1;
  wchars t(r.text, n);
  // Zeros are trimmed only behind a decimal point, where they carry no value, and one digit stays
  // after it: 1.500000 becomes 1.5 and 2.000000 becomes 2.0, which still looks like a float.
  if (t.index_of(u'.') >= 0)
    while (n > 1 && r.text[n - 1] == u'0' && r.text[n - 2] != u'.') --n;
  r.length = n;
  r.text[n] = 0;
  return r;
}

float_wtext shortest_float_text(double d) {
  float_wtext r;
  r.length = write_shortest_float(d, r.text);
  r.text[r.length] = 0;
  return r;
}

// Writes the number in the value's display unit only if converting it back gives exactly the same
// double; otherwise it uses seconds or radians, which need no conversion. Each test repeats the
// arithmetic by which unit_value reads that unit, so the two must change together.
ustring unit_literal_text(const value& v) {
  double x = v.get_double();
  auto text = [](double n, const char16_t* unit) { return ustring(shortest_float_text(n)()) + unit; };
  if (v.is_duration()) {
    if (v.units() == 1 && x * 1000 / 1000 == x) return text(x * 1000, u"ms");
    return text(x, u"s");
  }
  switch (v.units()) {
    case 1:
      if (x * degrees_per_radian / degrees_per_radian == x) return text(x * degrees_per_radian, u"deg");
      break;
    case 2:
      if (x / radians_per_grad * radians_per_grad == x) return text(x / radians_per_grad, u"grad");
      break;
    case 3: {
      double turns = x * degrees_per_radian / 360;
      if (turns * 360 / degrees_per_radian == x) return text(turns, u"turn");
      break;
    }
    default:
      break;
  }
  return text(x, u"rad");
}

ustring length_text(int32_t n, uint32_t unit) {
  for (const unit_affix& a : length_affixes)
    if (uint32_t(a.unit) == unit) return ustring(thousandths_text(n, a.prefix, a.suffix)());
  if (unit == uint32_t(length_unit::keyword)) return ustring(keyword_text(n));
  // A number without a unit has a length text only when it is zero.
  if (unit == uint32_t(length_unit::number) && n == 0) return ustring(u"0");
  return ustring(not_a_length);
}

// Writes name(key:value,value). The values go through the emitter as script literals, while keys
// are written as bare text.
ustring function_text(const function_value& f) {
  array<char16_t> out;
  try {
    mem_stream_o<char16_t> stream(out);
    xjson::emitter writer(stream, xjson::script_literal);
    writer.put(f.name());
    writer.put(u'(');
    bool first = true;
    for (const auto& e : f.args.entries()) {
      if (!first) writer.put(u',');
      first = false;
      ustring key = value_to_text(e.key);
      // An undefined key marks a positional argument and has empty text, so neither key nor colon
      // is written. A key that is an empty string looks the same.
      if (!key.is_empty()) {
        writer.put(key());
        writer.put(u':');
      }
      writer.emit(e.value);
    }
    writer.put(u')');
  } catch (const xjson::parse_error&) {
    // What was already written to out is dropped, so the caller gets an empty string rather than
    // half a function.
    return ustring();  // nested too deep to write
  }
  return ustring(out());
}

ustring value_to_text(const value& v, const char16_t* def) {
  switch (v.type()) {
    case t_null:
      return ustring(u"null");
    case t_bool:
      return ustring(v.get_bool() ? u"true" : u"false");
    case t_int:
      return ustring(int_to_wstring(v.get_int())());
    case t_float:
      return ustring(float_text(v.get_double())());
    case t_string:
      switch (string_kind(v.units())) {
        case string_kind::url:
          return ustring(u"url(") + v.get_chars() + u")";
        case string_kind::selector:
          return ustring(u"selector(") + v.get_chars() + u")";
        default:
          // Shares the value's block, so a secret's characters are not copied here. Error and
          // secret strings come out without any mark of their kind.
          return v.get_string();
      }
    case t_date:
      return datetime::format_iso(v.date_ticks(), v.units());
    case t_length:
      return length_text(v.thousandths(), v.units());
    case t_array:
    case t_map:
      return xjson::to_text(v, xjson::json);
    case t_function:
      return function_text(*v.get_function());
    case t_duration:
      // Rounded to two significant digits for display, so 1.234 s shows as 1.2s; unit_literal_text
      // is the exact form.
      return v.units() == 1 ? short_number_text(v.get_double() * 1000, u"ms")
                            : short_number_text(v.get_double(), u"s");
    case t_angle: {
      double r = v.get_double();
      switch (v.units()) {
        case 1:
          return short_number_text(r * degrees_per_radian, u"deg");
        case 2:
          return short_number_text(r / radians_per_grad, u"grad");
        case 3:
          return short_number_text(r * degrees_per_radian / 360, u"turn");
        default:
          return short_number_text(r, u"rad");
      }
    }
    case t_color:
      return color_to_text(color(v.color()));
    case t_enum: {
      // The unit word is the enum's number. A missing table or an unlisted number gives empty
      // text, not def.
      const char16_t* name = v.enum_def() ? v.enum_def()->name_of(int32_t(v.units())) : nullptr;
      return ustring(name ? name : u"");
    }
    default:
      // Undefined and the other tags without a case above end here; a null def counts as empty
      // text.
      return ustring(def ? def : u"");
  }
}

string to_string(const value& v) { return ustring_to_ansi(value_to_text(v)()); }

// Builds the value for number x followed by the suffix rest. Units match as prefixes, so
// characters after a recognised unit are ignored.
value unit_value(double x, wchars rest) {
  if (rest.empty()) return value::make_float(x);
  struct unit_name {
    const char16_t* name;
    length_unit unit;
    double scale;
  };
  // Longer names first where one is the start of another.
  static const unit_name lengths[] = {
      {u"%%", length_unit::flex, 0.01}, {u"%", length_unit::percent, 1}, {u"*", length_unit::flex, 1},
      {u"fx", length_unit::flex, 1},    {u"cm", length_unit::cm, 1},     {u"mm", length_unit::mm, 1},
      {u"in", length_unit::in, 1},      {u"pt", length_unit::pt, 1},     {u"pc", length_unit::pc, 1},
      {u"px", length_unit::px, 1},      {u"em", length_unit::em, 1},     {u"ex", length_unit::ex, 1},
      {u"dip", length_unit::dip, 1},    {u"vw", length_unit::vw, 1},     {u"vh", length_unit::vh, 1},
      {u"pr", length_unit::percent, 1}, {u"vmin", length_unit::vmin, 1}, {u"vmax", length_unit::vmax, 1},
  };
  // The scale applies before make_length turns the number into thousandths: 50%% is 50 * 0.01 =
  // 0.5 flex, stored as 500.
  for (const unit_name& u : lengths)
    if (rest.starts_with(wchars(u.name))) return value::make_length(x * u.scale, u.unit);
  // The second argument is the display unit, kept so that the value is written back in the unit it
  // was read in: 250ms is stored as 0.25 seconds with unit 1.
  if (rest.starts_with(u"ms")) return value::make_duration(x / 1000, 1);
  if (rest.starts_with(u"s")) return value::make_duration(x, 0);
  if (rest.starts_with(u"deg")) return value::make_angle(x / degrees_per_radian, 1);
  if (rest.starts_with(u"rad")) return value::make_angle(x, 0);
  if (rest.starts_with(u"grad")) return value::make_angle(x * radians_per_grad, 2);
  if (rest.starts_with(u"turn")) return value::make_angle(x * 360 / degrees_per_radian, 3);
  return value();
}

// Reads an integer first to keep all 64 bits, which a double could not. If a fraction or unit
// follows, the whole text is read again as a double: for 12.5px the integer stops at 12, the
// second reading gives 12.5 and leaves px.
value parse_number(wchars text) {
  wchars rest = text;
  int64_t n;
  bool overflow = false;
  if (!read_integer(rest, n, &overflow)) {
    // Without an overflow there was no integer to read; an overflow goes on to the double reading
    // below.
    if (!overflow) return value();
  } else {
    if (rest == wchars(u"n")) return value::make_big_int(n);
    // Whole numbers outside 32 bits become big integers: 2147483647 is an int, 2147483648 is not.
    if (rest.empty()) return n >= INT32_MIN && n <= INT32_MAX ? value(int(n)) : value::make_big_int(n);
  }
  // Digits beyond 64 bits read as a double rather than wrapping.
  rest = text;
  double x;
  if (!to_double(rest, x)) return value();
  return unit_value(x, rest);
}

value parse(const ustring& text) {
  if (text.is_empty()) return value();
  wchars t = trim(text());
  // Text of nothing but blanks is kept as it is, unlike empty text, which gives undefined.
  if (t.empty()) return value::make_string(text, string_kind::plain);

  wchars rest = t;
  int64_t n;
  // Must come before the double reading, which would also accept whole numbers and turn 42 into a
  // float.
  if (read_integer(rest, n) && rest.empty())
    return n >= INT32_MIN && n <= INT32_MAX ? value(int(n)) : value::make_big_int(n);
  rest = t;
  double x;
  if (to_double(rest, x) && rest.empty()) return value::make_float(x);

  if (t == wchars(u"true")) return value(true);
  if (t == wchars(u"false")) return value(false);
  if (t == wchars(u"null")) return value::make_null();

  datetime dt;
  unsigned flags = 0;
  // A successful parse that found neither a date nor a time does not count. The flags become the
  // value's unit word, which value_to_text hands to format_iso.
  if (datetime::parse_iso(t, dt, flags) && (flags & (datetime::has_date | datetime::has_time)))
    return value::make_date(dt.ticks, flags);

  // Bare numbers have returned by now, so this serves numbers with a suffix, such as 12px or 123n.
  value number = parse_number(t);
  if (!number.is_undefined()) return number;
  // Keeps the original text, not the trimmed t, so surrounding blanks survive.
  return value::make_string(text, string_kind::plain);
}

}  // namespace tool
