// The memory render target over a cairo image surface, and its solid brushes.
#include <cairo.h>

#include <algorithm>
#include <vector>

#include "sys/d2d/d2d1.h"
#include "sys/dwrite/font_store.h"

namespace sys::d2d {

namespace {

// Draws solid rectangles and glyph runs into an ARGB32 image in memory, which callers then read as
// raw pixels or save as a PNG. Drawing takes effect only between BeginDraw and EndDraw. Each fill
// or glyph run loads the brush colour and rebuilds the cairo matrix from the current transform and
// resolution, so SetTransform and SetDpi affect only what is drawn afterwards. Brushes have to
// come from the target's CreateSolidColorBrush, since set_source recognises just the brush class
// defined here.
class solid_brush final : public com_object<ID2D1SolidColorBrush> {
 public:
  D2D1_COLOR_F color;
  FLOAT opacity = 1;
  explicit solid_brush(D2D1_COLOR_F c) : color(c) {}
  bool answers(REFIID iid) const override { return iid == IID_ID2D1Brush || iid == IID_ID2D1SolidColorBrush; }
  void WINAPI SetOpacity(FLOAT o) override { opacity = std::clamp(o, 0.0f, 1.0f); }
  FLOAT WINAPI GetOpacity() override { return opacity; }
  void WINAPI SetColor(const D2D1_COLOR_F* c) override {
    if (c) color = *c;
  }
  D2D1_COLOR_F WINAPI GetColor() override { return color; }
};

class memory_render_target final : public com_object<ID2D1RenderTarget> {
 public:
  cairo_surface_t* surface;
  cairo_t* cr;
  D2D1_MATRIX_3X2_F transform{1, 0, 0, 1, 0, 0};
  FLOAT dpi_x = 96, dpi_y = 96;
  bool drawing = false;
  HRESULT error = S_OK;

  memory_render_target(UINT w, UINT h)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h))), cr(cairo_create(surface)) {}
  ~memory_render_target() override {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  bool answers(REFIID iid) const override { return iid == IID_ID2D1RenderTarget; }

  // Device space = DIPs scaled by the resolution, then the target's transform.
  void apply_transform() {
    cairo_matrix_t m{transform._11, transform._12, transform._21,
                     transform._22, transform._31, transform._32};
    // Starting from the identity keeps successive calls from piling up. cairo_transform makes m
    // act before the scale: at 144 dpi a translation of 10 DIPs moves the drawing by 15 pixels.
    cairo_identity_matrix(cr);
    cairo_scale(cr, dpi_x / 96.0, dpi_y / 96.0);
    cairo_transform(cr, &m);
  }
  // False for a null or foreign brush, and the callers then draw nothing. The brush's opacity
  // multiplies the colour's alpha: 0.5 and 0.5 give 0.25.
  bool set_source(ID2D1Brush* brush) {
    auto* b = dynamic_cast<solid_brush*>(brush);
    if (!b) return false;
    cairo_set_source_rgba(cr, b->color.r, b->color.g, b->color.b, b->color.a * b->opacity);
    return true;
  }
  bool usable() {
    if (!drawing) error = D2DERR_WRONG_STATE;
    return drawing;
  }

  HRESULT WINAPI CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* props,
                                       ID2D1SolidColorBrush** out) override {
    if (!color || !out) return E_INVALIDARG;
    auto* b = new solid_brush(*color);
    // The transform in props is not read: it could not change a flat colour.
    if (props) b->SetOpacity(props->opacity);
    *out = b;
    return S_OK;
  }
  void WINAPI FillRectangle(const D2D1_RECT_F* r, ID2D1Brush* brush) override {
    if (!r || !usable() || !set_source(brush)) return;
    apply_transform();
    cairo_rectangle(cr, r->left, r->top, r->right - r->left, r->bottom - r->top);
    cairo_fill(cr);
  }
  void WINAPI DrawGlyphRun(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, ID2D1Brush* brush,
                           DWRITE_MEASURING_MODE) override {
    if (!run || !run->fontFace || !run->glyphIndices || run->glyphCount == 0 || !usable()) return;
    dwrite::face_data* face = dwrite::face_of(run->fontFace);
    if (!face || !face->cairo || !set_source(brush)) return;
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(run->glyphCount);
    // Indices past the font's glyphs would put cairo in an error state: they draw nothing.
    unsigned long glyph_limit = static_cast<unsigned long>(run->fontFace->GetGlyphCount());
    bool rtl = run->bidiLevel & 1;
    double pen = origin.x;
    for (UINT32 i = 0; i < run->glyphCount; ++i) {
      double adv = run->glyphAdvances ? run->glyphAdvances[i] : 0;
      double dx = run->glyphOffsets ? run->glyphOffsets[i].advanceOffset : 0;
      double dy = run->glyphOffsets ? run->glyphOffsets[i].ascenderOffset : 0;
      // Right-to-left glyphs sit to the left of the pen, so the advance comes off before placing.
      // From x = 100 with advances 10 and 20 they land at 90 and 70; left to right they land at
      // 100 and 110.
      if (rtl) pen -= adv;
      // A skipped glyph still moves the pen, so its neighbours keep their places.
      if (run->glyphIndices[i] < glyph_limit)
        glyphs.push_back(cairo_glyph_t{run->glyphIndices[i], rtl ? pen - dx : pen + dx, origin.y - dy});
      if (!rtl) pen += adv;
    }
    apply_transform();
    // Held until the method returns, so that holders of this lock use the face's cairo font one at
    // a time.
    std::lock_guard<std::mutex> g(face->lock);
    cairo_set_font_face(cr, face->cairo);
    cairo_set_font_size(cr, run->fontEmSize);
    cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
  }
  void WINAPI SetTransform(const D2D1_MATRIX_3X2_F* m) override {
    if (m) transform = *m;
  }
  void WINAPI GetTransform(D2D1_MATRIX_3X2_F* m) override {
    if (m) *m = transform;
  }
  void WINAPI Clear(const D2D1_COLOR_F* c) override {
    if (!usable()) return;
    // Save and restore keep the operator and the clear colour out of later drawing. SOURCE
    // overwrites alpha as well, where cairo's default operator would leave the old pixels under a
    // transparent colour.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (c)
      cairo_set_source_rgba(cr, c->r, c->g, c->b, c->a);
    else
      cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  void WINAPI BeginDraw() override {
    drawing = true;
    error = S_OK;
  }
  HRESULT WINAPI EndDraw(D2D1_TAG* t1, D2D1_TAG* t2) override {
    if (t1) *t1 = 0;
    if (t2) *t2 = 0;
    HRESULT hr = drawing ? error : D2DERR_WRONG_STATE;
    drawing = false;
    // Pending drawing has to reach the image before its pixels are read directly.
    cairo_surface_flush(surface);
    return hr;
  }
  void WINAPI SetDpi(FLOAT x, FLOAT y) override {
    // Zero, negative and NaN resolutions fall back to 96, which also keeps GetSize from dividing
    // by zero.
    dpi_x = x > 0 ? x : 96;
    dpi_y = y > 0 ? y : 96;
  }
  void WINAPI GetDpi(FLOAT* x, FLOAT* y) override {
    if (x) *x = dpi_x;
    if (y) *y = dpi_y;
  }
  D2D1_SIZE_F WINAPI GetSize() override {
    // In DIPs: 300 pixels at 144 dpi are 200.
    return {cairo_image_surface_get_width(surface) * 96.0f / dpi_x,
            cairo_image_surface_get_height(surface) * 96.0f / dpi_y};
  }
};

}  // namespace

HRESULT create_memory_render_target(UINT width, UINT height, ID2D1RenderTarget** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // cairo's image surfaces go no further than 32767 pixels a side.
  if (width == 0 || height == 0 || width > 32767 || height > 32767) return E_INVALIDARG;
  auto* t = new memory_render_target(width, height);
  // cairo reports failure through an error surface, not a null pointer, so the status has to be
  // asked.
  if (cairo_surface_status(t->surface) != CAIRO_STATUS_SUCCESS) {
    t->Release();
    return E_OUTOFMEMORY;
  }
  *out = t;
  return S_OK;
}

// The pixels belong to the target and go with it. Rows lie stride bytes apart. Null is returned
// for any other kind of target.
const uint8_t* memory_target_pixels(ID2D1RenderTarget* target, UINT* stride) {
  auto* t = dynamic_cast<memory_render_target*>(target);
  if (!t) return nullptr;
  cairo_surface_flush(t->surface);
  if (stride) *stride = UINT(cairo_image_surface_get_stride(t->surface));
  return cairo_image_surface_get_data(t->surface);
}

HRESULT write_png(ID2D1RenderTarget* target, const char* path) {
  auto* t = dynamic_cast<memory_render_target*>(target);
  if (!t || !path) return E_INVALIDARG;
  return cairo_surface_write_to_png(t->surface, path) == CAIRO_STATUS_SUCCESS ? S_OK : E_FAIL;
}

}  // namespace sys::d2d
