// The DirectWrite text renderer of a Direct2D surface: text layouts call it back for every glyph
// run, underline and strikethrough, and it draws them on the surface's target with the brush that
// travels as the range's drawing effect. It has no state of its own: its reference count is the
// surface's. Outlined runs (an effect asking for an outline) and the soft glow of text shadows are
// drawn through the glyphs' outline geometry.
#pragma once

#include "sys/d2d/d2d1.h"
#include "sys/dwrite/dwrite_renderer.h"

namespace d2d {

class graphics;

// A drawing effect that asks for outlined glyphs. Brushes and style come without a new reference.
struct text_outline_effect : IUnknown {
  virtual ID2D1Brush* WINAPI fill_brush(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run) = 0;
  virtual ID2D1Brush* WINAPI outline_brush() = 0;
  virtual FLOAT WINAPI outline_width() = 0;
  virtual ID2D1StrokeStyle* WINAPI outline_stroke_style() = 0;

 protected:
  ~text_outline_effect() = default;
};
inline constexpr IID IID_text_outline_effect = {
    0x7165b7a1, 0xab2b, 0x4423, {0x90, 0x8b, 0xe4, 0x2a, 0x1e, 0xa7, 0x67, 0x99}};

// One text shadow as the glow drawing takes it.
struct text_shadow {
  uint32_t argb;  // alpha on top
  int32_t unused;
  float radius;
};

class text_renderer final : public IDWriteTextRenderer {
 public:
  explicit text_renderer(graphics& surface) : surface_(surface) {}
  text_renderer(const text_renderer&) = delete;
  text_renderer& operator=(const text_renderer&) = delete;
  virtual ~text_renderer() = default;

  // Only the renderer's own interface is answered, not IUnknown nor pixel snapping.
  HRESULT WINAPI QueryInterface(REFIID iid, void** out) override;
  ULONG WINAPI AddRef() override;
  ULONG WINAPI Release() override;

  HRESULT WINAPI IsPixelSnappingDisabled(void* context, BOOL* disabled) override;
  HRESULT WINAPI GetCurrentTransform(void* context, DWRITE_MATRIX* transform) override;
  HRESULT WINAPI GetPixelsPerDip(void* context, FLOAT* pixels_per_dip) override;
  HRESULT WINAPI DrawGlyphRun(void* context, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode,
                              const DWRITE_GLYPH_RUN* run, const DWRITE_GLYPH_RUN_DESCRIPTION* description,
                              IUnknown* effect) override;
  HRESULT WINAPI DrawUnderline(void* context, FLOAT x, FLOAT y, const DWRITE_UNDERLINE* underline,
                               IUnknown* effect) override;
  HRESULT WINAPI DrawStrikethrough(void* context, FLOAT x, FLOAT y, const DWRITE_STRIKETHROUGH* strikethrough,
                                   IUnknown* effect) override;
  HRESULT WINAPI DrawInlineObject(void* context, FLOAT x, FLOAT y, IDWriteInlineObject* inline_object,
                                  BOOL sideways, BOOL right_to_left, IUnknown* effect) override;

 private:
  // A line from x to the right, whatever the reading direction.
  void line(FLOAT x, FLOAT y, FLOAT width, FLOAT thickness, FLOAT offset, IUnknown* effect);
  graphics& surface_;
};

// The glyphs' outlines as a geometry at the baseline origin; null when it cannot be made.
sys::com_ptr<ID2D1Geometry> glyph_run_geometry(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, bool winding);

}  // namespace d2d
