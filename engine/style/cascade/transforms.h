// The "transform" list of a computed style and its items. The style-value converters build the
// lists; the style comparison and the transition animator use the list operations here. A
// translation and a rotation place themselves into an element's matrix.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/resource.h"
#include "base/string.h"
#include "base/value.h"
#include "style/values/style_support.h"
#include "style/values/length_triple.h"

namespace html {

class element_context;

// Turns a length into device pixels along one axis, with `base` as the base of percentages. The
// caller binds it to a view and an element.
class pixel_resolver {
 public:
  virtual ~pixel_resolver() = default;
  virtual float pixels(const length_triple& l, bool horizontal, float base) const = 0;
};

// One item of a transform list.
class transform_t : public tool::resource {
 public:
  enum kind_code : uint32_t { TRANSLATION = 0, ROTATION = 1, SCALING = 2, SKEW = 3, MATRIX = 4 };
  virtual uint32_t kind() const = 0;
  // A new item of the same kind that changes nothing.
  virtual tool::handle<transform_t> neutral() const = 0;
  virtual tool::handle<transform_t> clone() const = 0;
  virtual bool equal(const transform_t& other) const = 0;
  virtual uint32_t hash() const = 0;
  // m becomes m followed by this item, for a border box of the given size.
  virtual void apply_to(const pixel_resolver& px, float box_width, float box_height, xform& m) const = 0;
  // This item becomes the state between two items of its kind at progress t (0..1). Lengths of
  // different units meet in a common unit first, which is why the context is needed.
  virtual void interpolate(const element_context& ctx, const transform_t& from, const transform_t& to,
                           float t) = 0;
  // The item as written in a style sheet: angles in whole degrees, matrix numbers rounded.
  virtual tool::ustring to_text() const = 0;
  // The item as a function value for scripts ("translate", "rotate", "scale", "skew", "matrix").
  virtual tool::value to_value() const = 0;
};

class x_translation : public transform_t {
 public:
  length_triple x, y;
  // A new translation is 0 ppx on both axes.
  x_translation();
  uint32_t kind() const override { return TRANSLATION; }
  tool::handle<transform_t> neutral() const override;
  tool::handle<transform_t> clone() const override;
  bool equal(const transform_t& other) const override;
  uint32_t hash() const override;
  void apply_to(const pixel_resolver& px, float box_width, float box_height, xform& m) const override;
  void interpolate(const element_context& ctx, const transform_t& from, const transform_t& to, float t) override;
  tool::ustring to_text() const override;
  tool::value to_value() const override;
};

class x_rotation : public transform_t {
 public:
  float angle = 0;  // radians; positive turns the x axis towards the y axis
  length_triple cx, cy;
  // cx and cy undefined: the rotation turns about the transform origin.
  uint32_t kind() const override { return ROTATION; }
  tool::handle<transform_t> neutral() const override;
  tool::handle<transform_t> clone() const override;
  bool equal(const transform_t& other) const override;
  uint32_t hash() const override;
  void apply_to(const pixel_resolver& px, float box_width, float box_height, xform& m) const override;
  void interpolate(const element_context& ctx, const transform_t& from, const transform_t& to, float t) override;
  tool::ustring to_text() const override;
  tool::value to_value() const override;
};

class x_scaling : public transform_t {
 public:
  float sx = 1, sy = 1;
  uint32_t kind() const override { return SCALING; }
  tool::handle<transform_t> neutral() const override;
  tool::handle<transform_t> clone() const override;
  bool equal(const transform_t& other) const override;
  uint32_t hash() const override;
  void apply_to(const pixel_resolver& px, float box_width, float box_height, xform& m) const override;
  void interpolate(const element_context& ctx, const transform_t& from, const transform_t& to, float t) override;
  tool::ustring to_text() const override;
  tool::value to_value() const override;
};

// ax slants x along y, ay slants y along x (radians).
class x_skew : public transform_t {
 public:
  float ax = 0, ay = 0;
  uint32_t kind() const override { return SKEW; }
  tool::handle<transform_t> neutral() const override;
  tool::handle<transform_t> clone() const override;
  bool equal(const transform_t& other) const override;
  uint32_t hash() const override;
  void apply_to(const pixel_resolver& px, float box_width, float box_height, xform& m) const override;
  void interpolate(const element_context& ctx, const transform_t& from, const transform_t& to, float t) override;
  tool::ustring to_text() const override;
  tool::value to_value() const override;
};

class x_matrix : public transform_t {
 public:
  xform m;
  uint32_t kind() const override { return MATRIX; }
  tool::handle<transform_t> neutral() const override;
  tool::handle<transform_t> clone() const override;
  bool equal(const transform_t& other) const override;
  uint32_t hash() const override;
  void apply_to(const pixel_resolver& px, float box_width, float box_height, xform& m) const override;
  void interpolate(const element_context& ctx, const transform_t& from, const transform_t& to, float t) override;
  tool::ustring to_text() const override;
  tool::value to_value() const override;
};

class transforms : public tool::resource {
 public:
  tool::array<tool::handle<transform_t>> items;

  // A list of the same length whose items are the neutral items of each kind.
  tool::handle<transforms> neutral() const;
  tool::handle<transforms> clone() const;
  // Same number of items, with the same kind at each position.
  bool same_kinds(const transforms& other) const;
  // Same number of equal items; with null, this list against its neutral list.
  bool equal(const transforms* other) const;
  // Folded from the last item to the first.
  uint32_t hash() const;
};

bool transforms_equal(const transforms* a, const transforms* b);

// The matrix of a whole list for a border box at (0, 0): the items act on a point from the last to
// the first, about the transform origin (the lengths, or the box centre where undefined).
xform transforms_matrix(const transforms& list, const pixel_resolver& px, float box_width, float box_height,
                        const length_triple& origin_x, const length_triple& origin_y);

// A running "transform" transition: start and end lists of the same structure and the running list
// that each step sets between them.
struct transforms_transition {
  tool::handle<transforms> start, end, running;
  // False when the property does not animate: both lists missing, different structure, or equal
  // lists. A missing list is replaced by the neutral list of the other.
  bool begin(const transforms* from, const transforms* to);
  void step(const element_context& ctx, float t);
};

}  // namespace html
