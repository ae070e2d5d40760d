// SVG roots (inline SVG elements and SVG documents): the viewport record refreshed from "width",
// "height", "viewbox" and "preserveaspectratio", the map from user space to the root's box, the
// root's natural size, and its layout class, whose passes size the box and leave the shapes to
// their own geometry.
#pragma once
#include "dom/element.h"
#include "dom/layout_data.h"
#include "graphics/geom.h"

namespace html {

constexpr int FLOW_SVG_ROOT = 16;

class svg_root_class : public layout_class {
 public:
  int flow_kind() const override { return FLOW_SVG_ROOT; }
  const char* name() const override { return "block_svg"; }
  int32_t layout_width(view* v, element* el, int32_t width) const override;
  int32_t layout_height(view* v, element* el, int32_t height) const override;
  void calc_intrinsic_widths(view* v, element* el) const override;
  bool children_ordered_vertically() const override { return false; }

  static const svg_root_class* instance();
};

// The element's viewport record when it is an SVG root; null otherwise.
svg_root_data* svg_root_record(element* el);
// The element itself or its nearest ancestor that is an SVG root; null without one.
element* nearest_svg_root(element* el);

// preserveAspectRatio text to flags (svg_aspect_bits); empty text gives xMidYMid meet.
int32_t svg_aspect_flags(tool::wchars text);
// The flags of the element's preserveAspectRatio attribute.
int32_t svg_aspect_attribute(element* el);
// The map of the viewBox (left, top, right, bottom) into the viewport by the flags; the identity
// for a viewBox without area.
gool::matrix svg_aspect_transform(int32_t flags, const gool::rectf& view_box, const gool::rectf& viewport);
// Reads up to four numbers of a viewBox into x, y, width, height; the count read.
int svg_read_view_box(tool::wchars text, float out[4]);

// Refreshes the record from the root's attributes and style when either changed.
void svg_root_update(view* v, element* root, svg_root_data& r);
// The viewBox size in device pixels; undefined without a positive viewBox.
int32_t svg_natural_width(view* v, element* root);
int32_t svg_natural_height(view* v, element* root);
// The map from user space to the root's box (at 0, 0) of the given size.
gool::matrix svg_root_matrix(const svg_root_data& r, int32_t box_width, int32_t box_height);

}  // namespace html
