// The value classes Length, Angle and Duration: a number with a unit, immutable, with arithmetic
// and comparison through the script engine's operator overloading (each prototype carries an
// operator set).
#include <cmath>
#include <cstring>
#include <limits>
#include "base/utf.h"
#include "base/value.h"
#include "style/values/length_text.h"
#include "style/values/length_to_pixels.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/function_list.h"
#include "xdomjs/globals.h"

namespace qjs {

namespace {

// ---- records -----------------------------------------------------------------------------------

struct length_rec {
  // A unit number of the tool library, also used as the index into unit_text's table. 0 stands for
  // no unit and prints as empty text.
  uint32_t unit = 0;
  int32_t value = 0;  // thousandths of the unit
};
// The angle is kept in radians whatever its unit; the unit merely decides how it is shown. 180deg
// and 0.5turn therefore hold the same radians and compare as equal.
struct angle_rec {
  int32_t unit = 0;  // 0 rad, 1 deg, 2 grad, 3 turn
  float radians = 0;
};
// ms holds milliseconds for both units, so 1.5s is stored as unit 0 with ms 1500 and prints in
// seconds again.
struct duration_rec {
  uint32_t unit = 1;  // 0 s, 1 ms
  uint32_t ms = 0;
};

constexpr float deg_per_rad = 57.29578f;
constexpr float rad_per_grad = 0.015707962f;

// One finalizer serves the three classes. JS_GetOpaque answers null when the class id does not
// match, so just the branch of the object's own class deletes its record, with the right type.
void free_record(JSRuntime* rt, JSValue val);

script_class length_class{"Length", &free_record};
script_class angle_class{"Angle", &free_record};
script_class duration_class{"Duration", &free_record};

void free_record(JSRuntime*, JSValue val) {
  if (void* p = JS_GetOpaque(val, length_class.id)) delete static_cast<length_rec*>(p);
  if (void* p = JS_GetOpaque(val, angle_class.id)) delete static_cast<angle_rec*>(p);
  if (void* p = JS_GetOpaque(val, duration_class.id)) delete static_cast<duration_rec*>(p);
}

// Copies the record to the heap and gives it to the new object. R must be the record type of class
// c, since free_record picks the type to delete by class. The object gets the class's default
// prototype, so results of arithmetic do not take on a script subclass.
template <typename R>
JSValue make(JSContext* ctx, script_class& c, const R& r) {
  JSValue obj = JS_NewObjectClass(ctx, int(c.id));
  if (JS_IsException(obj)) throw om::js_error();
  JS_SetOpaque(obj, new R(r));
  return obj;
}

// Rounds to the nearest thousandth and clamps to the int32 range: 1.5 gives 1500, while 3000000
// would need 3000000000 and stops at 2147483647. NaN and infinities give 0, because casting them
// would be undefined.
int32_t thousandths(double n) {
  double v = std::round(n * 1000);
  if (!std::isfinite(v)) return 0;
  return int32_t(std::fmax(std::fmin(v, 2147483647.0), -2147483648.0));
}

// Drops the fraction, so 1.9 gives 1. The negated test sends negatives and NaN to 0, and a count
// too large for the field also gives 0 instead of the maximum.
uint32_t ms_count(double n) {
  double v = std::trunc(n);
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 0 : uint32_t(v);
}

// ---- lengths -----------------------------------------------------------------------------------

const char* unit_text(uint32_t unit) {
  // Indexed by unit number, so the order must stay in step with the tool library's units. Empty
  // entries are numbers without a plain suffix.
  static const char* const texts[] = {"",   "em", "ex", "%",  "*",   "",    "",     "px", "in",  "cm", "mm", "pt", "pc",
                                      "dip", "#",  "calc()", "", "", "vw", "vh", "vmin", "vmax", "rem", "ppx", "ch"};
  // A number beyond the table answers empty text instead of reading past its end.
  return unit < std::size(texts) ? texts[unit] : "";
}

tool::string length_text(const length_rec& l) {
  switch (l.unit) {
    case 0:
      return tool::string();
    case tool::percent:
      return tool::string::format("%d%%", l.value / 1000);
    case tool::width_percent:
      return tool::string::format("width(%d%%)", l.value / 1000);
    case tool::height_percent:
      return tool::string::format("height(%d%%)", l.value / 1000);
    default:
      break;
  }
  // Whole values are printed as integers because %g keeps six significant digits and would turn
  // 2000000px into "2e+06px".
  if (l.value % 1000 == 0) return tool::string::format("%d%s", l.value / 1000, unit_text(l.unit));
  return tool::string::format("%g%s", double(l.value) / 1000.0, unit_text(l.unit));
}

length_rec parse_length_text(JSContext* ctx, JSValueConst v) {
  tool::ustring text = value_to_wstring(ctx, v);
  html::length_triple t;
  html::parse_length(t, text(), html::as_pixels);
  length_rec r;
  html::length_triple only = t.value_only();
  r.unit = only.value_part().unit;
  r.value = only.value_part().number();
  // An expression cannot be held as one number with a unit, so it falls back to the empty length.
  if (r.unit == tool::expression) r = length_rec();
  return r;
}

// Brings any operand to a record: a Length object gives its own, a string is parsed, and a bare
// number counts as pixels, so 10 becomes 10000 thousandths of a px. Other values throw a type
// error.
length_rec to_length(JSContext* ctx, JSValueConst v) {
  if (auto* r = static_cast<length_rec*>(JS_GetOpaque(v, length_class.id))) return *r;
  if (JS_IsString(v)) return parse_length_text(ctx, v);
  double d;
  if (script_number(v, d)) return length_rec{tool::px, thousandths(d)};
  throw om::type_error("Cannot coerce the value to length");
}

// The length in device pixels of the script's view (physical units by its resolution, font units
// by a 16 px font, percentages and viewport units by the view's size).
double measure(JSContext* ctx, const length_rec& l) {
  html::length_triple t = html::length_triple::make(double(l.value) / 1000.0, l.unit);
  html::length_triple font = html::length_triple::make(16, tool::px);
  html::base_size base;
  html::view* v = xcontext(ctx).view();
  double dpi = 96;
  if (v) {
    // Without a root element the base size keeps its defaults, and percentages have no real box to
    // refer to.
    if (html::element* root = xcontext(ctx).document()) {
      gool::rect box = root->border_box(v, 0);
      base.width = box.width(), base.height = box.height();
    }
    // A view that reports no resolution counts as 96 dpi, which makes the final scaling a factor
    // of 1.
    dpi = v->resolution().x > 0 ? v->resolution().x : 96;
  }
  double px = html::length_to_pixels(t, font, base, nullptr);
  // Physical units follow the view's resolution; pixels without a provider are CSS pixels.
  return px * dpi / 96.0;
}

// CSS pixels of the length.
double css_pixels(JSContext* ctx, const length_rec& l) {
  html::view* v = xcontext(ctx).view();
  // Has to choose the same resolution as measure(), so that the two factors cancel: at 192 dpi 1in
  // measures 192 and comes back here as 96.
  double dpi = v && v->resolution().x > 0 ? v->resolution().x : 96;
  return measure(ctx, l) * 96.0 / dpi;
}

// ---- angles and durations ----------------------------------------------------------------------------

const char* const angle_units[] = {"rad", "deg", "grad", "turn"};

// Turns the stored radians into the number shown for the unit. Unknown unit numbers are treated as
// radians, here and in from_display.
float to_display(const angle_rec& a) {
  switch (a.unit) {
    case 1:
      return a.radians * deg_per_rad;
    case 2:
      return a.radians / rad_per_grad;
    case 3:
      return a.radians * deg_per_rad / 360.0f;
    default:
      return a.radians;
  }
}

// The inverse of to_display, and the two must be changed together. A quarter turn gives 0.25 * 360
// / 57.29578, about 1.5708 radians, and to_display brings it back to 0.25 apart from float
// rounding.
float from_display(int32_t unit, float v) {
  switch (unit) {
    case 1:
      return v / deg_per_rad;
    case 2:
      return v * rad_per_grad;
    case 3:
      return v * 360.0f / deg_per_rad;
    default:
      return v;
  }
}

// Accepts an Angle object, a string with a unit, or a bare number taken as radians. Other values
// throw a type error.
angle_rec to_angle(JSContext* ctx, JSValueConst v) {
  if (auto* r = static_cast<angle_rec*>(JS_GetOpaque(v, angle_class.id))) return *r;
  if (JS_IsString(v)) {
    tool::string text = value_to_string(ctx, v);
    for (int u = 3; u >= 0; --u) {
      size_t n = std::strlen(angle_units[u]);
      // The text must be longer than the unit, so "deg" alone does not count as an angle.
      if (size_t(text.length()) > n && text().sub(size_t(text.length()) - n) == tool::chars(angle_units[u])) {
        // strtod stops at the first character that is not part of the number, so "90deg" yields 90
        // without cutting the unit off.
        double d = std::strtod(text.c_str(), nullptr);
        // "grad" also ends in "rad": the longer unit is tried first.
        return angle_rec{u, from_display(u, float(d))};
      }
    }
    // Text with no known unit gives a zero angle here, whereas the constructor throws for an
    // unknown unit.
    return angle_rec{};
  }
  double d;
  if (script_number(v, d)) return angle_rec{0, float(d)};
  throw om::type_error("Cannot coerce the value to angle");
}

duration_rec to_duration(JSContext* ctx, JSValueConst v) {
  if (auto* r = static_cast<duration_rec*>(JS_GetOpaque(v, duration_class.id))) return *r;
  if (JS_IsString(v)) {
    tool::string text = value_to_string(ctx, v);
    double d = std::strtod(text.c_str(), nullptr);
    // "ms" has to be tried before "s", since both end in the same letter: "250ms" gives 250 and
    // "1.5s" gives 1500.
    if (text.length() > 2 && text().sub(size_t(text.length()) - 2) == tool::chars("ms")) return duration_rec{1, ms_count(d)};
    if (text.length() > 1 && text().sub(size_t(text.length()) - 1) == tool::chars("s"))
      return duration_rec{0, ms_count(d * 1000)};
    // A string needs its unit: "250" gives zero, although the number 250 is taken as milliseconds
    // below.
    return duration_rec{};
  }
  double d;
  if (script_number(v, d)) {
    int32_t n = 0;
    // Converts to a whole number, so 2.7 gives 2. Negative results become 0 because a duration has
    // no sign.
    JS_ToInt32(ctx, &n, v);
    return duration_rec{1, n < 0 ? 0u : uint32_t(n)};
  }
  throw om::type_error("Cannot coerce the value to duration");
}

// ---- members ------------------------------------------------------------------------------------------

enum class_kind { LENGTH, ANGLE, DURATION };

// Brings each kind to one fixed unit, whatever unit it was made with: CSS pixels, radians or
// milliseconds. This is what valueOf returns, so ordinary numeric conversion of these objects uses
// those units.
double value_of(JSContext* ctx, int kind, JSValueConst v) {
  if (kind == LENGTH) return css_pixels(ctx, to_length(ctx, v));
  if (kind == ANGLE) return double(to_angle(ctx, v).radians);
  return double(to_duration(ctx, v).ms);
}

JSValue m_to_string(JSContext* ctx, JSValueConst t, int, JSValueConst*, int kind) {
  return member(ctx, [&] {
    if (kind == LENGTH) return new_string(ctx, length_text(to_length(ctx, t))());
    if (kind == ANGLE) {
      angle_rec a = to_angle(ctx, t);
      // The mask keeps the index inside the four unit names.
      return new_string(ctx, tool::string::format("%g%s", double(to_display(a)), angle_units[a.unit & 3])());
    }
    duration_rec d = to_duration(ctx, t);
    // Shown in the unit it was made with: 1500 ms prints as "1500ms" or as "1.5s".
    return new_string(ctx, d.unit == 1 ? tool::string::format("%ums", d.ms)()
                                       : tool::string::format("%gs", double(d.ms) / 1000.0)());
  });
}

JSValue m_value_of(JSContext* ctx, JSValueConst t, int, JSValueConst*, int kind) {
  return member(ctx, [&] {
    double v = value_of(ctx, kind, t);
    // Milliseconds are whole, so they are returned as an integer; the other two kinds can have
    // fractions.
    return kind == DURATION ? JS_NewInt64(ctx, int64_t(v)) : JS_NewFloat64(ctx, v);
  });
}

JSValue get_units(JSContext* ctx, JSValueConst t, int kind) {
  return member(ctx, [&] {
    if (kind == LENGTH) {
      length_rec l = to_length(ctx, t);
      if (l.unit == tool::percent || l.unit == tool::width_percent || l.unit == tool::height_percent)
        return new_string(ctx, length_text(l)());
      return JS_NewString(ctx, unit_text(l.unit));
    }
    if (kind == ANGLE) return JS_NewString(ctx, angle_units[to_angle(ctx, t).unit & 3]);
    return JS_NewString(ctx, to_duration(ctx, t).unit == 1 ? "ms" : "s");
  });
}

// The number in the value's own unit, unlike valueOf: a duration made as 1.5s answers 1.5 here and
// 1500 there.
JSValue get_quantity(JSContext* ctx, JSValueConst t, int kind) {
  return member(ctx, [&] {
    if (kind == LENGTH) return JS_NewFloat64(ctx, double(to_length(ctx, t).value) / 1000.0);
    if (kind == ANGLE) return JS_NewFloat64(ctx, double(to_display(to_angle(ctx, t))));
    duration_rec d = to_duration(ctx, t);
    return JS_NewFloat64(ctx, d.unit == 1 ? double(d.ms) : double(d.ms) / 1000.0);
  });
}

// ---- operators ------------------------------------------------------------------------------------------

enum op_code { MUL, DIV, ADD, SUB, EQ, LT, POS, NEG, DEC, INC };

// Reads the second operand of a multiplication or division as a plain number. A missing one counts
// as 0, which gives a zero product and is rejected as a divisor.
double factor(JSContext* ctx, int argc, JSValueConst* argv) {
  if (argc < 2) return 0;
  JSValueConst v = argv[1];
  double k = 0;
  if (JS_ToFloat64(ctx, &k, v)) throw om::js_error();
  return k;
}

// Every result is a new object that keeps the left operand's unit; the operands are not changed.
JSValue length_op(JSContext* ctx, int op, int argc, JSValueConst* argv) {
  length_rec a = argc > 0 ? to_length(ctx, argv[0]) : length_rec();
  double v1 = double(a.value) / 1000.0;
  switch (op) {
    case MUL:
      return make(ctx, length_class, length_rec{a.unit, thousandths(v1 * factor(ctx, argc, argv))});
    case DIV: {
      double k = factor(ctx, argc, argv);
      // Rejects divisors around zero before the division, so the quotient does not become
      // infinite.
      if (k > -0.0001 && k < 0.0001) throw om::range_error("divisor is too small");
      return make(ctx, length_class, length_rec{a.unit, thousandths(v1 / k)});
    }
    case ADD:
    case SUB: {
      length_rec b = argc > 1 ? to_length(ctx, argv[1]) : length_rec();
      // Both sides are measured in device pixels, and the sum is turned back with the left side's
      // own ratio of number to pixels. At 96 dpi 1in + 48px is 96 + 48 = 144, times 1/96, which
      // gives 1.5in.
      double p1 = measure(ctx, a), p2 = measure(ctx, b);
      double sum = op == ADD ? p1 + p2 : p1 - p2;
      // A left side of zero pixels has no ratio to convert with, so equal units are combined by
      // their numbers: 0px + 5px is 5px.
      double n = p1 != 0 ? sum * (v1 / p1) : (a.unit == b.unit ? (op == ADD ? v1 + b.value / 1000.0 : v1 - b.value / 1000.0) : 0);
      return make(ctx, length_class, length_rec{a.unit, thousandths(n)});
    }
    case EQ:
    case LT: {
      length_rec b = argc > 1 ? to_length(ctx, argv[1]) : length_rec();
      // Equal units compare their stored integers, which is exact and needs no view.
      if (a.unit == b.unit) return JS_NewBool(ctx, op == EQ ? a.value == b.value : a.value < b.value);
      // Different units can be compared just by measuring, so the answer may depend on the view's
      // size, as with a percentage against pixels.
      double p1 = measure(ctx, a), p2 = measure(ctx, b);
      return JS_NewBool(ctx, op == EQ ? p1 == p2 : p1 < p2);
    }
    case POS:
      return make(ctx, length_class, a);
    case NEG:
      return make(ctx, length_class, length_rec{a.unit, thousandths(-v1)});
    // Increment and decrement step by one of the value's own unit: 1.5em becomes 2.5em.
    case INC:
      return make(ctx, length_class, length_rec{a.unit, thousandths(v1 + 1)});
    default:
      return make(ctx, length_class, length_rec{a.unit, thousandths(v1 - 1)});
  }
}

// Works on the stored radians directly, so mixed units need no conversion: 90deg + 0.25turn is
// shown as about 180deg, in the left operand's unit.
JSValue angle_op(JSContext* ctx, int op, int argc, JSValueConst* argv) {
  angle_rec a = argc > 0 ? to_angle(ctx, argv[0]) : angle_rec();
  switch (op) {
    case MUL:
      return make(ctx, angle_class, angle_rec{a.unit, float(a.radians * factor(ctx, argc, argv))});
    case DIV: {
      float k = float(factor(ctx, argc, argv));
      // The limit is much smaller than for lengths and durations, so small float divisors still
      // work.
      if (k > -1e-7f && k < 1e-7f) throw om::range_error("divisor is too small");
      return make(ctx, angle_class, angle_rec{a.unit, a.radians / k});
    }
    case ADD:
    case SUB: {
      angle_rec b = argc > 1 ? to_angle(ctx, argv[1]) : angle_rec();
      return make(ctx, angle_class, angle_rec{a.unit, op == ADD ? a.radians + b.radians : a.radians - b.radians});
    }
    case EQ:
    case LT: {
      angle_rec b = argc > 1 ? to_angle(ctx, argv[1]) : angle_rec();
      // The floats are compared exactly. Angles that reach the same size through different
      // calculations may differ in the last bit and then count as unequal.
      return JS_NewBool(ctx, op == EQ ? a.radians == b.radians : a.radians < b.radians);
    }
    case POS:
      return make(ctx, angle_class, a);
    case NEG:
      return make(ctx, angle_class, angle_rec{a.unit, -a.radians});
    // One is added in the displayed unit and then converted back, so 90deg becomes 91deg and not
    // 90deg plus one radian.
    case INC:
      return make(ctx, angle_class, angle_rec{a.unit, from_display(a.unit, to_display(a) + 1)});
    default:
      return make(ctx, angle_class, angle_rec{a.unit, from_display(a.unit, to_display(a) - 1)});
  }
}

JSValue duration_op(JSContext* ctx, int op, int argc, JSValueConst* argv) {
  duration_rec a = argc > 0 ? to_duration(ctx, argv[0]) : duration_rec();
  switch (op) {
    case MUL:
      // The product goes through ms_count, so a negative factor gives 0 and fractions of a
      // millisecond are dropped.
      return make(ctx, duration_class, duration_rec{a.unit, ms_count(double(a.ms) * factor(ctx, argc, argv))});
    case DIV: {
      double k = factor(ctx, argc, argv);
      if (k > -0.0001 && k < 0.0001) throw om::range_error("divisor is too small");
      return make(ctx, duration_class, duration_rec{a.unit, ms_count(double(a.ms) / k)});
    }
    case ADD: {
      duration_rec b = argc > 1 ? to_duration(ctx, argv[1]) : duration_rec();
      // Added in 64 bits because two 32-bit counts could wrap around. A sum above INT32_MAX then
      // gives 0.
      int64_t sum = int64_t(a.ms) + int64_t(b.ms);
      return make(ctx, duration_class, duration_rec{a.unit, sum > INT32_MAX ? 0u : uint32_t(sum)});
    }
    case SUB: {
      duration_rec b = argc > 1 ? to_duration(ctx, argv[1]) : duration_rec();
      // Stops at zero, since the unsigned difference would wrap to a huge number: 100ms - 250ms is
      // 0ms.
      return make(ctx, duration_class, duration_rec{a.unit, a.ms > b.ms ? a.ms - b.ms : 0u});
    }
    case EQ:
    case LT: {
      duration_rec b = argc > 1 ? to_duration(ctx, argv[1]) : duration_rec();
      return JS_NewBool(ctx, op == EQ ? a.ms == b.ms : a.ms < b.ms);
    }
    // Reached by unary plus alone, because install_operators leaves out negation and the two step
    // operators for durations.
    default:
      return make(ctx, duration_class, a);
  }
}

JSValue run_op(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  return member(ctx, [&] {
    // The magic number packs the kind above the low byte and the operator into it. Angle addition
    // is 1 << 8 | 2 = 258, which splits back into kind 1 and operator 2.
    int kind = magic >> 8, op = magic & 0xFF;
    if (kind == LENGTH) return length_op(ctx, op, argc, argv);
    if (kind == ANGLE) return angle_op(ctx, op, argc, argv);
    return duration_op(ctx, op, argc, argv);
  });
}

// ---- construction -----------------------------------------------------------------------------------------

JSValue construct_unit(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv, int kind) {
  return member(ctx, [&]() -> JSValue {
    // Exactly two arguments are required. The static makers are the forms that take a number
    // alone.
    if (argc != 2) throw om::type_error("value and units expected");
    tool::string units = value_to_string(ctx, argv[1]);
    double n = 0;
    if (JS_ToFloat64(ctx, &n, argv[0])) throw om::js_error();
    // Read from new_target, so that instances of a script subclass get the subclass's prototype.
    JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
    if (JS_IsException(proto)) throw om::js_error();
    script_class& c = kind == LENGTH ? length_class : kind == ANGLE ? angle_class : duration_class;
    JSValue obj = JS_NewObjectProtoClass(ctx, proto, c.id);
    JS_FreeValue(ctx, proto);
    if (JS_IsException(obj)) throw om::js_error();
    void* rec = nullptr;
    if (kind == LENGTH) {
      html::length_triple t;
      // The parser reads lengths, not bare units, so a "1" is put in front: "em" is parsed as
      // "1em" and its unit number is kept.
      html::parse_length(t, tool::utf8_to_ustring((tool::string("1") + units)())(), html::as_pixels);
      uint32_t unit = t.value_part().unit;
      // The parser reads the number and what unit it can: the units text must be a unit name whole.
      bool named = units.is_empty() || units == "%";
      // Compares the whole units text with each known name, so a text that merely starts with a
      // unit is refused. Entries with empty text are skipped.
      for (uint32_t u = 1; u <= tool::ch && !named; ++u) named = *unit_text(u) && units == unit_text(u);
      if (unit == 0 || unit == tool::expression || !named) {
        // Nothing else owns the object yet, so it must be freed before each throw. It has no
        // record at this point, and free_record finds nothing to delete.
        JS_FreeValue(ctx, obj);
        throw om::type_error(tool::string::format("unknown length unit: %s", units.c_str()).c_str());
      }
      // The number comes from the script's first argument; the 1 given to the parser served just
      // to find the unit.
      rec = new length_rec{unit, thousandths(n)};
    } else if (kind == ANGLE) {
      int u = -1;
      for (int i = 0; i < 4; ++i)
        if (units == angle_units[i]) u = i;
      if (u < 0) {
        JS_FreeValue(ctx, obj);
        throw om::type_error(tool::string::format("unknown angle unit: %s", units.c_str()).c_str());
      }
      rec = new angle_rec{u, from_display(u, float(n))};
    } else {
      if (units != "ms" && units != "s") {
        JS_FreeValue(ctx, obj);
        throw om::type_error(tool::string::format("unknown duration unit: %s", units.c_str()).c_str());
      }
      rec = units == "ms" ? new duration_rec{1, ms_count(n)} : new duration_rec{0, ms_count(n * 1000)};
    }
    // The record is attached last, once the units have been accepted, and belongs to the object
    // from here on.
    JS_SetOpaque(obj, rec);
    return obj;
  });
}

JSValue construct_length(JSContext* c, JSValueConst t, int n, JSValueConst* a) { return construct_unit(c, t, n, a, LENGTH); }
JSValue construct_angle(JSContext* c, JSValueConst t, int n, JSValueConst* a) { return construct_unit(c, t, n, a, ANGLE); }
JSValue construct_duration(JSContext* c, JSValueConst t, int n, JSValueConst* a) { return construct_unit(c, t, n, a, DURATION); }

// Static makers: magic = kind << 8 | unit.
JSValue static_make(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  return member(ctx, [&] {
    // A call without an argument makes a zero value, so Length.px() is 0px.
    double n = 0;
    if (argc > 0 && JS_ToFloat64(ctx, &n, argv[0])) throw om::js_error();
    int kind = magic >> 8, unit = magic & 0xFF;
    if (kind == LENGTH) return make(ctx, length_class, length_rec{uint32_t(unit), thousandths(n)});
    if (kind == ANGLE) return make(ctx, angle_class, angle_rec{unit, from_display(unit, float(n))});
    return make(ctx, duration_class, duration_rec{uint32_t(unit), unit == 1 ? ms_count(n) : ms_count(n * 1000)});
  });
}

// The unit has to fit into the low byte, where static_make looks for it. The highest kind gives 2
// << 8 | 1 = 513 for seconds' sister unit ms, well within the 16-bit magic.
JSCFunctionListEntry maker(const char* name, int kind, int unit) {
  return function_entry(name, 1, static_make, int16_t(kind << 8 | unit));
}

const JSCFunctionListEntry length_statics[] = {
    maker("px", LENGTH, tool::px),       maker("em", LENGTH, tool::em),
    maker("ex", LENGTH, tool::ex),       maker("pct", LENGTH, tool::percent),
    maker("fx", LENGTH, tool::flex),     maker("in", LENGTH, tool::in),
    maker("cm", LENGTH, tool::cm),       maker("mm", LENGTH, tool::mm),
    maker("pt", LENGTH, tool::pt),       maker("pc", LENGTH, tool::pc),
    maker("dip", LENGTH, tool::dip),     maker("percentOfWidth", LENGTH, tool::width_percent),
    maker("percentOfHeight", LENGTH, tool::height_percent), maker("vw", LENGTH, tool::vw),
    maker("vh", LENGTH, tool::vh),       maker("vmin", LENGTH, tool::vmin),
    maker("vmax", LENGTH, tool::vmax),   maker("rem", LENGTH, tool::rem),
    maker("ppx", LENGTH, tool::ppx),     maker("ch", LENGTH, tool::ch),
};
const JSCFunctionListEntry angle_statics[] = {
    maker("rad", ANGLE, 0), maker("deg", ANGLE, 1), maker("grad", ANGLE, 2), maker("turn", ANGLE, 3)};
const JSCFunctionListEntry duration_statics[] = {maker("ms", DURATION, 1), maker("s", DURATION, 0)};

// These wrappers fix the kind at compile time, because the member table takes plain functions
// without a magic number.
template <int kind>
JSValue to_string_of(JSContext* c, JSValueConst t, int n, JSValueConst* a) { return m_to_string(c, t, n, a, kind); }
template <int kind>
JSValue value_of_of(JSContext* c, JSValueConst t, int n, JSValueConst* a) { return m_value_of(c, t, n, a, kind); }
template <int kind>
JSValue units_of(JSContext* c, JSValueConst t) { return get_units(c, t, kind); }
template <int kind>
JSValue quantity_of(JSContext* c, JSValueConst t) { return get_quantity(c, t, kind); }

template <int kind>
struct members {
  static constexpr const char* tag = kind == LENGTH ? "Length" : kind == ANGLE ? "Angle" : "Duration";
  // The size is repeated as the count in define_one, so both have to change when a member is
  // added.
  static const JSCFunctionListEntry list[5];
};
template <int kind>
const JSCFunctionListEntry members<kind>::list[5] = {
    string_entry("[Symbol.toStringTag]", members<kind>::tag), function_entry("toString", 0, to_string_of<kind>),
    function_entry("valueOf", 0, value_of_of<kind>), getset_entry("units", units_of<kind>, nullptr),
    getset_entry("quantity", quantity_of<kind>, nullptr)};

// Installs the operator set on the class's prototype through the engine's Operators.create.
void install_operators(JSContext* ctx, JSValueConst ctor, int kind) {
  // The names are the keys that Operators.create expects, and length is the number of operands
  // each function reports.
  static const struct {
    const char* name;
    int op;
    int length;
  } ops[] = {{"*", MUL, 2}, {"/", DIV, 2}, {"+", ADD, 2}, {"-", SUB, 2}, {"==", EQ, 2},
             {"<", LT, 2},  {"pos", POS, 1}, {"neg", NEG, 1}, {"--", DEC, 1}, {"++", INC, 1}};
  JSValue table = JS_NewObject(ctx);
  for (const auto& o : ops) {
    // Durations have no sign and no step of one, so these three keys stay out of the table and the
    // engine has no function to run for them.
    if (kind == DURATION && (o.op == NEG || o.op == DEC || o.op == INC)) continue;
    JSValue fn = JS_NewCFunctionMagic(ctx, run_op, o.name, o.length, JS_CFUNC_generic_magic, kind << 8 | o.op);
    // JS_SetPropertyStr takes over the reference to fn, so it is not freed here.
    JS_SetPropertyStr(ctx, table, o.name, fn);
  }
  // Written in script because Operators.create and Symbol.operatorSet are reached there by name.
  // The text is a parenthesised function, so evaluating it yields a function to call with the
  // constructor and the table.
  static const char installer[] =
      "(function (ctor, table) { Object.defineProperty(ctor.prototype, Symbol.operatorSet,"
      " { value: Operators.create(table) }); })";
  JSValue fn = JS_Eval(ctx, installer, sizeof(installer) - 1, "<operators>", JS_EVAL_TYPE_GLOBAL);
  if (!JS_IsException(fn)) {
    // JS_Call does not consume its arguments, so the duplicated constructor is released after the
    // call and the table at the end of the function.
    JSValue args[2] = {JS_DupValue(ctx, ctor), table};
    JSValue r = JS_Call(ctx, fn, JS_UNDEFINED, 2, args);
    // A failure, for example when the context has no Operators object, is taken and dropped: the
    // class remains usable without operators.
    if (JS_IsException(r)) JS_FreeValue(ctx, JS_GetException(ctx));
    JS_FreeValue(ctx, r);
    JS_FreeValue(ctx, args[0]);
  } else {
    JS_FreeValue(ctx, JS_GetException(ctx));
  }
  JS_FreeValue(ctx, table);
  JS_FreeValue(ctx, fn);
}

// Defines the class first, then reads its constructor back from the global object to add the
// static makers, and finally puts the operator set on the prototype. When the class cannot be
// defined, the later steps are skipped.
template <int kind>
void define_one(JSContext* ctx, JSValueConst global, script_class& c, JSCFunction* ctor,
                const JSCFunctionListEntry* statics, int count) {
  if (!define_class(ctx, c, members<kind>::list, 5, ctor, 2, global)) return;
  JSValue cons = JS_GetPropertyStr(ctx, global, c.name);
  JS_SetPropertyFunctionList(ctx, cons, statics, count);
  install_operators(ctx, cons, kind);
  JS_FreeValue(ctx, cons);
}

}  // namespace

// The script context needs operator overloading enabled before this runs, because each class
// installs its operator set right here.
void define_unit_values(JSContext* ctx, JSValueConst global) {
  define_one<LENGTH>(ctx, global, length_class, construct_length, length_statics, int(std::size(length_statics)));
  define_one<ANGLE>(ctx, global, angle_class, construct_angle, angle_statics, int(std::size(angle_statics)));
  define_one<DURATION>(ctx, global, duration_class, construct_duration, duration_statics,
                       int(std::size(duration_statics)));
}

}  // namespace qjs
