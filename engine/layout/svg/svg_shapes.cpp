/*
 * Turns an SVG shape's attributes and computed style into the path, brushes, stroke settings,
 * transform and bounding box cached in its layout record. A request for the box runs the update
 * first, which returns at once while the style object is the same and no attribute has marked the
 * record dirty. Otherwise it refreshes the SVG root, whose viewBox is the base for percentages,
 * builds the path by tag and then sets up the paint. Boxes of children are asked for in the same
 * way, so an update can walk down a whole group.
 */
#include "layout/svg/svg_shapes.h"
#include <algorithm>
#include <cmath>
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/tag_table.h"
#include "graphics/ports/application.h"
#include "layout/layout_style.h"
#include "layout/svg/svg_gradients.h"
#include "layout/svg/svg_path_data.h"
#include "layout/svg/svg_root.h"
#include "style/values/length_text.h"
#include "style/values/pixels.h"

namespace html {

namespace {

constexpr uint64_t CURRENT_COLOR = tool::color::null_value + 3;

uint32_t xlink_href() {
  static const uint32_t id = tool::intern_symbol("xlink:href");
  return id;
}

// A colour of the style as pixel bytes; false for none or unset.
bool style_color(const style& s, uint64_t c, gool::argb& out) {
  // The marker for the current colour gives way to the text colour first. If that is a marker too,
  // the next test refuses it, so one replacement is enough and nothing loops.
  if (c == CURRENT_COLOR) c = s.color;
  if (color_is_marker(c) || tool::color(c).is_null() || c == CURRENT_COLOR) return false;
  out = gool::color_to_argb(tool::color(c));
  return true;
}

// Anything outside 0 to 254 counts as opaque, so a negative value hides nothing: -1 and 300 both
// give 255, while 128 stays 128.
uint8_t opacity_byte(int32_t o) { return o < 0 || o >= 255 ? 255 : uint8_t(o); }

class svg_pixels : public pixel_resolver {
 public:
  svg_pixels(view* v, element* el) : v_(v), el_(el) {}
  float pixels(const length_triple& l, bool horizontal, float base) const override {
    // Lengths hold thousandths: 2500 is 2.5 units. In the percentage below, 50% is held as 50000,
    // so a base of 200 gives 200 * 50000 / 100000 = 100.
    if (l.unit() == tool::number || l.unit() == tool::px) return float(l.number()) / 1000.f;
    if (l.unit() == tool::percent) return base * float(l.number()) / 100000.f;
    element_context ctx(v_, el_);
    // The clamp comes before the cast because converting a float outside the range of int32_t is
    // undefined.
    base_size b{int32_t(std::clamp(base, -1e9f, 1e9f)), int32_t(std::clamp(base, -1e9f, 1e9f))};
    html::pixels px(ctx, l, b);
    return horizontal ? px.width_px() : px.height_px();
  }

 private:
  view* v_;
  element* el_;
};

}  // namespace

gool::matrix svg_transform_of(view* v, element* el) {
  const style& s = style_of(v, el);
  if (!s.transforms) return gool::matrix();
  svg_pixels px(v, el);
  length_triple zero = length_triple::make(0, tool::number);
  xform x = transforms_matrix(*s.transforms, px, 0, 0, zero, zero);
  gool::matrix m{x.a, x.b, x.c, x.d, x.e, x.f};
  // One infinite or NaN term would spread to every point mapped through the matrix, so the whole
  // matrix is replaced by the identity.
  if (!std::isfinite(m.m11) || !std::isfinite(m.m12) || !std::isfinite(m.m21) || !std::isfinite(m.m22) ||
      !std::isfinite(m.dx) || !std::isfinite(m.dy))
    return gool::matrix();
  return m;
}

namespace {

// "points": pairs of lengths separated by spaces and commas.
void read_points(view* v, element* el, tool::wchars text, gool::path& p, bool polygon) {
  auto skip = [&] {
    while (text.length && (text[0] == u' ' || text[0] == u',' || text[0] == u'\t' || text[0] == u'\n' ||
                           text[0] == u'\r'))
      ++text;
  };
  // Reads one coordinate and reports false at the end of the text or at something that is no
  // finite length. The base is 0, so a percentage reads as 0.
  auto one = [&](bool horizontal, float& out) {
    skip();
    length_triple l = parse_length_prefix(text);
    if (l.is_undefined()) return false;
    out = svg_pixels(v, el).pixels(l, horizontal, 0);
    return std::isfinite(out);
  };
  gool::pointf first, last;
  bool any = false;
  for (;;) {
    gool::pointf q;
    // x is read before y, and a point counts only when both are there: "0,0 10,0 10" gives two
    // points and drops the last number. Points read before a bad value are kept.
    if (!one(true, q.x) || !one(false, q.y)) break;
    if (!any)
      p.start_figure(q, true), first = q;
    else
      p.line_to(q, false);
    last = q;
    any = true;
  }
  // A polyline that ends exactly where it began is closed as well, so its outline meets in a join
  // there instead of two loose ends.
  if (any && (polygon || (last.x == first.x && last.y == first.y))) p.close_figure();
}

// Builds the path for `tag`, which differs from the element's own tag when a USE borrows a shape.
// Lengths still resolve against `el`, and the attributes come from `a`, which may be a merged
// list.
void shape_geometry(view* v, element* el, uint32_t tag, const attribute_list& a, svg_element_data& d,
                    const style& s, float base_w, float base_h) {
  auto len = [&](uint32_t name, bool horizontal, float def = 0) {
    return svg_attribute_length(v, el, a, name, horizontal, horizontal ? base_w : base_h, def);
  };
  gool::application* app = gool::get_application();
  if (!app) return;
  tool::handle<gool::path> p = app->create_path();
  if (!p) return;
  p->reset();
  // The fill rule reaches only paths, polylines and polygons, whose outlines can cross themselves.
  bool even_odd = kw_or(s.fill_rule, 0) == 1;
  tool::ustring text;
  switch (tag) {
    case TAG_PATH:
      p->set_even_odd(even_odd);
      if (a.get(ATTR_D, text)) parse_svg_path_data(*p, text());
      break;
    case TAG_RECT: {
      float x = len(ATTR_X, true), y = len(ATTR_Y, false), w = len(ATTR_WIDTH, true), h = len(ATTR_HEIGHT, false);
      bool has_rx = a.exist(ATTR_RX), has_ry = a.exist(ATTR_RY);
      if (!has_rx && !has_ry) {
        p->add_rect(gool::pointf(x, y), gool::sizef(w, h));
        break;
      }
      // A radius given alone serves both axes: rx of 5 without ry rounds the corners by 5 and 5.
      float rx = len(has_rx ? ATTR_RX : ATTR_RY, true), ry = len(has_ry ? ATTR_RY : ATTR_RX, false);
      gool::sizef r(rx, ry);
      p->add_rounded_rect(gool::pointf(x, y), gool::sizef(w, h), r, r, r, r);
      break;
    }
    case TAG_CIRCLE:
    case TAG_ELLIPSE: {
      float cx = len(ATTR_CX, true), cy = len(ATTR_CY, false);
      float rx = tag == TAG_CIRCLE ? len(ATTR_R, true) : len(ATTR_RX, true);
      float ry = tag == TAG_CIRCLE ? rx : len(ATTR_RY, false);
      // Two half arcs make the ellipse, since an arc that ends at its own start has no defined
      // shape. With cx 50 and rx 20 the path runs from 30 to 70 and back to 30.
      p->start_figure(gool::pointf(cx - rx, cy), true);
      p->elliptic_arc_to(gool::pointf(cx + rx, cy), gool::sizef(rx, ry), 0, false, true, false);
      p->elliptic_arc_to(gool::pointf(cx - rx, cy), gool::sizef(rx, ry), 0, false, true, false);
      p->close_figure();
      break;
    }
    case TAG_LINE:
      p->start_figure(gool::pointf(len(ATTR_X1, true), len(ATTR_Y1, false)), false);
      p->line_to(gool::pointf(len(ATTR_X2, true), len(ATTR_Y2, false)), false);
      break;
    case TAG_POLYLINE:
    case TAG_POLYGON:
      p->set_even_odd(even_odd);
      if (a.get(ATTR_POINTS, text)) read_points(v, el, text(), *p, tag == TAG_POLYGON);
      break;
    default:
      return;
  }
  // The path is handed over only once complete. The early returns above leave the record with the
  // null path set by the update, as for a USE that names a group.
  d.path = p;
}

// Fill, stroke and stroke settings from the style; the box from the path and the children.
void paint_setup(view* v, element* el, svg_element_data& d, const style& s) {
  float old_width = d.stroke_width;
  d.bbox = gool::rectf();
  if (d.path) {
    gool::rectf b = d.path->bounds();
    d.bbox = gool::rectf(b.left - old_width, b.top - old_width, b.right + old_width, b.bottom + old_width);
  }
  if (overflow_x(s) < 1 && overflow_y(s) < 1)
    for (int i = 0; i < el->children.length(); ++i) {
      element* c = as_element(el->children[i]);
      if (!c || !svg_element_record(c)) continue;
      gool::rectf cb = svg_bounding_box(v, c);
      // An empty box is skipped because it would drag the union to its own position: an empty one
      // at 0, 0 joined with 50..60 would give 0..60.
      if (!(cb.left < cb.right && cb.top < cb.bottom)) continue;
      // While the element has no box of its own, as in a group without a path, the first child's
      // box is taken whole for the same reason.
      if (!(d.bbox.left < d.bbox.right && d.bbox.top < d.bbox.bottom))
        d.bbox = cb;
      else
        d.bbox = gool::rectf(std::min(d.bbox.left, cb.left), std::min(d.bbox.top, cb.top),
                             std::max(d.bbox.right, cb.right), std::max(d.bbox.bottom, cb.bottom));
    }
  d.transform = svg_transform_of(v, el);
  d.opacity = opacity_byte(s.opacity);
  // A gradient reference comes first. When it yields no brush the plain colour is tried, and a
  // null result means that nothing is painted for this part.
  auto brush_of = [&](const tool::string& ref, uint64_t colour, int32_t opacity) -> tool::handle<gool::brush> {
    if (ref.length() && ref != "none" && ref != "inherit")
      if (tool::handle<gool::brush> b = svg_gradient_brush(v, el, tool::chars(ref())); b) return b;
    gool::argb c;
    if (!style_color(s, colour, c)) return nullptr;
    uint8_t o = opacity_byte(opacity);
    // Opacity scales the colour's own alpha: 128 with alpha 255 gives 32640 >> 8 = 127. Full
    // opacity skips this step, as 255 * 255 >> 8 would give 254.
    if (o < 255) c.alpha = uint8_t(o * c.alpha >> 8);
    return new gool::solid_brush(c);
  };
  d.fill = brush_of(s.fill_ref, s.fill, s.fill_opacity);
  d.stroke = brush_of(s.stroke_ref, s.stroke, s.stroke_opacity);
  // The stroke settings return to their defaults first, so nothing from an earlier style survives
  // when the new one leaves a value unset or has no stroke.
  d.stroke_width = 1;
  d.line_cap = d.line_join = 0;
  d.miter_limit = 4;
  d.dash_array.clear();
  d.dash_offset = 0;
  if (d.stroke) {
    if (!s.stroke_width.is_undefined() && s.stroke_width.unit() != tool::keyword) {
      float w = svg_pixels(v, el).pixels(s.stroke_width, true, 0);
      // Zero is a valid width and is kept; a negative or non-finite one falls back to 1.
      d.stroke_width = std::isfinite(w) && w >= 0 ? w : 1;
    }
    d.line_cap = std::clamp(kw_or(s.stroke_linecap, 0), 0, 2);
    d.line_join = std::clamp(kw_or(s.stroke_linejoin, 0), 0, 2);
    if (std::isfinite(s.stroke_miterlimit)) d.miter_limit = s.stroke_miterlimit;
    d.dash_array = svg_dash_pattern(s.stroke_dasharray);
    if (!s.stroke_dashoffset.is_undefined() && s.stroke_dashoffset.unit() != tool::keyword) {
      float o = svg_pixels(v, el).pixels(s.stroke_dashoffset, true, 0);
      d.dash_offset = std::isfinite(o) ? o : 0;
    }
  }
  if (!d.fill && !d.stroke) {
    gool::argb c;
    if (style_color(s, s.color, c)) d.fill = new gool::solid_brush(c);
  }
}

}  // namespace

// Setting dirty matters here: the style object may be the same afterwards, and without the mark
// the next update would return early with no path or brushes.
void svg_element_data::drop(view* v) {
  path = nullptr;
  fill = stroke = nullptr;
  dirty = 1;
  block_layout_data::drop(v);
}

const svg_element_class* svg_element_class::instance() {
  static const svg_element_class c;
  return &c;
}

svg_element_data* svg_element_record(element* el) {
  return el ? tool::type_cast<svg_element_data>(el->layout.ptr()) : nullptr;
}

element* svg_referenced(element* root, element* el) {
  tool::ustring ref;
  if (!el->attributes.get(xlink_href(), ref) && !el->attributes.get(ATTR_HREF, ref)) return nullptr;
  // A lone "#" names nothing, and a reference that doesn't begin with "#" is refused even if it
  // has a fragment further on.
  if (ref.length() < 2 || ref()[0] != u'#') return nullptr;
  return root->find_by_id(ref().sub(1), true, false);
}

float svg_length(view* v, element* el, tool::wchars text, bool horizontal, float base, int mode, float def) {
  length_triple l;
  parse_length(l, text, number_mode(mode));
  // Keywords and flex units have no size in user space, so they count as unreadable.
  if (l.is_undefined() || l.unit() == tool::keyword || l.unit() == tool::flex) return def;
  float f = svg_pixels(v, el).pixels(l, horizontal, base);
  return std::isfinite(f) ? f : def;
}

float svg_attribute_length(view* v, element* el, const attribute_list& a, uint32_t name, bool horizontal, float base,
                           float def) {
  tool::ustring text;
  if (!a.get(name, text)) return def;
  return svg_length(v, el, text(), horizontal, base, as_number, def);
}

std::vector<float> svg_dash_pattern(const tool::value& dasharray) {
  std::vector<float> out;
  if (!dasharray.is_array()) return out;
  // Comma-separated numbers arrive as groups.
  for (int i = 0; i < dasharray.size(); ++i) {
    tool::value item = dasharray.get_item(i);
    // A group such as 5,3 followed by 2 is flattened to 5 3 2; a plain item counts as a group of
    // one.
    int n = item.is_array() ? item.size() : 1;
    for (int k = 0; k < n; ++k) {
      double f = (item.is_array() ? item.get_item(k) : item).get_double(0);
      // A bad or negative entry becomes 0 instead of being left out, which would swap the dashes
      // and gaps after it.
      out.push_back(std::isfinite(f) && f >= 0 ? float(f) : 0.f);
    }
  }
  // An odd list repeats as a whole: 5 3 2 dashes as 5 3 2 5 3 2.
  if (out.size() % 2) out.insert(out.end(), out.begin(), out.end());
  // A pattern of zeros draws a solid line.
  if (std::all_of(out.begin(), out.end(), [](float f) { return f == 0; })) out.clear();
  return out;
}

void svg_update_geometry(view* v, element* el) {
  svg_element_data* d = svg_element_record(el);
  if (!d) return;
  const style& s = style_of(v, el);
  // The style is compared by address, and attribute changes show only through dirty, so both tests
  // are needed.
  if (d->used_style == &s && !d->dirty) return;
  // The record is marked current before the work starts, so a call that comes back to this element
  // during the rebuild returns at once.
  d->used_style = &s;
  d->dirty = 0;
  d->path = nullptr;
  element* root = nearest_svg_root(el);
  svg_root_data* r = svg_root_record(root);
  if (!r) return;
  svg_root_update(v, root, *r);
  // The base for percentages is cut to whole units: a viewBox 100.7 wide counts as 100. The clamp
  // keeps the cast in range.
  float base_w = float(int32_t(std::clamp(r->view_box[2], -1e9f, 1e9f)));
  float base_h = float(int32_t(std::clamp(r->view_box[3], -1e9f, 1e9f)));
  switch (el->tag) {
    // Groups have no path but still go on to the paint setup, which gathers their box from the
    // children.
    case TAG_G:
    case TAG_SWITCH:
      break;
    case TAG_USE: {
      element* target = svg_referenced(root, el);
      // A USE takes the geometry of a shape, never of another USE (which could lead back here).
      if (!target || target == el || target->tag == TAG_USE) break;
      // The USE's own attributes win and the target fills in the rest: x of 5 on the USE and x of
      // 1 with width 10 on the target give x 5, width 10. The paint comes from the style of the
      // USE.
      attribute_list merged(el->attributes);
      for (int i = 0; i < target->attributes.size(); ++i) {
        const attribute_list::entry& a = target->attributes.at(i);
        if (!merged.exist(a.name)) merged.set(a.name, a.value);
      }
      shape_geometry(v, el, target->tag, merged, *d, s, base_w, base_h);
      break;
    }
    case TAG_PATH:
    case TAG_RECT:
    case TAG_CIRCLE:
    case TAG_ELLIPSE:
    case TAG_LINE:
    case TAG_POLYLINE:
    case TAG_POLYGON:
      shape_geometry(v, el, el->tag, el->attributes, *d, s, base_w, base_h);
      break;
    default:
      return;
  }
  paint_setup(v, el, *d, s);
}

gool::rectf svg_bounding_box(view* v, element* el) {
  svg_update_geometry(v, el);
  svg_element_data* d = svg_element_record(el);
  return d ? d->bbox : gool::rectf();
}

}  // namespace html
