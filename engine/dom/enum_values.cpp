/*
 * Turns style enumeration fields into script values, keeping the undefined and inherit markers
 * apart from real keywords, and supplies the keyword table for float.
 */
#include "dom/enum_values.h"
#include "dom/ports/style.h"

namespace html {

tool::value enum_field_value(int32_t field, const tool::enum_descriptor* keywords) {
  if (field == UNDEFINED_VALUE) return tool::value();
  if (field == INHERIT_VALUE) return tool::value::make_null(0xFFFF);
  return tool::value::make_enum(keywords, field);
}

const tool::enum_descriptor* float_keywords() {
  // Static storage keeps the table's address valid for values made from it.
  static const tool::enum_descriptor::entry entries[] = {{0, u"none"}, {1, u"left"}, {2, u"right"}};
  static const tool::enum_descriptor keywords{entries, 3};
  return &keywords;
}

}  // namespace html
