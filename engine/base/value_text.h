// The text form of values: what attributes, media variables, style constants, debugging output and
// the public interface show of a tool::value, and the reading of a value back from any text.
#pragma once
#include <cstdint>
#include "base/string.h"

namespace tool {

class value;
class function_value;

// The default is used for the types without a text form (undefined, long integers, bytes,
// objects, resources, ranges, assets).
ustring value_to_text(const value& v, const char16_t* def = nullptr);
// value_to_text with an empty default, in the ANSI code page.
string to_string(const value& v);

// Integers (long integers when beyond 32 bits), floats, true/false/null, ISO dates, numbers with
// units; any other text is a string value.
value parse(const ustring& text);

// An integer, a long integer (digits and "n", or digits beyond 32 bits) or a number with a unit;
// undefined for anything else.
value parse_number(wchars text);
// A number and the unit letters after it: lengths, durations, angles; undefined for an unknown
// unit, a float when there is none.
value unit_value(double x, wchars rest);

ustring length_text(int32_t thousandths, uint32_t unit);

// "%f" of a double without the zeros that trail the first decimal: 1.5, 2.0. Written into a
// buffer of its own, as the writers need it without allocating.
struct float_wtext {
  char16_t text[400];
  size_t length = 0;
  wchars operator()() const { return wchars(text, length); }
};
float_wtext float_text(double d);
// The shortest digits that read back as the same double: plain between 1e-6 and 1e21 (0.1,
// 4000000000), with an exponent outside (1e-07, 1e+21). NaN and the infinities give "nan", "inf".
float_wtext shortest_float_text(double d);
// A duration or an angle as a number and unit letters that read back as the same value: in its
// display unit when converting to it is exact, else in seconds or radians.
ustring unit_literal_text(const value& v);
// name(key:value,...), the values written as script literals.
ustring function_text(const function_value& f);

}  // namespace tool
