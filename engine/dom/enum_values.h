// Values of style enumeration fields, as presentational attributes and per-tag defaults hand them
// to the style declarations.
#pragma once
#include <cstdint>
#include "base/value.h"

namespace html {

// Undefined for an undefined field, null with unit word 0xFFFF for "inherit", else an
// enumeration value of the keyword table.
tool::value enum_field_value(int32_t field, const tool::enum_descriptor* keywords);

// "float": none, left, right.
const tool::enum_descriptor* float_keywords();
inline tool::value float_field_value(int32_t field) { return enum_field_value(field, float_keywords()); }

}  // namespace html
