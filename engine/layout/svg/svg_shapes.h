// Shapes and groups below an SVG root (G, PATH, RECT, CIRCLE, ELLIPSE, LINE, POLYLINE, POLYGON,
// SWITCH, USE): their geometry in user space built from attributes, the transform, fill and stroke
// brushes and stroke settings from the computed style, and the bounding box. Kept in the element's
// layout data and rebuilt only when the style or an attribute changed; painting reads it.
#pragma once
#include <vector>
#include "dom/element.h"
#include "dom/layout_data.h"
#include "graphics/brush.h"
#include "graphics/geom.h"
#include "graphics/path.h"
#include "layout/block_layout.h"

namespace html {

constexpr int FLOW_SVG_SHAPE = 17;

class svg_element_data : public block_layout_data {
 public:
  HALVIR_TYPE_TOKEN(svg_element_data, block_layout_data)
  void drop(view* v) override;
  void attribute_changed() override { dirty = 1; }

  uint8_t dirty = 1;
  const void* used_style = nullptr;
  gool::rectf bbox;  // in the element's own coordinates, before its transform
  tool::handle<gool::path> path;
  gool::matrix transform;
  tool::handle<gool::brush> fill, stroke;
  float stroke_width = 1;
  int32_t line_join = 0;  // 0 miter, 1 bevel, 2 round
  float miter_limit = 4;
  int32_t line_cap = 0;  // 0 butt, 1 square, 2 round
  std::vector<float> dash_array;
  float dash_offset = 0;
  uint8_t opacity = 255;
};

// Its passes size nothing: shapes take no part in box layout.
class svg_element_class : public null_layout_class {
 public:
  int flow_kind() const override { return FLOW_SVG_SHAPE; }
  const char* name() const override { return "block_svg_element"; }
  bool children_ordered_vertically() const override { return false; }
  static const svg_element_class* instance();
};

svg_element_data* svg_element_record(element* el);
// Builds the geometry, brushes and box again when the style or an attribute changed.
void svg_update_geometry(view* v, element* el);
// The bounding box in the element's own coordinates (after the update).
gool::rectf svg_bounding_box(view* v, element* el);

// A length attribute of an SVG element in user units: plain numbers and px as they are,
// percentages of the base, other units through the element's font and resolution. `mode` says how
// a bare number reads (as_fraction: 0.5 is 50%). `def` when absent or unreadable.
float svg_length(view* v, element* el, tool::wchars text, bool horizontal, float base, int mode, float def);
float svg_attribute_length(view* v, element* el, const attribute_list& a, uint32_t name, bool horizontal,
                           float base, float def);

// The element inside the root that the element's xlink:href (or href) names as "#id"; null for
// other references and names that find nothing.
element* svg_referenced(element* root, element* el);

// The matrix of the element's "transform" style in user units; the identity without one.
gool::matrix svg_transform_of(view* v, element* el);

// The stroke dash pattern of a style value: its numbers, an odd list given twice; empty for none.
std::vector<float> svg_dash_pattern(const tool::value& dasharray);

}  // namespace html
