// The "transform" list of a computed style and its items. The style-value converters build the
// lists; the style comparison and the transition animator use the list operations here. A
// translation and a rotation place themselves into an element's matrix.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/resource.h"
#include "style/values/style_support.h"
#include "style/values/length_triple.h"

namespace html {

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
};

class x_translation : public transform_t {
 public:
  length_triple x, y;
  uint32_t kind() const override { return TRANSLATION; }
  tool::handle<transform_t> neutral() const override;
  tool::handle<transform_t> clone() const override;
  bool equal(const transform_t& other) const override;
  uint32_t hash() const override;
  void apply_to(const pixel_resolver& px, float box_width, float box_height, xform& m) const override;
};

class x_rotation : public transform_t {
 public:
  float angle = 0;  // radians; positive turns the x axis towards the y axis
  length_triple cx, cy;
  uint32_t kind() const override { return ROTATION; }
  tool::handle<transform_t> neutral() const override;
  tool::handle<transform_t> clone() const override;
  bool equal(const transform_t& other) const override;
  uint32_t hash() const override;
  void apply_to(const pixel_resolver& px, float box_width, float box_height, xform& m) const override;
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

}  // namespace html
