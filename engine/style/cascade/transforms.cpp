/*
 * Implements the transform items, the list that holds them and the transition between two lists.
 * Each item multiplies itself onto a matrix, and transforms_matrix runs a whole list that way
 * between a shift to the transform origin and a shift back. For a transition, begin pairs two
 * lists of the same structure and clones the start list; step then has each cloned item compute
 * its state from the fixed start and end items. Items are matched by position, and the kind is
 * tested before a static_cast, so a mismatch compares unequal or leaves the item as it was.
 */
#include "style/cascade/transforms.h"
#include <cmath>
#include <cstring>
#include "base/utf.h"
#include "style/cascade/style_kinds.h"
#include "style/values/length_text.h"
#include "style/values/pixels.h"

namespace html {

// Hashes the bit pattern through memcpy, which avoids reading a float through a pointer of another
// type.
static uint32_t float_hash(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return hash_mix(w);
}
static float lerp(float a, float b, float t) { return a + (b - a) * t; }
// Works in double and rounds halves away from zero: 0.5 radians is 28.65 degrees and gives 29.
static int degrees(float radians) { return int(std::lround(double(radians) * 180.0 / M_PI)); }

static tool::value named_function(const char16_t* name, std::initializer_list<tool::value> args) {
  tool::function_value* f = new tool::function_value(tool::ustring(name));
  for (const tool::value& a : args) f->args.set(a);
  return tool::value::make_function(f);
}

// A length_triple is undefined by default, as the centre of x_rotation shows. The explicit zero
// gives a neutral translation a real unit to interpolate from and to resolve.
x_translation::x_translation() {
  x = length_triple::of(tool::ppx, 0);
  y = length_triple::of(tool::ppx, 0);
}

// Both ends must be translations, since the casts below are unchecked; otherwise x and y stay as
// they are. Each axis is handled on its own, so the two may use different units.
void x_translation::interpolate(const element_context& ctx, const transform_t& from, const transform_t& to,
                                float t) {
  if (from.kind() != TRANSLATION || to.kind() != TRANSLATION) return;
  const auto &a = static_cast<const x_translation&>(from), &b = static_cast<const x_translation&>(to);
  interpolate_length(x, ctx, a.x, b.x, t);
  interpolate_length(y, ctx, a.y, b.y, t);
}

tool::ustring x_translation::to_text() const {
  return tool::ustring(u"translate(") + length_to_string(x) + u"," + length_to_string(y) + u")";
}

tool::value x_translation::to_value() const {
  return named_function(u"translate", {length_to_value(x), length_to_value(y)});
}

// Appends a shift: xform_multiply(m, n) makes m act first and n after it, the order that the rest
// of these functions count on.
static void translate(xform& m, float x, float y) { xform_multiply(m, xform{1, 0, 0, 1, x, y}); }

tool::handle<transform_t> x_translation::neutral() const { return new x_translation(); }

// Copies field by field into a new object instead of copying the resource base. A field added to
// an item therefore has to be added to clone, equal and hash as well.
tool::handle<transform_t> x_translation::clone() const {
  x_translation* t = new x_translation();
  t->x = x;
  t->y = y;
  return t;
}

bool x_translation::equal(const transform_t& other) const {
  if (other.kind() != kind()) return false;
  const x_translation& o = static_cast<const x_translation&>(other);
  return length_equal(x, o.x) && length_equal(y, o.y);
}

// Starting from the kind keeps items of different kinds with the same numbers apart, such as a
// scaling and a skew that both hold 0.5 and 0.5.
uint32_t x_translation::hash() const {
  return hash_combine(hash_combine(kind(), length_hash(x)), length_hash(y));
}

// Lengths are resolved here and not when the item is built, so the same list follows the size of
// the box: an x of 50% is 100 pixels for a width of 200 and 150 for a width of 300. Percentages of
// y are taken from the height.
void x_translation::apply_to(const pixel_resolver& px, float w, float h, xform& m) const {
  translate(m, px.pixels(x, true, w), px.pixels(y, false, h));
}

tool::handle<transform_t> x_rotation::neutral() const { return new x_rotation(); }

tool::handle<transform_t> x_rotation::clone() const {
  x_rotation* r = new x_rotation();
  r->angle = angle;
  r->cx = cx;
  r->cy = cy;
  return r;
}

bool x_rotation::equal(const transform_t& other) const {
  if (other.kind() != kind()) return false;
  const x_rotation& o = static_cast<const x_rotation&>(other);
  return angle == o.angle && length_equal(cx, o.cx) && length_equal(cy, o.cy);
}

uint32_t x_rotation::hash() const {
  return hash_combine(hash_combine(hash_combine(kind(), float_hash(angle)), length_hash(cx)), length_hash(cy));
}

void x_rotation::interpolate(const element_context&, const transform_t& from, const transform_t& to, float t) {
  if (from.kind() != ROTATION || to.kind() != ROTATION) return;
  angle = lerp(static_cast<const x_rotation&>(from).angle, static_cast<const x_rotation&>(to).angle, t);
}

tool::ustring x_rotation::to_text() const { return tool::ustring::format(u"rotate(%d)", degrees(angle)); }

tool::value x_rotation::to_value() const {
  return named_function(u"rotate", {tool::value::make_angle(angle)});
}

// -- scaling

tool::handle<transform_t> x_scaling::neutral() const { return new x_scaling(); }

tool::handle<transform_t> x_scaling::clone() const {
  x_scaling* s = new x_scaling();
  s->sx = sx;
  s->sy = sy;
  return s;
}

bool x_scaling::equal(const transform_t& other) const {
  if (other.kind() != kind()) return false;
  const x_scaling& o = static_cast<const x_scaling&>(other);
  return sx == o.sx && sy == o.sy;
}

uint32_t x_scaling::hash() const {
  return hash_combine(hash_combine(kind(), float_hash(sx)), float_hash(sy));
}

// The factors sit on the diagonal with no shift, so the point at the current origin stays put.
// transforms_matrix has already moved the transform origin there.
void x_scaling::apply_to(const pixel_resolver&, float, float, xform& m) const {
  xform_multiply(m, xform{sx, 0, 0, sy, 0, 0});
}

void x_scaling::interpolate(const element_context&, const transform_t& from, const transform_t& to, float t) {
  if (from.kind() != SCALING || to.kind() != SCALING) return;
  const auto &a = static_cast<const x_scaling&>(from), &b = static_cast<const x_scaling&>(to);
  sx = lerp(a.sx, b.sx, t);
  sy = lerp(a.sy, b.sy, t);
}

tool::ustring x_scaling::to_text() const {
  return tool::ustring::format(u"scale(%f,%f)", double(sx), double(sy));
}

tool::value x_scaling::to_value() const {
  return named_function(u"scale", {tool::value::make_float(sx), tool::value::make_float(sy)});
}

// -- skew

tool::handle<transform_t> x_skew::neutral() const { return new x_skew(); }

tool::handle<transform_t> x_skew::clone() const {
  x_skew* s = new x_skew();
  s->ax = ax;
  s->ay = ay;
  return s;
}

bool x_skew::equal(const transform_t& other) const {
  if (other.kind() != kind()) return false;
  const x_skew& o = static_cast<const x_skew&>(other);
  return ax == o.ax && ay == o.ay;
}

uint32_t x_skew::hash() const { return hash_combine(hash_combine(kind(), float_hash(ax)), float_hash(ay)); }

// The tangent of ax is the share of y added to x: with ax at 45 degrees it is 1, and the point (0,
// 10) goes to (10, 10). The tangent of ay adds x to y in the same way.
void x_skew::apply_to(const pixel_resolver&, float, float, xform& m) const {
  xform_multiply(m, xform{1, std::tan(ay), std::tan(ax), 1, 0, 0});
}

void x_skew::interpolate(const element_context&, const transform_t& from, const transform_t& to, float t) {
  if (from.kind() != SKEW || to.kind() != SKEW) return;
  const auto &a = static_cast<const x_skew&>(from), &b = static_cast<const x_skew&>(to);
  ax = lerp(a.ax, b.ax, t);
  ay = lerp(a.ay, b.ay, t);
}

tool::ustring x_skew::to_text() const {
  return tool::ustring::format(u"skew(%d,%d)", degrees(ax), degrees(ay));
}

tool::value x_skew::to_value() const {
  return named_function(u"skew", {tool::value::make_angle(ax), tool::value::make_angle(ay)});
}

// -- matrix

tool::handle<transform_t> x_matrix::neutral() const { return new x_matrix(); }

tool::handle<transform_t> x_matrix::clone() const {
  x_matrix* c = new x_matrix();
  c->m = m;
  return c;
}

// Compares in double with a tolerance of about 1e-7. Near 1 that is less than the step to the next
// larger float (1.19e-7) but more than the step to the next smaller one (0.6e-7), so it forgives
// only the tiniest rounding, and none between larger numbers.
bool x_matrix::equal(const transform_t& other) const {
  if (other.kind() != kind()) return false;
  const xform& o = static_cast<const x_matrix&>(other).m;
  const float mine[6] = {m.a, m.b, m.c, m.d, m.e, m.f}, theirs[6] = {o.a, o.b, o.c, o.d, o.e, o.f};
  for (int i = 0; i < 6; ++i)
    if (std::fabs(double(mine[i]) - double(theirs[i])) > 1.0000000116860974e-7) return false;
  return true;
}

uint32_t x_matrix::hash() const {
  uint32_t h = kind();
  for (float f : {m.a, m.b, m.c, m.d, m.e, m.f}) h = hash_combine(h, float_hash(f));
  return h;
}

void x_matrix::apply_to(const pixel_resolver&, float, float, xform& target) const {
  xform_multiply(target, m);
}

// A matrix keeps the value it was copied from during a transition.
void x_matrix::interpolate(const element_context&, const transform_t&, const transform_t&, float) {}

// Every number is rounded to an integer, so 0.4 reads as 0 and 0.5 as 1. The text cannot restore
// the matrix; to_value keeps the floats.
tool::ustring x_matrix::to_text() const {
  auto r = [](float f) { return int(std::lround(f)); };
  return tool::ustring::format(u"matrix(%d,%d,%d,%d,%d,%d)", r(m.a), r(m.b), r(m.c), r(m.d), r(m.e), r(m.f));
}

tool::value x_matrix::to_value() const {
  tool::function_value* f = new tool::function_value(tool::ustring(u"matrix"));
  for (float n : {m.a, m.b, m.c, m.d, m.e, m.f}) f->args.set(tool::value::make_float(n));
  return tool::value::make_function(f);
}

void x_rotation::apply_to(const pixel_resolver& px, float w, float h, xform& m) const {
  float c = std::cos(angle), s = std::sin(angle);
  xform rotation{c, s, -s, c, 0, 0};
  // A centre counts only when both lengths have a unit; with one missing, the turn is about the
  // current origin.
  if (cx.unit() && cy.unit()) {
    float x = px.pixels(cx, true, w), y = px.pixels(cy, false, h);
    // Moves the centre to the origin, turns, and moves it back, so the centre itself stays fixed.
    // With centre (10, 0) and 90 degrees, (20, 0) becomes (10, 0), then (0, 10), then (10, 10).
    // The centre is measured from the transform origin, which transforms_matrix has already
    // subtracted.
    translate(m, -x, -y);
    xform_multiply(m, rotation);
    translate(m, x, y);
  } else {
    xform_multiply(m, rotation);
  }
}

// Empty slots stay empty, so the result always passes same_kinds against this list.
tool::handle<transforms> transforms::neutral() const {
  tool::handle<transforms> r = new transforms();
  for (const tool::handle<transform_t>& t : items)
    r->items.push(t ? t->neutral() : tool::handle<transform_t>());
  return r;
}

tool::handle<transforms> transforms::clone() const {
  tool::handle<transforms> r = new transforms();
  for (const tool::handle<transform_t>& t : items)
    r->items.push(t ? t->clone() : tool::handle<transform_t>());
  return r;
}

bool transforms::same_kinds(const transforms& other) const {
  if (items.length() != other.items.length()) return false;
  for (int i = 0; i < items.length(); ++i) {
    const transform_t *a = items[i], *b = other.items[i];
    // Two empty slots match; an empty slot against an item does not.
    if (!a || !b ? a != b : a->kind() != b->kind()) return false;
  }
  return true;
}

bool transforms::equal(const transforms* other) const {
  tool::handle<transforms> neutral_list;
  // The local handle keeps the temporary neutral list alive while the raw pointer is used in the
  // loop.
  if (!other) other = neutral_list = neutral();
  if (items.length() != other->items.length()) return false;
  for (int i = 0; i < items.length(); ++i) {
    const transform_t *mine = items[i], *theirs = other->items[i];
    if (mine == theirs) continue;
    if (!mine || !theirs || !theirs->equal(*mine)) return false;
  }
  return true;
}

uint32_t transforms::hash() const {
  uint32_t g = uint32_t(items.length());
  for (int i = items.length(); i-- > 0;) g = hash_combine(g, items[i] ? items[i]->hash() : 0);
  return g;
}

bool transforms_equal(const transforms* a, const transforms* b) { return a == b || (a && b && a->equal(b)); }

xform transforms_matrix(const transforms& list, const pixel_resolver& px, float w, float h,
                        const length_triple& origin_x, const length_triple& origin_y) {
  xform items;
  // Each item is appended after the ones before it, so the last item in the list touches a point
  // first. For translate(10) scale(2), x = 1 is scaled to 2 and then shifted to 12, not 22.
  for (int i = list.items.length(); i-- > 0;)
    if (list.items[i]) list.items[i]->apply_to(px, w, h, items);
  float ox = origin_x.is_undefined() ? w / 2 : px.pixels(origin_x, true, w);
  float oy = origin_y.is_undefined() ? h / 2 : px.pixels(origin_y, false, h);
  // With the default origin of a box 100 wide, ox is 50: under scale(2), x = 60 becomes 10, then
  // 20, then 70, while x = 50 stays in place.
  xform m{1, 0, 0, 1, -ox, -oy};
  xform_multiply(m, items);
  translate(m, ox, oy);
  return m;
}

bool transforms_transition::begin(const transforms* from, const transforms* to) {
  // Cleared first, so after a false return running is null and step does nothing.
  start = end = running = nullptr;
  if (!from && !to) return false;
  // The neutral list comes in a temporary handle that lasts until the end of this statement, long
  // enough for the new handle to take hold of it. Going from no list to a rotation of 90 degrees
  // thus starts at 0 degrees and is at 45 halfway. The const_cast is only for the handle type;
  // this struct does not modify either list.
  tool::handle<transforms> a = from ? const_cast<transforms*>(from) : to->neutral().ptr();
  tool::handle<transforms> b = to ? const_cast<transforms*>(to) : from->neutral().ptr();
  if (!a->same_kinds(*b) || a->equal(b)) return false;
  start = a;
  end = b;
  // A deep copy, because step overwrites the running items while the start items must keep their
  // values.
  running = a->clone();
  return true;
}

void transforms_transition::step(const element_context& ctx, float t) {
  if (!running) return;
  for (int i = 0; i < running->items.length(); ++i)
    if (running->items[i] && start->items[i] && end->items[i])
      running->items[i]->interpolate(ctx, *start->items[i], *end->items[i], t);
}

}  // namespace html
