// The Direct2D resource objects of the layer (bitmaps, brushes, stroke styles, path geometries,
// layers, drawing-state blocks) as the render targets see them: each knows how to become a cairo
// surface, pattern or path. Internal to the d2d family.
#pragma once

#include <cairo.h>

#include <cmath>
#include <vector>

#include "sys/d2d/d2d1.h"

namespace sys::d2d {

inline constexpr D2D1_MATRIX_3X2_F identity_matrix{1, 0, 0, 1, 0, 0};

inline bool finite(float v) { return std::isfinite(v); }
inline bool finite(D2D1_POINT_2F p) { return finite(p.x) && finite(p.y); }
inline bool finite(const D2D1_RECT_F& r) {
  return finite(r.left) && finite(r.top) && finite(r.right) && finite(r.bottom);
}
bool finite(const D2D1_MATRIX_3X2_F& m);
// Finite and invertible: cairo refuses anything else and would stop drawing for good.
bool usable_matrix(const D2D1_MATRIX_3X2_F& m);
cairo_matrix_t to_cairo(const D2D1_MATRIX_3X2_F& m);
// a first, then b.
D2D1_MATRIX_3X2_F multiply(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b);
D2D1_POINT_2F apply(const D2D1_MATRIX_3X2_F& m, D2D1_POINT_2F p);

// The largest side accepted for bitmaps and targets.
UINT32 maximum_bitmap_size();

class bitmap_object final : public com_object<ID2D1Bitmap> {
 public:
  // ARGB32 for premultiplied or straight alpha, RGB24 when alpha is ignored.
  bitmap_object(UINT32 width, UINT32 height, D2D1_PIXEL_FORMAT format, FLOAT dpi_x, FLOAT dpi_y);
  ~bitmap_object() override;
  bool answers(REFIID iid) const override;
  bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }

  D2D1_SIZE_F WINAPI GetSize() override;
  D2D1_SIZE_U WINAPI GetPixelSize() override;
  D2D1_PIXEL_FORMAT WINAPI GetPixelFormat() override { return format; }
  void WINAPI GetDpi(FLOAT* x, FLOAT* y) override;
  HRESULT WINAPI CopyFromBitmap(const D2D1_POINT_2U* dest, ID2D1Bitmap* bitmap, const D2D1_RECT_U* src) override;
  HRESULT WINAPI CopyFromMemory(const D2D1_RECT_U* dst, const void* data, UINT32 pitch) override;

  cairo_surface_t* surface;
  D2D1_PIXEL_FORMAT format;
  FLOAT dpi_x, dpi_y;
};
bitmap_object* bitmap_of(ID2D1Bitmap* b);
// The recording behind a command list of the layer's and whether it is closed; null for others.
cairo_surface_t* command_list_recording(ID2D1CommandList* list, bool* closed);

// What every brush of the layer gives a target: a cairo source in world space.
class brush_source {
 public:
  virtual ~brush_source() = default;
  // A new pattern reference, or null when the brush paints nothing (e.g. a singular transform).
  // Solid colours carry their opacity; other brushes leave it to `paint_opacity`.
  virtual cairo_pattern_t* pattern() = 0;
  virtual FLOAT paint_opacity() const { return opacity_; }

 protected:
  FLOAT opacity_ = 1;
  D2D1_MATRIX_3X2_F transform_ = identity_matrix;
};
brush_source* source_of(ID2D1Brush* b);

struct stroke_properties {
  D2D1_STROKE_STYLE_PROPERTIES p{D2D1_CAP_STYLE_FLAT,
                                 D2D1_CAP_STYLE_FLAT,
                                 D2D1_CAP_STYLE_FLAT,
                                 D2D1_LINE_JOIN_MITER,
                                 10.0f,
                                 D2D1_DASH_STYLE_SOLID,
                                 0};
  std::vector<FLOAT> dashes;  // in stroke widths
};
// Sets line width, caps, join and dashes of a stroke on the context.
void apply_stroke(cairo_t* cr, ID2D1StrokeStyle* style, FLOAT width);

// A path geometry's figures: lines and cubic Béziers (quadratics and arcs are converted when added).
struct path_segment {
  D2D1_POINT_2F p[3];  // a line uses p[0]
  bool bezier;
};
struct path_figure {
  D2D1_POINT_2F start;
  bool filled = true;
  bool closed = false;
  std::vector<path_segment> segments;
};

// The figures of a geometry, and what every kind of geometry answers from them.
class geometry_data {
 public:
  virtual ~geometry_data() = default;
  // Appends the figures to the context's path, mapped through `transform` (null: as they are).
  // A fill leaves hollow figures out and closes open ones; a stroke closes only closed figures.
  void emit(cairo_t* cr, bool for_fill, const D2D1_MATRIX_3X2_F* transform) const;
  // Flattened filled figures as polygons, for hit tests and combination.
  std::vector<std::vector<D2D1_POINT_2F>> polygons(const D2D1_MATRIX_3X2_F* transform) const;
  bool finite_points() const;
  HRESULT bounds(const D2D1_MATRIX_3X2_F* transform, D2D1_RECT_F* bounds) const;
  HRESULT contains(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* transform, FLOAT tolerance, BOOL* inside) const;
  HRESULT combine(ID2D1Geometry* input, D2D1_COMBINE_MODE mode, const D2D1_MATRIX_3X2_F* transform,
                  ID2D1SimplifiedGeometrySink* sink) const;

  std::vector<path_figure> figures;
  D2D1_FILL_MODE fill_mode = D2D1_FILL_MODE_ALTERNATE;
};
geometry_data* geometry_of(ID2D1Geometry* g);

class path_geometry final : public com_object<ID2D1PathGeometry>, public geometry_data {
 public:
  bool answers(REFIID iid) const override;
  HRESULT WINAPI GetBounds(const D2D1_MATRIX_3X2_F* transform, D2D1_RECT_F* b) override {
    return bounds(transform, b);
  }
  HRESULT WINAPI FillContainsPoint(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* transform, FLOAT tolerance,
                                   BOOL* inside) override {
    return contains(point, transform, tolerance, inside);
  }
  HRESULT WINAPI CombineWithGeometry(ID2D1Geometry* input, D2D1_COMBINE_MODE mode,
                                     const D2D1_MATRIX_3X2_F* transform, FLOAT,
                                     ID2D1SimplifiedGeometrySink* sink) override {
    return combine(input, mode, transform, sink);
  }
  HRESULT WINAPI Open(ID2D1GeometrySink** sink) override;
  HRESULT WINAPI Stream(ID2D1GeometrySink* sink) override;
  HRESULT WINAPI GetSegmentCount(UINT32* count) override;
  HRESULT WINAPI GetFigureCount(UINT32* count) override;

  enum class state { fresh, open, closed };
  state phase = state::fresh;
  UINT32 segment_count = 0;
};

// The source's figures mapped through the transform, taken when it is made.
class transformed_geometry final : public com_object<ID2D1TransformedGeometry>, public geometry_data {
 public:
  transformed_geometry(ID2D1Geometry* source, const D2D1_MATRIX_3X2_F& transform);
  bool answers(REFIID) const override { return false; }
  HRESULT WINAPI GetBounds(const D2D1_MATRIX_3X2_F* transform, D2D1_RECT_F* b) override {
    return bounds(transform, b);
  }
  HRESULT WINAPI FillContainsPoint(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* transform, FLOAT tolerance,
                                   BOOL* inside) override {
    return contains(point, transform, tolerance, inside);
  }
  HRESULT WINAPI CombineWithGeometry(ID2D1Geometry* input, D2D1_COMBINE_MODE mode,
                                     const D2D1_MATRIX_3X2_F* transform, FLOAT,
                                     ID2D1SimplifiedGeometrySink* sink) override {
    return combine(input, mode, transform, sink);
  }
  void WINAPI GetSourceGeometry(ID2D1Geometry** out) override {
    if (!out) return;
    *out = source_.get();
    if (*out) (*out)->AddRef();
  }
  void WINAPI GetTransform(D2D1_MATRIX_3X2_F* m) override {
    if (m) *m = transform_;
  }

 private:
  com_ptr<ID2D1Geometry> source_;
  D2D1_MATRIX_3X2_F transform_;
};

class layer_object final : public com_object<ID2D1Layer> {
 public:
  explicit layer_object(D2D1_SIZE_F s) : size(s) {}
  bool answers(REFIID) const override { return false; }
  D2D1_SIZE_F WINAPI GetSize() override { return size; }
  D2D1_SIZE_F size;
};

class state_block final : public com_object<ID2D1DrawingStateBlock> {
 public:
  bool answers(REFIID) const override { return false; }
  void WINAPI GetDescription(D2D1_DRAWING_STATE_DESCRIPTION* d) override {
    if (d) *d = description;
  }
  void WINAPI SetDescription(const D2D1_DRAWING_STATE_DESCRIPTION* d) override {
    if (d) description = *d;
  }
  D2D1_DRAWING_STATE_DESCRIPTION description{D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                             D2D1_TEXT_ANTIALIAS_MODE_DEFAULT, 0, 0, identity_matrix};
};

// Brush making, shared by every target.
HRESULT create_solid_brush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* props,
                           ID2D1SolidColorBrush** out);
HRESULT create_bitmap_brush(ID2D1Bitmap* bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES* bp,
                            const D2D1_BRUSH_PROPERTIES* props, ID2D1BitmapBrush** out);
HRESULT create_stop_collection(const D2D1_GRADIENT_STOP* stops, UINT32 count, D2D1_GAMMA gamma,
                               D2D1_EXTEND_MODE extend, ID2D1GradientStopCollection** out);
HRESULT create_linear_brush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES* g, const D2D1_BRUSH_PROPERTIES* props,
                            ID2D1GradientStopCollection* stops, ID2D1LinearGradientBrush** out);
HRESULT create_radial_brush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES* g, const D2D1_BRUSH_PROPERTIES* props,
                            ID2D1GradientStopCollection* stops, ID2D1RadialGradientBrush** out);
// A target of the DC kind, unbound (DC render targets are made by the factory).
HRESULT create_dxgi_surface_render_target(IDXGISurface* surface, const D2D1_RENDER_TARGET_PROPERTIES* props,
                                          ID2D1RenderTarget** out);
HRESULT create_dc_render_target(const D2D1_RENDER_TARGET_PROPERTIES* props, ID2D1DCRenderTarget** out);

}  // namespace sys::d2d
