/*
 * Hands a brush to the surface setter for its kind, and gives gradients a hash and an equality
 * that agree. The hash folds stops, kind and geometry once and is then cached; add_stop clears the
 * cache, but writing the public fields directly does not, so these must be settled before the
 * first hash call. The transform enters neither hash nor equality, so a cache keyed on them has to
 * apply it separately.
 */
#include "graphics/brush.h"

#include <cstring>
#include "graphics/graphics.h"
#include "graphics/image/image.h"

namespace gool {

namespace {
// Depends on the order of the calls, so the same stops in another sequence normally give another
// hash.
uint32_t combine(uint32_t seed, uint32_t value) { return (seed >> 2) + value + (seed << 6) + 0x9E3779B9u; }
uint32_t float_bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
}  // namespace

void solid_brush::fill_on(graphics* surface) const { surface->set_fill_color(color); }
void solid_brush::stroke_on(graphics* surface) const { surface->set_stroke_color(color); }

tile_brush::tile_brush(image* img) : tile(img) {}
tile_brush::~tile_brush() = default;
void tile_brush::fill_on(graphics* surface) const { surface->set_fill_image(tile); }

void color_stop_array_resize(tool::array<color_stop>& stops, int count) { stops.size(count); }

void gradient_brush::add_stop(argb c, float position) {
  int n = stops.length();
  color_stop_array_resize(stops, n + 1);
  // Written only if the array really grew, so a failed resize leaves no write past the end.
  if (stops.length() == n + 1) stops[n] = color_stop{c, position};
  hash_cache_ = -1;
}

void gradient_brush::fill_on(graphics* surface) const { surface->set_fill_color(argb::from_value(0)); }
void gradient_brush::stroke_on(graphics* surface) const { surface->set_stroke_color(argb::from_value(0)); }

uint32_t gradient_brush::gradient_hash(const float* geometry, int n) const {
  if (hash_cache_ != -1) return uint32_t(hash_cache_);
  uint32_t seed = combine(0, uint32_t(stops.length()));
  for (const color_stop& s : stops) {
    // A stop without a position hashes as one at 0, matching the comparison in same_stops.
    float p = s.effective_position();
    if (p == 0) p = 0;  // -0 and +0 compare equal, so they hash alike
    // The product wraps at 32 bits. Position 0 leaves the colour word unchanged, while 1.0 (bits
    // 0x3F800000) flips it with 0xC0800000.
    seed = combine(seed, color_word(s.color) ^ (float_bits(p) * 0xFFFFu));
  }
  // Keeps a linear and a radial gradient with the same stops apart.
  seed = combine(seed, uint32_t(kind()));
  for (int i = 0; i < n; ++i) seed = combine(seed, float_bits(geometry[i] == 0 ? 0.f : geometry[i]));
  if (int32_t(seed) == -1) seed = 0;  // -1 marks the empty cache
  hash_cache_ = int32_t(seed);
  return seed;
}

bool gradient_brush::same_stops(const gradient_brush& o) const {
  if (stops.length() != o.stops.length()) return false;
  for (int i = 0; i < stops.length(); ++i) {
    const color_stop& a = stops[i];
    const color_stop& b = o.stops[i];
    if (!(a.color == b.color) || a.effective_position() != b.effective_position()) return false;
  }
  return true;
}

uint32_t linear_brush::hash() const {
  float g[] = {x1, y1, x2, y2};
  return gradient_hash(g, 4);
}
void linear_brush::fill_on(graphics* surface) const { surface->set_fill_linear(this); }
void linear_brush::stroke_on(graphics* surface) const { surface->set_stroke_linear(this); }
bool linear_brush::equals(const brush& other) const {
  // The kind must be checked before the static_cast, which does no check of its own.
  if (other.kind() != BRUSH_LINEAR) return false;
  auto& o = static_cast<const linear_brush&>(other);
  return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && same_stops(o);
}

uint32_t radial_brush::hash() const {
  // The order of the values is free but must stay fixed, as it affects the hash; each field
  // compared in equals belongs here.
  float g[] = {ox, oy, rx, ry, cx, cy};
  return gradient_hash(g, 6);
}
void radial_brush::fill_on(graphics* surface) const { surface->set_fill_radial(this); }
void radial_brush::stroke_on(graphics* surface) const { surface->set_stroke_radial(this); }
bool radial_brush::equals(const brush& other) const {
  if (other.kind() != BRUSH_RADIAL) return false;
  auto& o = static_cast<const radial_brush&>(other);
  return ox == o.ox && oy == o.oy && rx == o.rx && ry == o.ry && cx == o.cx && cy == o.cy && same_stops(o);
}

}  // namespace gool
