/*
 * Parses gradient functions into reference-counted gradient objects, compares and hashes them, and
 * computes the in-between states of a transition. parse_gradient tries the optional geometry
 * arguments first, reads the rest as colour stops and then has resolve_stop_positions fill in the
 * unset positions. The helpers for points, shapes and extents write their results only on success,
 * which lets the parser offer the same argument to the next helper. For a transition,
 * same_structure tells whether two gradients match in form, and the interpolate functions write
 * into a separate running gradient.
 */
#include "style/values/gradient_values.h"
#include <algorithm>
#include <cstring>
#include "graphics/color.h"
#include "graphics/image/filter.h"
#include "style/cascade/style_kinds.h"
#include "style/values/color_functions.h"
#include "style/values/converters.h"
#include "style/values/length_text.h"
#include "style/values/pixels.h"

namespace html {

namespace {

float pos_or_zero(const color_stop& s) { return s.has_position() ? s.position : 0; }
float angle_or_zero(float a) { return std::isinf(a) ? 0 : a; }

uint32_t float_hash(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return hash_mix(w);
}

// Positions go in through pos_or_zero, as in stops_equal, so an unset position and 0 hash alike.
uint32_t stops_hash(uint32_t h, const gradient& g) {
  for (const color_stop& s : g.stops) h = hash_combine(hash_word64(h, s.color), float_hash(pos_or_zero(s)));
  return h;
}

bool stops_equal(const gradient& a, const gradient& b) {
  if (a.stops.length() != b.stops.length()) return false;
  for (int i = 0; i < a.stops.length(); ++i)
    if (a.stops[i].color != b.stops[i].color || pos_or_zero(a.stops[i]) != pos_or_zero(b.stops[i]))
      return false;
  return true;
}

bool stops_transparent(const gradient& g) {
  if (g.stops.is_empty()) return true;
  for (const color_stop& s : g.stops)
    if (gool::color_to_argb(gool::color(s.color)).alpha < 255) return true;
  return false;
}

// Compares only whether the lengths are set, not their values: 10px and 50% match, a set and an
// unset length do not.
bool same_definedness(const length_triple& a, const length_triple& b) {
  return a.is_undefined() == b.is_undefined();
}

tool::value function_named(const char16_t* name) {
  return tool::value::make_function(new tool::function_value(tool::ustring(name)));
}

bool is_word(const tool::value& v, const char16_t* w) {
  return v.is_string() && v.get_chars() == tool::wchars(w);
}
bool is_length_term(const tool::value& v) {
  return v.is_length() ||
         (v.is_function() && v.get_function() && v.get_function()->name() == tool::wchars(u"length"));
}
bool is_color_term(const tool::value& v) { return v.is_color() || is_color_function(v); }

// The value as its list of terms: an array's items, or the value alone.
tool::array<tool::value> terms_of(const tool::value& v) {
  tool::array<tool::value> t;
  if (v.is_array())
    for (int i = 0; i < v.size(); ++i) t.push(v.get_item(i));
  else
    t.push(v);
  return t;
}

bool read_length(length_triple& out, const tool::value& v) {
  return is_length_term(v) && length_from_value(out, v, as_number);
}

// One colour-stop argument; false for anything that is not a stop.
bool read_stop(gradient& g, const tool::value& v) {
  if (v.is_array() && v.size() == 2) {
    tool::value c = v.get_item(0), p = v.get_item(1);
    length_triple at;
    // A position must be a percentage; a stop such as red at 10px is refused, and through
    // parse_gradient that fails the whole gradient.
    if (!is_color_term(c) || !is_length_term(p) || !length_from_value(at, p, as_number) ||
        at.unit() != tool::percent)
      return false;
    gool::color color;
    color_or_none_from_value(color, c);
    // The length holds thousandths of a percent, so 25% arrives as 25000 and becomes 0.25.
    gradient_add_stop(g, float(at.number()) / 1000.0f / 100.0f, color.v);
    return true;
  }
  if (!is_color_term(v)) return false;
  gool::color color;
  color_or_none_from_value(color, v);
  // Infinity marks the position as unset until resolve_stop_positions fills it.
  gradient_add_stop(g, INFINITY, color.v);
  return true;
}

}  // namespace

// -- linear

bool linear_gradient::equal(const gradient& other) const {
  if (other.kind() != kind()) return false;
  const auto& o = static_cast<const linear_gradient&>(other);
  // An unset angle equals 0 here, and the hash follows the same rule.
  return length_equal(x1, o.x1) && length_equal(y1, o.y1) && length_equal(x2, o.x2) &&
         length_equal(y2, o.y2) && angle_or_zero(angle) == angle_or_zero(o.angle) && stops_equal(*this, o);
}

uint32_t linear_gradient::hash() const {
  uint32_t h = hash_mix(uint32_t(kind()));
  for (const length_triple* l : {&x1, &y1, &x2, &y2}) h = hash_combine(h, length_hash(*l));
  return stops_hash(hash_combine(h, float_hash(angle_or_zero(angle))), *this);
}

bool linear_gradient::is_transparent() const { return stops_transparent(*this); }

bool linear_gradient::same_structure(const gradient& other) const {
  if (other.kind() != kind() || other.stops.length() != stops.length()) return false;
  const auto& o = static_cast<const linear_gradient&>(other);
  // Unlike equal, this keeps an unset angle apart from 0, because blending with infinity gives no
  // usable angle.
  return same_definedness(x1, o.x1) && same_definedness(y1, o.y1) && same_definedness(x2, o.x2) &&
         same_definedness(y2, o.y2) && std::isinf(angle) == std::isinf(o.angle);
}

// Copies field by field, so a new field has to be added here as well as in equal and hash.
tool::handle<gradient> linear_gradient::copy() const {
  linear_gradient* g = new linear_gradient();
  g->stops = stops;
  g->x1 = x1;
  g->y1 = y1;
  g->x2 = x2;
  g->y2 = y2;
  g->angle = angle;
  return g;
}

tool::value linear_gradient::to_value() const { return function_named(u"linear-gradient"); }

// -- radial

bool radial_gradient::equal(const gradient& other) const {
  if (other.kind() != kind()) return false;
  const auto& o = static_cast<const radial_gradient&>(other);
  return length_equal(rx, o.rx) && length_equal(ry, o.ry) && length_equal(ex, o.ex) &&
         length_equal(ey, o.ey) && length_equal(cx, o.cx) && length_equal(cy, o.cy) && shape == o.shape &&
         size == o.size && stops_equal(*this, o);
}

uint32_t radial_gradient::hash() const {
  uint32_t h = hash_combine(hash_combine(hash_mix(uint32_t(kind())), uint32_t(shape)), uint32_t(size));
  for (const length_triple* l : {&cx, &cy, &rx, &ry, &ex, &ey}) h = hash_combine(h, length_hash(*l));
  return stops_hash(h, *this);
}

bool radial_gradient::is_transparent() const { return stops_transparent(*this); }

bool radial_gradient::same_structure(const gradient& other) const {
  if (other.kind() != kind() || other.stops.length() != stops.length()) return false;
  const auto& o = static_cast<const radial_gradient&>(other);
  // Shape and size are codes that interpolate_radial does not blend, so they must be the same on
  // both sides.
  return shape == o.shape && size == o.size && same_definedness(cx, o.cx) && same_definedness(cy, o.cy) &&
         same_definedness(rx, o.rx) && same_definedness(ry, o.ry) && same_definedness(ex, o.ex) &&
         same_definedness(ey, o.ey);
}

tool::handle<gradient> radial_gradient::copy() const {
  radial_gradient* g = new radial_gradient();
  g->stops = stops;
  g->shape = shape;
  g->size = size;
  g->cx = cx;
  g->cy = cy;
  g->rx = rx;
  g->ry = ry;
  g->ex = ex;
  g->ey = ey;
  return g;
}

tool::value radial_gradient::to_value() const { return function_named(u"radial-gradient"); }

gradient* shared_null_gradient() {
  static gradient* shared = [] {
    gradient* g = new null_gradient();
    // The extra reference stops the count from falling to zero when the last handle lets go, which
    // would delete the object while the static still points to it.
    g->add_ref();  // held until exit
    return g;
  }();
  return shared;
}

// -- parsing

bool parse_gradient_point(const tool::value& v, length_triple& x_out, length_triple& y_out) {
  tool::array<tool::value> t = terms_of(v);
  if (t.length() > 2 || t.is_empty()) return false;
  length_triple x, y;
  // With "to" the words name where the line ends, so its start lies on the opposite side: "to
  // right" gives x 0% and y 50%, while "right" alone gives x 100% and y 50%.
  bool to = false, y_next = true;
  for (int i = 0; i < t.length(); ++i) {
    const tool::value& term = t[i];
    bool first = i == (to ? 1 : 0);
    if (is_word(term, u"to")) {
      if (i != 0) return false;
      to = true;
    } else if (is_word(term, u"left")) {
      x = percent_length(to ? 100 : 0);
    } else if (is_word(term, u"right")) {
      x = percent_length(to ? 0 : 100);
    } else if (is_word(term, u"top") || is_word(term, u"bottom")) {
      bool top = is_word(term, u"top");
      // The comparison covers four cases: "top" is 0%, "bottom" 100%, "to top" 100% and "to
      // bottom" 0%.
      y = percent_length(top == to ? 100 : 0);
      // After a leading vertical word the next length belongs to x: "top 20%" gives x 20% and y
      // 0%, while "left 20%" gives x 0% and y 20%.
      if (first) y_next = false;
    } else if (is_word(term, u"center")) {
    } else if (is_length_term(term)) {
      length_triple l;
      if (!length_from_value(l, term, as_number)) return false;
      (first || !y_next ? x : y) = l;
    } else {
      return false;
    }
  }
  if (x.is_undefined()) x = percent_length(50);
  if (y.is_undefined()) y = percent_length(50);
  x_out = x;
  y_out = y;
  return true;
}

bool parse_radial_size_keyword(const tool::value& v, int32_t& size) {
  static const struct {
    const char16_t* word;
    int32_t code;
  } words[] = {{u"closest-side", 0},  {u"contain", 0},         {u"closest-corner", 1},
               {u"farthest-side", 2}, {u"farthest-corner", 3}, {u"cover", 3}};
  for (const auto& w : words)
    if (is_word(v, w.word)) {
      size = w.code;
      return true;
    }
  return false;
}

bool parse_radial_shape(const tool::value& v, int32_t& shape_out, int32_t& size_out, length_triple& cx_out,
                        length_triple& cy_out, length_triple& rx_out, length_triple& ry_out) {
  tool::array<tool::value> t = terms_of(v);
  // The variable used counts the terms the shape takes, and 0 after the branches means that no
  // form matched. The work is done on local copies so that a failure leaves the caller's values as
  // they were.
  int n = t.length(), used = 0;
  int32_t shape = shape_out, size = size_out;
  length_triple rx, ry;
  if (n >= 2 && is_word(t[0], u"circle")) {
    if (read_length(rx, t[1])) {
      shape = radial_gradient::EXPLICIT_RADII;
      ry = rx;
      used = 2;
    } else if (t[1].is_string()) {
      if (!parse_radial_size_keyword(t[1], size)) return false;
      shape = radial_gradient::CIRCLE;
      used = 2;
    }
  } else if (n >= 2 && is_word(t[0], u"ellipse")) {
    if (n >= 3 && read_length(rx, t[1]) && read_length(ry, t[2])) {
      shape = radial_gradient::EXPLICIT_RADII;
      used = 3;
    } else if (t[1].is_string()) {
      if (!parse_radial_size_keyword(t[1], size)) return false;
      shape = radial_gradient::ELLIPSE;
      used = 2;
    }
  }
  if (!used) return false;
  length_triple cx, cy;
  // The centre needs both lengths after "at": "circle cover at 30% 40%" has five terms with used
  // at 2, so 4 < 5 holds. Otherwise the caller's centre stays.
  if (used + 2 < n && is_word(t[used], u"at") && read_length(cx, t[used + 1]) && read_length(cy, t[used + 2])) {
    cx_out = cx;
    cy_out = cy;
  }
  shape_out = shape;
  size_out = size;
  if (shape == radial_gradient::EXPLICIT_RADII) {
    rx_out = rx;
    ry_out = ry;
  }
  return true;
}

bool parse_radial_extent(const tool::value& v, int32_t& shape_out, int32_t& size_out, length_triple& rx_out,
                         length_triple& ry_out) {
  tool::array<tool::value> t = terms_of(v);
  if (t.is_empty() || t.length() > 2) return false;
  if (t[0].is_string()) {
    int32_t shape = shape_out, size = 3;
    if (is_word(t[0], u"circle")) shape = radial_gradient::CIRCLE;
    if (is_word(t[0], u"ellipse")) shape = radial_gradient::ELLIPSE;
    if (t.length() != 2 || !parse_radial_size_keyword(t[1], size)) return false;
    shape_out = shape;
    size_out = size;
    return true;
  }
  length_triple rx, ry;
  if (!read_length(rx, t[0])) return false;
  if (t.length() == 2) {
    if (!read_length(ry, t[1])) return false;
  } else {
    ry = rx;
  }
  shape_out = radial_gradient::EXPLICIT_RADII;
  rx_out = rx;
  ry_out = ry;
  return true;
}

bool parse_gradient(tool::handle<gradient>& out, const tool::value& v) {
  if (value_is_none_marker(v)) {
    out = shared_null_gradient();
    return true;
  }
  if (!v.is_function() || !v.get_function()) return false;
  const tool::function_value& f = *v.get_function();
  int n = f.args.size();
  // Three arguments at least also keep the probes below in range: two points can move index to 2,
  // which is still a valid argument for the angle test.
  if (n < 3) return false;
  auto arg = [&](int i) { return f.args.value(i); };
  tool::handle<gradient> g;
  int index = 0;
  if (f.name() == tool::wchars(u"linear-gradient")) {
    tool::handle<linear_gradient> lg = new linear_gradient();
    // A helper that fails has written nothing and index stays, so a colour in this place falls
    // through to the stops.
    if (parse_gradient_point(arg(index), lg->x1, lg->y1)) ++index;
    if (parse_gradient_point(arg(index), lg->x2, lg->y2)) ++index;
    if (arg(index).is_angle()) lg->angle = gool::value_to_angle(arg(index++), 0);
    g = lg.ptr();
  } else if (f.name() == tool::wchars(u"radial-gradient")) {
    tool::handle<radial_gradient> rg = new radial_gradient();
    // This form holds shape, size and centre in one argument. Only when it fails are the centre
    // and the extent tried as separate arguments, and either may be absent.
    if (parse_radial_shape(arg(0), rg->shape, rg->size, rg->cx, rg->cy, rg->rx, rg->ry)) {
      index = 1;
    } else {
      if (parse_gradient_point(arg(index), rg->cx, rg->cy)) ++index;
      if (parse_radial_extent(arg(index), rg->shape, rg->size, rg->rx, rg->ry)) ++index;
    }
    g = rg.ptr();
  } else {
    return false;
  }
  // A bad stop fails the whole value: the handle keeps what it held before.
  for (; index < n; ++index)
    if (!read_stop(*g, arg(index))) return false;
  resolve_stop_positions(*g);
  out = g;
  return true;
}

void gradient_add_stop(gradient& g, float position, uint64_t color) {
  color_stop s;
  s.color = color;
  s.position = position;
  g.stops.push(s);
}

void resolve_stop_positions(gradient& g) {
  tool::array<color_stop>& s = g.stops;
  int n = s.length();
  // b is the lowest position the next stop may take, and a is the index of the last placed stop,
  // or 0 before there is one.
  float b = 0;
  int a = 0;
  for (int i = 0; i < n;) {
    if (s[i].has_position()) {
      // A stop cannot lie before its predecessor: 60% followed by 40% puts both at 60%.
      s[i].position = std::max(s[i].position, b);
      b = s[i].position;
      a = i++;
      continue;
    }
    int end = i;
    while (end < n && !s[end].has_position()) ++end;
    float d;
    if (end < n) {
      d = std::max(s[end].position, b);
    } else {
      // No placed stop follows, so the run ends at the last stop with position 1.
      d = 1;
      end = n - 1;
    }
    // Spreads the run from stop a to stop end. For 0.2, unset, unset, 0.8 the step is 0.6 / 3,
    // which gives 0.4 and 0.6. k starts at 0 so that an unset first stop gets b, which is 0 there.
    // A single unset stop has end equal to a, so the loop is skipped and nothing is divided by
    // zero.
    for (int k = 0; a + k < end; ++k) s[a + k].position = b + float(k) * (d - b) / float(end - a);
    s[end].position = d;
    b = d;
    a = end;
    i = end + 1;
  }
}

// -- interpolation

void interpolate_stops(gradient& running, const gradient& from, const gradient& to, double t) {
  for (int i = 0; i < running.stops.length(); ++i) {
    color_stop f = i < from.stops.length() ? from.stops[i] : color_stop();
    color_stop e = i < to.stops.length() ? to.stops[i] : color_stop();
    color_stop& r = running.stops[i];
    // A start stop without a position leaves the running one as it is. From 0.2 to 0.6 at t 0.5
    // this gives 0.4.
    if (f.has_position()) r.position = float((pos_or_zero(e) - f.position) * t + f.position);
    gool::argb c =
        blend_argb(gool::color_to_argb(gool::color(f.color)), gool::color_to_argb(gool::color(e.color)), t);
    // gool::color::rgb takes the inverse of alpha as its fourth argument, so an opaque 255 is
    // passed as 0.
    r.color = gool::color::rgb(c.red, c.green, c.blue, uint8_t(255 - c.alpha)).v;
  }
  resolve_stop_positions(running);
}

void interpolate_linear(linear_gradient& running, const element_context& ctx, const linear_gradient& from,
                        const linear_gradient& to, double t) {
  interpolate_stops(running, from, to, t);
  interpolate_length(running.x1, ctx, from.x1, to.x1, t);
  interpolate_length(running.y1, ctx, from.y1, to.y1, t);
  interpolate_length(running.x2, ctx, from.x2, to.x2, t);
  interpolate_length(running.y2, ctx, from.y2, to.y2, t);
  // Infinity must not enter the arithmetic: an unset start angle stays unset, and an unset end
  // angle counts as 0.
  running.angle =
      std::isinf(from.angle) ? INFINITY : float((angle_or_zero(to.angle) - from.angle) * t + from.angle);
}

void interpolate_radial(radial_gradient& running, const element_context& ctx, const radial_gradient& from,
                        const radial_gradient& to, double t) {
  // Shape and size are left alone: the running gradient has them from the start one, and
  // same_structure requires them to be equal in both.
  interpolate_stops(running, from, to, t);
  interpolate_length(running.cx, ctx, from.cx, to.cx, t);
  interpolate_length(running.cy, ctx, from.cy, to.cy, t);
  interpolate_length(running.rx, ctx, from.rx, to.rx, t);
  interpolate_length(running.ry, ctx, from.ry, to.ry, t);
  interpolate_length(running.ex, ctx, from.ex, to.ex, t);
  interpolate_length(running.ey, ctx, from.ey, to.ey, t);
}

}  // namespace html
