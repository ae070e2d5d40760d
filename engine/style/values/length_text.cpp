/*
 * Converts lengths between text, parsed values and the length_triple that styles store. Numbers
 * are kept as 32-bit integers in thousandths of their unit, saturated when out of range, while
 * keyword units hold a bare code. Text goes through parse_number_prefix, which moves the caller's
 * slice past the number, and the rest is then matched as a unit; parse_length wants the whole text
 * and parse_length_prefix leaves the remainder to its caller. Parsed values take their own path in
 * length_from_value, and a number_mode decides the unit of bare numbers. The functions near the
 * end write lengths back as values or text and read plain integers.
 */
#include "style/values/length_text.h"
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include "base/number_read.h"
#include "style/values/length_expression.h"

namespace html {

namespace {

// The range test comes first because isdigit is undefined for arguments that do not fit an
// unsigned char.
bool is_digit(char16_t c) { return c < 128 && std::isdigit(int(c)); }

// round(n × 1000) in double precision, saturated to the 32-bit range.
int32_t thousandths(double n) { return saturate_i32(std::round(n * 1000.0)); }
// Multiplies and rounds in single precision, unlike thousandths, so the two can differ in the last
// thousandth for the same number.
int32_t thousandths_f(float n) { return saturate_i32(double(std::roundf(n * 1000.0f))); }

struct unit_name {
  const char16_t* text;
  uint32_t unit;
};

// Whole-text suffixes of parse_length (three more are handled apart: "%", "%%", "*", "#").
constexpr unit_name suffixes[] = {
    {u"px", tool::px}, {u"dip", tool::dip}, {u"ppx", tool::ppx},   {u"pt", tool::pt},
    {u"em", tool::em}, {u"rem", tool::rem}, {u"ex", tool::ex},     {u"ch", tool::ch},
    {u"in", tool::in}, {u"cm", tool::cm},   {u"mm", tool::mm},     {u"pc", tool::pc},
    {u"vw", tool::vw}, {u"vh", tool::vh},   {u"vmin", tool::vmin}, {u"vmax", tool::vmax},
};

// Prefixes of parse_length_prefix, in the order they are tried.
constexpr unit_name prefixes[] = {
    {u"px", tool::px},   {u"ppx", tool::ppx}, {u"dip", tool::dip},   {u"pt", tool::pt},
    {u"em", tool::em},   {u"ch", tool::ch},   {u"rem", tool::rem},   {u"ex", tool::ex},
    {u"in", tool::in},   {u"cm", tool::cm},   {u"mm", tool::mm},     {u"pc", tool::pc},
    {u"vw", tool::vw},   {u"vh", tool::vh},   {u"vmin", tool::vmin}, {u"vmax", tool::vmax},
    {u"fx", tool::flex}, {u"fr", tool::flex}, {u"%", tool::percent}, {u"pct", tool::percent},
};

// A fixed word that stands for a complete length, number included.
struct keyword_spelling {
  const char16_t* text;
  uint32_t unit;
  // Passed on as it is: thousandths for flex, so 1000 is one share, but a plain code for keywords
  // and a signed step for font_step.
  int32_t code;
};

// Several words may share a code, and writing the code back gives the single text in
// keyword_names: "min-intrinsic" is stored as 13 and comes back as "min-content". The codes 25 to
// 28 can be read but have no text. Matching is exact, including case.
constexpr keyword_spelling keyword_spellings[] = {
    {u"*", tool::flex, 1000},
    {u"xx-small", tool::keyword, 2},
    {u"x-small", tool::keyword, 3},
    {u"small", tool::keyword, 4},
    {u"medium", tool::keyword, 5},
    {u"large", tool::keyword, 6},
    {u"x-large", tool::keyword, 7},
    {u"xx-large", tool::keyword, 8},
    {u"smaller", tool::font_step, -1},
    {u"larger", tool::font_step, 1},
    {u"thin", tool::keyword, 9},
    {u"thick", tool::keyword, 10},
    {u"min-content", tool::keyword, 13},
    {u"min-intrinsic", tool::keyword, 13},
    {u"max-content", tool::keyword, 14},
    {u"max-intrinsic", tool::keyword, 14},
    {u"system-scrollbar-height", tool::keyword, 19},
    {u"window-scrollbar-height", tool::keyword, 19},
    {u"system-scrollbar-width", tool::keyword, 20},
    {u"window-scrollbar-width", tool::keyword, 20},
    {u"system-small-icon-height", tool::keyword, 21},
    {u"window-icon-height", tool::keyword, 21},
    {u"system-small-icon-width", tool::keyword, 22},
    {u"window-icon-width", tool::keyword, 22},
    {u"system-border-width", tool::keyword, 23},
    {u"window-border-width", tool::keyword, 23},
    {u"system-3d-border-width", tool::keyword, 24},
    {u"window-caption-height", tool::keyword, 25},
    {u"window-button-height", tool::keyword, 26},
    {u"window-button-width", tool::keyword, 27},
    {u"window-frame-width", tool::keyword, 28},
    {u"ui-scale", tool::keyword, 15},
};

// Texts of the keyword codes 0 to 28 as lengths write them (empty: no text).
constexpr const char16_t* keyword_names[] = {
    u"none",
    u"",
    u"xx-small",
    u"x-small",
    u"small",
    u"medium",
    u"large",
    u"x-large",
    u"xx-large",
    u"thin",
    u"thick",
    u"auto",
    u"inherit",
    u"min-content",
    u"max-content",
    u"ui-scale",
    u"",
    u"cover",
    u"contain",
    u"system-scrollbar-height",
    u"system-scrollbar-width",
    u"system-small-icon-height",
    u"system-small-icon-width",
    u"system-border-width",
    u"system-3d-border-width",
    u"",
    u"",
    u"",
    u"",
};

// Texts of the units that write one after their number; null for the others.
const char16_t* plain_unit_text(uint32_t unit) {
  // A null result sends the callers on to the units that need more than a suffix, such as
  // percentages and keywords.
  switch (unit) {
    case tool::em:
      return u"em";
    case tool::ex:
      return u"ex";
    case tool::flex:
      return u"*";
    case tool::px:
      return u"px";
    case tool::in:
      return u"in";
    case tool::cm:
      return u"cm";
    case tool::mm:
      return u"mm";
    case tool::pt:
      return u"pt";
    case tool::pc:
      return u"pc";
    case tool::dip:
      return u"dip";
    case tool::number:
      return u"#";
    case tool::vw:
      return u"vw";
    case tool::vh:
      return u"vh";
    case tool::vmin:
      return u"vmin";
    case tool::vmax:
      return u"vmax";
    case tool::rem:
      return u"rem";
    case tool::ppx:
      return u"ppx";
    case tool::ch:
      return u"ch";
    default:
      return nullptr;
  }
}

// Integers that carry units are excluded, because units 1 to 14 mark them as lengths.
bool is_number_value(const tool::value& v) {
  return (v.is_int() && v.units() == 0) || v.is_float() || v.is_big_int();
}

double number_of(const tool::value& v) {
  if (v.is_big_int()) return double(v.big_int());
  return v.get_double();
}

// A length argument of fx(): a length value (or a length function, meant to be evaluated first).
bool length_argument(const tool::value& v, length_part& out) {
  // The guard lets only real lengths through, so the as_number mode passed below never comes into
  // play: a bare 10 is refused as a bound, 10px is taken.
  length_triple l;
  if (!v.is_length() && !(v.is_int() && v.units() >= 1 && v.units() <= 14)) return false;
  if (!length_from_value(l, v, as_number)) return false;
  out = l.value_part();
  return true;
}

// Takes a weight and optional bounds, either named, as in fx(2, min: 10px), or by position, as in
// fx(2, 10px, 50px). The weight 2 is stored as 2000. The result is built aside and copied out at
// the end, so a bad argument leaves the output untouched.
bool read_fx(length_triple& out, const tool::function_value& f) {
  auto& args = f.args;
  if (args.size() < 1 || !is_positional_key(args.key(0)) || !is_number_value(args.value(0))) return false;
  length_triple r = length_triple::of(tool::flex, thousandths(number_of(args.value(0))));
  if (args.size() > 1) {
    // The key of the second argument settles the form for all later ones; mixing named and
    // positional bounds fails.
    if (!is_positional_key(args.key(1))) {
      // Names may come in either order, and a repeated name overwrites the earlier bound.
      for (int i = 1; i < args.size(); ++i) {
        tool::wchars name = args.key(i).get_chars();
        length_part p;
        if (!args.key(i).is_string() || !length_argument(args.value(i), p)) return false;
        if (name == tool::wchars(u"min"))
          r.set_min(p);
        else if (name == tool::wchars(u"max"))
          r.set_max(p);
        else
          return false;
      }
    } else {
      // By position the first bound is the minimum and the second the maximum, so at most three
      // arguments fit.
      if (args.size() > 3) return false;
      for (int i = 1; i < args.size(); ++i) {
        length_part p;
        if (!is_positional_key(args.key(i)) || !length_argument(args.value(i), p)) return false;
        if (i == 1)
          r.set_min(p);
        else
          r.set_max(p);
      }
    }
  }
  out = r;
  return true;
}

}  // namespace

// Reads a sign, digits, a fraction and an exponent, and moves the slice past what was read.
// Callers detect a missing number by the slice keeping its length. Digits are gathered as one
// whole number with a decimal exponent beside it: "12.5" becomes 125 with exponent -1.
float parse_number_prefix(tool::wchars& text, float def) {
  size_t i = 0, n = text.length;
  const char16_t* s = text.start;
  bool negative = false;
  if (i < n && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  float acc = 0;
  long exponent = 0;
  bool any_digit = false;
  for (; i < n && is_digit(s[i]); ++i) {
    acc = acc * 10 + float(s[i] - u'0');
    any_digit = true;
  }
  if (i < n && s[i] == u'.') {
    // A dot at the very end belongs to the number, so "5." is fully read. Before a second dot it
    // does not: "1..5" reads 1 and leaves "..5".
    if (i + 1 == n) {
      ++i;
    } else if (s[i + 1] != u'.') {
      ++i;
      for (; i < n && is_digit(s[i]); ++i) {
        acc = acc * 10 + float(s[i] - u'0');
        --exponent;
        any_digit = true;
      }
    }
  }
  // Without digits the default is returned, though a leading sign or dot has still been skipped.
  if (!any_digit) {
    text = text.sub(i);
    return def;
  }
  // The letter is consumed only when digits follow it, with or without a sign. That keeps "2em"
  // and "2ex" as 2 with their units, while "1e3px" reads as 1000 and "px". The separate index j
  // makes giving up free of side effects.
  if (i < n && (s[i] == u'e' || s[i] == u'E')) {
    size_t j = i + 1;
    bool exp_negative = false;
    if (j < n && (s[j] == u'+' || s[j] == u'-')) exp_negative = s[j++] == u'-';
    if (j < n && is_digit(s[j])) {
      long e = 0;
      for (; j < n && is_digit(s[j]); ++j)
        if (e < 100000) e = e * 10 + (s[j] - u'0');  // far past any float: stop growing
      // Added to the fraction's share: "1.5e3" has digits 15 and exponent -1 + 3 = 2, giving 1500.
      exponent += exp_negative ? -e : e;
      i = j;
    }
  }
  text = text.sub(i);
  if (negative) acc = -acc;
  // Beyond the float range the number keeps its sign: the largest float, or zero.
  if (exponent < -1021) return negative ? -0.0f : 0.0f;
  // Zero digits stay zero however large the exponent is.
  if (exponent > 1024) return acc == 0 ? acc : (negative ? -FLT_MAX : FLT_MAX);
  // Raises 10 to the exponent by repeated squaring: for 5, binary 101, the scale takes 10 and then
  // 10000. The scale is always built from the positive exponent and then divided or multiplied in.
  float scale = 1, base = 10;
  for (long e = exponent < 0 ? -exponent : exponent; e; e >>= 1) {
    if (e & 1) scale *= base;
    base *= base;
  }
  float r = exponent < 0 ? acc / scale : acc * scale;
  // Infinity is brought back to the largest float, so callers get a finite number to convert.
  if (std::isinf(r)) return negative ? -FLT_MAX : FLT_MAX;
  if (std::isnan(r)) return 0;  // 0 × infinity: the digits were zero
  return r;
}

// The output is written only on a match; callers that need an undefined length on failure clear it
// first.
bool length_keyword_from_text(length_triple& out, tool::wchars text) {
  for (const keyword_spelling& k : keyword_spellings)
    if (text == tool::wchars(k.text)) {
      out = length_triple::of(k.unit, k.code);
      return true;
    }
  return false;
}

// Reads the whole text as one length. Empty text or an unknown word leaves the output cleared,
// that is, undefined, and no failure is reported.
void parse_length(length_triple& out, tool::wchars text, number_mode mode) {
  out.clear();
  if (text.empty()) return;
  if (text == tool::wchars(u"*")) {
    out = length_triple::of(tool::flex, 1000);
    return;
  }
  tool::wchars rest = text;
  float n = parse_number_prefix(rest, 0);
  // An unchanged length means that no number was found, so the text can only be a keyword.
  if (rest.length == text.length) {
    length_keyword_from_text(out, text);
    return;
  }
  if (rest.empty()) {
    // Only a number with nothing after it depends on the mode. As a fraction, 0.5 becomes 50
    // percent and is stored as 50000.
    switch (mode) {
      case as_number:
        out = length_triple::of(tool::number, thousandths(n));
        break;
      case as_pixels:
        out = length_triple::of(tool::ppx, thousandths(n));
        break;
      case as_dips:
        out = length_triple::of(tool::dip, thousandths(n));
        break;
      case as_fraction:
        out = length_triple::of(tool::percent, thousandths(double(n) * 100));
        break;
    }
    return;
  }
  // The whole remainder must equal the suffix, so trailing blanks or further text prevent a match
  // here and end in the pixel fallback below.
  for (const unit_name& u : suffixes)
    if (rest == tool::wchars(u.text)) {
      out = length_triple::of(u.unit, thousandths(n));
      return;
    }
  // "%%" is a flex weight in hundredths: "150%%" is stored as 1500, the same as "1.5*". "#" drops
  // the fraction before scaling, so "2.7#" is stored as 2000.
  if (rest == tool::wchars(u"%"))
    out = length_triple::of(tool::percent, thousandths_f(n));
  else if (rest == tool::wchars(u"%%"))
    out = length_triple::of(tool::flex, thousandths(double(n) / 100));
  else if (rest == tool::wchars(u"*"))
    out = length_triple::of(tool::flex, thousandths(n));
  else if (rest == tool::wchars(u"#"))
    out = length_triple::of(tool::number, saturate_i32(std::trunc(double(n)) * 1000));
  else
    out = length_triple::of(tool::px, thousandths(n));  // unknown or upper-case units read as pixels
}

// Returns how many characters the unit takes, or 0 with the unit left unwritten. The first entry
// that fits wins, so the table's order counts wherever one unit begins another.
size_t match_unit_prefix(tool::wchars text, uint32_t& unit) {
  for (const unit_name& u : prefixes) {
    tool::wchars name(u.text);
    if (text.starts_with(name)) {
      unit = u.unit;
      return name.length;
    }
  }
  return 0;
}

// Reads one length from the front of a longer text: "10px 20px" gives 10px and leaves " 20px".
// Without a number the result is undefined and the text does not move, so a caller that loops must
// check for this.
length_triple parse_length_prefix(tool::wchars& text) {
  tool::wchars rest = text;
  float n = parse_number_prefix(rest, 0);
  if (rest.length == text.length) return length_triple();
  uint32_t unit = tool::undefined;
  size_t matched = match_unit_prefix(rest, unit);
  length_triple r;
  if (!matched)
    r = length_triple::of(tool::number, thousandths(n));
  else if (unit == tool::percent || (unit >= tool::vw && unit <= tool::vmax))
    r = length_triple::of(unit, thousandths_f(n));
  else if (unit == tool::flex)
    r = length_triple::of(unit, saturate_i32(std::round(double(n))));
  else
    r = length_triple::of(unit, thousandths(n));
  // The caller's slice moves only here, past both number and unit.
  text = rest.sub(matched);
  return r;
}

// Tries the kinds of value in turn: markers, functions, compiled expressions, strings, lengths and
// finally bare numbers, where the mode applies. A false result means that the value is no length.
bool length_from_value(length_triple& out, const tool::value& v, number_mode mode) {
  if (v.is_null()) {
    // The markers become keyword lengths: none is 16, inherit 12 and auto 11. The last two are the
    // codes that value_is_inherit and value_is_auto look for.
    if (v.units() == NONE_MARKER)
      out = length_triple::of(tool::keyword, 16);
    else if (v.units() == INHERIT_MARKER)
      out = length_triple::of(tool::keyword, 12);
    else if (v.units() == AUTO_MARKER)
      out = length_triple::of(tool::keyword, 11);
    else
      return false;
    return true;
  }
  if (v.is_function()) {
    const tool::function_value& f = *v.get_function();
    tool::wchars name = f.name();
    if (name == tool::wchars(u"width") || name == tool::wchars(u"height")) {
      if (f.args.size() != 1) return false;
      const tool::value& a = f.args.value(0);
      // Only a percentage is accepted: width(50%) is stored as 50000 in the width_percent unit, so
      // it stays distinct from a plain 50%.
      if (!a.is_length() || a.units() != tool::percent) return false;
      float p = float(a.thousandths()) / 1000.0f;
      out = length_triple::of(name == tool::wchars(u"width") ? tool::width_percent : tool::height_percent,
                              thousandths_f(p));
      return true;
    }
    if (name == tool::wchars(u"fx")) return read_fx(out, f);
    // An unevaluated length() reads as an undefined length.
    if (name == tool::wchars(u"length")) {
      out.clear();
      return true;
    }
    return false;
  }
  // Compiled expressions arrive as native objects, and the length keeps the expression itself, not
  // a number.
  if (length_expression* e = value_length_expression(v)) {
    out = length_triple::make_expression(e);
    return true;
  }
  // Side names are position percentages, with center at 50. Other strings are looked up as
  // keywords only; a string such as "10px" is not parsed here and fails.
  if (v.is_string()) {
    tool::wchars t = v.get_chars();
    if (t == tool::wchars(u"left") || t == tool::wchars(u"top"))
      out = length_triple::of(tool::percent, 0);
    else if (t == tool::wchars(u"center"))
      out = length_triple::of(tool::percent, 50000);
    else if (t == tool::wchars(u"right") || t == tool::wchars(u"bottom"))
      out = length_triple::of(tool::percent, 100000);
    else
      return length_keyword_from_text(out, t);
    return true;
  }
  // An integer with a length unit already holds the stored form, so it is taken without scaling.
  // This must come before the bare numbers, which are scaled by 1000.
  if (v.is_int() && v.units() >= 1 && v.units() <= 14) {
    out = length_triple::of(v.units(), v.get_int());
    return true;
  }
  if (v.is_length()) {
    out = length_triple::of(v.units(), v.thousandths());
    return true;
  }
  if (is_number_value(v)) {
    double x = number_of(v);
    switch (mode) {
      case as_number:
        out = length_triple::of(tool::number, thousandths(x));
        break;
      case as_pixels:
        // Bare pixels become px here, while parse_length gives ppx for the same mode.
        out = length_triple::of(tool::px, thousandths(x));
        break;
      case as_dips:
        // Floats are rounded to whole dips: 2.5 is stored as 3000 and 2.4 as 2000. Integers need
        // no rounding.
        if (v.is_float())
          out = length_triple::of(tool::dip, saturate_i32(std::trunc(x + 0.5) * 1000));
        else
          out = length_triple::of(tool::dip, saturate_i32(x * 1000));
        break;
      case as_fraction:
        out = length_triple::of(tool::percent, thousandths_f(float(x) * 100.0f));
        break;
    }
    return true;
  }
  return false;
}

// Carries the unit and the main number only; bounds set by fx() are not part of the value. An
// expression turns into a fixed text that length_from_value does not read back.
tool::value length_to_value(const length_triple& l) {
  switch (l.unit()) {
    case tool::undefined:
      return tool::value();
    case tool::expression:
      return tool::value(u"calc(...)");
    case tool::width_percent:
    case tool::height_percent: {
      // Rebuilds the function form with one percentage argument, the shape that length_from_value
      // accepts, so these two units survive a round trip.
      auto* f = new tool::function_value(tool::ustring(l.unit() == tool::width_percent ? u"width" : u"height"));
      tool::value r = tool::value::make_function(f);
      r.set_entry(tool::value(), tool::value::make_thousandths(l.number(), tool::percent));
      return r;
    }
    default:
      return tool::value::make_thousandths(l.number(), tool::length_unit(l.unit()));
  }
}

// Gives the bare suffix for units that have one, but the complete text, number included, for
// percentages, keywords and the width and height functions. Percentages are cut to whole numbers:
// 33333 gives "33%".
tool::ustring length_unit_text(const length_triple& l) {
  uint32_t unit = l.unit();
  if (const char16_t* t = plain_unit_text(unit)) return tool::ustring(t);
  switch (unit) {
    case tool::percent:
      return tool::ustring::format(u"%d%%", l.number() / 1000);
    case tool::keyword: {
      int32_t code = l.number();
      // The code comes from the stored number, so it is checked against the table before it is
      // used as an index.
      if (code < 0 || code >= int32_t(std::size(keyword_names))) return tool::ustring();
      return tool::ustring(keyword_names[code]);
    }
    case tool::expression:
      return tool::ustring(u"calc()");
    case tool::width_percent:
      return tool::ustring::format(u"width(%d%%)", l.number() / 1000);
    case tool::height_percent:
      return tool::ustring::format(u"height(%d%%)", l.number() / 1000);
    default:
      return tool::ustring();
  }
}

tool::ustring length_to_string(const length_triple& l) {
  if (const char16_t* t = plain_unit_text(l.unit())) {
    int32_t n = l.number();
    // Whole numbers are printed as integers: 10000 in px gives "10px", and 1500 in em takes the
    // next line and gives "1.5em".
    if (n % 1000 == 0) return tool::ustring::format(u"%d%s", n / 1000, t);
    return tool::ustring::format(u"%g%s", double(n) / 1000.0, t);
  }
  return length_unit_text(l);
}

void make_percent_length(length_triple& out, float percent) {
  out = length_triple::of(tool::percent, thousandths_f(percent));
}

bool value_is_percent_length(const tool::value& v) {
  if (v.is_length()) return v.units() == tool::percent;
  if (v.is_function() && v.get_function()->name() == tool::wchars(u"length")) {
    // A length() function stands for a percentage when its default is one.
    const tool::function_value& f = *v.get_function();
    // The size test comes first, as the default is the second argument and may be missing.
    return f.args.size() > 1 && f.args.value(1).is_length() && f.args.value(1).units() == tool::percent;
  }
  return false;
}

bool value_is_none_marker(const tool::value& v) { return is_marker(v, NONE_MARKER); }

// Accepts both forms of auto: the marker from parsing, and the keyword length with code 11 that
// the marker becomes after passing through length_from_value and length_to_value.
bool value_is_auto(const tool::value& v) {
  return is_marker(v, AUTO_MARKER) || (v.is_length() && v.units() == tool::keyword && v.thousandths() == 11);
}

// As with auto, the marker and its length form, here with code 12, both count.
bool value_is_inherit(const tool::value& v) {
  return is_marker(v, INHERIT_MARKER) || (v.is_length() && v.units() == tool::keyword && v.thousandths() == 12);
}

// The whole text must be a number: "12" gives 12, while empty text, "abc" and "12px" give -32768.
// A number outside the 32-bit range, such as 3000000000, gives 0.
void read_decimal_int(int32_t& out, tool::wchars text) {
  out = -32768;
  if (text.empty()) return;
  tool::wchars rest = text;
  int64_t n = 0;
  bool overflow = false;
  if (tool::read_integer(rest, n, &overflow)) {
    if (rest.empty()) out = (n < INT32_MIN || n > INT32_MAX) ? 0 : int32_t(n);
  } else if (overflow) {
    // Digits that do not form a 32-bit number: the whole text was digits, so it reads as 0.
    out = 0;
  }
}

// Empty text gives INT32_MAX, and text without a leading number counts as 0. A percent sign right
// after the number negates it, so "50%" gives -50; other trailing text is ignored.
void read_int_or_percent(int32_t& out, tool::wchars text) {
  out = INT32_MAX;
  if (text.empty()) return;
  tool::wchars rest = text;
  int64_t n = 0;
  if (!tool::read_integer(rest, n)) n = 0;
  int32_t v = saturate_i32(double(n));
  // INT32_MIN has no positive counterpart in 32 bits, so negating it would overflow; it becomes
  // INT32_MAX instead.
  if (!rest.empty() && rest[0] == u'%') v = v == INT32_MIN ? INT32_MAX : -v;
  out = v;
}

}  // namespace html
