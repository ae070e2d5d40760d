// A drawing surface and a path that record the calls made on them as text lines, so tests can
// check what the generic drawing algorithms and vector images ask of a backend. Also a fake
// application (paths and surfaces of this kind) and a shape styler that logs its arguments.
#pragma once
#include <string>
#include <vector>
#include "graphics/graphics.h"
#include "graphics/path.h"
#include "graphics/ports/application.h"
#include "graphics/ports/shape_style.h"

namespace test_support {

using call_log = std::vector<std::string>;

// printf into a std::string; floats print with %g.
std::string fmt(const char* format, ...);

// A path that logs each building call and tracks only the current point, the open flag and the
// bounds. The segments themselves are not stored, so tests read the shape from the log.
class recording_path : public gool::path {
 public:
  // In call order, and only ever appended to; a test that reuses a path has to clear it itself.
  call_log log;
  // The base for relative coordinates, in absolute terms.
  gool::pointf current;
  // Set by start_figure, move_to and line_to, cleared by close_figure and reset. Arcs, curves and
  // polygons leave it unchanged.
  bool open = false;
  bool even_odd = false;
  // Tells an empty box from one holding a single point, since both have no extent.
  bool has_points = false;
  gool::rectf box;  // bounds of every point given, control points included

  void add_polygon(tool::slice<gool::pointf> points, bool closed) override;
  // No hit testing: the answer is false even for a point inside the figure.
  bool contains(gool::pointf) const override { return false; }
  void reset() override;
  void finish() override { log.push_back("finish"); }
  void start_figure(gool::pointf p, bool filled) override;
  void move_to(gool::pointf p, bool relative) override;
  void line_to(gool::pointf p, bool relative) override;
  void arc_segment(gool::pointf centre, gool::sizef radii, float start, float sweep) override;
  void quad_to(gool::pointf end, gool::pointf control, bool relative) override;
  void cubic_to(gool::pointf end, gool::pointf c1, gool::pointf c2, bool relative) override;
  void set_even_odd(bool on) override;
  void close_figure() override;
  bool no_open_figure() const override { return !open; }
  gool::rectf bounds() const override { return box; }
  gool::pointf current_point() const override { return current; }

 private:
  // Grows the box to take in p, which must already be absolute.
  void note(gool::pointf p);
};

// Hands out recording objects, so code that creates its paths or surfaces through the application
// is recorded as well.
class recording_application : public gool::application {
 public:
  // A new path per call, with its own empty log.
  tool::handle<gool::path> create_path() override { return new recording_path(); }
  tool::handle<gool::graphics> surface_for(gool::bitmap* target, gool::argb clear, bool flag) override;
};

// Logs every primitive; keeps the transform so world/device conversions answer, and the paths it
// was asked to draw so their own logs can be read.
class recording_graphics : public gool::graphics {
 public:
  explicit recording_graphics(bool transparent = false) : gool::graphics(transparent) {}
  ~recording_graphics() override;

  // The surface's own calls in order. Queries such as get_transform and to_device add nothing, and
  // neither do transform, reset_transform and set_offset.
  call_log log;
  // Filled by draw_path alone, in drawing order, with a path drawn twice listed twice. The handles
  // keep the paths alive after the drawing code lets go of them; fill_path_color and
  // stroke_path_color do not add theirs.
  std::vector<tool::handle<recording_path>> drawn_paths;
  // What needs_seam_cover answers; a test sets it to choose the branch taken by the code that
  // asks.
  bool seam_cover = false;
  // Part of the surface, so the pointer from application() is valid only as long as the surface
  // is.
  recording_application app;
  // Maps local points to device points: to_device applies it and to_world inverts it.
  gool::matrix m;
  // Transforms only: restoring a state does not bring back the layer count or any pen or fill
  // setting.
  std::vector<gool::matrix> saved;
  // Layers pushed and not yet popped, by path or by rectangle alike.
  int layers = 0;

  void fill_rect_gradient(const gool::brush* gradient, const gool::rect& r) override;
  // Only the name is logged here, as in the other one-line overrides for images, gradients and
  // dash patterns; a test can check that the call came, not with what.
  void fill_path_image(gool::image*, gool::path*) override { log.push_back("fill_path_image"); }
  void fill_path_color(gool::argb c, gool::path*) override;
  void fill_round_rect_color(gool::argb c, const gool::rect& r, gool::size radii) override;
  void fill_rect_color(gool::argb c, const gool::rect& r) override;
  void stroke_path_color(gool::path*, gool::argb c, float width) override;
  // Logged, then drawn as every surface draws it.
  void draw_text_layout(gool::text_layout* t, gool::pointf at, gool::argb c) override {
    // Logged before the base class draws, so whatever lines that drawing adds follow this one.
    log.push_back("draw_text_layout");
    gool::graphics::draw_text_layout(t, at, c);
  }
  using gool::graphics::draw_text_layout;
  // vline(rect,colour,dash,period)
  void draw_styled_vline(const gool::rect& r, gool::argb c, int32_t dash, int32_t period, float) override;
  void draw_styled_hline(const gool::rect& r, gool::argb c, int32_t dash, int32_t period, float) override;
  void line(gool::pointf a, gool::pointf b) override;
  void line_color(gool::pointf a, gool::pointf b, gool::argb c, int32_t width) override;
  // Must stay a recording_path, because draw_path casts to that type without a check.
  tool::handle<gool::path> create_path() override { return new recording_path(); }
  gool::application* application() override { return &app; }
  // The offset is dropped and a default point returned as the previous one, so drawing that relies
  // on it is logged unshifted.
  gool::point set_offset(gool::point) override { return {}; }
  bool needs_seam_cover() const override { return seam_cover; }
  int save_state() override;
  bool restore_state() override;
  void restore_state_to(int depth) override;
  void push_layer_path(gool::path*, uint8_t opacity) override;
  void push_layer_rect(const gool::rect& r, uint8_t opacity, gool::layer_filter_fn filter) override;
  void pop_layer() override;
  // The surface's own address serves as a non-null mark that some layer is open. It is the same at
  // every depth, so it cannot tell nested layers apart.
  const void* current_layer() const override { return layers ? this : nullptr; }
  void set_line_cap(int32_t cap) override;
  // The cap, join and dash style getters answer 0 whatever was set before; the setters only log.
  int32_t get_line_cap() const override { return 0; }
  void set_line_join(int32_t join, float miter_limit) override;
  int32_t get_line_join() const override { return 0; }
  int32_t get_dash_style() const override { return 0; }
  void set_dash_style(int32_t style) override;
  void set_dash_pattern(tool::slice<float>, float) override { log.push_back("set_dash_pattern"); }
  void set_fill_image(gool::image*) override { log.push_back("set_fill_image"); }
  void set_fill_radial(const gool::radial_brush*) override { log.push_back("set_fill_radial"); }
  void set_fill_linear(const gool::linear_brush*) override { log.push_back("set_fill_linear"); }
  void set_fill_color(gool::argb c) override;
  void set_fill_mode(int32_t mode) override;
  void set_stroke_radial(const gool::radial_brush*) override { log.push_back("set_stroke_radial"); }
  void set_stroke_linear(const gool::linear_brush*) override { log.push_back("set_stroke_linear"); }
  void set_stroke_color(gool::argb c) override;
  void set_stroke_width(float width) override;
  void ellipse(gool::pointf centre, gool::sizef radii, bool stroke, bool fill) override;
  void rectangle(gool::pointf origin, gool::sizef s, bool stroke, bool fill) override;
  void polygon(tool::slice<gool::pointf> points, bool stroke, bool fill) override;
  void draw_path(gool::path* p, bool stroke, bool fill) override;
  gool::matrix get_transform() const override { return m; }
  // Puts t before the current transform, like translate and scale, but without a log line; tests
  // see it through get_transform.
  void transform(const gool::matrix& t) override { m = t * m; }
  // Leaves the saved transforms alone, so a later restore_state still brings back the earlier one.
  void reset_transform() override { m = gool::matrix(); }
  void translate(gool::pointf d) override;
  void rotate(float angle, gool::pointf centre) override;
  void scale(gool::sizef f) override;
  void skew(gool::sizef f) override;
  gool::pointf to_device(gool::pointf p) const override { return m.apply(p); }
  gool::pointf to_world(gool::pointf p) const override;
  void draw_bitmap_part(gool::image* img, const gool::rectf& dst, const gool::rect& src,
                        uint8_t opacity) override;
};

// Logs its arguments and sets the stroke and fill as painting would, from fixed colours.
class recording_shape_styler : public gool::shape_styler {
 public:
  call_log log;
  // Multiplied by the scale argument before use.
  float stroke_width = 0;  // the style's; 0: none given
  // Used for the fill as well as the stroke.
  gool::argb stroke = gool::argb(0, 0, 255);
  // The style is not read, so null will do here; opacity is logged but not applied to the brushes.
  // Returns the stroke width after scaling.
  float apply_shape_style(gool::graphics* surface, const html::style* style, gool::sizef box,
                          bool fill_allowed, uint8_t opacity, float scale) override;
};

}  // namespace test_support
