// Gradients of the background and foreground layers: the linear, radial and null ("none") kinds,
// the parser of the linear-gradient() and radial-gradient() functions with their colour stops, the
// spreading of unset stop positions, and the interpolation a running gradient transition uses.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "base/value.h"
#include "style/cascade/style_attachments.h"
#include "style/values/element_context.h"
#include "style/values/length_triple.h"

namespace html {

// x1, y1 the start of the gradient line in the box, x2, y2 its extent, angle its direction.
class linear_gradient : public gradient {
 public:
  HALVIR_TYPE_TOKEN(linear_gradient, tool::resource)
  tool::chars class_name() const override { return tool::chars("linear_gradient", 15); }
  length_triple x1, y1, x2, y2;
  float angle = INFINITY;  // radians; +infinity while unset

  int32_t kind() const override { return LINEAR; }
  bool equal(const gradient& other) const override;
  uint32_t hash() const override;
  bool is_transparent() const override;
  bool same_structure(const gradient& other) const override;
  tool::handle<gradient> copy() const override;
  tool::value to_value() const override;
};

class radial_gradient : public gradient {
 public:
  HALVIR_TYPE_TOKEN(radial_gradient, tool::resource)
  tool::chars class_name() const override { return tool::chars("radial_gradient", 15); }
  enum shape_code : int32_t { EXPLICIT_RADII = 0, CIRCLE = 1, ELLIPSE = 2 };
  enum size_code : int32_t { CLOSEST_SIDE = 0, CLOSEST_CORNER = 1, FARTHEST_SIDE = 2, FARTHEST_CORNER = 3 };
  int32_t shape = ELLIPSE;
  int32_t size = FARTHEST_CORNER;
  length_triple cx, cy;  // the centre
  length_triple rx, ry;  // the radii of shape 0
  length_triple ex, ey;  // kept for painting; no parser sets them

  int32_t kind() const override { return RADIAL; }
  bool equal(const gradient& other) const override;
  uint32_t hash() const override;
  bool is_transparent() const override;
  bool same_structure(const gradient& other) const override;
  tool::handle<gradient> copy() const override;
  tool::value to_value() const override;
};

// The explicit "none": no stops.
class null_gradient : public gradient {
 public:
  HALVIR_TYPE_TOKEN(null_gradient, tool::resource)
  tool::chars class_name() const override { return tool::chars("null_gradient", 13); }
  int32_t kind() const override { return NONE; }
  bool equal(const gradient& other) const override { return other.kind() == NONE; }
  uint32_t hash() const override { return 0x6A09E667u; }
  bool is_transparent() const override { return true; }
  bool same_structure(const gradient& other) const override { return other.kind() == NONE; }
  tool::handle<gradient> copy() const override { return new null_gradient(); }
  tool::value to_value() const override { return tool::value(); }
};

// The one process-wide "none" gradient, kept until exit.
gradient* shared_null_gradient();

// A gradient function (or the none marker) into the handle. On failure the handle keeps its
// previous gradient, also when the function fails half-way through its stops.
bool parse_gradient(tool::handle<gradient>& out, const tool::value& v);
// One or two keywords or lengths, optionally after "to"; x and y change only on success, and a
// side not given becomes 50%.
bool parse_gradient_point(const tool::value& v, length_triple& x, length_triple& y);
// "circle <length>", "circle <size>", "ellipse <length> <length>", "ellipse <size>", each
// optionally followed by "at <x> <y>".
bool parse_radial_shape(const tool::value& v, int32_t& shape, int32_t& size, length_triple& cx,
                        length_triple& cy, length_triple& rx, length_triple& ry);
// The older form: "circle"/"ellipse" with a size keyword, or one or two radii.
bool parse_radial_extent(const tool::value& v, int32_t& shape, int32_t& size, length_triple& rx,
                         length_triple& ry);
bool parse_radial_size_keyword(const tool::value& v, int32_t& size);

void gradient_add_stop(gradient& g, float position, uint64_t color);
// Every stop gets a position: the first defaults to 0, the last to 1, unset ones spread evenly
// between their neighbours, and positions never decrease.
void resolve_stop_positions(gradient& g);

// The running gradient (a copy of the start one, of the same structure as both) becomes the state
// between from and to at t: stop colours and positions, then the geometry.
void interpolate_stops(gradient& running, const gradient& from, const gradient& to, double t);
void interpolate_linear(linear_gradient& running, const element_context& ctx, const linear_gradient& from,
                        const linear_gradient& to, double t);
void interpolate_radial(radial_gradient& running, const element_context& ctx, const radial_gradient& from,
                        const radial_gradient& to, double t);

}  // namespace html
