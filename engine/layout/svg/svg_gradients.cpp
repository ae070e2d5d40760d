/*
 * Turns a gradient element into a brush for one painted shape. The reference is looked up inside
 * the shape's nearest SVG root, the units choose the base lengths and the origin, the geometry
 * attributes are resolved against these, and the stops are appended last. Geometry, units and
 * transform come from the named gradient itself; only the stops may come from another one.
 */
#include "layout/svg/svg_gradients.h"
#include <algorithm>
#include <cmath>
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "layout/layout_style.h"
#include "layout/svg/svg_root.h"
#include "layout/svg/svg_shapes.h"
#include "style/values/length_text.h"

namespace html {

namespace {

bool finite(gool::pointf p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

void svg_collect_stops(view* v, gool::gradient_brush& brush, element* gradient) {
  for (int i = 0; i < gradient->children.length(); ++i) {
    element* stop = as_element(gradient->children[i]);
    if (!stop || stop->tag != TAG_STOP) continue;
    const style& s = style_of(v, stop);
    // Stays in place when the offset is missing or unreadable, which tells the brush that the stop
    // has no position of its own.
    float offset = gool::color_stop::no_position;
    tool::ustring text;
    if (stop->attributes.get(ATTR_OFFSET, text)) {
      tool::wchars t = text();
      tool::wchars before = t;
      float n = parse_number_prefix(t, NAN);
      if (t.start != before.start && std::isfinite(n)) {
        // "25%" gives 0.25 and "0.25" gives the same; "150%" is clamped to 1.
        if (t.length && t[0] == u'%') n /= 100;
        offset = std::clamp(n, 0.f, 1.f);
      }
    }
    // The stop's colour is held in the style's stroke field. One special value selects the color
    // property instead, and black remains when neither yields a colour.
    uint64_t c = s.stroke;
    gool::argb colour(0, 0, 0);
    if (!color_is_marker(c) && !tool::color(c).is_null() && c != tool::color::null_value + 3)
      colour = gool::color_to_argb(tool::color(c));
    else if (c == tool::color::null_value + 3 && !color_is_marker(s.color) && !tool::color(s.color).is_null())
      colour = gool::color_to_argb(tool::color(s.color));
    int32_t o = s.stroke_opacity;
    // An opacity of 128 on an opaque colour gives 128 * 255 >> 8 = 127; 255 and negative values
    // leave the alpha as it is.
    if (o >= 0 && o < 255) colour.alpha = uint8_t(o * colour.alpha >> 8);
    brush.add_stop(colour, offset);
  }
}

tool::handle<gool::brush> svg_gradient_brush(view* v, element* painted, tool::chars reference) {
  element* root = nearest_svg_root(painted);
  svg_root_data* r = svg_root_record(root);
  if (!r || !reference.length) return nullptr;
  tool::ustring id = tool::utf8_to_ustring(reference);
  element* g = root->find_by_id(id(), true, false);
  if (!g || (g->tag != TAG_LINEARGRADIENT && g->tag != TAG_RADIALGRADIENT)) return nullptr;
  tool::ustring units;
  g->attributes.get(ATTR_GRADIENTUNITS, units);
  bool user_space = units().length && tool::wchars::eq_ci(units(), tool::wchars(u"userspaceonuse"));
  float base_w = r->view_box[2], base_h = r->view_box[3], ox = 0, oy = 0;
  if (!user_space) {
    gool::rectf b = svg_bounding_box(v, painted);
    // A box without area, such as that of a horizontal line, cannot serve as a base, so the view
    // box stays in use without an offset.
    if (b.left < b.right && b.top < b.bottom) {
      base_w = b.right - b.left, base_h = b.bottom - b.top;
      ox = b.left, oy = b.top;
    }
  }
  // The clamp keeps the value within int32_t, where the cast is defined; the cast then drops the
  // fraction, so 33.7 becomes 33.
  base_w = float(int32_t(std::clamp(base_w, -1e9f, 1e9f)));
  base_h = float(int32_t(std::clamp(base_h, -1e9f, 1e9f)));
  int mode = user_space ? as_number : as_fraction;
  // NAN marks an unreadable length, which then falls back like a missing one: a fraction of 0.5 on
  // a base of 200 gives 100.
  auto len = [&](uint32_t name, bool horizontal, float default_fraction) {
    float base = horizontal ? base_w : base_h;
    tool::ustring text;
    if (g->attributes.get(name, text)) {
      float f = svg_length(v, painted, text(), horizontal, base, mode, NAN);
      if (std::isfinite(f)) return f;
    }
    return base * default_fraction;
  };
  // Stops of the gradient xlink:href names, when it names one; else the gradient's own.
  element* stops_from = svg_referenced(root, g);
  if (!stops_from) stops_from = g;

  gool::matrix m = svg_transform_of(v, g);
  tool::handle<gool::gradient_brush> brush;
  if (g->tag == TAG_RADIALGRADIENT) {
    float cx = len(ATTR_CX, true, 0.5f), cy = len(ATTR_CY, false, 0.5f), rr = len(ATTR_R, true, 0.5f);
    auto* rb = new gool::radial_brush(cx + ox, cy + oy, rr, rr);
    rb->transform = m;
    brush = rb;
  } else {
    float x1 = len(ATTR_X1, true, 0), y1 = len(ATTR_Y1, false, 0), x2 = len(ATTR_X2, true, 1),
          y2 = len(ATTR_Y2, false, 0);
    gool::pointf s(x1 + ox, y1 + oy), e(x2 + ox, y2 + oy);
    if (!m.is_identity()) {
      // The points move with the transform, the end along the image of the perpendicular so that
      // the colour bands stay parallel to the transformed bands.
      gool::pointf ms = m.apply(s), me = m.apply(e);
      // (nx, ny) is the transformed perpendicular of the gradient line, and the end loses its part
      // along it. For a skew x' = x + y and a line from (0,0) to (0,10), the end maps to (10,10),
      // the perpendicular to (10,0), k is 1 and the end becomes (0,10).
      float nx = m.m11 * (y2 - y1) + m.m21 * (x1 - x2), ny = m.m12 * (y2 - y1) + m.m22 * (x1 - x2);
      float nn = nx * nx + ny * ny;
      float k = nn > 0 ? ((me.x - ms.x) * nx + (me.y - ms.y) * ny) / nn : 0;
      gool::pointf me2(me.x - k * nx, me.y - k * ny);
      // A transform that yields points that are not finite is ignored, and the untransformed
      // points are used.
      if (finite(ms) && finite(me2)) s = ms, e = me2;
    }
    brush = new gool::linear_brush(s.x, s.y, e.x, e.y);
  }
  svg_collect_stops(v, *brush, stops_from);
  return brush.ptr();
}

}  // namespace html
