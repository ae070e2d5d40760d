// The abstract vector path: figures of lines, Bézier curves and arcs in float coordinates. Each
// rendering backend implements the primitives; the base supplies the shapes built on them (rectangles,
// rounded rectangles, polygons with a hole) and three curve algorithms: the generic arc split into
// quarter turns, the canvas tangent arc and the SVG endpoint-parameterised elliptical arc.
#pragma once
#include "base/array.h"
#include "base/resource.h"
#include "graphics/geom.h"

namespace gool {

enum path_combine_mode : int { PATH_UNION = 0, PATH_INTERSECT = 1, PATH_XOR = 2, PATH_EXCLUDE = 3 };

class path : public tool::resource_x<path> {
 public:
  HALVIR_TYPE_TOKEN(path, tool::resource)
  tool::chars class_name() const override { return tool::chars("[native x-object]", 17); }

  // Even-odd filling, the outer ring filled and closed, the inner ring a second closed figure.
  virtual void add_polygon_with_hole(tool::slice<pointf> outer, tool::slice<pointf> inner);
  virtual void add_polygon(tool::slice<pointf> points, bool closed) = 0;
  virtual void add_rect(pointf origin, sizef s) { add_rect(rectf(origin, s)); }
  virtual void add_rect(const rectf& r);
  // Radii per corner: top-left, top-right, bottom-right, bottom-left.
  virtual void add_rounded_rect(pointf origin, sizef s, sizef tl, sizef tr, sizef br, sizef bl);
  virtual bool contains(pointf p) const = 0;
  virtual void reset() = 0;
  virtual void finish() = 0;
  virtual void start_figure(pointf p, bool filled) = 0;
  virtual void move_to(pointf p, bool relative) = 0;
  virtual void line_to(pointf p, bool relative) = 0;
  virtual void hline_to(float x, bool relative);
  virtual void vline_to(float y, bool relative);
  // An elliptical arc from the current point to centre + radii * (cos, sin)(start + sweep);
  // clockwise for a positive sweep, which stays below half a turn.
  virtual void arc_segment(pointf centre, sizef radii, float start, float sweep) = 0;
  virtual void quad_to(pointf end, pointf control, bool relative) = 0;
  virtual void cubic_to(pointf end, pointf control1, pointf control2, bool relative) = 0;
  virtual void set_even_odd(bool even_odd) = 0;
  virtual void close_figure() = 0;
  virtual bool no_open_figure() const = 0;
  virtual bool has_open_figure() const { return !no_open_figure(); }
  // The SVG arc: rotation in radians.
  virtual void elliptic_arc_to(pointf end, sizef radii, float rotation, bool large_arc, bool sweep,
                               bool relative);
  virtual rectf bounds() const = 0;
  virtual void set_current_point(pointf) {}
  virtual pointf current_point() const = 0;
  virtual tool::handle<path> combine(path* /*other*/, int /*mode*/) { return nullptr; }
  // Repeats this path's figures and fill rule into `target`, a path of another backend (paths made
  // by the process's application reach the surfaces of whichever backend draws); false when this
  // path cannot.
  virtual bool copy_to(path* /*target*/) const { return false; }

  // Angles in radians; quarter turns, then the remainder.
  void add_arc(pointf centre, sizef radii, float start, float sweep);
  // The canvas arcTo: a line to the tangent point, then the arc of the radius toward `end`.
  void arc_to(pointf corner, pointf end, float radius);
  static double signed_angle(double ux, double uy, double vx, double vy);
};

}  // namespace gool
