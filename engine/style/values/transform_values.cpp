/*
 * Builds transform lists from function terms such as translate(...) or matrix(...) and turns them
 * back into script values. Each term becomes one item object, chosen by function name and argument
 * count together, and the items keep the source order. One term that cannot be read voids the
 * whole list. Scale factors and the transform origin have readers of their own.
 */
#include "style/values/transform_values.h"
#include "graphics/image/filter.h"
#include "style/values/length_text.h"
#include "style/values/style_support.h"

namespace html {

namespace {

// A length of one of the units a matrix number may be written in gives its number.
float matrix_number(const tool::value& v) {
  if (v.is_float() || v.is_int() || v.is_duration() || v.is_angle()) return float(v.get_double());
  if (v.is_length()) {
    switch (v.units()) {
      case tool::em:
      case tool::ex:
      case tool::percent:
      case tool::flex:
      case tool::px:
      case tool::in:
      case tool::cm:
      case tool::mm:
      case tool::pt:
      case tool::pc:
      case tool::dip:
      case tool::width_percent:
      case tool::height_percent:
      case tool::vw:
      case tool::vh:
      case tool::ppx:
        // The unit is dropped, not converted: 2.5px is stored as 2500 thousandths and gives 2.5,
        // and 1in gives 1. Units outside this list give 0.
        return float(v.thousandths()) / 1000.0f;
      default:
        break;
    }
  }
  return 0;
}

// The caller must have checked that the value holds a function, as it is dereferenced at once. An
// unknown name or a wrong number of arguments falls through to the null at the end.
tool::handle<transform_t> make_item(const tool::value& v) {
  const tool::function_value& f = *v.get_function();
  tool::array<tool::value> args = function_arguments(v);
  int n = args.length();
  tool::wchars name = f.name();
  if (name == tool::wchars(u"translate") && (n == 1 || n == 2)) {
    tool::handle<x_translation> t = new x_translation();
    if (!length_from_value(t->x, args[0], as_number)) return nullptr;
    if (n == 2) {
      if (!length_from_value(t->y, args[1], as_number)) return nullptr;
    } else {
      // A missing second offset means no vertical movement, whereas scale and skew reuse their
      // first argument for the second axis.
      t->y = length_triple::of(tool::px, 0);
    }
    return t.ptr();
  }
  if (name == tool::wchars(u"scale") && (n == 1 || n == 2)) {
    tool::handle<x_scaling> s = new x_scaling();
    if (!parse_scale_factor(s->sx, args[0])) return nullptr;
    s->sy = s->sx;
    if (n == 2 && !parse_scale_factor(s->sy, args[1])) return nullptr;
    return s.ptr();
  }
  if (name == tool::wchars(u"rotate") && (n == 1 || n == 3)) {
    tool::handle<x_rotation> r = new x_rotation();
    r->angle = gool::value_to_angle(args[0], 0);
    if (n == 3 &&
        (!length_from_value(r->cx, args[1], as_number) || !length_from_value(r->cy, args[2], as_number)))
      return nullptr;
    return r.ptr();
  }
  if (name == tool::wchars(u"skew") && (n == 1 || n == 2)) {
    tool::handle<x_skew> s = new x_skew();
    s->ax = gool::value_to_angle(args[0], 0);
    s->ay = n == 2 ? gool::value_to_angle(args[1], 0) : s->ax;
    return s.ptr();
  }
  if (name == tool::wchars(u"matrix") && n == 6) {
    tool::handle<x_matrix> m = new x_matrix();
    // The arguments follow the field order a to f of xform, so the last two are the translation.
    m->m = xform{matrix_number(args[0]), matrix_number(args[1]), matrix_number(args[2]),
                 matrix_number(args[3]), matrix_number(args[4]), matrix_number(args[5])};
    return m.ptr();
  }
  return nullptr;
}

}  // namespace

// Three results need telling apart: none gives an empty list, no terms at all give a null handle,
// and so does any term that fails, even after good ones.
tool::handle<transforms> parse_transform_list(tool::slice<tool::value> terms) {
  if (terms.length && value_is_none_marker(terms[0])) return new transforms();
  tool::handle<transforms> list;
  for (const tool::value& term : terms) {
    if (!term.is_function() || !term.get_function()) return nullptr;
    if (!list) list = new transforms();
    tool::handle<transform_t> item = make_item(term);
    if (!item) return nullptr;
    list->items.push(item);
  }
  return list;
}

// Takes plain numbers only, so percentages and lengths fail and leave the output unchanged.
bool parse_scale_factor(float& out, const tool::value& v) {
  if (!v.is_int() && !v.is_float() && !v.is_big_int()) return false;
  out = float(v.get_double());
  return true;
}

void parse_transform_origin(length_triple& x, length_triple& y, tool::slice<tool::value> terms) {
  if (terms.length < 1 || terms.length > 2) return;
  if (!length_from_value(x, terms[0], as_dips)) return;
  if (terms.length == 1) {
    // A single term serves for both axes.
    y = x;
  } else if (!length_from_value(y, terms[1], as_dips)) {
    // By now x already holds the new first term, so it is cleared to avoid pairing it with a y
    // that could not be read.
    x.clear();
  }
}

// A null list gives undefined and an empty one an empty array, which keeps "not set" distinct from
// "none" for scripts.
tool::value transforms_to_value(const transforms* list) {
  if (!list) return tool::value();
  tool::value out = tool::value::make_array(0);
  for (const tool::handle<transform_t>& t : list->items)
    if (t) out.push(t->to_value());
  return out;
}

}  // namespace html
