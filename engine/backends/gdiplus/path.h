// gdi::path: the vector path over a GDI+ graphics path. Segments go straight into the GDI+ path;
// a new path is "sealed" (untouched) until something is added, and sealing an open figure only
// marks it ended. GDI+ paths cannot be combined.
#pragma once

#include "graphics/path.h"
#include "sys/gdiplus/gdiplus.h"

namespace gdi {

class path : public gool::path {
 public:
  path();
  ~path() override;
  path(const path&) = delete;
  path& operator=(const path&) = delete;

  void add_polygon_with_hole(tool::slice<gool::pointf> outer, tool::slice<gool::pointf> inner) override;
  void add_polygon(tool::slice<gool::pointf> points, bool closed) override;
  // Half a pixel right and down, so that GDI+'s whole-pixel centres fall inside the edges.
  void add_rounded_rect(gool::pointf origin, gool::sizef s, gool::sizef tl, gool::sizef tr, gool::sizef br,
                        gool::sizef bl) override;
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
  gool::rectf bounds() const override;
  void set_current_point(gool::pointf p) override { current_ = p; }
  gool::pointf current_point() const override { return current_; }

  GpPath* handle() const { return path_; }
  // The last GDI+ failure of a call on this path (Ok when none failed).
  Status last_status() const { return status_; }

 private:
  void note(Status s) const {
    if (s != Ok) status_ = s;
  }
  void ensure_figure() {
    if (!figure_open_) start_figure(current_, filled_);
  }
  void polygon_figure(tool::slice<gool::pointf> points, bool closed);

  GpPath* path_ = nullptr;
  mutable Status status_ = Ok;
  mutable bool sealed_ = true;
  mutable bool figure_open_ = false;
  bool filled_ = true;
  gool::pointf current_, start_;
};

}  // namespace gdi
