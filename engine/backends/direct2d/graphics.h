// d2d::graphics: the drawing surface over a Direct2D render target. It keeps the pen and fill
// settings as device brushes and stroke styles, the saved drawing states, the layer stack, the
// integer clip bookkeeping of gool::graphics, and per-surface caches of device objects (gradient
// brushes, bitmap brushes of image patterns, device bitmaps of engine bitmaps). The surface kinds
// (surfaces.h) and the window surfaces derive from it and own BeginDraw and EndDraw.
//
// graphics.cpp: targets, modes, clipping, transforms and states; graphics_shapes.cpp: pens, fills
// and shapes; graphics_images.cpp: images and layers.
#pragma once

#include <vector>

#include "backends/direct2d/gradient_cache.h"
#include "backends/direct2d/text_renderer.h"
#include "graphics/graphics.h"
#include "graphics/image/image.h"
#include "sys/d2d/d2d1_effects.h"

namespace d2d {

// The process's Direct2D factory, made on first use.
ID2D1Factory* d2d_factory();

class graphics : public gool::graphics {
 public:
  static constexpr int image_ring_size = 512;

  explicit graphics(bool transparent);
  ~graphics() override;

  // The target drawn on; a device context is asked of it when none is held.
  void set_render_target(ID2D1RenderTarget* target);
  // The same object becomes render target and device context (layer targets, printing).
  void replace_target(ID2D1RenderTarget* target);
  ID2D1RenderTarget* render_target() const { return target_.get(); }
  ID2D1DeviceContext* device_context() const { return context_.get(); }

  // The DirectWrite text renderer drawing on this surface (counted with the surface).
  IDWriteTextRenderer* renderer() { return &renderer_; }
  // The drawing interface: the device context when held, else the render target.
  ID2D1RenderTarget* drawing_target() const { return target(); }
  // Glyphs filled and outlined as the effect asks.
  void draw_outlined_glyph_run(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, text_outline_effect* effect);
  // The soft glow of a text shadow: the run itself for a radius below one half.
  bool draw_glyph_run_glow(const DWRITE_GLYPH_RUN* run, DWRITE_MEASURING_MODE mode, D2D1_POINT_2F origin,
                           const text_shadow& shadow);

  // The graphics layer this surface renders with: 3, Direct2D on the device.
  virtual int32_t graphics_layer() const { return 3; }
  virtual bool stroke_ellipse_color(gool::pointf centre, gool::sizef radii, gool::argb c, int32_t width);
  // Empties the gradient caches and the ring of image brushes.
  virtual void reset_caches();

  void before_delete() override;

  // Modes and queries.
  void set_debug_tag(uint64_t tag) override;
  uint64_t get_debug_tag() const override;
  void cleartype_on() override;
  void cleartype_back() override;
  bool set_antialias(bool on) override;
  int32_t get_image_interpolation() const override;
  void set_image_interpolation(int32_t quality) override;
  bool is_transform_unaligned() const;
  gool::application* application() override { return nullptr; }
  tool::handle<gool::path> create_path() override;

  // Clipping.
  bool push_clip_rect(const gool::rect& r, gool::clip_node* node) override;
  bool push_clip_shape(const gool::rectf& bounds, gool::clip_node* node) override;
  void pop_clip() override;
  void clear_rect(const gool::rect& r) override;

  // Transforms.
  gool::matrix get_transform() const override;
  void transform(const gool::matrix& m) override;
  void reset_transform() override;
  void translate(gool::pointf d) override;
  void rotate(float radians, gool::pointf centre) override;
  void scale(gool::sizef factors) override;
  void skew(gool::sizef degrees) override;
  gool::point set_offset(gool::point origin) override;
  gool::pointf to_device(gool::pointf world) const override;
  gool::pointf to_world(gool::pointf device) const override;

  // States.
  int save_state() override;
  bool restore_state() override;
  void restore_state_to(int depth) override;

  // Pens and fills.
  void set_line_cap(int32_t cap) override;
  int32_t get_line_cap() const override { return state_.line_cap; }
  void set_line_join(int32_t join, float miter_limit) override;
  int32_t get_line_join() const override { return state_.line_join; }
  int32_t get_dash_style() const override { return state_.dash_style; }
  void set_dash_style(int32_t style) override;
  void set_dash_pattern(tool::slice<float> lengths, float offset) override;
  void set_fill_image(gool::image* img) override;
  void set_fill_radial(const gool::radial_brush* b) override;
  void set_fill_linear(const gool::linear_brush* b) override;
  void set_fill_color(gool::argb c) override;
  void set_fill_mode(int32_t mode) override { state_.fill_mode = mode; }
  void set_stroke_radial(const gool::radial_brush* b) override;
  void set_stroke_linear(const gool::linear_brush* b) override;
  void set_stroke_color(gool::argb c) override;
  void set_stroke_width(float width) override { state_.stroke_width = width; }
  float stroke_width() const { return state_.stroke_width; }
  tool::slice<float> dash_pattern() const {
    return tool::slice<float>(state_.dashes.data(), state_.dashes.size());
  }

  // Shapes.
  void rectangle(gool::pointf origin, gool::sizef s, bool stroke, bool fill) override;
  void ellipse(gool::pointf centre, gool::sizef radii, bool stroke, bool fill) override;
  void polygon(tool::slice<gool::pointf> points, bool stroke, bool fill) override;
  void draw_path(gool::path* p, bool stroke, bool fill) override;
  void line(gool::pointf a, gool::pointf b) override;
  void line_color(gool::pointf a, gool::pointf b, gool::argb c, int32_t width) override;
  void stroke_path_color(gool::path* p, gool::argb c, float width) override;
  void fill_path_color(gool::argb c, gool::path* p) override;
  void fill_rect_color(gool::argb c, const gool::rect& r) override;
  void fill_round_rect_color(gool::argb c, const gool::rect& r, gool::size radii) override;
  void fill_rect_gradient(const gool::brush* gradient, const gool::rect& r) override;
  // Dashed borders: `dash` and `period` in pixels, `phase` where the pattern starts (NaN: 0).
  void draw_styled_vline(const gool::rect& r, gool::argb c, int32_t dash, int32_t period, float phase) override;
  void draw_styled_hline(const gool::rect& r, gool::argb c, int32_t dash, int32_t period, float phase) override;

  // Images and layers.
  void draw_bitmap_part(gool::image* img, const gool::rectf& dst, const gool::rect& src,
                        uint8_t opacity) override;
  gool::image_part_painter_fn image_part_painter(gool::image* img, const gool::rect& src) override;
  void tile_image_part(gool::image* img, const gool::rect& dst, const gool::rect& src, gool::point& offset,
                       gool::size tile_size) override;
  void fill_path_image(gool::image* img, gool::path* p) override;
  void push_layer_image(gool::bitmap* mask, bool as_is, int32_t opacity) override;
  void push_layer_path(gool::path* p, uint8_t opacity) override;
  // With a filter: the content goes to an offscreen target over the device box of `r`, and the
  // filter function builds the effects it is drawn back through (d2d_filter_graph_builder).
  void push_layer_rect(const gool::rect& r, uint8_t opacity, gool::layer_filter_fn filter) override;
  void pop_layer() override;
  const void* current_layer() const override { return layers_.empty() ? nullptr : &layers_.back(); }
  int layer_depth() const { return int(layers_.size()); }

  // The device bitmap of an engine bitmap on this surface, uploaded again when its pixels changed;
  // cut to the device's largest size. Borrowed; null when it cannot be made.
  ID2D1Bitmap* device_bitmap(gool::bitmap* b);
  // A wrapping bitmap brush of the image's source part, from the ring of recent patterns.
  bool image_brush(gool::image* img, const gool::rect& src, sys::com_ptr<ID2D1BitmapBrush>& out);
  // Makes `device` the bitmap's device copy on this surface, current with its pixels as they are
  // (a bitmap surface hands its result over so).
  void adopt_device_bitmap(gool::bitmap* b, ID2D1Bitmap* device);
  // Unlinks this surface's device bitmaps from their engine bitmaps and releases them.
  void release_bitmap_cache();
  // Device bitmaps made so far (tests count uploads with it).
  int uploads() const { return uploads_; }
  int image_brush_count() const { return ring_count_; }
  const gradient_cache& linear_cache() const { return linear_cache_; }

 protected:
  struct state_record {
    sys::com_ptr<ID2D1DrawingStateBlock> block;
    sys::com_ptr<ID2D1StrokeStyle> stroke_style;
    sys::com_ptr<ID2D1Brush> stroke_brush;
    float stroke_width = 0;
    sys::com_ptr<ID2D1Brush> fill_brush;
    int32_t fill_mode = 1;
    int32_t dash_style = gool::DASH_SOLID;
    std::vector<float> dashes;  // in stroke widths
    float dash_offset = 0;      // in pixels
    int32_t line_cap = gool::CAP_FLAT;
    int32_t line_join = gool::JOIN_MITER;
    float miter_limit = 0;
  };
  struct layer_record {
    sys::com_ptr<ID2D1Layer> layer;
    bool clip = false;    // closed with PopAxisAlignedClip
    bool pushed = false;  // false: a push that failed, kept so that pops stay paired
    gool::rect rect;
    uint8_t opacity = 255;
    // A filter layer draws into an offscreen target over `device` (device pixels of the target it
    // replaced); the pop draws the end of its effect chain (none: nothing) back onto that target.
    sys::com_ptr<ID2D1RenderTarget> replaced;
    sys::com_ptr<ID2D1Effect> effect;
    gool::rect device;
  };
  struct image_brush_entry {
    tool::handle<gool::image> img;
    uint32_t generation = 0;
    gool::rect src;
    sys::com_ptr<ID2D1BitmapBrush> brush;
  };

  // The drawing interface: the device context when held, else the render target.
  ID2D1RenderTarget* target() const;
  bool solid_brush(gool::argb c, sys::com_ptr<ID2D1Brush>& out);
  ID2D1StrokeStyle* stroke_style();
  ID2D1StrokeStyle* default_stroke_style();
  ID2D1StrokeStyle* glow_stroke_style();
  void pen_changed() { state_.stroke_style.reset(); }
  // Opens the offscreen target of a filter layer; false when none can be made.
  bool push_filter_target(layer_record& rec, const gool::rect& r, gool::layer_filter_fn& filter);
  void dashed_line(gool::pointf a, gool::pointf b, gool::argb c, float width, int32_t dash, int32_t period,
                   float phase);

  state_record state_;
  std::vector<state_record> saved_;
  std::vector<layer_record> layers_;
  gool::point offset_;
  D2D1_INTERPOLATION_MODE interpolation_ = D2D1_INTERPOLATION_MODE_LINEAR;
  gradient_cache linear_cache_, radial_cache_;
  gool::device_cache_owner bitmap_cache_;
  std::vector<image_brush_entry> ring_;
  int ring_head_ = 0, ring_tail_ = 0, ring_count_ = 0;
  bool ring_full_ = false;
  int uploads_ = 0;

 private:
  sys::com_ptr<ID2D1StrokeStyle> default_style_, glow_style_;
  text_renderer renderer_{*this};
  sys::com_ptr<ID2D1DeviceContext> context_;
  sys::com_ptr<ID2D1RenderTarget> target_;
};

}  // namespace d2d
