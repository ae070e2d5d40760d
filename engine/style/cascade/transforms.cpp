#include "style/cascade/transforms.h"
#include <cmath>
#include <cstring>
#include "style/cascade/style_kinds.h"

namespace html {

static void translate(xform& m, float x, float y) { xform_multiply(m, xform{1, 0, 0, 1, x, y}); }

tool::handle<transform_t> x_translation::neutral() const { return new x_translation(); }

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

uint32_t x_translation::hash() const {
  return hash_combine(hash_combine(kind(), length_hash(x)), length_hash(y));
}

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
  uint32_t w;
  std::memcpy(&w, &angle, sizeof w);
  return hash_combine(hash_combine(hash_combine(kind(), hash_mix(w)), length_hash(cx)), length_hash(cy));
}

void x_rotation::apply_to(const pixel_resolver& px, float w, float h, xform& m) const {
  float c = std::cos(angle), s = std::sin(angle);
  xform rotation{c, s, -s, c, 0, 0};
  if (cx.unit() && cy.unit()) {
    float x = px.pixels(cx, true, w), y = px.pixels(cy, false, h);
    translate(m, -x, -y);
    xform_multiply(m, rotation);
    translate(m, x, y);
  } else {
    xform_multiply(m, rotation);
  }
}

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
    if (!a || !b ? a != b : a->kind() != b->kind()) return false;
  }
  return true;
}

bool transforms::equal(const transforms* other) const {
  tool::handle<transforms> neutral_list;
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

}  // namespace html
