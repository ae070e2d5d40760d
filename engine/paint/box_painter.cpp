/*
 * Paints the decorations of a box: background, foreground, borders and outline, each from a style
 * and a pixel rectangle. Square boxes are filled as plain rectangles; rounded ones are filled
 * through a path, or through a clipping layer when images or generated content must follow the
 * curve. Sides are indexed left, top, right, bottom, and corners clockwise from the top left, in
 * the style arrays and in the widths passed around. paint_styled_part runs the whole sequence for
 * one style, computing the side widths first because both the background's clip and the borders
 * depend on them.
 */
#include "paint/box_painter.h"
#include <algorithm>
#include <cmath>
#include "graphics/color.h"
#include "graphics/path.h"
#include <mutex>
#include "dom/ports/builtin_resources.h"
#include "graphics/image/bitmap.h"
#include "graphics/image/filter.h"
#include "graphics/image/image_reader.h"
#include "layout/block_image.h"
#include "layout/layout_style.h"
#include "paint/backdrop_painter.h"
#include "paint/element_painter.h"
#include "paint/filter_graph.h"
#include "paint/gradient_brushes.h"
#include "paint/shadow_painter.h"
#include "paint/image_layer_painter.h"
#include "style/cascade/style_queries.h"
#include "style/values/layer_values.h"

namespace html {

// The outline style drawn as a soft glow around the border box.
constexpr int32_t OUTLINE_GLOW = 9;

// Resolves a length against `base` on either axis, which is why it is passed as both width and
// height. The clamp keeps the conversion to int32_t defined for huge values; infinity and NaN
// count as 0.
float paint_pixels::pixels(const length_triple& l, bool horizontal, float base) const {
  int32_t b = std::isfinite(base) ? int32_t(std::clamp(base, -1e9f, 1e9f)) : 0;
  return float(to_px(v_, el_, l, {b, b}, horizontal));
}

// A marker stands for a colour to be found elsewhere, so it does not count as present here;
// color_or_text is where markers are resolved.
bool color_present(uint64_t c) {
  tool::color col(c);
  return !col.is_null() && !color_is_marker(c) && !col.is_transparent();
}

// Two steps: a marker falls back to the text colour, and a text colour that is itself a marker
// falls back to black, so a marker is never converted as if it were a colour.
gool::argb color_or_text(const style& s, uint64_t c) {
  if (color_is_marker(c)) c = s.color;
  if (color_is_marker(c)) return gool::argb(0, 0, 0);  // no text colour either: black
  return gool::color_to_argb(tool::color(c));
}

// Negative radii become 0. A corner counts as rounded when both its radii are positive, so 8 by 0
// alone leaves the box square and the callers on their plain rectangle path.
box_radii resolve_radii(const style& s, view* v, element* el, const gool::rect& r) {
  box_radii out;
  corner cs[4];
  paint_pixels px(v, el);
  if (!used_border_radii(s, px, r.width(), r.height(), cs)) return out;
  for (int i = 0; i < 4; ++i) {
    out.c[i] = gool::sizef(float(std::max(cs[i].x, 0)), float(std::max(cs[i].y, 0)));
    if (cs[i].x > 0 && cs[i].y > 0) out.rounded = true;
  }
  return out;
}

namespace {

bool gradient_present(const tool::handle<gradient>& gr) { return gr && gr->stops.length() > 0; }

// An image other than the explicit "none".
bool image_present(const image_layer& l) {
  return l.image.is_set() && l.image.image.ptr() != none_image_record();
}

// The rounded-rectangle path of the rectangle, or null when no corner is rounded.
tool::handle<gool::path> background_area_shape(const style& s, view* v, gool::graphics* g,
                                               const gool::rect& r, element* el) {
  // An empty rectangle or a path that cannot be created also gives null, and the callers then
  // paint the plain rectangle.
  box_radii rr = resolve_radii(s, v, el, r);
  if (!rr.rounded || r.empty()) return nullptr;
  tool::handle<gool::path> p = g->create_path();
  if (!p) return nullptr;
  p->add_rounded_rect(gool::pointf(float(r.left), float(r.top)),
                      gool::sizef(float(r.width()), float(r.height())), rr.c[0], rr.c[1], rr.c[2], rr.c[3]);
  return p;
}

void fill_gradient(gool::graphics* g, view* v, element* el, const gool::rect& r,
                   const tool::handle<gradient>& gr) {
  if (!gradient_present(gr) || r.empty()) return;
  if (tool::handle<gool::brush> b = make_gradient_brush(v, el, r, *gr)) g->fill_rect_gradient(b, r);
}

// Colour, then gradient, into the rectangle.
void paint_background_layers(const style& s, view* v, gool::graphics* g, const gool::rect& r, element* el) {
  if (color_present(s.background_color))
    g->fill_rect_color(gool::color_to_argb(tool::color(s.background_color)), r);
  fill_gradient(g, v, el, r, s.background_gradient);
  // The image comes last, over the colour and the gradient.
  if (image_present(s.background)) paint_image_layer(s, v, g, s.background, r, false, el);
}

void paint_foreground_layers(const style& s, view* v, gool::graphics* g, const gool::rect& r, element* el) {
  if (color_present(s.foreground_color))
    g->fill_rect_color(gool::color_to_argb(tool::color(s.foreground_color)), r);
  fill_gradient(g, v, el, r, s.foreground_gradient);
  // An element with image data or behaviors goes through the image layer even when its style names
  // no foreground image. has_foreground makes the same test, so the two must change together.
  if (image_present(s.foreground) || image_data_of(el) || (el && el->behaviors)) paint_image_layer(s, v, g, s.foreground, r, true, el);
}

// Straight into the rounded path; false when a layer must clip instead (an image is to be drawn).
bool fill_rounded_background(const style& s, view* v, gool::graphics* g, gool::path* p, element* el) {
  // Tested before anything is drawn: on false the caller paints all the layers again under a clip,
  // and a colour already filled would be blended twice.
  if (image_present(s.background)) return false;
  if (color_present(s.background_color)) {
    gool::state_scope keep(g);
    g->set_fill_color(gool::color_to_argb(tool::color(s.background_color)));
    g->draw_path(p, false, true);
  }
  if (gradient_present(s.background_gradient)) {
    gool::rectf b = p->bounds();
    // Rounded outwards so that the brush covers the whole path: edges at 10.4 and 20.2 become 10
    // and 21.
    gool::rect r(int32_t(std::floor(b.left)), int32_t(std::floor(b.top)), int32_t(std::ceil(b.right)),
                 int32_t(std::ceil(b.bottom)));
    tool::handle<gool::brush> brush =
        r.empty() ? nullptr : make_gradient_brush(v, el, r, *s.background_gradient);
    if (brush) {
      gool::state_scope keep(g);
      g->set_fill_brush(brush);
      g->draw_path(p, false, true);
    }
  }
  return true;
}

// Only a width of zero given with a real unit rules a side out; an undefined or keyword width
// still counts, as side_width_of turns an undefined one into medium.
bool side_present(const style& s, int side) {
  int32_t st = s.border_style[size_t(side)];
  if (st == UNDEFINED_VALUE || st == 0) return false;
  const length_triple& w = s.border_width[size_t(side)];
  return !(w.unit() && w.unit() != tool::keyword && w.number() == 0);
}

// Looks at the style alone. paint_square_borders pairs it with the pixel width to decide whether a
// vertical side must give way.
bool side_style_set(const style& s, int side) {
  int32_t st = s.border_style[size_t(side)];
  return is_set(st) && st != 0;
}

void styled_strip(gool::graphics* g, const gool::rect& r, gool::argb c, int32_t bstyle, int32_t w,
                  bool vertical) {
  if (r.empty() || c.alpha == 0) return;
  int32_t dash = 0, period = 0;
  // Styles without a dash pattern are filled solid.
  if (dash_pattern(bstyle, w, dash, period)) {
    if (vertical)
      g->draw_styled_vline(r, c, dash, period, 0);
    else
      g->draw_styled_hline(r, c, dash, period, 0);
  } else {
    g->fill_rect_color(c, r);
  }
}

// The side's width in pixels, never negative. Left and right resolve along the horizontal axis,
// top and bottom along the vertical one. A side without a style, or an axis whose box_sizing is 2,
// takes no room.
int32_t side_width_of(const style& s, view* v, element* el, const gool::rect& b, int side) {
  int32_t st = s.border_style[size_t(side)];
  if (st == UNDEFINED_VALUE || st == 0 || box_sizing(s, side == 0 || side == 2) == 2) return 0;
  length_triple w = s.border_width[size_t(side)];
  if (w.is_undefined()) w = length_triple::of(tool::keyword, LK_MEDIUM);
  return std::max(to_px(v, el, w, {b.width(), b.height()}, side == 0 || side == 2), 0);
}

// The hatch picture of outline style 10 (0) or 11 (1), decoded once for the process, in a colour.
tool::handle<gool::image> coloured_hatch(int k, gool::argb c) {
  static std::mutex lock;
  static tool::handle<gool::image> source[2];
  static bool loaded[2] = {false, false};
  // Held to the end of the function, so the loading and the use of the shared pictures are both
  // serialized between threads.
  std::lock_guard<std::mutex> hold(lock);
  if (!loaded[k]) {
    // Set before the attempt, so a picture that fails to load is not tried again on each paint.
    loaded[k] = true;
    tool::bytes data = builtin_resource(tool::wchars(k == 0 ? u"nwse-hatch.png" : u"nesw-hatch.png"));
    if (data.length) source[k] = gool::load_image_from_bytes(data, tool::string("hatch.png"), nullptr);
  }
  if (!source[k] || !source[k]->is_bitmap()) return nullptr;
  // The colour filter gets a bitmap of its own, because the source is shared by later calls that
  // ask for other colours.
  tool::handle<gool::bitmap> copy(new gool::bitmap(*static_cast<gool::bitmap*>(source[k].ptr())));
  gool::image_filter_colorize(c).apply(copy);
  return tool::handle<gool::image>(copy.ptr());
}

}  // namespace

// For a width of 3, style 2 gives dashes of 3 in a period of 6, and style 3 dashes of 9 in a
// period of 15, a gap of 6. On false the outputs are left as they were.
bool dash_pattern(int32_t border_style, int32_t w, int32_t& dash, int32_t& period) {
  if (w <= 0) return false;
  if (border_style == 2) {
    dash = w, period = 2 * w;
    return true;
  }
  if (border_style == 3) {
    dash = 3 * w, period = 5 * w;
    return true;
  }
  return false;
}

// A backdrop filter counts as a background even without colour, gradient or image, since
// paint_background is what draws it.
bool has_background(const style& s) {
  return color_present(s.background_color) || gradient_present(s.background_gradient) ||
         image_present(s.background) || (s.backdrop_filter && s.backdrop_filter->items.length() > 0);
}

bool has_foreground(const style& s, const element* el) {
  return color_present(s.foreground_color) || gradient_present(s.foreground_gradient) ||
         image_present(s.foreground) || (el && el->behaviors) || image_data_of(const_cast<element*>(el));
}

// Takes the cheapest route that still clips correctly: plain fills for a square box, a direct path
// fill for a rounded one, and a layer when an image or generated content has to be cut at the
// corners. Each layer pushed here is popped on the same route.
void paint_background(const style& s, view* v, gool::graphics* g, const gool::rect& r, element* el,
                      gool::point at) {
  tool::handle<gool::path> shape = background_area_shape(s, v, g, r, el);
  if (el && has_filters(s.backdrop_filter)) {
    // The backdrop has a layer of its own, closed before the element's background is painted over
    // it.
    if (shape) g->push_layer_path(shape, 255);
    paint_backdrop(el, v, g, at, r, s.backdrop_filter);
    if (shape) g->pop_layer();
  }
  bool generated = el && (el->before_element() || el->after_element());
  if (!shape) {
    paint_background_layers(s, v, g, r, el);
    if (generated) element_draw_generated(el, v, g, at, 0);
    return;
  }
  if (generated) {
    g->push_layer_path(shape, 255);
    paint_background_layers(s, v, g, r, el);
    element_draw_generated(el, v, g, at, 0);
    g->pop_layer();
    return;
  }
  if (fill_rounded_background(s, v, g, shape, el)) return;
  g->push_layer_path(shape, 255);
  paint_background_layers(s, v, g, r, el);
  g->pop_layer();
}

void paint_foreground(const style& s, view* v, gool::graphics* g, const gool::rect& r, element* el) {
  // Without a foreground-clip the foreground ignores the rounded corners.
  tool::handle<gool::path> shape;
  if (s.foreground.clip != UNDEFINED_VALUE) shape = background_area_shape(s, v, g, r, el);
  if (!shape) {
    paint_foreground_layers(s, v, g, r, el);
    return;
  }
  g->push_layer_path(shape, 255);
  paint_foreground_layers(s, v, g, r, el);
  g->pop_layer();
}

// In a box of 100 by 50 with sides of 2, the top and bottom strips run the full 100 and the left
// and right ones from 2 to 48, so the corners belong to the top and bottom.
void paint_square_borders(const style& s, gool::graphics* g, const gool::rect& b, const int32_t w[4]) {
  // Left and right first; they give way to the top and bottom sides that draw.
  for (int side : {0, 2, 1, 3}) {
    if (!side_present(s, side) || w[side] <= 0) continue;
    gool::rect r;
    if (side == 0 || side == 2) {
      r = side == 0 ? gool::rect(b.left, b.top, b.left + w[0], b.bottom)
                    : gool::rect(b.right - w[2], b.top, b.right, b.bottom);
      if (w[1] && side_style_set(s, 1)) r.top += w[1];
      if (w[3] && side_style_set(s, 3)) r.bottom -= w[3];
    } else {
      r = side == 1 ? gool::rect(b.left, b.top, b.right, b.top + w[1])
                    : gool::rect(b.left, b.bottom - w[3], b.right, b.bottom);
    }
    styled_strip(g, r, color_or_text(s, s.border_color[size_t(side)]), s.border_style[size_t(side)], w[side],
                 side == 0 || side == 2);
  }
}

// Square boxes draw four separate strips, each with its own colour and style. A rounded box is
// drawn as one ring between an outer and an inner rounded rectangle, in one colour.
void paint_borders(const style& s, view* v, gool::graphics* g, const gool::rect& b, const int32_t w[4],
                   element* el) {
  bool any = false;
  for (int side = 0; side < 4; ++side) any = any || side_present(s, side);
  if (!any) return;
  box_radii outer = resolve_radii(s, v, el, b);
  if (!outer.rounded) {
    paint_square_borders(s, g, b, w);
    return;
  }
  // Inner radii: each corner less the widths of its two sides.
  static const int xs[4] = {0, 2, 2, 0}, ys[4] = {1, 1, 3, 3};
  // A corner radius of 10 by 10 between a left side of 4 and a top side of 2 leaves 6 by 8 inside.
  // A side wider than the radius gives 0, a square inner corner.
  gool::sizef inner[4];
  for (int i = 0; i < 4; ++i)
    inner[i] = gool::sizef(std::max(outer.c[i].x - float(w[xs[i]]), 0.0f),
                           std::max(outer.c[i].y - float(w[ys[i]]), 0.0f));
  gool::rectf o = gool::to_rectf(b);
  gool::rectf in(o.left + float(w[0]), o.top + float(w[1]), o.right - float(w[2]), o.bottom - float(w[3]));
  tool::handle<gool::path> p = g->create_path();
  if (!p) return;
  p->add_rounded_rect(o.origin(), o.dimension(), outer.c[0], outer.c[1], outer.c[2], outer.c[3]);
  // When the sides use up the whole box there is no hole, and the shape is filled entirely.
  if (!in.empty()) p->add_rounded_rect(in.origin(), in.dimension(), inner[0], inner[1], inner[2], inner[3]);
  // With this rule the inner rectangle is a hole whichever way the two outlines run.
  p->set_even_odd(true);
  uint64_t c = COLOR_UNDEFINED;
  // Takes the first side, from the left, with a colour of its own; if none has one, color_or_text
  // falls back to the text colour.
  for (int side = 0; side < 4 && color_is_marker(c); ++side)
    if (!color_is_marker(s.border_color[size_t(side)])) c = s.border_color[size_t(side)];
  gool::argb col = color_or_text(s, c);
  if (col.alpha) g->fill_path_color(col, p);
}

bool has_outline(const style& s) { return is_set(s.outline_style) && s.outline_style != 0; }

namespace {

// The outline's width and its offset from the border box, in pixels.
void outline_metrics(const style& s, view* v, element* el, const gool::rect& b, int32_t& w, int32_t& o) {
  w = to_px(v, el, s.outline_width, {b.width(), b.height()}, true);
  // An undefined width means medium, as for borders.
  if (s.outline_width.is_undefined()) w = to_px(v, el, length_triple::of(tool::keyword, LK_MEDIUM), {}, true);
  o = 0;
  // Without a unit the offset stays 0 and the outline touches the border box.
  if (s.outline_offset.unit()) o = to_px(v, el, s.outline_offset, {b.width(), b.height()}, true);
}

}  // namespace

// The rectangle an outline can touch, for a box at `b`. Width 3 and offset 2 reach 5 pixels out on
// each side; width 3 and offset -5 lie inside the box and reach 0.
gool::rect outline_area(const style& s, view* v, element* el, const gool::rect& b) {
  if (!has_outline(s) || b.empty()) return b;
  int32_t w = 0, o = 0;
  outline_metrics(s, v, el, b, w, o);
  // A glow reaches as far as a shadow blurred by the width and spread by the offset.
  int32_t reach = w < 1 ? 0 : std::max(w + o, 0);
  gool::rect area = b;
  // United with the box, so the result is never smaller than `b`.
  area.unite(b.inflate(reach, reach, reach, reach));
  return area;
}

void paint_outline(const style& s, view* v, gool::graphics* g, const gool::rect& b, element* el) {
  int32_t w = 0, o = 0;
  outline_metrics(s, v, el, b, w, o);
  if (w < 1) return;
  gool::argb c = color_or_text(s, s.outline_color);
  int32_t opacity = fold_opacity(s.opacity);
  // Full opacity skips this step because dividing by 256 would turn an alpha of 255 into 254.
  if (opacity != 255) c.alpha = uint8_t(int32_t(c.alpha) * opacity / 256);
  if (c.alpha == 0) return;
  if (s.outline_style == OUTLINE_GLOW) {
    paint_outline_glow(s, v, g, b, el, w, o, c);
    return;
  }
  // The outline fills the band between these two: `in` is the box moved out by the offset, or
  // inwards when that is negative, and `out` lies one width further.
  gool::rect in = b.inflate(o, o, o, o);
  gool::rect out = in.inflate(w, w, w, w);
  if (s.outline_style == 10 || s.outline_style == 11) {
    tool::handle<gool::image> hatch = coloured_hatch(s.outline_style == 10 ? 0 : 1, c);
    tool::handle<gool::path> p = hatch ? g->create_path() : nullptr;
    // Without the picture or the path nothing is drawn; there is no solid fallback.
    if (!p) return;
    p->add_rect(gool::to_rectf(out));
    p->add_rect(gool::to_rectf(in));
    p->set_even_odd(true);
    g->fill_path_image(hatch, p);
    return;
  }
  box_radii rr = resolve_radii(s, v, el, in);
  if (rr.rounded) {
    // The corners stay concentric: a radius of 8 with offset 2 and width 3 gives 10 inside and 13
    // outside. A negative offset larger than the radius stops at 0.
    gool::sizef ri[4], ro[4];
    for (int i = 0; i < 4; ++i) {
      ri[i] = gool::sizef(std::max(rr.c[i].x + float(o), 0.0f), std::max(rr.c[i].y + float(o), 0.0f));
      ro[i] = gool::sizef(std::max(rr.c[i].x + float(o + w), 0.0f), std::max(rr.c[i].y + float(o + w), 0.0f));
    }
    tool::handle<gool::path> p = g->create_path();
    if (!p) return;
    gool::rectf of = gool::to_rectf(out), inf = gool::to_rectf(in);
    p->add_rounded_rect(of.origin(), of.dimension(), ro[0], ro[1], ro[2], ro[3]);
    if (!inf.empty()) p->add_rounded_rect(inf.origin(), inf.dimension(), ri[0], ri[1], ri[2], ri[3]);
    p->set_even_odd(true);
    g->fill_path_color(c, p);
    return;
  }
  int32_t st = s.outline_style;
  styled_strip(g, gool::rect(out.left, out.top, out.left + w, out.bottom), c, st, w, true);
  styled_strip(g, gool::rect(out.right - w, out.top, out.right, out.bottom), c, st, w, true);
  styled_strip(g, gool::rect(out.left, out.top, out.right, out.top + w), c, st, w, false);
  styled_strip(g, gool::rect(out.left, out.bottom - w, out.right, out.bottom), c, st, w, false);
}

// The background is painted first, then the borders, then the foreground over both. The foreground
// covers the whole box whatever the background's clip is.
void paint_styled_part(const style& s, view* v, gool::graphics* g, const gool::rect& b, element* el) {
  int32_t w[4];
  for (int side = 0; side < 4; ++side) w[side] = side_width_of(s, v, el, b, side);
  gool::rect bg = b;
  // Clip 1 ends the background at the inner edge of the borders and clip 3 at the inner edge of
  // the padding; other values leave it under the borders. A box 100 wide with sides of 2 and
  // paddings of 5 gives 96 and 86.
  if (s.background.clip == 1) {
    bg = b.inflate(-w[0], -w[1], -w[2], -w[3]);
  } else if (s.background.clip == 3) {
    bg = b.inflate(-w[0], -w[1], -w[2], -w[3]);
    // Kept per axis: `h` governs the left and right paddings, `vv` the top and bottom ones.
    bool h = box_sizing(s, true) >= 1, vv = box_sizing(s, false) >= 1;
    // Paddings that box-sizing keeps inside ("auto") take no room of their own here.
    int32_t p[4];
    for (int side = 0; side < 4; ++side)
      p[side] = ((side == 0 || side == 2) ? h : vv)
                    ? 0
                    : to_px(v, el, s.padding[size_t(side)], {b.width(), b.height()}, side == 0 || side == 2);
    bg = bg.inflate(-p[0], -p[1], -p[2], -p[3]);
  }
  // Null is passed for the element so that its own backdrop filter pass and its generated content
  // are not painted with this part.
  if (has_background(s)) paint_background(s, v, g, bg, nullptr, b.origin());
  // The same widths as in the clip above, so the borders meet the background's edge exactly.
  paint_borders(s, v, g, b, w, el);
  paint_foreground(s, v, g, b, el);
}

}  // namespace html
