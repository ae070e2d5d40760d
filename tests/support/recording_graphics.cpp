/*
 * Turns drawing calls into short text lines and keeps just enough state to answer questions about
 * them: a path tracks its current point and bounds, a surface its transform, saved transforms and
 * layer count. No pixels are produced. Arguments are formatted by fmt and the small helpers after
 * it, and the line goes to the log of the object that was called, so a path's building steps are
 * read from the path and not from the surface that draws it. The styler logs its arguments first
 * and then sets brushes on the surface it was handed.
 */
#include "support/recording_graphics.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include "graphics/brush.h"

namespace test_support {

std::string fmt(const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  // Output beyond 511 characters is cut, not overflowed; callers with long lists join separately
  // formatted pieces instead.
  vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

namespace {
// %g keeps six significant digits and drops trailing zeros, so 10.0 prints as "10" and 0.25 as
// "0.25"; expected lines in tests must be written the same way.
std::string pt(gool::pointf p) { return fmt("%g,%g", p.x, p.y); }
std::string col(gool::argb c) { return fmt("%08x", c.value()); }
std::string rc(const gool::rect& r) { return fmt("%d,%d,%d,%d", r.left, r.top, r.right, r.bottom); }
std::string rcf(const gool::rectf& r) { return fmt("%g,%g,%g,%g", r.left, r.top, r.right, r.bottom); }
}  // namespace

// The first point becomes a box of zero size, so the origin is not drawn into the bounds. Points
// 10,20 and then 4,30 give 10,20,10,20 and then 4,20,10,30.
void recording_path::note(gool::pointf p) {
  if (!has_points) {
    box = gool::rectf(p.x, p.y, p.x, p.y);
    has_points = true;
    return;
  }
  box.left = std::min(box.left, p.x);
  box.top = std::min(box.top, p.y);
  box.right = std::max(box.right, p.x);
  box.bottom = std::max(box.bottom, p.y);
}

void recording_path::add_polygon(tool::slice<gool::pointf> points, bool closed) {
  std::string s = "polygon(";
  for (size_t i = 0; i < points.length; ++i) {
    if (i) s += ' ';
    s += pt(points.start[i]);
    note(points.start[i]);
  }
  log.push_back(s + (closed ? ";closed)" : ")"));
  // The last point becomes current even for a closed polygon; an empty one logs "polygon()" and
  // leaves the current point and box alone.
  if (points.length) current = points.start[points.length - 1];
}

// Clears the geometry but not the log, which gains a line, nor the fill rule in even_odd.
void recording_path::reset() {
  log.push_back("reset");
  open = has_points = false;
  box = gool::rectf();
  current = gool::pointf();
}

void recording_path::start_figure(gool::pointf p, bool filled) {
  log.push_back("start_figure(" + pt(p) + (filled ? ";filled)" : ")"));
  current = p;
  open = true;
  note(p);
}

void recording_path::move_to(gool::pointf p, bool relative) {
  // Resolved before logging, so the log holds absolute coordinates and does not show that the call
  // was relative: from 10,10 a relative 5,0 logs "move_to(15,10)".
  if (relative) p = p + current;
  log.push_back("move_to(" + pt(p) + ")");
  current = p;
  open = true;
  note(p);
}

void recording_path::line_to(gool::pointf p, bool relative) {
  if (relative) p = p + current;
  log.push_back("line_to(" + pt(p) + ")");
  current = p;
  open = true;
  note(p);
}

void recording_path::arc_segment(gool::pointf c, gool::sizef r, float start, float sweep) {
  log.push_back(fmt("arc_segment(%g,%g,%g,%g,%.4f,%.4f)", c.x, c.y, r.x, r.y, start, sweep));
  // The end point on the ellipse, with angles in radians. Only this point enters the box: a half
  // turn from angle 0 with radii 10,10 about 0,0 ends near -10,0, and the bulge to y = 10 is not
  // counted.
  current = gool::pointf(c.x + r.x * std::cos(start + sweep), c.y + r.y * std::sin(start + sweep));
  note(current);
}

void recording_path::quad_to(gool::pointf end, gool::pointf control, bool relative) {
  // Both offsets count from the point where the curve starts, so current must not change until the
  // end.
  if (relative) {
    end = end + current;
    control = control + current;
  }
  log.push_back("quad_to(" + pt(end) + ";" + pt(control) + ")");
  note(control);
  note(end);
  current = end;
}

void recording_path::cubic_to(gool::pointf end, gool::pointf c1, gool::pointf c2, bool relative) {
  if (relative) {
    end = end + current;
    c1 = c1 + current;
    c2 = c2 + current;
  }
  log.push_back("cubic_to(" + pt(end) + ";" + pt(c1) + ";" + pt(c2) + ")");
  note(c1);
  note(c2);
  note(end);
  current = end;
}

void recording_path::set_even_odd(bool on) {
  even_odd = on;
  log.push_back(on ? "even_odd" : "winding");
}

// The current point stays at the last one given; it does not go back to the start of the figure.
void recording_path::close_figure() {
  log.push_back("close");
  open = false;
}

tool::handle<gool::graphics> recording_application::surface_for(gool::bitmap*, gool::argb, bool) {
  // Each call gives a new surface with an empty log of its own; the bitmap, clear colour and flag
  // are ignored.
  return new recording_graphics();
}

// Called here while the object is still a recording_graphics; from the base destructor, virtual
// calls would no longer reach these overrides.
recording_graphics::~recording_graphics() { before_delete(); }

void recording_graphics::fill_rect_gradient(const gool::brush* b, const gool::rect& r) {
  // A null brush is logged as kind -1.
  log.push_back(fmt("fill_rect_gradient(%d,", b ? b->kind() : -1) + rc(r) + ")");
}
void recording_graphics::fill_path_color(gool::argb c, gool::path*) {
  log.push_back("fill_path_color(" + col(c) + ")");
}
void recording_graphics::fill_round_rect_color(gool::argb c, const gool::rect& r, gool::size radii) {
  log.push_back("fill_round_rect_color(" + col(c) + "," + rc(r) + fmt(",%d,%d)", radii.x, radii.y));
}
void recording_graphics::draw_styled_vline(const gool::rect& r, gool::argb c, int32_t dash, int32_t period,
                                           float) {
  log.push_back("vline(" + rc(r) + "," + col(c) + fmt(",%d,%d)", dash, period));
}
void recording_graphics::draw_styled_hline(const gool::rect& r, gool::argb c, int32_t dash, int32_t period,
                                           float) {
  log.push_back("hline(" + rc(r) + "," + col(c) + fmt(",%d,%d)", dash, period));
}
void recording_graphics::fill_rect_color(gool::argb c, const gool::rect& r) {
  log.push_back("fill_rect_color(" + col(c) + "," + rc(r) + ")");
}
void recording_graphics::stroke_path_color(gool::path*, gool::argb c, float width) {
  log.push_back("stroke_path_color(" + col(c) + fmt(",%g)", width));
}
void recording_graphics::line(gool::pointf a, gool::pointf b) {
  log.push_back("line(" + pt(a) + ";" + pt(b) + ")");
}
void recording_graphics::line_color(gool::pointf a, gool::pointf b, gool::argb c, int32_t width) {
  log.push_back("line_color(" + pt(a) + ";" + pt(b) + ";" + col(c) + fmt(";%d)", width));
}

int recording_graphics::save_state() {
  log.push_back("save_state");
  saved.push_back(m);
  // The index of the entry just pushed, which is also the depth before the call: the first save
  // returns 0.
  return int(saved.size()) - 1;
}
bool recording_graphics::restore_state() {
  // Logged before the check, so an unmatched restore still shows in the log while the transform
  // stays as it was.
  log.push_back("restore_state");
  if (saved.empty()) return false;
  m = saved.back();
  saved.pop_back();
  return true;
}
// Takes a value from save_state and undoes that save and the later ones. After saves returning 0,
// 1 and 2, depth 1 pops two entries and brings back the transform stored by the second save. Each
// pop logs its own "restore_state".
void recording_graphics::restore_state_to(int depth) {
  while (int(saved.size()) > depth && restore_state()) {
  }
}

void recording_graphics::push_layer_path(gool::path*, uint8_t opacity) {
  ++layers;
  log.push_back(fmt("push_layer_path(%d)", opacity));
}
void recording_graphics::push_layer_rect(const gool::rect& r, uint8_t opacity, gool::layer_filter_fn filter) {
  ++layers;
  log.push_back("push_layer_rect(" + rc(r) + fmt(",%d,%s)", opacity, filter ? "filter" : "none"));
}
void recording_graphics::pop_layer() {
  // An unmatched pop is logged too, but the count never drops below zero.
  if (layers) --layers;
  log.push_back("pop_layer");
}

void recording_graphics::set_line_cap(int32_t cap) { log.push_back(fmt("set_line_cap(%d)", cap)); }
void recording_graphics::set_line_join(int32_t join, float miter) {
  log.push_back(fmt("set_line_join(%d,%g)", join, miter));
}
void recording_graphics::set_dash_style(int32_t style) { log.push_back(fmt("set_dash_style(%d)", style)); }
void recording_graphics::set_fill_color(gool::argb c) { log.push_back("set_fill_color(" + col(c) + ")"); }
void recording_graphics::set_fill_mode(int32_t mode) { log.push_back(fmt("set_fill_mode(%d)", mode)); }
void recording_graphics::set_stroke_color(gool::argb c) { log.push_back("set_stroke_color(" + col(c) + ")"); }
void recording_graphics::set_stroke_width(float w) { log.push_back(fmt("set_stroke_width(%g)", w)); }

void recording_graphics::ellipse(gool::pointf c, gool::sizef r, bool stroke, bool fill) {
  // The two last digits are the stroke and fill flags: "10" means stroked but not filled.
  log.push_back("ellipse(" + pt(c) + fmt(";%g,%g;%d%d)", r.x, r.y, stroke, fill));
}
void recording_graphics::rectangle(gool::pointf o, gool::sizef s, bool stroke, bool fill) {
  log.push_back("rectangle(" + pt(o) + fmt(";%g,%g;%d%d)", s.x, s.y, stroke, fill));
}
void recording_graphics::polygon(tool::slice<gool::pointf> points, bool stroke, bool fill) {
  std::string s = "polygon(";
  for (size_t i = 0; i < points.length; ++i) s += (i ? " " : "") + pt(points.start[i]);
  log.push_back(s + fmt(";%d%d)", stroke, fill));
}
void recording_graphics::draw_path(gool::path* p, bool stroke, bool fill) {
  log.push_back(fmt("draw_path(%d%d)", stroke, fill));
  // The cast is unchecked, so p must be a recording_path, as create_path returns here.
  drawn_paths.push_back(static_cast<recording_path*>(p));
}

void recording_graphics::translate(gool::pointf d) {
  log.push_back("translate(" + pt(d) + ")");
  // The new step goes on the left, so it acts on points before the transform already in place:
  // after a scale by 2, translating by 10,0 sends 0,0 to 20,0.
  m = gool::matrix{1, 0, 0, 1, d.x, d.y} * m;
}
void recording_graphics::rotate(float a, gool::pointf c) {
  log.push_back(fmt("rotate(%g;", a) + pt(c) + ")");
  gool::matrix r{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
  // Moves the centre to the origin, turns, and moves it back. A quarter turn about 10,10 takes
  // 20,10 to 10,0, then 0,10, then 10,20.
  m = gool::matrix{1, 0, 0, 1, -c.x, -c.y} * r * gool::matrix{1, 0, 0, 1, c.x, c.y} * m;
}
void recording_graphics::scale(gool::sizef f) {
  log.push_back(fmt("scale(%g,%g)", f.x, f.y));
  m = gool::matrix{f.x, 0, 0, f.y, 0, 0} * m;
}
void recording_graphics::skew(gool::sizef f) {
  log.push_back(fmt("skew(%g,%g)", f.x, f.y));
  // Angles in radians: f.x shifts x in proportion to y, and f.y shifts y in proportion to x.
  m = gool::matrix{1, std::tan(f.y), std::tan(f.x), 1, 0, 0} * m;
}
// Undoes m by removing the offset and applying the inverse 2x2 part, so the determinant must not
// be zero. With scale 2 and offset 10,0, the point 30,8 becomes 20,8 and then 10,4.
gool::pointf recording_graphics::to_world(gool::pointf p) const {
  float d = m.determinant();
  float x = p.x - m.dx, y = p.y - m.dy;
  return {(x * m.m22 - y * m.m21) / d, (y * m.m11 - x * m.m12) / d};
}
void recording_graphics::draw_bitmap_part(gool::image*, const gool::rectf& dst, const gool::rect& src,
                                          uint8_t opacity) {
  log.push_back("draw_bitmap_part(" + rcf(dst) + ";" + rc(src) + fmt(";%d)", opacity));
}

float recording_shape_styler::apply_shape_style(gool::graphics* surface, const html::style*, gool::sizef box,
                                                bool fill_allowed, uint8_t opacity, float scale) {
  log.push_back(fmt("apply_shape_style(%g,%g;%d;%d;%g)", box.x, box.y, fill_allowed, opacity, scale));
  // A given width wins; without one, a shape that may be filled gets no stroke and one that may
  // not gets width 1, so it still shows. At scale 2, a width of 3 gives 6, and none given gives 0
  // or 2.
  float width = (stroke_width > 0 ? stroke_width : fill_allowed ? 0.f : 1.f) * scale;
  if (width > 0) {
    gool::solid_brush b(stroke);
    // The brush is on the stack, so it holds a reference of its own: a matching add and release by
    // the surface must not bring the count to zero and delete it.
    b.add_ref();
    surface->set_stroke_brush(&b, width, 0, 0, 4);
  }
  if (fill_allowed) {
    gool::solid_brush b(stroke);
    b.add_ref();
    surface->set_fill_brush(&b);
  }
  // The scaled width, 0 when no stroke brush was set.
  return width;
}

}  // namespace test_support
