// The abstract drawing surface. Each rendering backend implements the primitives once; the base keeps
// what every backend shares (the clip-rectangle stack, the text antialias state, the transparency
// flag, registrations hung on the surface) and draws the composite shapes generically on top of the
// primitives: image tiling, nine-grid images, lines with end markers, arcs, stars and rounded
// rectangles with four radii.
//
// Drawing follows a state model: the current fill and stroke are set first, then shape operations
// say by two flags whether to stroke, fill or both. Operations that name a colour ignore that state.
#pragma once
#include <cstdint>
#include <functional>
#include "base/array.h"
#include "base/resource.h"
#include "base/weak.h"
#include "graphics/color.h"
#include "graphics/geom.h"

namespace html {
class style;    // the element style vector images take their colours from
class element;  // the element painting is drawing
}  // namespace html

namespace gool {

class application;
class brush;
class linear_brush;
class radial_brush;
class image;
class bitmap;
class path;
class text_layout;
class filter_graph_builder;
class graphics;
class resolution_provider;

// Where one rectangle of an image goes; image_part_painter hands one out.
using image_part_painter_fn = std::function<void(const rect& dst, const rect& src)>;
// Builds the effect graph of a filtered layer when it is composed.
using layer_filter_fn = std::function<bool(filter_graph_builder*)>;

// A record of the clip stack, usually on the caller's stack (see clip_scope).
struct clip_node {
  clip_node* next = nullptr;
  rect saved;
};

// Margins and edge modes of a nine-grid image. Mode 2 stretches a part; any other tiles it.
struct nine_grid {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t top_bottom_mode = 0;
  int32_t left_right_mode = 0;
  int32_t reserved_1 = 0, reserved_2 = 0;
  int32_t centre_mode = 0;
};
enum { NINE_GRID_STRETCH = 2 };

// The nine parts: top-left, top, top-right, left, centre, right, bottom-left, bottom, bottom-right.
// Margins that do not fit the rectangle are refitted so the near column or row keeps its size.
void nine_grid_split(const rect& r, int32_t left, int32_t top, int32_t right, int32_t bottom, rect parts[9]);

enum marker_kind : int32_t { MARKER_NONE = 0, MARKER_ARROW = 1, MARKER_CIRCLE = 2 };
struct line_marker {
  int32_t kind = MARKER_NONE;
  float width = 0;
  float length = 0;
};

enum line_cap : int32_t { CAP_FLAT = 0, CAP_SQUARE = 1, CAP_ROUND = 2, CAP_TRIANGLE = 3 };
enum line_join : int32_t { JOIN_MITER = 0, JOIN_BEVEL = 1, JOIN_ROUND = 2, JOIN_MITER_OR_BEVEL = 3 };
enum dash_style : int32_t {
  DASH_SOLID = 0,
  DASH_DASH = 1,
  DASH_DOT = 2,
  DASH_DASH_DOT = 3,
  DASH_DASH_DOT_DOT = 4,
  DASH_CUSTOM = 5
};
enum image_interpolation : int32_t {
  INTERPOLATION_DEFAULT = 0,
  INTERPOLATION_SPEED = 1,
  INTERPOLATION_QUALITY = 2
};

// An object that hung an entry on a surface; the surface unhooks the entry when it goes.
class registration_owner {
 public:
  virtual ~registration_owner() = default;
  virtual void unhook(graphics* surface, tool::resource* callback) = 0;
};

class graphics : public tool::resource_x<graphics>, public tool::weakable {
 public:
  HALVIR_TYPE_TOKEN(graphics, tool::resource)
  tool::chars class_name() const override { return tool::chars("[native x-object]", 17); }

  // `transparent`: the surface's initial clear colour is not opaque.
  explicit graphics(bool transparent = false);
  ~graphics() override;
  graphics(const graphics&) = delete;
  graphics& operator=(const graphics&) = delete;

  // Closes layers still open and drops the registrations while the backend is still whole.
  void before_delete() override;

  virtual void reset_counter() { counter_ = 0; }
  virtual void reserved_1() {}
  virtual void set_debug_tag(uint64_t) {}
  virtual uint64_t get_debug_tag() const { return 0; }
  virtual bool is_gdi_surface() const { return false; }
  virtual void clear_rect(const rect&) {}
  virtual void reserved_2() {}
  virtual void reserved_3() {}
  virtual void cleartype_on() { text_antialias_ = 1; }
  virtual void cleartype_back() { text_antialias_ = 255; }
  virtual bool is_cleartype() const { return text_antialias_ == 255 ? !transparent_ : text_antialias_ != 0; }
  virtual bool has_transparency() const { return transparent_; }
  virtual bool reserved_query() const { return false; }
  virtual void reserved_4() {}
  virtual void tile_image(image* img, const rect& dst, point offset);
  // Tiles start at dst + offset (moved back so the first tile covers the edge); a tile size with
  // both sides above 0 replaces the source size.
  virtual void tile_image_part(image* img, const rect& dst, const rect& src, point& offset,
                               gool::size tile_size);
  virtual void fill_rect_gradient(const brush* gradient, const rect& r) = 0;
  virtual void fill_path_image(image* img, path* p) = 0;
  virtual void fill_path_color(argb c, path* p) = 0;
  virtual void fill_round_rect_color(argb c, const rect& r, gool::size radii) = 0;
  virtual void fill_rect_color(argb c, const rect& r) = 0;
  virtual image_part_painter_fn image_part_painter(image* img, const rect& src);
  virtual void stroke_path_color(path* p, argb c, float width) = 0;
  virtual void draw_text_layout(text_layout* layout, point at, argb c) {
    draw_text_layout(layout, pointf(float(at.x), float(at.y)), c);
  }
  // The same on every surface: the layout draws itself (a colour value of 0 keeps its colour).
  virtual void draw_text_layout(text_layout* layout, pointf at, argb c);
  virtual void draw_image(image* img, pointf at, uint8_t opacity);
  virtual void draw_image(image* img, point at, uint8_t opacity);
  virtual void draw_image(image* img, const rectf& dst, uint8_t opacity);
  virtual void draw_image(image* img, const rect& dst, uint8_t opacity);
  virtual void draw_image_part(image* img, const rect& dst, const rect& src, uint8_t opacity);
  virtual void draw_styled_vline(const rect& r, argb c, int32_t style1, int32_t style2, float width) = 0;
  virtual void draw_styled_hline(const rect& r, argb c, int32_t style1, int32_t style2, float width) = 0;
  virtual void draw_line_with_markers(pointf start, pointf end, const line_marker& start_marker,
                                      const line_marker& end_marker);
  virtual void line(pointf start, pointf end) = 0;
  virtual void line_color(pointf start, pointf end, argb c, int32_t width) = 0;
  virtual tool::handle<path> create_path() = 0;
  virtual gool::application* application() = 0;  // the backend's application, or null
  virtual bool push_clip_shape(const rectf& shape_bounds, clip_node* node);
  virtual bool push_clip_rect(const rect& r, clip_node* node);
  virtual void pop_clip();
  virtual void reserved_5() {}
  virtual int32_t get_image_interpolation() const { return INTERPOLATION_DEFAULT; }
  virtual void set_image_interpolation(int32_t) {}
  virtual point set_offset(point origin) = 0;
  virtual bool needs_seam_cover() const { return false; }
  virtual bool set_antialias(bool) { return false; }
  virtual int save_state() = 0;
  virtual bool restore_state() = 0;
  virtual void restore_state_to(int depth) = 0;
  virtual void push_layer_image(bitmap*, bool, int32_t) {}
  virtual void push_layer_path(path* p, uint8_t opacity) = 0;
  virtual void push_layer_rect(const rect& r, uint8_t opacity, layer_filter_fn filter) = 0;
  virtual void pop_layer() = 0;
  virtual const void* current_layer() const = 0;
  virtual void set_line_cap(int32_t cap) = 0;
  virtual int32_t get_line_cap() const = 0;
  virtual void set_line_join(int32_t join, float miter_limit) = 0;
  virtual int32_t get_line_join() const = 0;
  virtual int32_t get_dash_style() const = 0;
  virtual void set_dash_style(int32_t style) = 0;
  virtual void set_dash_pattern(tool::slice<float> lengths, float offset) = 0;
  virtual void set_fill_brush(const brush* b);
  virtual void set_fill_image(image* img) = 0;
  virtual void set_fill_radial(const radial_brush* b) = 0;
  virtual void set_fill_linear(const linear_brush* b) = 0;
  virtual void set_fill_color(argb c) = 0;
  virtual void set_fill_mode(int32_t mode) = 0;  // 0 alternate, 1 winding
  virtual void set_stroke_brush(const brush* b, float width, int32_t cap, int32_t join, float miter_limit);
  virtual void set_stroke_radial(const radial_brush* b) = 0;
  virtual void set_stroke_linear(const linear_brush* b) = 0;
  virtual void set_stroke_color(argb c) = 0;
  virtual void set_stroke_width(float width) = 0;
  virtual void ellipse(pointf centre, sizef radii, bool stroke, bool fill) = 0;
  virtual void arc(pointf centre, sizef radii, float start, float sweep, bool stroke, bool fill);
  virtual void star(pointf centre, sizef radii2, sizef radii1, float start, int rays, bool stroke, bool fill);
  virtual void rounded_rect(pointf origin, sizef s, sizef tl, sizef tr, sizef br, sizef bl, bool stroke,
                            bool fill);
  virtual void rectangle(pointf origin, sizef s, bool stroke, bool fill) = 0;
  virtual void polygon(tool::slice<pointf> points, bool stroke, bool fill) = 0;
  virtual void draw_path(path* p, bool stroke, bool fill) = 0;
  virtual void draw_image_part(image* img, const rectf& dst, const rect& src, uint8_t opacity);
  virtual matrix get_transform() const = 0;
  virtual void transform(const matrix& m) = 0;
  virtual void reset_transform() = 0;
  virtual void translate(pointf d) = 0;
  virtual void rotate(float angle, pointf centre) = 0;
  virtual void scale(sizef factors) = 0;
  virtual void skew(sizef factors) = 0;
  virtual float to_device_length(float world) const;
  virtual pointf to_device(pointf world) const = 0;
  virtual float to_world_length(float device) const;
  virtual pointf to_world(pointf device) const = 0;
  virtual void draw_bitmap_part(image* img, const rectf& dst, const rect& src, uint8_t opacity) = 0;
  virtual void draw_nine_grid(image* img, const rect& dst, const nine_grid& grid, rect src);
  virtual void clear_registrations();

  // Registrations: entries other objects hang on the surface, unhooked when it goes.
  void add_registration(registration_owner* owner, tool::resource* callback);
  int registration_count() const { return registrations_.length(); }

  // The element style vector images take their colours from; null draws them not at all.
  const html::style* drawing_style = nullptr;

  // The drawing context painting publishes while it draws an element: its used style and the
  // element (an anonymous text block's parent), the element the surface was started for (a popup's
  // own surface has the popup), whether a backdrop is being redrawn, and the outlines met since the
  // innermost clip scope opened (the outline pass runs only when some were).
  const html::style* current_style = nullptr;
  html::element* current_element = nullptr;
  html::element* root_element = nullptr;
  // While a view draws: its document, and the view as the source of the resolution that lengths
  // in device-independent units are converted with (null: the process default).
  html::element* current_document = nullptr;
  resolution_provider* resolution_source = nullptr;
  bool backdrop_pass = false;
  int32_t draw_count_of_outlines = 0;

  const rect& clip_rect() const { return clip_; }
  clip_node* clip_top() const { return clip_stack_; }
  int32_t serial() const { return serial_; }
  int32_t counter() const { return counter_; }
  uint8_t text_antialias() const { return text_antialias_; }

 protected:
  // Backends set the initial clip to their target's bounds.
  rect clip_ = rect(INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2);

 private:
  struct registration {
    registration_owner* owner = nullptr;
    tool::handle<tool::resource> callback;
  };
  int32_t counter_ = 0;
  bool transparent_ = false;
  uint8_t text_antialias_ = 255;
  tool::array<registration> registrations_;
  clip_node* clip_stack_ = nullptr;
  int32_t serial_;
};

// Keeps a clip pushed for a scope.
class clip_scope {
  graphics* g_;
  clip_node node_;

 public:
  clip_scope(graphics* g, const rect& r) : g_(g) { g_->push_clip_rect(r, &node_); }
  ~clip_scope() { g_->pop_clip(); }
  clip_scope(const clip_scope&) = delete;
  clip_scope& operator=(const clip_scope&) = delete;
};

// Keeps a state saved for a scope.
class state_scope {
  graphics* g_;
  int depth_;

 public:
  explicit state_scope(graphics* g) : g_(g), depth_(g->save_state()) {}
  ~state_scope() { g_->restore_state_to(depth_); }
  state_scope(const state_scope&) = delete;
  state_scope& operator=(const state_scope&) = delete;
};

}  // namespace gool
