#include "base/eval/number.h"
#include "base/number_read.h"
#include "base/value_text.h"

namespace tool::eval {

namespace {
bool same(const value& a, const value& b) { return a.type() == b.type() && a.units() == b.units() && a == b; }
}  // namespace

value whole_number(wchars text) {
  value v = parse_number(text);
  if (v.is_undefined()) return v;
  wchars rest = text;
  double x = 0;
  if (!to_double(rest, x)) return value();
  if (rest.empty()) return v;
  // A unit is matched by its first characters and the rest is ignored: the text is used up only
  // when dropping its last character changes what it reads as.
  value full = unit_value(x, rest);
  if (full.is_undefined() || same(full, unit_value(x, rest.sub(0, rest.length - 1)))) return value();
  return v;
}

}  // namespace tool::eval
