// Bitmaps, brushes, stroke styles and the factory of the layer's Direct2D.
#include "sys/d2d/objects.h"
#include "sys/d2d/d2d1_1.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace sys::d2d {

namespace {
// Turns Direct2D bitmaps, brushes and stroke styles into cairo surfaces, patterns and stroke
// settings, and supplies the factory behind D2D1CreateFactory. A brush keeps its Direct2D
// properties and builds a cairo pattern when one is first asked for; its setters drop that
// pattern, so the next request builds a new one. Gradient brushes refer to a stop_collection,
// whose stops are sorted at creation. Stroke styles are checked when created and translated by
// apply_stroke when used. dynamic_cast tells these objects from those of other implementations,
// which are refused or treated as absent.
std::atomic<UINT32> max_bitmap_side{0};
// In force while max_bitmap_side is 0, so 0 means that no limit has been set.
constexpr UINT32 default_max_bitmap_side = 16384;

// D2D: ClAMP, WRAP, MIRROR.
cairo_extend_t extend_of(D2D1_EXTEND_MODE m) {
  switch (m) {
    case D2D1_EXTEND_MODE_WRAP:
      return CAIRO_EXTEND_REPEAT;
    case D2D1_EXTEND_MODE_MIRROR:
      return CAIRO_EXTEND_REFLECT;
    // Clamp and unknown values alike continue the edge colour.
    default:
      return CAIRO_EXTEND_PAD;
  }
}

// Sets the pattern's matrix so that the pattern space seen through `brush_transform` (brush
// space to world space), then `extra` (brush space to pattern space), maps world points.
bool place_pattern(cairo_pattern_t* p, const D2D1_MATRIX_3X2_F& brush_transform, const cairo_matrix_t* extra) {
  // Without an inverse there is no way back from world to brush space. On false the pattern
  // remains the caller's to destroy.
  if (!usable_matrix(brush_transform)) return false;
  cairo_matrix_t m = to_cairo(brush_transform);
  // cairo's pattern matrix runs from user space to pattern space, opposite to the brush transform.
  // With a brush moved right by 10, world x = 10 has to read pattern x = 0.
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return false;
  // cairo_matrix_multiply applies its first operand first: world to brush, then brush to pattern.
  if (extra) cairo_matrix_multiply(&m, &m, extra);
  cairo_pattern_set_matrix(p, &m);
  return true;
}
}  // namespace

bool finite(const D2D1_MATRIX_3X2_F& m) {
  return finite(m._11) && finite(m._12) && finite(m._21) && finite(m._22) && finite(m._31) && finite(m._32);
}

// Tells whether m can be inverted sensibly. The determinant is taken in double because products of
// large floats overflow, as 1e20 * 1e20 would. A uniform scale of 1e-5 has determinant 1e-10 and
// passes; 1e-7 gives 1e-14 and fails.
bool usable_matrix(const D2D1_MATRIX_3X2_F& m) {
  if (!finite(m)) return false;
  double det = double(m._11) * m._22 - double(m._12) * m._21;
  return det != 0 && std::isfinite(det) && std::fabs(det) > 1e-12;
}

// Both types treat points as row vectors and store the six numbers in the same order, so nothing
// is transposed.
cairo_matrix_t to_cairo(const D2D1_MATRIX_3X2_F& m) { return {m._11, m._12, m._21, m._22, m._31, m._32}; }

// The result applies a first, then b. Scaling by 2 and then moving by 10 takes x = 3 to 16; with
// the operands swapped it would be 26.
D2D1_MATRIX_3X2_F multiply(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
  return {a._11 * b._11 + a._12 * b._21,         a._11 * b._12 + a._12 * b._22,
          a._21 * b._11 + a._22 * b._21,         a._21 * b._12 + a._22 * b._22,
          a._31 * b._11 + a._32 * b._21 + b._31, a._31 * b._12 + a._32 * b._22 + b._32};
}

D2D1_POINT_2F apply(const D2D1_MATRIX_3X2_F& m, D2D1_POINT_2F p) {
  return {p.x * m._11 + p.y * m._21 + m._31, p.x * m._12 + p.y * m._22 + m._32};
}

UINT32 maximum_bitmap_size() {
  UINT32 v = max_bitmap_side.load(std::memory_order_relaxed);
  return v ? v : default_max_bitmap_side;
}

UINT32 set_maximum_bitmap_size(UINT32 size) {
  // Returns the limit that was in force, so a caller can put it back. A size of 0 restores the
  // default.
  UINT32 old = max_bitmap_side.exchange(size);
  return old ? old : default_max_bitmap_side;
}

// Bitmaps.

bitmap_object::bitmap_object(UINT32 w, UINT32 h, D2D1_PIXEL_FORMAT f, FLOAT dx, FLOAT dy)
    : surface(cairo_image_surface_create(
          f.alphaMode == D2D1_ALPHA_MODE_IGNORE ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, int(w), int(h))),
      format(f),
      dpi_x(dx > 0 ? dx : 96),
      dpi_y(dy > 0 ? dy : 96) {
  // The unknown values are filled in after the surface was made. That agrees with it: unknown
  // alpha already got ARGB32, the surface for premultiplied pixels.
  if (format.format == DXGI_FORMAT_UNKNOWN) format.format = DXGI_FORMAT_B8G8R8A8_UNORM;
  if (format.alphaMode == D2D1_ALPHA_MODE_UNKNOWN) format.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
}

bitmap_object::~bitmap_object() { cairo_surface_destroy(surface); }

bool bitmap_object::answers(REFIID iid) const { return iid == IID_ID2D1Image || iid == IID_ID2D1Bitmap; }

D2D1_SIZE_F bitmap_object::GetSize() {
  D2D1_SIZE_U s = GetPixelSize();
  // In DIPs: 192 pixels at 192 dpi are 96. The constructor lets only positive resolutions in, so
  // the division holds.
  return {s.width * 96.0f / dpi_x, s.height * 96.0f / dpi_y};
}

D2D1_SIZE_U bitmap_object::GetPixelSize() {
  return {UINT32(cairo_image_surface_get_width(surface)), UINT32(cairo_image_surface_get_height(surface))};
}

void bitmap_object::GetDpi(FLOAT* x, FLOAT* y) {
  if (x) *x = dpi_x;
  if (y) *y = dpi_y;
}

// Copies rows of four-byte pixels into the rectangle, or into the whole bitmap when dst is null.
// data points at the rectangle's first pixel, not the bitmap's, and pitch is the distance in bytes
// between its rows.
HRESULT bitmap_object::CopyFromMemory(const D2D1_RECT_U* dst, const void* data, UINT32 pitch) {
  if (!data) return E_INVALIDARG;
  D2D1_SIZE_U s = GetPixelSize();
  D2D1_RECT_U r = dst ? *dst : D2D1_RECT_U{0, 0, s.width, s.height};
  // With left <= right and right <= width, left is in range too. An empty rectangle passes and
  // copies nothing.
  if (r.right > s.width || r.bottom > s.height || r.left > r.right || r.top > r.bottom) return E_INVALIDARG;
  // cairo has to finish its own drawing before the pixels are written directly, and mark_dirty has
  // to tell it afterwards that they changed.
  cairo_surface_flush(surface);
  uint8_t* base = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  // For left = 2 and right = 5 a row is 12 bytes, written 8 bytes into the bitmap's line.
  size_t row = size_t(r.right - r.left) * 4;
  for (UINT32 y = r.top; y < r.bottom; ++y)
    std::memcpy(base + size_t(y) * stride + size_t(r.left) * 4,
                static_cast<const uint8_t*>(data) + size_t(y - r.top) * pitch, row);
  cairo_surface_mark_dirty(surface);
  return S_OK;
}

HRESULT bitmap_object::CopyFromBitmap(const D2D1_POINT_2U* dest, ID2D1Bitmap* from, const D2D1_RECT_U* src) {
  bitmap_object* b = bitmap_of(from);
  if (!b) return E_INVALIDARG;
  D2D1_SIZE_U fs = b->GetPixelSize(), s = GetPixelSize();
  D2D1_RECT_U r = src ? *src : D2D1_RECT_U{0, 0, fs.width, fs.height};
  D2D1_POINT_2U at = dest ? *dest : D2D1_POINT_2U{0, 0};
  if (r.right > fs.width || r.bottom > fs.height || r.left > r.right || r.top > r.bottom) return E_INVALIDARG;
  if (at.x + (r.right - r.left) > s.width || at.y + (r.bottom - r.top) > s.height) return E_INVALIDARG;
  cairo_t* cr = cairo_create(surface);
  // SOURCE replaces the pixels, alpha included, where the default operator would blend.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(cr, at.x, at.y, r.right - r.left, r.bottom - r.top);
  // Without the clip, SOURCE would also clear the area around the rectangle, where the source has
  // no pixels.
  cairo_clip(cr);
  // Brings the corner of r to at: with r.left = 10 and at.x = 30 the offset is 20, so source
  // column 10 lands on column 30. The subtraction is in double because an unsigned one would wrap
  // when at is the smaller.
  cairo_set_source_surface(cr, b->surface, double(at.x) - r.left, double(at.y) - r.top);
  cairo_paint(cr);
  cairo_destroy(cr);
  return S_OK;
}

// Null for a null pointer and for a bitmap of another implementation.
bitmap_object* bitmap_of(ID2D1Bitmap* b) { return b ? dynamic_cast<bitmap_object*>(b) : nullptr; }

// Brushes.

namespace {

// Common part of the brushes: opacity, transform and the cached pattern. A derived class builds
// its pattern in make and has to call changed in each setter that feeds it, or the old pattern
// stays in use.
template <typename I>
class brush_object : public com_object<I>, public brush_source {
 public:
  void WINAPI SetOpacity(FLOAT o) override {
    // The finite test comes first because clamp would let NaN through.
    opacity_ = std::isfinite(o) ? std::clamp(o, 0.0f, 1.0f) : 1.0f;
    changed();
  }
  FLOAT WINAPI GetOpacity() override { return opacity_; }
  void WINAPI SetTransform(const D2D1_MATRIX_3X2_F* m) override {
    if (m) transform_ = *m;
    changed();
  }
  void WINAPI GetTransform(D2D1_MATRIX_3X2_F* m) override {
    if (m) *m = transform_;
  }
  void take(const D2D1_BRUSH_PROPERTIES* props) {
    if (!props) return;
    SetOpacity(props->opacity);
    SetTransform(&props->transform);
  }
  ~brush_object() override {
    if (cached_) cairo_pattern_destroy(cached_);
  }
  // Made once and kept until the brush changes.
  cairo_pattern_t* pattern() override {
    // When make returns null nothing is cached, and the next call tries again.
    if (!cached_) cached_ = make();
    // The caller gets a reference of its own to release, so changed may drop the cached one while
    // the pattern is still in use.
    return cached_ ? cairo_pattern_reference(cached_) : nullptr;
  }

 protected:
  // Returns a new pattern, whose reference passes to the cache, or null when the settings give
  // nothing to draw with.
  virtual cairo_pattern_t* make() = 0;
  void changed() {
    if (cached_) cairo_pattern_destroy(cached_);
    cached_ = nullptr;
  }
  cairo_pattern_t* cached_ = nullptr;
};

class solid_brush final : public brush_object<ID2D1SolidColorBrush> {
 public:
  explicit solid_brush(D2D1_COLOR_F c) : color_(c) {}
  bool answers(REFIID iid) const override { return iid == IID_ID2D1Brush || iid == IID_ID2D1SolidColorBrush; }
  void WINAPI SetColor(const D2D1_COLOR_F* c) override {
    if (c) color_ = *c;
    changed();
  }
  D2D1_COLOR_F WINAPI GetColor() override { return color_; }
  // make already multiplies opacity_ into the pattern's alpha, so 1 is reported here to keep it
  // from counting twice.
  FLOAT paint_opacity() const override { return 1; }

 private:
  cairo_pattern_t* make() override {
    auto ch = [](float v) { return std::isfinite(v) ? std::clamp(double(v), 0.0, 1.0) : 0.0; };
    return cairo_pattern_create_rgba(ch(color_.r), ch(color_.g), ch(color_.b), ch(color_.a) * opacity_);
  }
  D2D1_COLOR_F color_;
};

// The stops and extend mode that gradient brushes refer to. It has no setters and is filled once
// by create_stop_collection, so a brush's cached pattern does not go stale through it.
class stop_collection final : public com_object<ID2D1GradientStopCollection> {
 public:
  bool answers(REFIID) const override { return false; }
  UINT32 WINAPI GetGradientStopCount() override { return UINT32(stops.size()); }
  void WINAPI GetGradientStops(D2D1_GRADIENT_STOP* out, UINT32 count) override {
    for (UINT32 i = 0; out && i < count && i < stops.size(); ++i) out[i] = stops[i];
  }
  D2D1_GAMMA WINAPI GetColorInterpolationGamma() override { return gamma; }
  D2D1_EXTEND_MODE WINAPI GetExtendMode() override { return extend; }
  void add_to(cairo_pattern_t* p) const {
    for (const D2D1_GRADIENT_STOP& s : stops) {
      // Positions pass through the same clamp as colours: -0.2 becomes 0 and 1.5 becomes 1, while
      // non-finite values become 0.
      auto ch = [](float v) { return std::isfinite(v) ? std::clamp(double(v), 0.0, 1.0) : 0.0; };
      cairo_pattern_add_color_stop_rgba(p, ch(s.position), ch(s.color.r), ch(s.color.g), ch(s.color.b),
                                        ch(s.color.a));
    }
    cairo_pattern_set_extend(p, extend_of(extend));
  }
  std::vector<D2D1_GRADIENT_STOP> stops;  // sorted by position
  D2D1_GAMMA gamma = D2D1_GAMMA_2_2;
  D2D1_EXTEND_MODE extend = D2D1_EXTEND_MODE_CLAMP;
};

// Colours run from the start point to the end point, both in brush space; place_pattern carries
// them to world space.
class linear_brush final : public brush_object<ID2D1LinearGradientBrush> {
 public:
  linear_brush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES& g, stop_collection* s) : g_(g), stops_(s) {}
  bool answers(REFIID iid) const override { return iid == IID_ID2D1Brush; }
  void WINAPI SetStartPoint(D2D1_POINT_2F p) override {
    g_.startPoint = p;
    changed();
  }
  void WINAPI SetEndPoint(D2D1_POINT_2F p) override {
    g_.endPoint = p;
    changed();
  }
  D2D1_POINT_2F WINAPI GetStartPoint() override { return g_.startPoint; }
  D2D1_POINT_2F WINAPI GetEndPoint() override { return g_.endPoint; }
  void WINAPI GetGradientStopCollection(ID2D1GradientStopCollection** out) override {
    if (!out) return;
    *out = stops_.get();
    // COM's rule for returned interfaces: the caller owns a reference.
    if (*out) (*out)->AddRef();
  }

 private:
  cairo_pattern_t* make() override {
    // The setters take any point, so the check waits until the pattern is built.
    if (!finite(g_.startPoint) || !finite(g_.endPoint)) return nullptr;
    cairo_pattern_t* p =
        cairo_pattern_create_linear(g_.startPoint.x, g_.startPoint.y, g_.endPoint.x, g_.endPoint.y);
    // The cast holds because the constructor accepts nothing but a stop_collection.
    static_cast<stop_collection*>(stops_.get())->add_to(p);
    if (!place_pattern(p, transform_, nullptr)) {
      cairo_pattern_destroy(p);
      return nullptr;
    }
    return p;
  }
  D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES g_;
  com_ptr<ID2D1GradientStopCollection> stops_;
};

class radial_brush final : public brush_object<ID2D1RadialGradientBrush> {
 public:
  radial_brush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& g, stop_collection* s) : g_(g), stops_(s) {}
  bool answers(REFIID iid) const override { return iid == IID_ID2D1Brush; }
  D2D1_POINT_2F WINAPI GetCenter() override { return g_.center; }
  D2D1_POINT_2F WINAPI GetGradientOriginOffset() override { return g_.gradientOriginOffset; }
  FLOAT WINAPI GetRadiusX() override { return g_.radiusX; }
  FLOAT WINAPI GetRadiusY() override { return g_.radiusY; }
  void WINAPI GetGradientStopCollection(ID2D1GradientStopCollection** out) override {
    if (!out) return;
    *out = stops_.get();
    if (*out) (*out)->AddRef();
  }

 private:
  // The ellipse becomes a circle of radius rx in pattern space: y is stretched by rx / ry.
  cairo_pattern_t* make() override {
    auto* stops = static_cast<stop_collection*>(stops_.get());
    float rx = std::fabs(g_.radiusX), ry = std::fabs(g_.radiusY);
    if (!finite(g_.center) || !finite(g_.gradientOriginOffset) || !finite(rx) || !finite(ry)) return nullptr;
    if (rx == 0 || ry == 0) {  // nothing but the outermost colour is left
      if (stops->stops.empty()) return nullptr;
      // The stops are sorted by position, so the last one is the outermost.
      const D2D1_COLOR_F& c = stops->stops.back().color;
      return cairo_pattern_create_rgba(c.r, c.g, c.b, c.a);
    }
    // With rx = 40 and ry = 20, k is 2: the ellipse's point 20 below the centre maps to 40 below
    // it, on the circle of radius 40.
    double k = double(rx) / ry;
    cairo_pattern_t* p =
        cairo_pattern_create_radial(g_.gradientOriginOffset.x, g_.gradientOriginOffset.y * k, 0, 0, 0, rx);
    stops->add_to(p);
    cairo_matrix_t to_pattern;
    // The centre moves to the origin before y is stretched; in the other order its y would need
    // stretching too. The gradient origin is an offset from the centre, so above it needs only the
    // factor k.
    cairo_matrix_init_translate(&to_pattern, -g_.center.x, -g_.center.y);
    cairo_matrix_t stretch;
    cairo_matrix_init_scale(&stretch, 1, k);
    cairo_matrix_multiply(&to_pattern, &to_pattern, &stretch);
    if (!place_pattern(p, transform_, &to_pattern)) {
      cairo_pattern_destroy(p);
      return nullptr;
    }
    return p;
  }
  D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES g_;
  com_ptr<ID2D1GradientStopCollection> stops_;
};

// Paints from the bitmap's own surface, not a copy, so later changes to its pixels show through
// the cached pattern. Only another bitmap or another setting needs a new one.
class bitmap_brush final : public brush_object<ID2D1BitmapBrush> {
 public:
  bitmap_brush(ID2D1Bitmap* b, D2D1_BITMAP_BRUSH_PROPERTIES p) : bitmap_(b), p_(p) {}
  bool answers(REFIID iid) const override { return iid == IID_ID2D1Brush; }
  void WINAPI SetExtendModeX(D2D1_EXTEND_MODE m) override {
    p_.extendModeX = m;
    changed();
  }
  void WINAPI SetExtendModeY(D2D1_EXTEND_MODE m) override {
    p_.extendModeY = m;
    changed();
  }
  void WINAPI SetInterpolationMode(D2D1_BITMAP_INTERPOLATION_MODE m) override {
    p_.interpolationMode = m;
    changed();
  }
  void WINAPI SetBitmap(ID2D1Bitmap* b) override {
    bitmap_ = b;
    changed();
  }
  void WINAPI GetBitmap(ID2D1Bitmap** out) override {
    if (!out) return;
    *out = bitmap_.get();
    if (*out) (*out)->AddRef();
  }

 private:
  // cairo has one extend mode for both axes: the horizontal one is taken.
  cairo_pattern_t* make() override {
    bitmap_object* b = bitmap_of(bitmap_.get());
    // A brush may be without a bitmap, and then it has no pattern.
    if (!b) return nullptr;
    cairo_pattern_t* p = cairo_pattern_create_for_surface(b->surface);
    cairo_pattern_set_extend(p, extend_of(p_.extendModeX));
    cairo_pattern_set_filter(p, p_.interpolationMode == D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                                    ? CAIRO_FILTER_NEAREST
                                    : CAIRO_FILTER_BILINEAR);
    if (!place_pattern(p, transform_, nullptr)) {
      cairo_pattern_destroy(p);
      return nullptr;
    }
    return p;
  }
  com_ptr<ID2D1Bitmap> bitmap_;
  D2D1_BITMAP_BRUSH_PROPERTIES p_;
};

}  // namespace

// Reaches the pattern side of a brush from its COM interface; null for a null pointer or another
// implementation's brush.
brush_source* source_of(ID2D1Brush* b) { return b ? dynamic_cast<brush_source*>(b) : nullptr; }

HRESULT create_solid_brush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* props,
                           ID2D1SolidColorBrush** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!color) return E_INVALIDARG;
  auto* b = new solid_brush(*color);
  // The properties go in through the setters, so opacity is clamped just as in later changes. Null
  // leaves the defaults.
  b->take(props);
  *out = b;
  return S_OK;
}

HRESULT create_bitmap_brush(ID2D1Bitmap* bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES* bp,
                            const D2D1_BRUSH_PROPERTIES* props, ID2D1BitmapBrush** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Null is allowed, as SetBitmap can supply a bitmap later. A foreign one is refused because make
  // could not reach its surface.
  if (bitmap && !bitmap_of(bitmap)) return E_INVALIDARG;
  D2D1_BITMAP_BRUSH_PROPERTIES p =
      bp ? *bp
         : D2D1_BITMAP_BRUSH_PROPERTIES{D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP,
                                        D2D1_BITMAP_INTERPOLATION_MODE_LINEAR};
  auto* b = new bitmap_brush(bitmap, p);
  b->take(props);
  *out = b;
  return S_OK;
}

HRESULT create_stop_collection(const D2D1_GRADIENT_STOP* stops, UINT32 count, D2D1_GAMMA gamma,
                               D2D1_EXTEND_MODE extend, ID2D1GradientStopCollection** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!stops || count == 0) return E_INVALIDARG;
  auto* c = new stop_collection();
  c->stops.assign(stops, stops + count);
  // Stops at one position keep the caller's order, which makes hard edges: red then blue at 0.5
  // switches from red to blue there. cairo likewise orders equal offsets by when they were added.
  std::stable_sort(
      c->stops.begin(), c->stops.end(),
      [](const D2D1_GRADIENT_STOP& a, const D2D1_GRADIENT_STOP& b) { return a.position < b.position; });
  c->gamma = gamma;
  c->extend = extend;
  *out = c;
  return S_OK;
}

namespace {
// Accepts only this file's collection, which is what makes the static_cast in the gradient brushes
// valid.
stop_collection* stops_of(ID2D1GradientStopCollection* c) {
  return c ? dynamic_cast<stop_collection*>(c) : nullptr;
}
}  // namespace

HRESULT create_linear_brush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES* g, const D2D1_BRUSH_PROPERTIES* props,
                            ID2D1GradientStopCollection* stops, ID2D1LinearGradientBrush** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  stop_collection* s = stops_of(stops);
  if (!g || !s) return E_INVALIDARG;
  auto* b = new linear_brush(*g, s);
  b->take(props);
  *out = b;
  return S_OK;
}

HRESULT create_radial_brush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES* g, const D2D1_BRUSH_PROPERTIES* props,
                            ID2D1GradientStopCollection* stops, ID2D1RadialGradientBrush** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  stop_collection* s = stops_of(stops);
  if (!g || !s) return E_INVALIDARG;
  auto* b = new radial_brush(*g, s);
  b->take(props);
  *out = b;
  return S_OK;
}

// Stroke styles.

namespace {

// Keeps the properties as given. The dashes are filled in for the custom style alone, so
// GetDashesCount is 0 for the predefined ones.
class stroke_style final : public com_object<ID2D1StrokeStyle> {
 public:
  bool answers(REFIID) const override { return false; }
  D2D1_CAP_STYLE WINAPI GetStartCap() override { return s.p.startCap; }
  D2D1_CAP_STYLE WINAPI GetEndCap() override { return s.p.endCap; }
  D2D1_CAP_STYLE WINAPI GetDashCap() override { return s.p.dashCap; }
  FLOAT WINAPI GetMiterLimit() override { return s.p.miterLimit; }
  D2D1_LINE_JOIN WINAPI GetLineJoin() override { return s.p.lineJoin; }
  FLOAT WINAPI GetDashOffset() override { return s.p.dashOffset; }
  D2D1_DASH_STYLE WINAPI GetDashStyle() override { return s.p.dashStyle; }
  UINT32 WINAPI GetDashesCount() override { return UINT32(s.dashes.size()); }
  void WINAPI GetDashes(FLOAT* out, UINT32 count) override {
    for (UINT32 i = 0; out && i < count && i < s.dashes.size(); ++i) out[i] = s.dashes[i];
  }
  stroke_properties s;
};

cairo_line_cap_t cap_of(D2D1_CAP_STYLE c) {
  switch (c) {
    case D2D1_CAP_STYLE_SQUARE:
      return CAIRO_LINE_CAP_SQUARE;
    case D2D1_CAP_STYLE_ROUND:
    case D2D1_CAP_STYLE_TRIANGLE:  // cairo has no triangle: the round cap is the nearest
      return CAIRO_LINE_CAP_ROUND;
    default:
      return CAIRO_LINE_CAP_BUTT;
  }
}

}  // namespace

// Sets the width, cap, join, miter limit and dash on each call, so none carries over from an
// earlier stroke. A null or foreign style gives a solid line with flat caps and mitred joins.
void apply_stroke(cairo_t* cr, ID2D1StrokeStyle* style, FLOAT width) {
  cairo_set_line_width(cr, width);
  auto* s = style ? dynamic_cast<stroke_style*>(style) : nullptr;
  if (!s) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 5);
    cairo_set_dash(cr, nullptr, 0, 0);
    return;
  }
  const D2D1_STROKE_STYLE_PROPERTIES& p = s->s.p;
  // Dash and gap lengths in turn, in units of the stroke width. A dash of length 0 is drawn by its
  // caps alone, so dots show with round or square caps.
  static const double dash[] = {2, 2}, dot[] = {0, 2}, dash_dot[] = {2, 2, 0, 2},
                      dash_dot_dot[] = {2, 2, 0, 2, 0, 2};
  const double* pattern = nullptr;
  size_t n = 0;
  // Declared outside the switch because pattern points into it until the lengths are scaled.
  std::vector<double> custom;
  switch (p.dashStyle) {
    case D2D1_DASH_STYLE_DASH:
      pattern = dash, n = 2;
      break;
    case D2D1_DASH_STYLE_DOT:
      pattern = dot, n = 2;
      break;
    case D2D1_DASH_STYLE_DASH_DOT:
      pattern = dash_dot, n = 4;
      break;
    case D2D1_DASH_STYLE_DASH_DOT_DOT:
      pattern = dash_dot_dot, n = 6;
      break;
    case D2D1_DASH_STYLE_CUSTOM:
      custom.assign(s->s.dashes.begin(), s->s.dashes.end());
      pattern = custom.data(), n = custom.size();
      break;
    default:
      break;
  }
  // One cap in cairo: dashed lines take the dash cap, solid ones the start cap.
  cairo_set_line_cap(cr, cap_of(n ? p.dashCap : p.startCap));
  // Both miter kinds become cairo's miter, which itself falls back to a bevel past the limit.
  cairo_set_line_join(cr, p.lineJoin == D2D1_LINE_JOIN_ROUND   ? CAIRO_LINE_JOIN_ROUND
                          : p.lineJoin == D2D1_LINE_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                                               : CAIRO_LINE_JOIN_MITER);
  // Direct2D measures the miter against half the width, cairo against the whole.
  cairo_set_miter_limit(cr, std::max(1.0, double(p.miterLimit)) / 2 + 0.5);
  // A solid line still has to clear an earlier dash. A width of 0 would scale every dash to 0,
  // which cairo rejects with an error that sticks to the context.
  if (n == 0 || width <= 0) {
    cairo_set_dash(cr, nullptr, 0, 0);
    return;
  }
  std::vector<double> scaled(pattern, pattern + n);
  // At width 3, {2, 2} becomes 6 on and 6 off; the offset below is scaled the same way.
  for (double& d : scaled) d *= width;
  cairo_set_dash(cr, scaled.data(), int(n), double(p.dashOffset) * width);
}

// The factory.

namespace {

// Creates the geometries, stroke styles and state blocks itself, and passes devices and render
// targets on to their own creation functions.
class factory final : public com_object<ID2D1Factory2> {
 public:
  bool answers(REFIID iid) const override {
    return iid == IID_ID2D1Factory || iid == IID_ID2D1Factory1 || iid == IID_ID2D1Factory2;
  }
  HRESULT WINAPI CreateDevice(IDXGIDevice* dxgi, ID2D1Device** out) override {
    return create_device(this, dxgi, out);
  }
  HRESULT WINAPI CreatePathGeometry(ID2D1PathGeometry** out) override {
    if (!out) return E_POINTER;
    *out = new path_geometry();
    return S_OK;
  }
  // Negative, non-finite or all-zero dashes are refused: cairo would stop drawing on them.
  HRESULT WINAPI CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES* props, const FLOAT* dashes,
                                   UINT32 count, ID2D1StrokeStyle** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!props || !finite(props->miterLimit) || !finite(props->dashOffset)) return E_INVALIDARG;
    if (props->dashStyle > D2D1_DASH_STYLE_CUSTOM || props->lineJoin > D2D1_LINE_JOIN_MITER_OR_BEVEL)
      return E_INVALIDARG;
    // A dash array belongs to the custom style alone: required there, refused with any other.
    if (props->dashStyle == D2D1_DASH_STYLE_CUSTOM) {
      if (!dashes || count == 0) return E_INVALIDARG;
      bool any = false;
      for (UINT32 i = 0; i < count; ++i) {
        if (!finite(dashes[i]) || dashes[i] < 0) return E_INVALIDARG;
        // Zeros are allowed beside a positive length: {0, 2} passes, {0, 0} does not.
        any |= dashes[i] > 0;
      }
      if (!any) return E_INVALIDARG;
    } else if (dashes || count) {
      return E_INVALIDARG;
    }
    auto* s = new stroke_style();
    s->s.p = *props;
    if (props->dashStyle == D2D1_DASH_STYLE_CUSTOM) s->s.dashes.assign(dashes, dashes + count);
    *out = s;
    return S_OK;
  }
  HRESULT WINAPI CreateDrawingStateBlock(const D2D1_DRAWING_STATE_DESCRIPTION* d, IUnknown*,
                                         ID2D1DrawingStateBlock** out) override {
    if (!out) return E_POINTER;
    auto* b = new state_block();
    if (d) b->description = *d;
    *out = b;
    return S_OK;
  }
  HRESULT WINAPI CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES* props,
                                      ID2D1DCRenderTarget** out) override {
    return create_dc_render_target(props, out);
  }
  HRESULT WINAPI CreateTransformedGeometry(ID2D1Geometry* source, const D2D1_MATRIX_3X2_F* m,
                                           ID2D1TransformedGeometry** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The new geometry copies the source's figures directly, so the source has to be one of this
    // layer's.
    if (!geometry_of(source) || !m) return E_INVALIDARG;
    *out = new transformed_geometry(source, *m);
    return S_OK;
  }
  HRESULT WINAPI CreateDxgiSurfaceRenderTarget(IDXGISurface* surface, const D2D1_RENDER_TARGET_PROPERTIES* props,
                                               ID2D1RenderTarget** out) override {
    return create_dxgi_surface_render_target(surface, props, out);
  }
};

}  // namespace

}  // namespace sys::d2d

HRESULT WINAPI D2D1CreateFactory(D2D1_FACTORY_TYPE, REFIID riid, const void*, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* f = new sys::d2d::factory();
  // QueryInterface takes a reference of its own, and the creator's is then released. If the
  // factory does not answer riid, that release destroys it.
  HRESULT hr = f->QueryInterface(riid, out);
  f->Release();
  return hr;
}

// angle is in degrees, clockwise where y points down. The last two numbers keep c fixed: for 90
// degrees about (10, 0) they are 10 and -10, so (10, 0) stays put and (20, 0) goes to (10, 10).
void WINAPI D2D1MakeRotateMatrix(FLOAT angle, D2D1_POINT_2F c, D2D1_MATRIX_3X2_F* m) {
  if (!m) return;
  double r = double(angle) * 3.14159265358979323846 / 180.0;
  float cs = float(std::cos(r)), sn = float(std::sin(r));
  *m = {cs, sn, -sn, cs, c.x - c.x * cs + c.y * sn, c.y - c.x * sn - c.y * cs};
}

// Shifts x by tan(ax) for each unit of y, and y by tan(ay) for each unit of x, measured from c.
// With ax = 45, ay = 0 and c = (0, 10), the point (0, 10) stays and (0, 30) moves to (20, 30).
void WINAPI D2D1MakeSkewMatrix(FLOAT ax, FLOAT ay, D2D1_POINT_2F c, D2D1_MATRIX_3X2_F* m) {
  if (!m) return;
  float tx = float(std::tan(double(ax) * 3.14159265358979323846 / 180.0));
  float ty = float(std::tan(double(ay) * 3.14159265358979323846 / 180.0));
  *m = {1, ty, tx, 1, -c.y * tx, -c.x * ty};
}

// Inverts in place. The work is done on a copy, so the matrix is unchanged when FALSE is returned.
BOOL WINAPI D2D1InvertMatrix(D2D1_MATRIX_3X2_F* m) {
  if (!m || !sys::d2d::usable_matrix(*m)) return FALSE;
  cairo_matrix_t c = sys::d2d::to_cairo(*m);
  if (cairo_matrix_invert(&c) != CAIRO_STATUS_SUCCESS) return FALSE;
  *m = {float(c.xx), float(c.yx), float(c.xy), float(c.yy), float(c.x0), float(c.y0)};
  return TRUE;
}
