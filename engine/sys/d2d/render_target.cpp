// Render targets over cairo image surfaces: the memory target (which also answers as a device
// context), the compatible bitmap target and the target bound to a device context's DIB. Clips
// and layers nest on cairo's state stack; every drawing call sets the world matrix and antialias
// mode afresh, and refuses input that would put cairo in its error state (non-finite values,
// singular transforms), so that one bad call never stops later drawing. A call cairo refuses all
// the same (glyphs scaled beyond what it rasterizes, say) is dropped: the next call finds the
// context in its error state and takes a fresh one over the same pixels, with the open clips and
// layers laid again.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "sys/d2d/effects.h"
#include "sys/d2d/objects.h"
#include "sys/dwrite/font_store.h"
#include "sys/fail.h"
#include "sys/kernel/error.h"

namespace sys::d2d {

namespace {

// Larger coordinates overflow cairo's fixed-point numbers; a clip this large is no clip.
constexpr double coordinate_limit = 1e7;
// The distance from a quarter circle's end point to its Bézier control point, as a fraction of the
// radius: 4/3 × (√2 − 1). With it four cubic curves pass for an ellipse, and add_ellipse and
// add_rounded_rect both build on it.
constexpr double kappa = 0.5522847498;

// Starts at the rightmost point and goes round in four quarter curves, each control point lying kx
// or ky along the tangent from its end point. For rx = 10 that is about 5.52. Both callers pass
// absolute radii, after begin_op has cleared the path.
void add_ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  double kx = rx * kappa, ky = ry * kappa;
  cairo_move_to(cr, cx + rx, cy);
  cairo_curve_to(cr, cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  cairo_curve_to(cr, cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  cairo_curve_to(cr, cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  cairo_curve_to(cr, cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  cairo_close_path(cr);
}

// Takes the edges in either order, and caps each radius at half its side so that opposite corners
// can meet but not cross: a rectangle 20 wide with radiusX 15 gets rx = 10. If either radius comes
// out as zero there is no corner to round, and a plain rectangle is added instead.
void add_rounded_rect(cairo_t* cr, const D2D1_ROUNDED_RECT& r) {
  double l = std::min(r.rect.left, r.rect.right), t = std::min(r.rect.top, r.rect.bottom);
  double w = std::fabs(r.rect.right - r.rect.left), h = std::fabs(r.rect.bottom - r.rect.top);
  double rx = std::min(double(std::fabs(r.radiusX)), w / 2), ry = std::min(double(std::fabs(r.radiusY)), h / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, l, t, w, h);
    return;
  }
  // Here kx and ky are measured from the rectangle's edge and not from the tangent point, hence 1
  // - kappa: with rx = 10 the control point is about 4.48 in from the edge, which is 5.52 from
  // where the curve begins.
  double kx = rx * (1 - kappa), ky = ry * (1 - kappa), R = l + w, B = t + h;
  cairo_move_to(cr, l + rx, t);
  cairo_line_to(cr, R - rx, t);
  cairo_curve_to(cr, R - kx, t, R, t + ky, R, t + ry);
  cairo_line_to(cr, R, B - ry);
  cairo_curve_to(cr, R, B - ky, R - kx, B, R - rx, B);
  cairo_line_to(cr, l + rx, B);
  cairo_curve_to(cr, l + kx, B, l, B - ky, l, B - ry);
  cairo_line_to(cr, l, t + ry);
  cairo_curve_to(cr, l, t + ky, l + kx, t, l + rx, t);
  cairo_close_path(cr);
}

// Passes an unknown format or 32-bit BGRA, with alpha unknown, premultiplied or ignored. Straight
// alpha is refused because cairo's ARGB32 pixels are premultiplied; the upper bound turns away
// numbers outside the enumeration. Unknown values pass here, so callers have to settle them before
// they depend on the format.
bool valid_format(const D2D1_PIXEL_FORMAT& f) {
  return (f.format == DXGI_FORMAT_UNKNOWN || f.format == DXGI_FORMAT_B8G8R8A8_UNORM) &&
         f.alphaMode != D2D1_ALPHA_MODE_STRAIGHT && f.alphaMode <= D2D1_ALPHA_MODE_IGNORE;
}

// What every target kind shares, reachable without knowing the kind.
class target_base {
 public:
  virtual ~target_base() = default;
  // Owned by cairo_target, which takes the reference in attach and drops it in detach. The free
  // functions at the end of the file borrow it through base_of; it is null while nothing is
  // attached.
  cairo_surface_t* surface = nullptr;
};

// An open clip or layer, with what it takes to open it again on a fresh context.
struct pushed {
  // Decides which fields count: a layer uses params, mask, opacity_brush and group, a clip uses
  // clip and clip_antialias, and both use world. It also decides which of the two Pop calls may
  // take the entry off the stack.
  bool layer = false;
  D2D1_LAYER_PARAMETERS params{};
  // The world matrix at the time of the push. Composing the layer or reopening the entry uses this
  // one, so a SetTransform made in between does not move the clip, the bounds or the mask.
  D2D1_MATRIX_3X2_F world = identity_matrix;
  // compose_layer reads the mask and the opacity brush from these two pointers, not from the raw
  // ones inside params.
  com_ptr<ID2D1Geometry> mask;
  com_ptr<ID2D1Brush> opacity_brush;
  D2D1_RECT_F clip{};  // an axis-aligned clip's rectangle, under `world`
  cairo_antialias_t clip_antialias = CAIRO_ANTIALIAS_DEFAULT;
  // Refers to the cairo group the layer draws into. open sets it, and since it is a reference of
  // its own the pixels outlive the context that made the group, which is what lets
  // recover_if_refused carry them over.
  std::shared_ptr<cairo_surface_t> group;  // a layer's pixels so far
};

// Declared ahead because cairo_target calls it for compatible targets, while the class it creates
// derives from cairo_target and can only be defined further down.
HRESULT make_bitmap_target(bitmap_object* bitmap, FLOAT dpi_x, FLOAT dpi_y, ID2D1BitmapRenderTarget** out);

// The drawing engine behind the target kinds. A surface must be attached before BeginDraw, and
// drawing is accepted between BeginDraw and EndDraw. A typical call checks its arguments, runs
// begin_op, builds a path on cr_ and hands it to paint. Errors are not returned by the drawing
// calls: the first one stays in error_ until EndDraw reports it.
template <typename I>
class cairo_target : public com_object<I>, public target_base {
 public:
  explicit cairo_target(D2D1_PIXEL_FORMAT f) : format_(f) {
    // Unknown values are settled once here, so that Clear, BindDC and GetPixelFormat meet a
    // definite format later on.
    if (format_.format == DXGI_FORMAT_UNKNOWN) format_.format = DXGI_FORMAT_B8G8R8A8_UNORM;
    if (format_.alphaMode == D2D1_ALPHA_MODE_UNKNOWN) format_.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  }
  ~cairo_target() override { detach(); }

  // Draws into `s` from now on (a new reference is taken).
  void attach(cairo_surface_t* s) {
    // Whatever is still open is closed onto the old surface before the switch. The transform, DPI,
    // modes and tags belong to the target and not to the cairo context, so they carry over to the
    // new surface.
    detach();
    surface = cairo_surface_reference(s);
    cr_ = cairo_create(surface);
  }
  void detach() {
    // Has to come before the context is destroyed: composing a layer that is still open draws
    // through cr_ into the old surface.
    unwind();
    if (cr_) cairo_destroy(cr_);
    if (surface) cairo_surface_destroy(surface);
    cr_ = nullptr;
    surface = nullptr;
  }

  HRESULT WINAPI CreateBitmap(D2D1_SIZE_U size, const void* data, UINT32 pitch,
                              const D2D1_BITMAP_PROPERTIES* props, ID2D1Bitmap** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!props || !valid_format(props->pixelFormat)) return E_INVALIDARG;
    if (size.width > maximum_bitmap_size() || size.height > maximum_bitmap_size())
      return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
    // A row takes four bytes a pixel, so a bitmap 100 wide needs a pitch of at least 400; a
    // smaller one would make the rows overlap. Without data the pitch does not matter.
    if (data && pitch < size.width * 4) return E_INVALIDARG;
    if (injected_failure("CreateBitmap")) return E_OUTOFMEMORY;
    auto* b = new bitmap_object(size.width, size.height, props->pixelFormat, props->dpiX, props->dpiY);
    if (!b->ok()) {
      // Release and not delete, as the object is reference counted; the reference it was made with
      // is the one the caller receives on success.
      b->Release();
      return E_OUTOFMEMORY;
    }
    if (data && size.width && size.height) b->CopyFromMemory(nullptr, data, pitch);
    *out = b;
    return S_OK;
  }
  HRESULT WINAPI CreateBitmapBrush(ID2D1Bitmap* bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES* bp,
                                   const D2D1_BRUSH_PROPERTIES* props, ID2D1BitmapBrush** out) override {
    return create_bitmap_brush(bitmap, bp, props, out);
  }
  HRESULT WINAPI CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* props,
                                       ID2D1SolidColorBrush** out) override {
    return create_solid_brush(color, props, out);
  }
  HRESULT WINAPI CreateGradientStopCollection(const D2D1_GRADIENT_STOP* stops, UINT32 count, D2D1_GAMMA gamma,
                                              D2D1_EXTEND_MODE extend,
                                              ID2D1GradientStopCollection** out) override {
    return create_stop_collection(stops, count, gamma, extend, out);
  }
  HRESULT WINAPI CreateLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES* g,
                                           const D2D1_BRUSH_PROPERTIES* props,
                                           ID2D1GradientStopCollection* stops,
                                           ID2D1LinearGradientBrush** out) override {
    return create_linear_brush(g, props, stops, out);
  }
  HRESULT WINAPI CreateRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES* g,
                                           const D2D1_BRUSH_PROPERTIES* props,
                                           ID2D1GradientStopCollection* stops,
                                           ID2D1RadialGradientBrush** out) override {
    return create_radial_brush(g, props, stops, out);
  }
  HRESULT WINAPI CreateCompatibleRenderTarget(const D2D1_SIZE_F* size, const D2D1_SIZE_U* pixel_size,
                                              const D2D1_PIXEL_FORMAT* format,
                                              D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS,
                                              ID2D1BitmapRenderTarget** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The size in pixels comes from pixel_size if given, else from size in DIPs, else from this
    // target. DIPs are rounded up so that a partly covered last pixel still exists: 100.5 DIPs at
    // 144 DPI are 150.75 pixels and become 151.
    D2D1_SIZE_U px = GetPixelSize();
    if (pixel_size) {
      px = *pixel_size;
    } else if (size) {
      if (!finite(size->width) || !finite(size->height) || size->width < 0 || size->height < 0)
        return E_INVALIDARG;
      double w = std::ceil(double(size->width) * dpi_x_ / 96.0),
             h = std::ceil(double(size->height) * dpi_y_ / 96.0);
      // Compared while still double: converting a value beyond the range of UINT32 would be
      // undefined, so the check in integers further down would come too late for this branch.
      if (w > maximum_bitmap_size() || h > maximum_bitmap_size()) return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
      px = {UINT32(w), UINT32(h)};
    }
    if (px.width > maximum_bitmap_size() || px.height > maximum_bitmap_size())
      return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
    D2D1_PIXEL_FORMAT f = format ? *format : format_;
    if (!valid_format(f)) return E_INVALIDARG;
    if (f.alphaMode == D2D1_ALPHA_MODE_UNKNOWN) f.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
    auto* b = new bitmap_object(px.width, px.height, f, dpi_x_, dpi_y_);
    // The new target draws straight into this bitmap and holds it through bitmap_. The creation
    // reference is dropped on the next line either way, which also frees the bitmap when something
    // failed.
    HRESULT hr = b->ok() ? make_bitmap_target(b, dpi_x_, dpi_y_, out) : E_OUTOFMEMORY;
    b->Release();
    return hr;
  }
  // The object does no more than carry its size, zero when none is given. PushLayer ignores the
  // layer it is handed and lets cairo make a group of the size needed.
  HRESULT WINAPI CreateLayer(const D2D1_SIZE_F* size, ID2D1Layer** out) override {
    if (!out) return E_POINTER;
    *out = new layer_object(size ? *size : D2D1_SIZE_F{0, 0});
    return S_OK;
  }

  void WINAPI DrawLine(D2D1_POINT_2F a, D2D1_POINT_2F b, ID2D1Brush* brush, FLOAT width,
                       ID2D1StrokeStyle* style) override {
    // The arguments are tested first and begin_op last, an order the other shape calls share: bad
    // input returns before the context or the error state is touched, and the path is built only
    // once the matrix is in place.
    if (!finite(a) || !finite(b) || !begin_op()) return;
    cairo_move_to(cr_, a.x, a.y);
    cairo_line_to(cr_, b.x, b.y);
    paint(brush, true, width, style);
  }
  void WINAPI DrawRectangle(const D2D1_RECT_F* r, ID2D1Brush* brush, FLOAT width,
                            ID2D1StrokeStyle* style) override {
    if (!r || !finite(*r) || !begin_op()) return;
    cairo_rectangle(cr_, r->left, r->top, r->right - r->left, r->bottom - r->top);
    paint(brush, true, width, style);
  }
  void WINAPI FillRectangle(const D2D1_RECT_F* r, ID2D1Brush* brush) override {
    if (!r || !finite(*r) || !begin_op()) return;
    // Swapped edges give a negative width or height, which cairo accepts: it is the same rectangle
    // traced the other way round.
    cairo_rectangle(cr_, r->left, r->top, r->right - r->left, r->bottom - r->top);
    paint(brush, false, 0, nullptr);
  }
  void WINAPI DrawRoundedRectangle(const D2D1_ROUNDED_RECT* r, ID2D1Brush* brush, FLOAT width,
                                   ID2D1StrokeStyle* style) override {
    if (!r || !finite(r->rect) || !finite(r->radiusX) || !finite(r->radiusY) || !begin_op()) return;
    add_rounded_rect(cr_, *r);
    paint(brush, true, width, style);
  }
  void WINAPI FillRoundedRectangle(const D2D1_ROUNDED_RECT* r, ID2D1Brush* brush) override {
    if (!r || !finite(r->rect) || !finite(r->radiusX) || !finite(r->radiusY) || !begin_op()) return;
    add_rounded_rect(cr_, *r);
    paint(brush, false, 0, nullptr);
  }
  void WINAPI DrawEllipse(const D2D1_ELLIPSE* e, ID2D1Brush* brush, FLOAT width,
                          ID2D1StrokeStyle* style) override {
    if (!e || !finite(e->point) || !finite(e->radiusX) || !finite(e->radiusY) || !begin_op()) return;
    add_ellipse(cr_, e->point.x, e->point.y, std::fabs(e->radiusX), std::fabs(e->radiusY));
    paint(brush, true, width, style);
  }
  void WINAPI FillEllipse(const D2D1_ELLIPSE* e, ID2D1Brush* brush) override {
    if (!e || !finite(e->point) || !finite(e->radiusX) || !finite(e->radiusY) || !begin_op()) return;
    add_ellipse(cr_, e->point.x, e->point.y, std::fabs(e->radiusX), std::fabs(e->radiusY));
    paint(brush, false, 0, nullptr);
  }
  void WINAPI DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, FLOAT width,
                           ID2D1StrokeStyle* style) override {
    geometry_data* g = geometry_of(geometry);
    // The points are checked before emit because a single non-finite coordinate could put the
    // context in its error state. A null geometry, or one that geometry_of does not know, draws
    // nothing.
    if (!g || !g->finite_points() || !begin_op()) return;
    g->emit(cr_, false, nullptr);
    paint(brush, true, width, style);
  }
  void WINAPI FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacity_brush) override {
    geometry_data* g = geometry_of(geometry);
    if (!g || !g->finite_points() || !begin_op()) return;
    // Set after begin_op, which resets the rule to winding for the other shapes. The geometry's
    // own fill mode decides whether overlapping figures leave holes.
    cairo_set_fill_rule(
        cr_, g->fill_mode == D2D1_FILL_MODE_WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    g->emit(cr_, true, nullptr);
    brush_source* mask = source_of(opacity_brush);
    if (!mask) {
      paint(brush, false, 0, nullptr);
      return;
    }
    // The fill goes into a group first and the group is then painted through the opacity brush's
    // alpha. If that brush yields no pattern, the group is still popped, to balance the push, and
    // nothing reaches the target.
    cairo_pattern_t* m = mask->pattern();
    cairo_push_group(cr_);
    paint(brush, false, 0, nullptr);
    cairo_pop_group_to_source(cr_);
    if (m) cairo_mask(cr_, m);
    if (m) cairo_pattern_destroy(m);
  }
  void WINAPI DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* dst, FLOAT opacity,
                         D2D1_BITMAP_INTERPOLATION_MODE mode, const D2D1_RECT_F* src) override {
    draw_bitmap(bitmap, dst, opacity,
                mode == D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR ? CAIRO_FILTER_NEAREST
                                                                        : CAIRO_FILTER_BILINEAR,
                src);
  }
  void WINAPI DrawGlyphRun(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, ID2D1Brush* brush,
                           DWRITE_MEASURING_MODE) override {
    brush_source* s = source_of(brush);
    // The pattern reference passes to show_glyphs, which releases it on every path, so nothing is
    // destroyed here. With a null brush the pattern is null and the run is dropped there.
    show_glyphs(origin, run, s ? s->pattern() : nullptr, false);
  }

 protected:
  // Draws the run's glyphs filled with `p` (taken over); bitmap glyph images keep their own
  // colours. Layered colour glyphs draw as images only when `images` is set, else as outlines.
  void show_glyphs(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, cairo_pattern_t* p, bool images) {
    // Takes charge of the pattern before the first early return, so that none of the returns below
    // leaks it.
    std::unique_ptr<cairo_pattern_t, void (*)(cairo_pattern_t*)> source(p, cairo_pattern_destroy);
    if (!run || !run->fontFace || !run->glyphIndices || run->glyphCount == 0 || !finite(origin) || !p) return;
    if (!finite(run->fontEmSize) || !begin_op()) return;
    // FreeType sizes glyphs up to 65535 pixels to the em; larger ones it refuses (and cairo with
    // it), so such a run draws nothing.
    D2D1_MATRIX_3X2_F w = world();
    // The longer of the two transformed axis vectors, that is, how many pixels one unit may cover.
    // It includes the DPI: a run of em size 20 under a scale of 3 at 192 DPI has scale 6 and is
    // drawn 120 pixels to the em.
    double scale = std::max(std::hypot(w._11, w._12), std::hypot(w._21, w._22));
    if (std::fabs(run->fontEmSize) * scale >= 65535) return;
    dwrite::face_data* face = dwrite::face_of(run->fontFace);
    if (!face || !face->cairo) return;
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(run->glyphCount);
    // Indices past the font's glyphs would put cairo in an error state: they draw nothing.
    unsigned long glyph_limit = static_cast<unsigned long>(run->fontFace->GetGlyphCount());
    // Odd bidi levels run right to left. There the pen moves back by the advance before a glyph is
    // placed, otherwise forward after it. From origin 100 with advances 10 and 12, glyphs land at
    // 100 and 110 left to right, but at 90 and 78 right to left.
    bool rtl = run->bidiLevel & 1;
    double pen = origin.x;
    for (UINT32 i = 0; i < run->glyphCount; ++i) {
      double adv = run->glyphAdvances ? run->glyphAdvances[i] : 0;
      double dx = run->glyphOffsets ? run->glyphOffsets[i].advanceOffset : 0;
      double dy = run->glyphOffsets ? run->glyphOffsets[i].ascenderOffset : 0;
      if (rtl) pen -= adv;
      // A glyph that is left out still moves the pen, so the others keep their places. The
      // ascender offset counts upwards while y grows downwards, hence the subtraction.
      if (run->glyphIndices[i] < glyph_limit)
        glyphs.push_back(cairo_glyph_t{run->glyphIndices[i], rtl ? pen - dx : pen + dx, origin.y - dy});
      if (!rtl) pen += adv;
    }
    // The cairo face belongs to the font face and is shared by whoever draws with it, so the lock
    // is held from here to the end of the function, over the calls that load and draw glyphs.
    std::lock_guard<std::mutex> g(face->lock);
    cairo_set_font_face(cr_, face->cairo);
    if (run->fontFace->GetSimulations() & DWRITE_FONT_SIMULATIONS_OBLIQUE) {
      // The slant DirectWrite gives an upright face drawn for an italic request (about 20 degrees).
      cairo_matrix_t slant;
      // Shifts points sideways by 0.34 of their height above the baseline: at em size 10, a point
      // 10 above it moves 3.4 to the right. The term is negative because y points down, so heights
      // above the baseline are negative.
      cairo_matrix_init(&slant, run->fontEmSize, 0, -0.34 * run->fontEmSize, run->fontEmSize, 0, 0);
      cairo_set_font_matrix(cr_, &slant);
    } else {
      cairo_set_font_size(cr_, run->fontEmSize);
    }
    cairo_set_source(cr_, p);
    // Outlines are filled with the brush's pattern in one colour. cairo_show_glyphs would draw
    // such a face's coloured layers instead, which is wanted only when the caller asks for images.
    if (face->layered && !images) {
      cairo_new_path(cr_);
      cairo_glyph_path(cr_, glyphs.data(), int(glyphs.size()));
      cairo_fill(cr_);
    } else {
      cairo_show_glyphs(cr_, glyphs.data(), int(glyphs.size()));
    }
  }

 public:
  void WINAPI SetTransform(const D2D1_MATRIX_3X2_F* m) override {
    // Stored without a check. begin_op combines it with the DPI and tests the result at each
    // drawing call, so a singular matrix merely suspends drawing until a usable one is set.
    if (m) transform_ = *m;
  }
  void WINAPI GetTransform(D2D1_MATRIX_3X2_F* m) override {
    if (m) *m = transform_;
  }
  void WINAPI SetAntialiasMode(D2D1_ANTIALIAS_MODE m) override { antialias_ = m; }
  D2D1_ANTIALIAS_MODE WINAPI GetAntialiasMode() override { return antialias_; }
  void WINAPI SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE m) override { text_antialias_ = m; }
  D2D1_TEXT_ANTIALIAS_MODE WINAPI GetTextAntialiasMode() override { return text_antialias_; }
  void WINAPI SetTags(D2D1_TAG t1, D2D1_TAG t2) override {
    tag1_ = t1;
    tag2_ = t2;
  }
  void WINAPI GetTags(D2D1_TAG* t1, D2D1_TAG* t2) override {
    if (t1) *t1 = tag1_;
    if (t2) *t2 = tag2_;
  }

  void WINAPI PushLayer(const D2D1_LAYER_PARAMETERS* params, ID2D1Layer*) override {
    if (!params || !usable()) return;
    pushed p;
    p.layer = true;
    p.params = *params;
    p.world = world();
    p.mask = params->geometricMask;
    p.opacity_brush = params->opacityBrush;
    // Opened before it goes on the stack, because open fills in p.group and the stored entry needs
    // that reference for a later recovery.
    open(p);
    stack_.push_back(std::move(p));
  }
  void WINAPI PopLayer() override {
    if (!usable()) return;
    // The top entry has to be a layer. On a mismatch the error is recorded and the stack and
    // cairo's state stay as they are, so the two remain in step.
    if (stack_.empty() || !stack_.back().layer) {
      fail(D2DERR_PUSH_POP_UNBALANCED);
      return;
    }
    // usable has run by now and may have replaced the context and the layer's group, so the entry
    // is taken only after it. It leaves the stack before it is composed.
    pushed p = std::move(stack_.back());
    stack_.pop_back();
    compose_layer(p);
  }
  void WINAPI SaveDrawingState(ID2D1DrawingStateBlock* block) override {
    if (!block) return;
    // Open clips and layers and the DPI are not part of the block, so restoring one inside a clip
    // leaves that clip open.
    D2D1_DRAWING_STATE_DESCRIPTION d{antialias_, text_antialias_, tag1_, tag2_, transform_};
    block->SetDescription(&d);
  }
  void WINAPI RestoreDrawingState(ID2D1DrawingStateBlock* block) override {
    if (!block) return;
    D2D1_DRAWING_STATE_DESCRIPTION d;
    block->GetDescription(&d);
    antialias_ = d.antialiasMode;
    text_antialias_ = d.textAntialiasMode;
    tag1_ = d.tag1;
    tag2_ = d.tag2;
    transform_ = d.transform;
  }
  // The rectangle's box in device space (its bounding box when the transform rotates).
  void WINAPI PushAxisAlignedClip(const D2D1_RECT_F* r, D2D1_ANTIALIAS_MODE mode) override {
    if (!r || !usable()) return;
    pushed p;
    p.clip = *r;
    p.world = world();
    p.clip_antialias = mode == D2D1_ANTIALIAS_MODE_ALIASED ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT;
    open(p);
    stack_.push_back(std::move(p));
  }
  void WINAPI PopAxisAlignedClip() override {
    if (!usable()) return;
    if (stack_.empty() || stack_.back().layer) {
      fail(D2DERR_PUSH_POP_UNBALANCED);
      return;
    }
    stack_.pop_back();
    // Undoes the cairo_save made in open and with it the clip. It also brings back the older
    // matrix and modes, which does no harm because begin_op sets them again for the next drawing
    // call.
    cairo_restore(cr_);
  }
  void WINAPI Clear(const D2D1_COLOR_F* c) override {
    if (!usable()) return;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    // Replaces the pixels, alpha included, where the default operator would blend over them. The
    // current clip still applies, and inside a layer it is the layer's group that is cleared.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    // Keeps each channel within 0 to 1 and turns a non-finite one into 0: 1.5 becomes 1, NaN
    // becomes 0. A null colour clears to transparent black, or to opaque black when the target
    // ignores alpha.
    auto ch = [](float v) { return std::isfinite(v) ? std::clamp(double(v), 0.0, 1.0) : 0.0; };
    double alpha = format_.alphaMode == D2D1_ALPHA_MODE_IGNORE ? 1.0 : (c ? ch(c->a) : 0.0);
    if (c)
      cairo_set_source_rgba(cr_, ch(c->r), ch(c->g), ch(c->b), alpha);
    else
      cairo_set_source_rgba(cr_, 0, 0, 0, alpha);
    cairo_paint(cr_);
    cairo_restore(cr_);
  }
  void WINAPI BeginDraw() override {
    // Starts with a clean error. With no surface attached, as on a DC target not yet bound,
    // drawing_ stays false and the following EndDraw returns the wrong-state error recorded here.
    drawing_ = cr_ != nullptr;
    error_ = cr_ ? S_OK : D2DERR_WRONG_STATE;
  }
  HRESULT WINAPI EndDraw(D2D1_TAG* t1, D2D1_TAG* t2) override {
    if (!drawing_) {
      if (t1) *t1 = 0;
      if (t2) *t2 = 0;
      return error_ != S_OK ? error_ : D2DERR_WRONG_STATE;
    }
    if (!stack_.empty()) {
      // Recovery comes before unwind: on a context in its error state, composing the leftover
      // layers would draw nothing and their pixels would be lost.
      recover_if_refused();
      unwind();
      fail(D2DERR_PUSH_POP_UNBALANCED);
    }
    recover_if_refused();  // the last call was refused: it is dropped, as any other would be
    if (injected_failure("EndDraw")) fail(HRESULT(GetLastError()));
    // cairo may hold drawing back. The flush completes it in the surface's memory, which others
    // read directly, for example through a DIB bound with BindDC.
    if (surface) cairo_surface_flush(surface);
    drawing_ = false;
    if (t1) *t1 = error_ != S_OK ? tag1_ : 0;
    if (t2) *t2 = error_ != S_OK ? tag2_ : 0;
    return error_;
  }
  D2D1_PIXEL_FORMAT WINAPI GetPixelFormat() override { return format_; }
  void WINAPI SetDpi(FLOAT x, FLOAT y) override {
    // Zero, negative and non-finite values mean 96, for each axis on its own. The DPI is therefore
    // always positive, which the divisions in GetSize depend on.
    dpi_x_ = x > 0 && finite(x) ? x : 96;
    dpi_y_ = y > 0 && finite(y) ? y : 96;
  }
  void WINAPI GetDpi(FLOAT* x, FLOAT* y) override {
    if (x) *x = dpi_x_;
    if (y) *y = dpi_y_;
  }
  D2D1_SIZE_F WINAPI GetSize() override {
    D2D1_SIZE_U s = GetPixelSize();
    // Pixels to DIPs: 300 pixels at 144 DPI are 200 units wide.
    return {s.width * 96.0f / dpi_x_, s.height * 96.0f / dpi_y_};
  }
  D2D1_SIZE_U WINAPI GetPixelSize() override {
    if (!surface) return {0, 0};
    return {UINT32(cairo_image_surface_get_width(surface)), UINT32(cairo_image_surface_get_height(surface))};
  }
  UINT32 WINAPI GetMaximumBitmapSize() override { return maximum_bitmap_size(); }
  BOOL WINAPI IsSupported(const D2D1_RENDER_TARGET_PROPERTIES* p) override {
    if (injected_failure("IsSupported")) return FALSE;
    if (!p) return FALSE;
    return p->type != D2D1_RENDER_TARGET_TYPE_HARDWARE && valid_format(p->pixelFormat) ? TRUE : FALSE;
  }

  // The device-context DrawImage: the image computed now, placed at the offset in world space.
  void draw_image(ID2D1Image* image, const D2D1_POINT_2F* offset, const D2D1_RECT_F* part,
                  D2D1_INTERPOLATION_MODE mode, D2D1_COMPOSITE_MODE composite) {
    D2D1_POINT_2F o = offset ? *offset : D2D1_POINT_2F{0, 0};
    if (!finite(o) || (part && !finite(*part))) return;
    if (!usable()) return;
    image_pixels px;
    if (!render_image(image, px) || !begin_op()) return;
    // The image's box in its own space, where px.x and px.y may be negative, cut down to the part.
    // An image covering -5 to 25 with a part of 0 to 10 keeps 0 to 10; with offset 100 it is drawn
    // at 100 to 110.
    double l = px.x, t = px.y, r = l + px.width(), b = t + px.height();
    if (part)
      l = std::max(l, double(part->left)), t = std::max(t, double(part->top)),
      r = std::min(r, double(part->right)), b = std::min(b, double(part->bottom));
    if (r <= l || b <= t) return;
    cairo_pattern_t* p = cairo_pattern_create_for_surface(px.surface);
    cairo_pattern_set_filter(
        p, mode == D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_matrix_t m;
    // A pattern matrix maps from the drawing's space to the surface, so it takes the placement
    // away again. With offset 100 and px.x = -5 it shifts by -95, and the point at 100 reads
    // column 5 of the pixels.
    cairo_matrix_init_translate(&m, -(o.x + px.x), -(o.y + px.y));
    cairo_pattern_set_matrix(p, &m);
    cairo_rectangle(cr_, o.x + l, o.y + t, r - l, b - t);
    cairo_set_source(cr_, p);
    // Indexed by the composite mode, so the order must follow that enumeration; modes past the end
    // draw as plain over. In cairo IN, OUT, DEST_IN and DEST_ATOP are unbounded: they change the
    // whole clipped area, not just the rectangle filled here.
    static constexpr cairo_operator_t ops[] = {
        CAIRO_OPERATOR_OVER, CAIRO_OPERATOR_DEST_OVER, CAIRO_OPERATOR_IN,    CAIRO_OPERATOR_DEST_IN,
        CAIRO_OPERATOR_OUT,  CAIRO_OPERATOR_DEST_OUT,  CAIRO_OPERATOR_ATOP,  CAIRO_OPERATOR_DEST_ATOP,
        CAIRO_OPERATOR_XOR,  CAIRO_OPERATOR_ADD,       CAIRO_OPERATOR_SOURCE};
    cairo_set_operator(cr_, composite < std::size(ops) ? ops[composite] : CAIRO_OPERATOR_OVER);
    cairo_fill(cr_);
    cairo_pattern_destroy(p);
  }

  // The device-context form of DrawBitmap, with its interpolation modes.
  void draw_bitmap_with(ID2D1Bitmap* bitmap, const D2D1_RECT_F* dst, FLOAT opacity,
                        D2D1_INTERPOLATION_MODE mode, const D2D1_RECT_F* src) {
    cairo_filter_t f =
        mode == D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR ? CAIRO_FILTER_NEAREST
        : mode == D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC || mode == D2D1_INTERPOLATION_MODE_CUBIC
            ? CAIRO_FILTER_BEST
            : CAIRO_FILTER_BILINEAR;
    draw_bitmap(bitmap, dst, opacity, f, src);
  }

 protected:
  D2D1_PIXEL_FORMAT format_;

 private:
  D2D1_MATRIX_3X2_F world() const {
    // Multiplied after the transform, so its translation is scaled too: a shift of 10 units at 144
    // DPI moves the drawing by 15 pixels.
    D2D1_MATRIX_3X2_F scale{dpi_x_ / 96.0f, 0, 0, dpi_y_ / 96.0f, 0, 0};
    return multiply(transform_, scale);
  }
  bool usable() {
    // A drawing call outside BeginDraw and EndDraw records the wrong-state error and does nothing.
    // Inside, a context spoilt by the previous call is replaced first, so callers go on with a
    // working cr_.
    if (!drawing_) fail(D2DERR_WRONG_STATE);
    if (drawing_) recover_if_refused();
    return drawing_;
  }
  // Opens a clip or a layer of the stack on the context.
  void open(pushed& p) {
    // The clip's pop undoes this one save. A layer adds a second level with its group, and
    // compose_layer takes both down in reverse order.
    cairo_save(cr_);
    if (!p.layer) {
      cairo_set_antialias(cr_, p.clip_antialias);
      clip_to_device_box(p.clip, p.world);
      return;
    }
    // The group surface takes the size of the clip, so clipping to the content bounds first keeps
    // a small layer from costing a whole-target group. Unbounded layers keep the current clip.
    if (bounded(p.params.contentBounds)) {
      cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
      // Under an unusable matrix the layer gets an empty clip, and compose_layer discards it in
      // the end. The push is still carried out so that the matching PopLayer finds its entry.
      if (usable_matrix(p.world))
        clip_to_device_box(p.params.contentBounds, p.world, true);
      else
        clip_to_device_box(D2D1_RECT_F{0, 0, 0, 0}, identity_matrix);
    }
    // Pushed under the identity matrix so that the group later pops as a pattern in device space,
    // which compose_layer relies on when it makes it the source.
    cairo_identity_matrix(cr_);
    cairo_push_group(cr_);
    p.group.reset(cairo_surface_reference(cairo_get_group_target(cr_)), cairo_surface_destroy);
  }
  // cairo keeps a refused call's error and draws nothing more: a fresh context over the same
  // pixels opens the stack again, each layer's group taking the pixels drawn into it so far.
  void recover_if_refused() {
    if (!cr_ || cairo_status(cr_) == CAIRO_STATUS_SUCCESS) return;
    cairo_destroy(cr_);  // the old groups live on in the stack's references
    cr_ = cairo_create(surface);
    // From the bottom up, since each entry's clip or group is nested in those below it, just as
    // when they were first pushed.
    for (pushed& p : stack_) {
      // Holds the old group while open puts the new one in p.group; without it the pixels could be
      // freed before they are copied.
      std::shared_ptr<cairo_surface_t> drawn = p.group;
      open(p);
      if (p.layer && drawn) {
        cairo_save(cr_);
        // Offset 0, 0 is right although groups may cover just part of the target: both surfaces
        // carry their device offset, so the same device point is meant on either side.
        cairo_set_source_surface(cr_, drawn.get(), 0, 0);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr_);
        cairo_restore(cr_);
      }
    }
  }
  void fail(HRESULT hr) {
    // The first error is kept, since later ones are often its consequences. BeginDraw resets it.
    if (error_ == S_OK) error_ = hr;
  }
  // Ready for one drawing call in world space; false when nothing can be drawn.
  bool begin_op() {
    if (!usable()) return false;
    // Tests stand in for a call cairo refuses: the context is put in its error state.
    if (injected_failure("cairo")) {
      cairo_matrix_t singular{0, 0, 0, 0, 0, 0};
      cairo_set_matrix(cr_, &singular);
    }
    D2D1_MATRIX_3X2_F w = world();
    // Tested before the matrix reaches cairo, which would enter its error state over a singular
    // one. The call is then skipped without recording an error.
    if (!usable_matrix(w)) return false;
    cairo_matrix_t m = to_cairo(w);
    cairo_set_matrix(cr_, &m);
    cairo_set_antialias(
        cr_, antialias_ == D2D1_ANTIALIAS_MODE_ALIASED ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
    // Defaults for the operations that follow. Callers that need another fill rule or operator set
    // it after begin_op, and it lasts only until the next one. The new path drops whatever an
    // abandoned call may have left behind.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_new_path(cr_);
    return true;
  }
  // Fills or strokes the current path with the brush; the path is consumed.
  void paint(ID2D1Brush* brush, bool stroke, FLOAT width, ID2D1StrokeStyle* style) {
    brush_source* s = source_of(brush);
    cairo_pattern_t* p = s ? s->pattern() : nullptr;
    // A null brush, or one that paints nothing, drops the path, and so does a stroke whose width
    // is zero, negative or not finite. The pattern is a reference of its own and is released here
    // as well.
    if (!p || (stroke && (!finite(width) || width <= 0))) {
      if (p) cairo_pattern_destroy(p);
      cairo_new_path(cr_);
      return;
    }
    FLOAT opacity = s->paint_opacity();
    if (stroke) apply_stroke(cr_, style, width);
    // Filling and stroking have no opacity argument, so the shape is drawn in full into a group
    // and the group is painted with the alpha. Full opacity skips the extra surface.
    if (opacity < 1) cairo_push_group(cr_);
    cairo_set_source(cr_, p);
    if (stroke)
      cairo_stroke(cr_);
    else
      cairo_fill(cr_);
    if (opacity < 1) {
      cairo_pop_group_to_source(cr_);
      cairo_paint_with_alpha(cr_, opacity);
    }
    cairo_pattern_destroy(p);
  }
  void draw_bitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* dst, FLOAT opacity, cairo_filter_t filter,
                   const D2D1_RECT_F* src) {
    bitmap_object* b = bitmap_of(bitmap);
    if (!b || !finite(opacity) || opacity <= 0) return;
    D2D1_SIZE_U px = b->GetPixelSize();
    D2D1_SIZE_F dip = b->GetSize();
    D2D1_RECT_F d = dst ? *dst : D2D1_RECT_F{0, 0, dip.width, dip.height};
    D2D1_RECT_F s = src ? *src : D2D1_RECT_F{0, 0, float(px.width), float(px.height)};
    // The source is clipped to the bitmap; what it loses, the destination loses in proportion.
    if (!finite(d) || !finite(s) || s.right <= s.left || s.bottom <= s.top) return;
    if (d.right == d.left || d.bottom == d.top) return;
    // Source pixels per destination unit. Take source -20 to 80 onto 0 to 50, so sx = 2, with a
    // bitmap 60 wide: the source is cut to 0 to 60, and the destination loses 20 / 2 on either
    // side and becomes 10 to 40.
    double sx = (s.right - s.left) / (d.right - d.left), sy = (s.bottom - s.top) / (d.bottom - d.top);
    D2D1_RECT_F sc{std::max(s.left, 0.0f), std::max(s.top, 0.0f), std::min(s.right, float(px.width)),
                   std::min(s.bottom, float(px.height))};
    if (sc.right <= sc.left || sc.bottom <= sc.top) return;
    D2D1_RECT_F dc{float(d.left + (sc.left - s.left) / sx), float(d.top + (sc.top - s.top) / sy),
                   float(d.right - (s.right - sc.right) / sx), float(d.bottom - (s.bottom - sc.bottom) / sy)};
    if (!begin_op()) return;
    // The source area becomes a surface of its own with padded edges. When scaled, its border
    // pixels are then filtered with copies of themselves and not with transparency or with
    // neighbours outside the area.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(b->surface, sc.left, sc.top,
                                                               sc.right - sc.left, sc.bottom - sc.top);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(part);
    cairo_pattern_set_filter(p, filter);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_matrix_t m;
    // Maps a destination point to a source pixel as (x - dc.left) * sx, since the later translate
    // is applied first. With dc.left = 10 and sx = 2, x = 10 reads column 0 and x = 40 reaches
    // column 60.
    cairo_matrix_init_scale(&m, sx, sy);
    cairo_matrix_translate(&m, -dc.left, -dc.top);
    cairo_pattern_set_matrix(p, &m);
    cairo_rectangle(cr_, dc.left, dc.top, dc.right - dc.left, dc.bottom - dc.top);
    cairo_set_source(cr_, p);
    if (opacity >= 1) {
      cairo_fill(cr_);
    } else {
      cairo_save(cr_);
      // The rectangle serves as a clip here because paint is the call that takes an alpha; the
      // save and restore around it keep that clip from outliving the bitmap.
      cairo_clip(cr_);
      cairo_paint_with_alpha(cr_, opacity);
      cairo_restore(cr_);
    }
    cairo_pattern_destroy(p);
    cairo_surface_destroy(part);
  }
  // Ends a layer in fixed steps: pop its group, undo the save made in open, then paint the group
  // onto what lies below through the content bounds, the geometric mask, the opacity brush and the
  // opacity. The entry must be the innermost one still open on the context.
  void compose_layer(pushed& p) {
    cairo_identity_matrix(cr_);
    cairo_pattern_t* group = cairo_pop_group(cr_);
    cairo_restore(cr_);  // the clip to the content bounds taken when the layer was pushed
    // A fresh level for the clips and matrices set below, so that they end with the layer.
    cairo_save(cr_);
    // The restore brought back the matrix of the last drawing call before the layer; the group's
    // pixels are in device space, so the source is set in device space.
    cairo_identity_matrix(cr_);
    // cairo ties a source to the matrix in force when it is set, so the matrix changes below move
    // the clips and the mask but not the layer's pixels.
    cairo_set_source(cr_, group);
    const D2D1_RECT_F& cb = p.params.contentBounds;
    bool drawable = usable_matrix(p.world);
    // When pushed, the layer was clipped to the box around its bounds; this clip follows the
    // bounds exactly, also under a rotation.
    if (drawable && bounded(cb)) {
      cairo_matrix_t m = to_cairo(p.world);
      cairo_set_matrix(cr_, &m);
      cairo_rectangle(cr_, cb.left, cb.top, cb.right - cb.left, cb.bottom - cb.top);
      cairo_clip(cr_);
    }
    if (geometry_data* g = geometry_of(p.mask.get())) {
      // The mask's own transform applies first, then the world matrix of the push. If the product
      // is unusable or the geometry has non-finite points, the whole layer is dropped, not shown
      // unmasked.
      D2D1_MATRIX_3X2_F mw = multiply(p.params.maskTransform, p.world);
      if (usable_matrix(mw) && g->finite_points()) {
        cairo_matrix_t m = to_cairo(mw);
        cairo_set_matrix(cr_, &m);
        cairo_set_antialias(cr_, p.params.maskAntialiasMode == D2D1_ANTIALIAS_MODE_ALIASED
                                     ? CAIRO_ANTIALIAS_NONE
                                     : CAIRO_ANTIALIAS_DEFAULT);
        cairo_set_fill_rule(
            cr_, g->fill_mode == D2D1_FILL_MODE_WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_new_path(cr_);
        g->emit(cr_, true, nullptr);
        cairo_clip(cr_);
      } else {
        drawable = false;
      }
    }
    double opacity = finite(p.params.opacity) ? std::clamp(double(p.params.opacity), 0.0, 1.0) : 1.0;
    brush_source* mask = source_of(p.opacity_brush.get());
    if (drawable && mask) {
      cairo_pattern_t* m = mask->pattern();
      cairo_matrix_t w = to_cairo(p.world);
      if (m) {
        // cairo_mask has no opacity argument either, so below full opacity the masked layer is
        // collected in a group and painted with the alpha. A brush that yields no pattern hides
        // the layer.
        if (opacity < 1) cairo_push_group(cr_);
        cairo_set_matrix(cr_, &w);
        cairo_mask(cr_, m);
        cairo_pattern_destroy(m);
        if (opacity < 1) {
          cairo_pop_group_to_source(cr_);
          cairo_identity_matrix(cr_);
          cairo_paint_with_alpha(cr_, opacity);
        }
      }
    } else if (drawable) {
      cairo_paint_with_alpha(cr_, opacity);
    }
    cairo_restore(cr_);
    cairo_pattern_destroy(group);
  }
  static bool bounded(const D2D1_RECT_F& r) {
    // Direct2D's infinite rectangle has finite edges near the largest float, so testing for
    // finiteness alone would not recognise it. Such bounds count as none.
    return finite(r) && std::fabs(r.left) < coordinate_limit && std::fabs(r.top) < coordinate_limit &&
           std::fabs(r.right) < coordinate_limit && std::fabs(r.bottom) < coordinate_limit;
  }
  // Clips to the device-space box of `r` under `w` (its bounding box when `w` rotates); `outward`
  // rounds the box out to whole pixels so that no partly covered pixel is lost.
  void clip_to_device_box(const D2D1_RECT_F& r, const D2D1_MATRIX_3X2_F& w, bool outward = false) {
    cairo_identity_matrix(cr_);
    // Zeros stand for an empty clip: when the rectangle or matrix is not finite, nothing gets
    // through, where skipping the clip would let everything through.
    double l = 0, t = 0, rr = 0, b = 0;
    if (finite(r) && finite(w)) {
      // All four corners are mapped, as a rotation can make any of them the extreme. A 10 by 10
      // square at the origin turned by 45 degrees gives about -7.07 to 7.07 across and 0 to 14.14
      // down; rounded outward that is -8 to 8 and 0 to 15.
      D2D1_POINT_2F c[4] = {apply(w, {r.left, r.top}), apply(w, {r.right, r.top}),
                            apply(w, {r.left, r.bottom}), apply(w, {r.right, r.bottom})};
      l = rr = c[0].x, t = b = c[0].y;
      for (const D2D1_POINT_2F& p : c) {
        l = std::min(l, double(p.x)), rr = std::max(rr, double(p.x));
        t = std::min(t, double(p.y)), b = std::max(b, double(p.y));
      }
      if (outward) l = std::floor(l), t = std::floor(t), rr = std::ceil(rr), b = std::ceil(b);
      l = std::clamp(l, -coordinate_limit, coordinate_limit),
      rr = std::clamp(rr, -coordinate_limit, coordinate_limit);
      t = std::clamp(t, -coordinate_limit, coordinate_limit),
      b = std::clamp(b, -coordinate_limit, coordinate_limit);
    }
    // A path left over from earlier would otherwise become part of the clip. cairo_clip intersects
    // with the clip already in force, which is how nested clips narrow down.
    cairo_new_path(cr_);
    cairo_rectangle(cr_, l, t, std::max(0.0, rr - l), std::max(0.0, b - t));
    cairo_clip(cr_);
  }
  // Closes what was left open: layers are composed, clips dropped.
  void unwind() {
    // Innermost first, so that a nested layer is composed into its parent's group before the
    // parent itself is. No error is recorded here; EndDraw does that itself.
    while (!stack_.empty()) {
      pushed p = std::move(stack_.back());
      stack_.pop_back();
      if (p.layer)
        compose_layer(p);
      else
        cairo_restore(cr_);
    }
  }

  cairo_t* cr_ = nullptr;
  D2D1_MATRIX_3X2_F transform_ = identity_matrix;
  FLOAT dpi_x_ = 96, dpi_y_ = 96;
  D2D1_ANTIALIAS_MODE antialias_ = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  D2D1_TEXT_ANTIALIAS_MODE text_antialias_ = D2D1_TEXT_ANTIALIAS_MODE_DEFAULT;
  D2D1_TAG tag1_ = 0, tag2_ = 0;
  // True between a successful BeginDraw and EndDraw; usable lets drawing through on this flag
  // alone.
  bool drawing_ = false;
  HRESULT error_ = S_OK;
  // Mirrors cairo's save levels, one for a clip and two for a layer. An entry must come or go
  // together with its levels, or later pops restore the wrong state.
  std::vector<pushed> stack_;
};

// The device-context interface of a target over cairo: effects, images, and the DrawBitmap and
// DrawGlyphRun forms of Direct2D 1.1.
// A command list records onto a cairo recording surface. It is bounded (to more than any sheet
// measures): cairo's PDF surface keeps unbounded recordings it draws for good.
constexpr cairo_rectangle_t command_list_extent{0, 0, 32767, 32767};

class command_list final : public com_object<ID2D1CommandList> {
 public:
  command_list() : recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &command_list_extent)) {}
  ~command_list() override { cairo_surface_destroy(recording); }
  bool answers(REFIID iid) const override { return iid == IID_ID2D1CommandList || iid == IID_ID2D1Image; }
  HRESULT WINAPI Close() override {
    // A list closes once. Afterwards SetTarget no longer attaches it, so its recording takes no
    // more drawing from there.
    if (closed) return D2DERR_WRONG_STATE;
    cairo_surface_flush(recording);
    closed = true;
    return S_OK;
  }
  cairo_surface_t* recording;
  bool closed = false;
};

template <typename I>
class context_target : public cairo_target<I> {
 public:
  using cairo_target<I>::cairo_target;
  using cairo_target<I>::DrawGlyphRun;
  using cairo_target<I>::DrawBitmap;
  void WINAPI DrawGlyphRun(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run,
                           const DWRITE_GLYPH_RUN_DESCRIPTION*, ID2D1Brush* brush,
                           DWRITE_MEASURING_MODE mode) override {
    // Forwards to the base form; the using declarations above keep those overloads visible beside
    // the ones declared here.
    this->DrawGlyphRun(origin, run, brush, mode);
  }
  // The glyph images are drawn by cairo from the font's bitmap tables; the fill only lends them
  // full opacity.
  void WINAPI DrawColorBitmapGlyphRun(DWRITE_GLYPH_IMAGE_FORMATS, D2D1_POINT_2F origin,
                                      const DWRITE_GLYPH_RUN* run, DWRITE_MEASURING_MODE,
                                      D2D1_COLOR_BITMAP_GLYPH_SNAP_OPTION) override {
    this->show_glyphs(origin, run, cairo_pattern_create_rgba(0, 0, 0, 1), true);
  }
  void WINAPI DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* dst, FLOAT opacity,
                         D2D1_INTERPOLATION_MODE mode, const D2D1_RECT_F* src, const void*) override {
    this->draw_bitmap_with(bitmap, dst, opacity, mode, src);
  }
  HRESULT WINAPI CreateEffect(REFCLSID id, ID2D1Effect** effect) override {
    return create_effect(id, effect);
  }
  void WINAPI GetTarget(ID2D1Image** image) override {
    if (image) *image = nullptr;
  }
  void WINAPI DrawImage(ID2D1Image* image, const D2D1_POINT_2F* offset, const D2D1_RECT_F* part,
                        D2D1_INTERPOLATION_MODE mode, D2D1_COMPOSITE_MODE composite) override {
    this->draw_image(image, offset, part, mode, composite);
  }
  HRESULT WINAPI CreateCommandList(ID2D1CommandList** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (injected_failure("CreateCommandList")) return E_OUTOFMEMORY;
    auto* list = new command_list();
    if (cairo_surface_status(list->recording) != CAIRO_STATUS_SUCCESS) {
      list->Release();
      return E_OUTOFMEMORY;
    }
    *out = list;
    return S_OK;
  }
  void WINAPI SetTarget(ID2D1Image* image) override {
    if (auto* list = image ? dynamic_cast<command_list*>(image) : nullptr) {
      // Drawing now goes into the list's recording. attach first closes the clips and layers still
      // open onto the previous target.
      if (!list->closed) this->attach(list->recording);
      return;
    }
    if (auto* b = image ? dynamic_cast<ID2D1Bitmap*>(image) : nullptr)
      if (bitmap_object* own = bitmap_of(b)) this->attach(own->surface);
  }
};

class memory_target final : public context_target<ID2D1DeviceContext4> {
 public:
  memory_target() : context_target({DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}) {}
  bool answers(REFIID iid) const override {
    return iid == IID_ID2D1RenderTarget || iid == IID_ID2D1DeviceContext || iid == IID_ID2D1DeviceContext4;
  }
};

// A compatible target is a device context as well as a bitmap target, as Direct2D's are: one
// object with both interfaces (each method overrides its namesake in both).
struct bitmap_context_interfaces : ID2D1DeviceContext4, ID2D1BitmapRenderTarget {
 protected:
  ~bitmap_context_interfaces() = default;
};

class bitmap_target final : public context_target<bitmap_context_interfaces> {
 public:
  // Shares the bitmap's surface and copies nothing: what is drawn here shows up at once in the
  // bitmap that GetBitmap returns.
  explicit bitmap_target(bitmap_object* b) : context_target(b->format), bitmap_(b) { attach(b->surface); }
  bool answers(REFIID iid) const override {
    return iid == IID_ID2D1RenderTarget || iid == IID_ID2D1DeviceContext || iid == IID_ID2D1DeviceContext4;
  }
  HRESULT WINAPI QueryInterface(REFIID iid, void** object) override {
    // This interface is the second base and so has an address of its own inside the object; the
    // cast picks that one. The remaining identifiers go to the inherited lookup.
    if (object && iid == IID_ID2D1BitmapRenderTarget) {
      *object = static_cast<ID2D1BitmapRenderTarget*>(this);
      AddRef();
      return S_OK;
    }
    return context_target::QueryInterface(iid, object);
  }
  HRESULT WINAPI GetBitmap(ID2D1Bitmap** out) override {
    if (!out) return E_POINTER;
    *out = bitmap_.get();
    (*out)->AddRef();
    return S_OK;
  }
  void WINAPI GetTarget(ID2D1Image** image) override {
    if (!image) return;
    *image = bitmap_.get();
    (*image)->AddRef();
  }

 private:
  com_ptr<ID2D1Bitmap> bitmap_;
};

class dc_target final : public cairo_target<ID2D1DCRenderTarget> {
 public:
  explicit dc_target(D2D1_PIXEL_FORMAT f) : cairo_target(f) {}
  bool answers(REFIID iid) const override {
    return iid == IID_ID2D1RenderTarget || iid == IID_ID2D1DCRenderTarget;
  }
  HRESULT WINAPI BindDC(HDC dc, const RECT* r) override {
    uint8_t* bits = nullptr;
    LONG w = 0, h = 0, stride = 0;
    if (!r) return E_INVALIDARG;
    if (!dc_dib_bits(dc, &bits, &w, &h, &stride)) {
      // A printer: the page being printed, while there is one.
      dc_device* device = device_of_dc(dc);
      cairo_surface_t* page = device ? device->drawing_surface() : nullptr;
      if (!page) return E_INVALIDARG;
      attach(page);
      return S_OK;
    }
    if (r->left < 0 || r->top < 0 || r->right > w || r->bottom > h || r->right <= r->left || r->bottom <= r->top)
      return E_INVALIDARG;
    // Wraps the bound part of the DIB in place, so drawing lands directly in its memory, which
    // cairo does not own. The start is offset by rows and then by four bytes a pixel: top 2, left
    // 10 and a stride of 400 begin at byte 840.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        bits + size_t(r->top) * stride + size_t(r->left) * 4,
        format_.alphaMode == D2D1_ALPHA_MODE_IGNORE ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
        r->right - r->left, r->bottom - r->top, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return E_FAIL;
    }
    attach(s);
    // attach took its own reference, so the one from creation is dropped and the target alone
    // keeps the surface.
    cairo_surface_destroy(s);
    return S_OK;
  }
};

HRESULT make_bitmap_target(bitmap_object* bitmap, FLOAT dpi_x, FLOAT dpi_y, ID2D1BitmapRenderTarget** out) {
  auto* t = new bitmap_target(bitmap);
  t->SetDpi(dpi_x, dpi_y);
  *out = t;
  return S_OK;
}

// Casts sideways from the interface to the shared base of the same object; the result is null for
// a target that was not made from the classes above.
target_base* base_of(ID2D1RenderTarget* t) { return t ? dynamic_cast<target_base*>(t) : nullptr; }

}  // namespace

HRESULT create_dc_render_target(const D2D1_RENDER_TARGET_PROPERTIES* props, ID2D1DCRenderTarget** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!props || !valid_format(props->pixelFormat)) return E_INVALIDARG;
  auto* t = new dc_target(props->pixelFormat);
  // Zero DPI is fine here, since SetDpi reads it as 96. The target still has no surface, so BindDC
  // has to come before BeginDraw.
  t->SetDpi(props->dpiX, props->dpiY);
  *out = t;
  return S_OK;
}

namespace {
// A target over a DXGI surface's memory; it holds the surface while it lives.
class dxgi_surface_target final : public context_target<ID2D1DeviceContext4> {
 public:
  dxgi_surface_target(IDXGISurface* surface, D2D1_PIXEL_FORMAT format)
      : context_target(format), dxgi_(surface) {}
  bool answers(REFIID iid) const override {
    return iid == IID_ID2D1RenderTarget || iid == IID_ID2D1DeviceContext || iid == IID_ID2D1DeviceContext4;
  }

 private:
  com_ptr<IDXGISurface> dxgi_;
};
}  // namespace

HRESULT create_dxgi_surface_render_target(IDXGISurface* surface, const D2D1_RENDER_TARGET_PROPERTIES* props,
                                          ID2D1RenderTarget** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!surface || !props) return E_INVALIDARG;
  DXGI_SURFACE_DESC desc{};
  DXGI_MAPPED_RECT mapped{};
  if (FAILED(surface->GetDesc(&desc)) || desc.Format != DXGI_FORMAT_B8G8R8A8_UNORM) return E_INVALIDARG;
  if (props->pixelFormat.format != DXGI_FORMAT_UNKNOWN && props->pixelFormat.format != desc.Format) return E_INVALIDARG;
  if (FAILED(surface->Map(&mapped, DXGI_MAP_READ | DXGI_MAP_WRITE)) || !mapped.pBits) return E_FAIL;
  cairo_surface_t* s = cairo_image_surface_create_for_data(mapped.pBits, CAIRO_FORMAT_ARGB32, int(desc.Width),
                                                           int(desc.Height), mapped.Pitch);
  surface->Unmap();
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return E_INVALIDARG;
  }
  auto* t = new dxgi_surface_target(surface, {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED});
  t->attach(s);
  cairo_surface_destroy(s);
  // Applied only when both are positive: 144 with 0 leaves both axes at 96, where SetDpi alone
  // would have taken the 144.
  if (props->dpiX > 0 && props->dpiY > 0) t->SetDpi(props->dpiX, props->dpiY);
  *out = t;
  return S_OK;
}

HRESULT create_memory_render_target(UINT width, UINT height, ID2D1RenderTarget** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // 32767 is the largest side cairo accepts for an image surface. The new image starts out
  // transparent, and at the default 96 DPI one unit is one pixel.
  if (width == 0 || height == 0 || width > 32767 || height > 32767) return E_INVALIDARG;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return E_OUTOFMEMORY;
  }
  auto* t = new memory_target();
  t->attach(s);
  cairo_surface_destroy(s);
  *out = t;
  return S_OK;
}

// The recording is borrowed, with no reference added, so it is good only while the list lives. A
// null or foreign list gives null and reports closed as false.
cairo_surface_t* command_list_recording(ID2D1CommandList* list, bool* closed) {
  auto* own = list ? dynamic_cast<command_list*>(list) : nullptr;
  if (closed) *closed = own && own->closed;
  return own ? own->recording : nullptr;
}

const uint8_t* memory_target_pixels(ID2D1RenderTarget* target, UINT* stride) {
  target_base* t = base_of(target);
  if (!t || !t->surface) return nullptr;
  // Finishes pending drawing before the memory is read. The pointer is borrowed from the surface
  // and stops being valid once the target lets go of it; the stride is in bytes and the pixels are
  // premultiplied ARGB32.
  cairo_surface_flush(t->surface);
  if (stride) *stride = UINT(cairo_image_surface_get_stride(t->surface));
  return cairo_image_surface_get_data(t->surface);
}

HRESULT write_png(ID2D1RenderTarget* target, const char* path) {
  target_base* t = base_of(target);
  if (!t || !t->surface || !path) return E_INVALIDARG;
  return cairo_surface_write_to_png(t->surface, path) == CAIRO_STATUS_SUCCESS ? S_OK : E_FAIL;
}

HRESULT read_png(const char* path, UINT* width, UINT* height, std::vector<uint32_t>* pixels) {
  if (!path || !width || !height || !pixels) return E_INVALIDARG;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return E_FAIL;
  }
  // Drawn onto ARGB32 so that every PNG kind comes out in one layout.
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(argb);
  // Copies the pixels as they are, alpha included, without blending. The results are one
  // premultiplied 32-bit value per pixel, and the output arguments are left alone when loading
  // fails.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(argb);
  const uint8_t* data = cairo_image_surface_get_data(argb);
  int stride = cairo_image_surface_get_stride(argb);
  pixels->resize(size_t(w) * size_t(h));
  // Copied row by row, because the surface's stride may exceed the width times four while the
  // vector is packed tightly.
  for (int y = 0; y < h; ++y)
    std::memcpy(pixels->data() + size_t(y) * w, data + size_t(y) * stride, size_t(w) * 4);
  *width = UINT(w);
  *height = UINT(h);
  cairo_surface_destroy(argb);
  cairo_surface_destroy(s);
  return S_OK;
}

}  // namespace sys::d2d
