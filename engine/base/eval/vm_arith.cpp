// Arithmetic, comparisons and equality of the interpreter. Int results wrap in 32 bits; length
// arithmetic works in device pixels and yields ppx lengths.
#include <cmath>
#include "base/eval/opcodes.h"
#include "base/eval/vm.h"
#include "base/value_text.h"

namespace tool::eval {

namespace {

// Goes through unsigned so that only the low 32 bits are kept: 2147483648 becomes -2147483648.
int32_t wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// A double truncated toward zero and wrapped into 32 bits; NaN and infinities give 0.
int32_t trunc_wrap(double d) {
  if (!std::isfinite(d)) return 0;
  // The remainder is below 2^32 in size, so the conversion to int64_t is defined even for huge
  // doubles. 4294967297.5 gives 1, and -1.5 gives -1.
  double t = std::fmod(std::trunc(d), 4294967296.0);
  return int32_t(uint32_t(int64_t(t)));
}

bool either(const value& l, const value& r, value_type t) { return l.type() == t || r.type() == t; }

value ppx(int64_t pixels) {
  // Lengths are stored in thousandths, so 3 pixels become 3000. The product wraps as well: 2147484
  // pixels no longer fit and turn negative.
  return value::make_thousandths(wrap(int64_t(wrap(pixels)) * 1000), length_unit::ppx);
}

value concat(const value& l, const value& r) { return value(value_to_text(l) + value_to_text(r)); }

// Orders texts by UTF-16 code units; a proper prefix is less.
int compare_texts(wchars a, wchars b) {
  size_t n = a.length < b.length ? a.length : b.length;
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return a.length == b.length ? 0 : a.length < b.length ? -1 : 1;
}

}  // namespace

bool vm::length_like(const value& v) const {
  if (v.is_length()) return true;
  function_value* f = v.is_function() ? v.get_function() : nullptr;
  // A function value named length also counts; pixels_of passes it whole to the host for
  // conversion.
  return f && f->name == u"length";
}

// Pixels of a value: ints as they are, floats truncated, length-like values through the host;
// anything else 0. False when the host cannot convert.
bool vm::pixels_of(const value& v, int32_t& px) {
  px = 0;
  if (v.is_int())
    px = v.get_int();
  else if (v.is_float())
    px = trunc_wrap(v.get_double());
  else if (length_like(v))
    return env_->to_pixels(v, px);
  return true;
}

// Turns a failed host conversion into an error, so the length arithmetic below can use the result
// directly.
int32_t vm::pixels_or_fail(const value& v) {
  int32_t px;
  if (!pixels_of(v, px)) fail(RE_BAD_LENGTH_UNIT, "bad length unit value");
  return px;
}

// The operand types choose the rule and the first matching test wins, so the order of the tests is
// part of the language. ADD looks for floats before lengths, SUB and MUL the other way round.
value vm::arithmetic(uint8_t op, const value& l, const value& r) {
  bool floats = either(l, r, t_float);
  bool ints = either(l, r, t_int);
  bool lengths = length_like(l) || length_like(r);
  switch (op) {
    case OP_ADD:
      // One string is enough to make this a concatenation, so 1 + "a" gives "1a".
      if (either(l, r, t_string)) return concat(l, r);
      if (floats) return value(l.get_double() + r.get_double());
      if (lengths) return ppx(int64_t(pixels_or_fail(l)) + pixels_or_fail(r));
      if (ints) return value(int(wrap(int64_t(l.get_int()) + r.get_int())));
      // Operands that are neither numbers, lengths nor strings are joined as text, so ADD never
      // reaches the error at the end.
      return concat(l, r);
    case OP_SUB:
    case OP_MUL:
      if (lengths) {
        // The product of two 32-bit numbers fits in 64 bits and is wrapped only afterwards: 70000
        // * 70000 gives 605032704 pixels before scaling.
        int64_t a = pixels_or_fail(l), b = pixels_or_fail(r);
        return ppx(op == OP_SUB ? a - b : a * b);
      }
      if (floats)
        return value(op == OP_SUB ? l.get_double() - r.get_double() : l.get_double() * r.get_double());
      if (ints) {
        int64_t a = l.get_int(), b = r.get_int();
        return value(int(wrap(op == OP_SUB ? a - b : a * b)));
      }
      break;
    case OP_DIV:
      if (length_like(l)) {
        double d = r.get_double();
        if (d == 0) return value();
        // Multiplying by 1000 before rounding keeps three decimals: 10 pixels / 4 gives 2500
        // thousandths, or 2.5 ppx. A zero divisor has already returned undefined.
        double thousandths = std::round(double(pixels_or_fail(l)) / d * 1000);  // halves away from 0
        return value::make_thousandths(trunc_wrap(thousandths), length_unit::ppx);
      }
      if (floats) {
        double d = r.get_double();
        return d == 0 ? value() : value(l.get_double() / d);
      }
      if (ints) {
        // The 64-bit divisor matters for -2147483648 / -1, which overflows in 32 bits; here it
        // wraps back to -2147483648. Other quotients are cut toward zero, so -7 / 2 is -3.
        int64_t d = r.get_int();
        return d == 0 ? value() : value(int(wrap(int64_t(l.get_int()) / d)));
      }
      break;
    case OP_MOD:
      if (length_like(l)) {
        int64_t d = r.get_int();
        // The remainder takes the sign of the left side: -7 pixels % 3 gives -1.
        return d == 0 ? value() : ppx(pixels_or_fail(l) % d);
      }
      if (floats) {
        double d = r.get_double();
        return d == 0 ? value() : value(std::fmod(l.get_double(), d));
      }
      if (ints) {
        int64_t d = r.get_int();
        return d == 0 ? value() : value(int(wrap(int64_t(l.get_int()) % d)));
      }
      break;
    case OP_POW:
      if (floats) return value(std::pow(l.get_double(), r.get_double()));
      // Computed as a double and then cut to 32 bits, so 2 to the power -1 gives 0, and 2 to the
      // power 32 also gives 0.
      if (ints) return value(int(trunc_wrap(std::pow(l.get_double(), r.get_double()))));
      break;
  }
  // Reached when no rule of the operator fits the operand types. Division by zero does not end
  // here, as it returns undefined.
  fail(RE_NOT_A_NUMBER, "is not a number");
}

value vm::compare(uint8_t op, const value& l, const value& r) {
  // An undefined operand makes the result undefined rather than false, though a conditional jump
  // treats both alike.
  if (l.is_undefined() || r.is_undefined()) return value();
  int c;
  if (either(l, r, t_float)) {
    double a = l.get_double(), b = r.get_double();
    bool result = op == OP_LT ? a < b : op == OP_LE ? a <= b : op == OP_GT ? a > b : a >= b;
    return value(result);  // NaN compares false
  }
  // Text order applies only when no number is involved: "10" is less than "9" as text, but an int
  // on either side makes it an int comparison.
  if (!either(l, r, t_int) && either(l, r, t_string)) {
    c = compare_texts(value_to_text(l)(), value_to_text(r)());
  } else {
    int32_t a = l.get_int(), b = r.get_int();
    c = a < b ? -1 : a > b ? 1 : 0;
  }
  return value(op == OP_LT ? c < 0 : op == OP_LE ? c <= 0 : op == OP_GT ? c > 0 : c >= 0);
}

value vm::equal(const value& l, const value& r) {
  // Even undefined against undefined gives undefined, not true.
  if (l.is_undefined() || r.is_undefined()) return value();
  if (either(l, r, t_float)) return value(l.get_double() == r.get_double());
  if (either(l, r, t_int)) return value(l.get_int() == r.get_int());
  // A string equals another non-numeric value when their texts match; without a string, the value
  // type's own equality decides.
  if (either(l, r, t_string)) return value(value_to_text(l) == value_to_text(r));
  return value(l == r);
}

}  // namespace tool::eval
