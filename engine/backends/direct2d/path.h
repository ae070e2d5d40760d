// d2d::path: the vector path over a Direct2D path geometry. Segments go into a sink left open on
// the geometry; sealing closes it so the geometry can be drawn, measured and hit-tested. Adding to
// a sealed path streams its figures into a fresh geometry first, so nothing drawn before is lost.
#pragma once

#include "graphics/path.h"
#include "sys/d2d/d2d1.h"

namespace d2d {

class path : public gool::path {
 public:
  path() = default;
  // Wraps a finished geometry (combination results).
  explicit path(ID2D1PathGeometry* geometry);

  void add_polygon_with_hole(tool::slice<gool::pointf> outer, tool::slice<gool::pointf> inner) override;
  void add_polygon(tool::slice<gool::pointf> points, bool closed) override;
  bool contains(gool::pointf p) const override;
  void reset() override;
  void finish() override;
  void start_figure(gool::pointf p, bool filled) override;
  void move_to(gool::pointf p, bool relative) override;
  void line_to(gool::pointf p, bool relative) override;
  void arc_segment(gool::pointf centre, gool::sizef radii, float start, float sweep) override;
  void quad_to(gool::pointf end, gool::pointf control, bool relative) override;
  void cubic_to(gool::pointf end, gool::pointf control1, gool::pointf control2, bool relative) override;
  void set_even_odd(bool even_odd) override;
  void close_figure() override;
  bool no_open_figure() const override { return !figure_open_; }
  void elliptic_arc_to(gool::pointf end, gool::sizef radii, float rotation, bool large_arc, bool sweep,
                       bool relative) override;
  gool::rectf bounds() const override;
  void set_current_point(gool::pointf p) override { current_ = p; }
  gool::pointf current_point() const override { return current_; }
  tool::handle<gool::path> combine(gool::path* other, int mode) override;
  bool copy_to(gool::path* target) const override;

  // Seals and answers the geometry to draw; null when none could be made.
  ID2D1PathGeometry* geometry() const;
  // Figures and segments of the sealed geometry.
  bool is_empty() const;

 private:
  bool open_sink();
  void polygon_figures(tool::slice<gool::pointf> a, tool::slice<gool::pointf> b, bool closed, bool even_odd);
  void ensure_figure() {
    if (!figure_open_) start_figure(current_, filled_);
  }

  // Sealing changes no visible state: the const queries seal on demand.
  mutable sys::com_ptr<ID2D1PathGeometry> geometry_;
  mutable sys::com_ptr<ID2D1GeometrySink> sink_;
  mutable bool sealed_ = true;
  mutable bool figure_open_ = false;
  gool::pointf current_, start_;
  bool filled_ = true;
};

}  // namespace d2d
