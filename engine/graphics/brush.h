// Brushes: small reference-counted paints for fills and strokes (one colour, a linear or radial
// gradient, or an image tile). A surface takes a brush through double dispatch: the brush calls the
// surface's setter for its own kind. Gradients hash and compare so backends can cache one native
// brush per distinct gradient.
#pragma once
#include <cstdint>
#include <limits>
#include "base/array.h"
#include "base/resource.h"
#include "graphics/color.h"
#include "graphics/geom.h"

namespace gool {

class graphics;
class image;

// The colour word of gool::color (red low, 255 - alpha on top) for a straight pixel: hashes mix it.
constexpr uint32_t color_word(argb c) {
  return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16 | uint32_t(255 - c.alpha) << 24;
}

struct color_stop {
  static constexpr float no_position = std::numeric_limits<float>::infinity();
  argb color = argb(0, 0, 0, 255);
  float position = no_position;  // 0..1; +infinity when none was given, read as 0
  float effective_position() const { return position == no_position ? 0.f : position; }
};

enum brush_kind : int {
  BRUSH_GRADIENT_BASE = 0,
  BRUSH_SOLID = 1,
  BRUSH_LINEAR = 2,
  BRUSH_RADIAL = 3,
  BRUSH_TILE = 4
};

class brush : public tool::resource_x<brush> {
 public:
  HALVIR_TYPE_TOKEN(brush, tool::resource)
  tool::chars class_name() const override { return tool::chars("[native x-object]", 17); }

  virtual int kind() const = 0;
  virtual uint32_t hash() const = 0;
  virtual void fill_on(graphics* surface) const = 0;
  virtual void stroke_on(graphics* surface) const = 0;
  virtual matrix get_transform() const { return {}; }
  virtual void set_transform(const matrix&) {}
  virtual bool is_gradient() const { return false; }
  virtual bool equals(const brush& other) const { return this == &other; }
};

class solid_brush : public brush {
 public:
  explicit solid_brush(argb c) : color(c) {}
  argb color;

  int kind() const override { return BRUSH_SOLID; }
  uint32_t hash() const override { return uint32_t(BRUSH_SOLID) + color_word(color); }
  void fill_on(graphics* surface) const override;
  void stroke_on(graphics* surface) const override;
};

class tile_brush : public brush {
 public:
  explicit tile_brush(image* img);
  ~tile_brush() override;
  tool::handle<image> tile;

  int kind() const override { return BRUSH_TILE; }
  uint32_t hash() const override { return BRUSH_TILE; }
  void fill_on(graphics* surface) const override;
  void stroke_on(graphics*) const override {}  // a tile cannot stroke
};

// Grows or shrinks the stops; new ones are opaque black without a position.
void color_stop_array_resize(tool::array<color_stop>& stops, int count);

class gradient_brush : public brush {
 public:
  matrix transform;
  tool::array<color_stop> stops;

  void add_stop(argb c, float position = color_stop::no_position);

  int kind() const override { return BRUSH_GRADIENT_BASE; }
  uint32_t hash() const override { return BRUSH_GRADIENT_BASE; }
  void fill_on(graphics* surface) const override;  // the base kind clears
  void stroke_on(graphics* surface) const override;
  matrix get_transform() const override { return transform; }
  void set_transform(const matrix& m) override { transform = m; }
  bool is_gradient() const override { return true; }

 protected:
  // Stops, kind and geometry folded once; backends look brushes up on every fill and stroke.
  uint32_t gradient_hash(const float* geometry, int n) const;
  bool same_stops(const gradient_brush& other) const;
  mutable int32_t hash_cache_ = -1;
};

class linear_brush : public gradient_brush {
 public:
  linear_brush(float x1_, float y1_, float x2_, float y2_) : x1(x1_), y1(y1_), x2(x2_), y2(y2_) {}
  float x1, y1, x2, y2;

  int kind() const override { return BRUSH_LINEAR; }
  uint32_t hash() const override;
  void fill_on(graphics* surface) const override;
  void stroke_on(graphics* surface) const override;
  bool equals(const brush& other) const override;
};

class radial_brush : public gradient_brush {
 public:
  radial_brush(float cx_, float cy_, float rx_, float ry_) : cx(cx_), cy(cy_), rx(rx_), ry(ry_) {}
  float cx, cy;
  float rx, ry;
  float ox = 0, oy = 0;  // gradient origin, relative to the centre

  int kind() const override { return BRUSH_RADIAL; }
  uint32_t hash() const override;
  void fill_on(graphics* surface) const override;
  void stroke_on(graphics* surface) const override;
  bool equals(const brush& other) const override;
};

}  // namespace gool
