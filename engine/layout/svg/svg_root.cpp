/*
 * Sizes an SVG root and maps its view box onto its layout box. svg_root_update reads the size,
 * view box and aspect flags into the root's record, and the sizing functions call it first, so
 * they work from current values. The record keeps sizes at 96 units per inch, and the layout
 * passes convert them to device pixels. svg_root_matrix only reads the record, so an update has to
 * come before it.
 */
#include "layout/svg/svg_root.h"
#include <algorithm>
#include <cmath>
#include "dom/attribute_names.h"
#include "dom/svg_document.h"
#include "layout/layout_style.h"
#include "layout/svg/svg_path_data.h"
#include "style/values/length_text.h"
#include "style/values/pixels.h"

namespace html {

namespace {

resolution_pair dpi_of(view* v) { return v ? v->resolution() : resolution_pair(); }

bool contains_word(const tool::ustring& lower, const char16_t* word) {
  return lower().index_of(tool::wchars(word)) >= 0;
}

// The "width" or "height" attribute in device pixels, else the style's size; 0 when neither gives
// a positive size.
float root_size_px(view* v, element* root, uint32_t attribute, const length_triple& styled, bool horizontal) {
  length_triple l;
  tool::ustring text;
  if (root->attributes.get(attribute, text)) parse_length(l, text(), as_dips);
  // A missing, unreadable or keyword attribute gives way to the style. If the style has no
  // definite length either, the size is 0 and the caller puts its default in place.
  if (l.is_undefined() || l.unit() == tool::keyword) l = styled;
  if (l.is_undefined() || l.unit() == tool::keyword || l.unit() == tool::flex) return 0;
  return float(to_px(v, root, l, {}, horizontal));
}

}  // namespace

const svg_root_class* svg_root_class::instance() {
  static const svg_root_class c;
  return &c;
}

svg_root_data* svg_root_record(element* el) {
  auto* d = el ? tool::type_cast<svg_root_layout_data>(el->layout.ptr()) : nullptr;
  return d ? static_cast<svg_root_data*>(d) : nullptr;
}

// The walk begins at the element itself, so a root is its own nearest root.
element* nearest_svg_root(element* el) {
  for (element* p = el; p; p = p->parent_ptr())
    if (p->flow_kind() == FLOW_SVG_ROOT || p->is_svg_root()) return p;
  return nullptr;
}

// Searches for words anywhere in the text without regard to case. "none" overrides the rest, and
// an axis without min or max is centred, so an empty text means centred on both axes and fitted
// inside.
int32_t svg_aspect_flags(tool::wchars text) {
  tool::ustring lower(text);
  lower.to_lower();
  if (contains_word(lower, u"none")) return SVG_ASPECT_NONE;
  int32_t f = contains_word(lower, u"slice") ? SVG_SLICE : 0;
  f |= contains_word(lower, u"xmin") ? SVG_X_MIN : contains_word(lower, u"xmax") ? SVG_X_MAX : SVG_X_MID;
  f |= contains_word(lower, u"ymin") ? SVG_Y_MIN : contains_word(lower, u"ymax") ? SVG_Y_MAX : SVG_Y_MID;
  return f;
}

gool::matrix svg_aspect_transform(int32_t flags, const gool::rectf& vb, const gool::rectf& vp) {
  float vbw = vb.right - vb.left, vbh = vb.bottom - vb.top;
  // Written as negations so that a NaN size also ends here, with the identity matrix.
  if (!(vbw > 0) || !(vbh > 0)) return gool::matrix();
  float vpw = vp.right - vp.left, vph = vp.bottom - vp.top;
  float sx = vpw / vbw, sy = vph / vbh, tx = vp.left, ty = vp.top;
  if (!(flags & SVG_ASPECT_NONE)) {
    // A 100 by 50 view box in a 200 by 200 viewport has ratios 2 and 4. Fitting takes 2 and leaves
    // 100 spare in height, so centring shifts by 50; slicing takes 4, and the width overflows by
    // 200, which shifts by -100.
    float s = (flags & SVG_SLICE) ? std::max(sx, sy) : std::min(sx, sy);
    sx = sy = s;
    float fx = vpw - vbw * s, fy = vph - vbh * s;
    tx = (flags & SVG_X_MAX) ? vp.left + fx : (flags & SVG_X_MIN) ? vp.left : vp.left + fx * 0.5f;
    ty = (flags & SVG_Y_MAX) ? vp.top + fy : (flags & SVG_Y_MIN) ? vp.top : vp.top + fy * 0.5f;
  }
  // The scaled view box origin is subtracted so that its corner lands on (tx, ty): a left edge of
  // 10 at scale 2 takes off 20.
  return gool::matrix{sx, 0, 0, sy, tx - vb.left * sx, ty - vb.top * sy};
}

int32_t svg_aspect_attribute(element* el) {
  static const uint32_t name = tool::intern_symbol("preserveaspectratio");
  tool::ustring text;
  el->attributes.get(name, text);
  return svg_aspect_flags(text());
}

// Returns how many numbers were read; the entries after the first failure keep their former
// values.
int svg_read_view_box(tool::wchars text, float out[4]) {
  int n = 0;
  while (n < 4 && parse_svg_number(text, out[n])) ++n;
  return n;
}

void svg_root_update(view* v, element* root, svg_root_data& r) {
  const style& s = style_of(v, root);
  // The style's address and the dirty flag form the cache key, so a change of attribute alone is
  // noticed only if dirty is set.
  if (r.used_style == &s && !r.dirty) return;
  r.used_style = &s;
  r.dirty = 0;
  resolution_pair dpi = dpi_of(v);
  float w = root_size_px(v, root, ATTR_WIDTH, s.width, true);
  float h = root_size_px(v, root, ATTR_HEIGHT, s.height, false);
  // Device pixels become units of 1/96 inch: 400 pixels at 192 dpi are 200.
  if (dpi.x > 0) w = w * 96 / float(dpi.x);
  if (dpi.y > 0) h = h * 96 / float(dpi.y);
  r.width = w > 0 && std::isfinite(w) ? w : 100;
  r.height = h > 0 && std::isfinite(h) ? h : 100;
  tool::ustring text;
  if (root->attributes.get(ATTR_VIEWBOX, text)) {
    svg_read_view_box(text(), r.view_box);
    if (r.view_box[2] > 0 && r.view_box[3] > 0) r.aspect = svg_aspect_attribute(root);
  } else {
    // Without a viewBox attribute the root's own size is the view box, so the content scales by
    // the ratio of layout box to size.
    r.view_box[2] = r.width;
    r.view_box[3] = r.height;
  }
}

int32_t svg_natural_width(view* v, element* root) {
  svg_root_data* r = svg_root_record(root);
  if (!r) return UNDEF;
  svg_root_update(v, root, *r);
  if (!(r->view_box[2] > 0)) return UNDEF;
  // The limit is applied in double before the cast, so a huge view box cannot overflow the
  // integer.
  return int32_t(std::min(double(r->view_box[2]) * dpi_of(v).x / 96, double(PIXEL_LIMIT)));
}

int32_t svg_natural_height(view* v, element* root) {
  svg_root_data* r = svg_root_record(root);
  if (!r) return UNDEF;
  svg_root_update(v, root, *r);
  if (!(r->view_box[3] > 0)) return UNDEF;
  return int32_t(std::min(double(r->view_box[3]) * dpi_of(v).y / 96, double(PIXEL_LIMIT)));
}

gool::matrix svg_root_matrix(const svg_root_data& r, int32_t box_width, int32_t box_height) {
  gool::rectf vb(r.view_box[0], r.view_box[1], r.view_box[0] + r.view_box[2], r.view_box[1] + r.view_box[3]);
  return svg_aspect_transform(r.aspect, vb, gool::rectf(0, 0, float(box_width), float(box_height)));
}

void svg_root_class::calc_intrinsic_widths(view* v, element* el) const {
  svg_root_data* r = svg_root_record(el);
  if (!r) return;
  svg_root_update(v, el, *r);
  resolution_pair dpi = dpi_of(v);
  layout_data& d = *el->layout;
  // The root can shrink to nothing, and its own width and height are the upper bounds.
  d.min_width = 0;
  d.max_width = int32_t(std::min(double(r->width) * dpi.x / 96, double(PIXEL_LIMIT)));
  d.min_height = 0;
  d.max_height = int32_t(std::min(double(r->height) * dpi.y / 96, double(PIXEL_LIMIT)));
}

int32_t svg_root_class::layout_width(view* v, element* el, int32_t width) const {
  layout_data& d = *el->layout;
  d.width = std::max(width, 0);
  d.box_width = el->client_box(v).width();
  svg_root_data* r = svg_root_record(el);
  if (!r) return 0;
  svg_root_update(v, el, *r);
  // The height comes from the root's own size and does not follow the given width; the aspect
  // transform takes up any difference in proportion.
  int32_t h = int32_t(std::min(double(r->height) * dpi_of(v).y / 96, double(PIXEL_LIMIT)));
  d.min_height = d.max_height = h;
  return h;
}

// Nothing is fitted here: the box is only recorded, and svg_root_matrix scales the content to a
// box size it is given.
int32_t svg_root_class::layout_height(view* v, element* el, int32_t height) const {
  layout_data& d = *el->layout;
  d.height = std::max(height, 0);
  d.box_height = el->client_box(v).height();
  return d.width;
}

}  // namespace html
