// gdi::graphics: the drawing surface over a GDI+ graphics (a window, a device context, a GDI+
// bitmap, or the pixels of an engine bitmap). It keeps the pen and fill settings as GDI+ brushes
// and a pen made on first use, the saved drawing states, the layer stack (layers are offscreen
// GDI+ bitmaps composed in software when popped) and the integer clip bookkeeping of gool::graphics.
// GDI+ puts pixel centres on whole coordinates, so shapes are moved half a pixel where the engine
// means pixel edges.
//
// graphics.cpp: targets, settings, clipping, transforms, states, pens, fills and shapes;
// graphics_images.cpp: engine bitmaps as GDI+ bitmaps, image drawing and layers.
#pragma once

#include <memory>
#include <vector>

#include "graphics/brush.h"
#include "graphics/graphics.h"
#include "graphics/image/bitmap.h"
#include "sys/gdiplus/gdiplus.h"

namespace gdi {

class path;

// The GDI+ bitmap over an engine bitmap's pixels, made on first use and kept with the bitmap;
// null when the bitmap has no pixels that GDI+ can take.
GpBitmap* gdiplus_bitmap_of(gool::bitmap* b);

// The colour that asks a bitmap surface not to clear the bitmap first.
inline constexpr uint32_t keep_pixels_colour = 0x00AFAFAF;

class graphics : public gool::graphics {
 public:
  // Takes the GDI+ graphics; `quality` 0 or 255 chooses the fast rendering settings.
  graphics(GpGraphics* g, bool transparent, uint8_t quality);
  ~graphics() override;

  // Over the GDI+ bitmap kept with the engine bitmap, cleared to `clear` unless it is
  // keep_pixels_colour.
  static tool::handle<graphics> for_bitmap(gool::bitmap* b, gool::argb clear, uint8_t quality);
  // Over the DIB selected into a device context (window painting and printing); null when GDI+
  // cannot draw on it.
  static tool::handle<graphics> create_for_dc(HDC dc);
  // Over a GDI+ bitmap, always cleared to `clear`.
  static tool::handle<graphics> for_gdiplus_bitmap(GpBitmap* b, gool::argb clear);

  GpGraphics* handle() const { return g_; }
  // The last GDI+ failure of a call on the surface (Ok when none failed).
  Status last_status() const { return status_; }
  uint8_t quality() const { return quality_; }
  int layer_depth() const { return int(layers_.size()); }
  float stroke_width() const { return state_.stroke_width; }
  const std::vector<float>& dash_pattern() const { return state_.dashes; }
  float dash_offset() const { return state_.dash_offset; }
  // The pen strokes are drawn with; null without a stroke brush or a width above 0.
  GpPen* pen();

  bool is_gdi_surface() const override { return true; }
  gool::application* application() override;
  tool::handle<gool::path> create_path() override;
  bool set_antialias(bool on) override;

  // Clipping.
  bool push_clip_rect(const gool::rect& r, gool::clip_node* node) override;
  void pop_clip() override;

  // Transforms.
  gool::matrix get_transform() const override;
  void transform(const gool::matrix& m) override;
  void reset_transform() override;
  void translate(gool::pointf d) override;
  void rotate(float radians, gool::pointf centre) override;
  void scale(gool::sizef factors) override;
  void skew(gool::sizef factors) override;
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
  void set_stroke_width(float width) override;

  // Shapes.
  void rectangle(gool::pointf origin, gool::sizef s, bool stroke, bool fill) override;
  void ellipse(gool::pointf centre, gool::sizef radii, bool stroke, bool fill) override;
  void arc(gool::pointf centre, gool::sizef radii, float start, float sweep, bool stroke, bool fill) override;
  void polygon(tool::slice<gool::pointf> points, bool stroke, bool fill) override;
  void draw_path(gool::path* p, bool stroke, bool fill) override;
  void line(gool::pointf a, gool::pointf b) override;
  void line_color(gool::pointf a, gool::pointf b, gool::argb c, int32_t width) override;
  void stroke_path_color(gool::path* p, gool::argb c, float width) override;
  void fill_path_color(gool::argb c, gool::path* p) override;
  void fill_rect_color(gool::argb c, const gool::rect& r) override;
  void fill_round_rect_color(gool::argb c, const gool::rect& r, gool::size radii) override;
  void fill_rect_gradient(const gool::brush* gradient, const gool::rect& r) override;
  void fill_path_image(gool::image*, gool::path*) override {}
  void draw_styled_vline(const gool::rect& r, gool::argb c, int32_t dash, int32_t period, float phase) override;
  void draw_styled_hline(const gool::rect& r, gool::argb c, int32_t dash, int32_t period, float phase) override;

  // Images and layers (graphics_images.cpp).
  void draw_bitmap_part(gool::image* img, const gool::rectf& dst, const gool::rect& src,
                        uint8_t opacity) override;
  gool::image_part_painter_fn image_part_painter(gool::image* img, const gool::rect& src) override;
  void push_layer_image(gool::bitmap* mask, bool coverage, int32_t opacity) override;
  void push_layer_path(gool::path* p, uint8_t opacity) override;
  // No filter is applied: the filter function is dropped unused.
  void push_layer_rect(const gool::rect& r, uint8_t opacity, gool::layer_filter_fn filter) override;
  void pop_layer() override;
  const void* current_layer() const override { return layers_.empty() ? nullptr : &layers_.back(); }

  // A GDI+ gradient brush for the current clip (padded out to it); null for other brushes. A
  // gradient whose ends coincide, or of zero radius, gives a solid brush of its last colour.
  std::shared_ptr<GpBrush> gradient_brush(const gool::brush* b);
  // The path as one of this backend's: itself, or a copy of a path of another backend (null when
  // it cannot be copied). `keep` holds the copy.
  static path* own_path(gool::path* p, tool::handle<gool::path>& keep);
  // Applies the rendering settings of the quality byte.
  void apply_settings();

 protected:
  using brush_ref = std::shared_ptr<GpBrush>;
  using pen_ref = std::shared_ptr<GpPen>;
  struct state_record {
    GraphicsState saved = 0;
    float stroke_width = 0;
    brush_ref stroke_brush;
    int32_t line_cap = gool::CAP_FLAT;
    int32_t line_join = gool::JOIN_MITER;
    int32_t dash_style = gool::DASH_SOLID;
    std::vector<float> dashes;  // in stroke widths
    float dash_offset = 0;      // in pixels
    pen_ref pen;
    brush_ref fill_brush;
    tool::handle<gool::bitmap> fill_image;  // the pixels a texture fill brush reads
    int32_t fill_mode = 1;
  };
  struct layer_record {
    GraphicsContainer container = 0;
    GpBitmap* bitmap = nullptr;  // owned; null for a plain container
    GpGraphics* saved = nullptr;  // the graphics current before the push (owned by the record's owner)
    gool::point origin;
    uint8_t opacity = 255;
    GpPath* clip_path = nullptr;  // owned
    uint8_t mask_mode = 255;
    tool::handle<gool::bitmap> mask;
  };

  void note(Status s) {
    if (s != Ok) status_ = s;
  }
  brush_ref solid(gool::argb c);
  void pen_changed() { state_.pen.reset(); }
  bool stroke_usable() const { return state_.stroke_brush && state_.stroke_width > 0; }
  void dashed_rects(const gool::rect& r, gool::argb c, int32_t dash, int32_t period, bool vertical);
  // Opens a layer over a fresh GDI+ bitmap of the size, its top-left at `origin`.
  bool open_layer_bitmap(layer_record& rec, gool::size s, gool::point origin);
  void finish_layer_push(layer_record&& rec);

  GpGraphics* g_ = nullptr;
  Status status_ = Ok;
  uint8_t quality_ = 0;
  state_record state_;
  std::vector<state_record> saved_;
  std::vector<layer_record> layers_;
  gool::point offset_;
};

// Draws into an engine bitmap and writes the pixels back into it when released.
class bitmap_bits_graphics : public graphics {
 public:
  bitmap_bits_graphics(GpGraphics* g, gool::bitmap* target, bool transparent, uint8_t quality);
  static tool::handle<bitmap_bits_graphics> make(gool::bitmap* target, gool::argb clear, uint8_t quality);
  void before_delete() override;

 private:
  tool::handle<gool::bitmap> target_;
};

}  // namespace gdi
