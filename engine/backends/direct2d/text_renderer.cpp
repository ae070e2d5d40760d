/*
 * Draws DirectWrite's layout callbacks on a surface's current render target, and turns glyph runs
 * into path geometry for outlined text and shadow glow. Glyph runs and rules ask their effect for
 * the interface they need: an outline effect sends the run back to the surface, which fills and
 * strokes the geometry, while a brush paints the run or rule directly. Without a target or an
 * effect they draw nothing and still report success. The glow bypasses the callbacks and layers
 * faint fills and strokes of the same kind of geometry.
 */
#include "backends/direct2d/text_renderer.h"

#include "backends/direct2d/graphics.h"

namespace d2d {

HRESULT text_renderer::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IDWriteTextRenderer) {
    *out = static_cast<IDWriteTextRenderer*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG text_renderer::AddRef() { return ULONG(surface_.add_ref()); }
ULONG text_renderer::Release() { return ULONG(surface_.release()); }

HRESULT text_renderer::IsPixelSnappingDisabled(void*, BOOL* disabled) {
  if (disabled) *disabled = FALSE;
  return S_OK;
}

HRESULT text_renderer::GetCurrentTransform(void*, DWRITE_MATRIX* m) {
  if (!m) return E_POINTER;
  D2D1_MATRIX_3X2_F t{1, 0, 0, 1, 0, 0};
  if (ID2D1RenderTarget* rt = surface_.drawing_target()) rt->GetTransform(&t);
  *m = {t._11, t._12, t._21, t._22, t._31, t._32};
  return S_OK;
}

HRESULT text_renderer::GetPixelsPerDip(void*, FLOAT* ppd) {
  if (!ppd) return E_POINTER;
  FLOAT x = 96, y = 96;
  if (ID2D1RenderTarget* rt = surface_.drawing_target()) rt->GetDpi(&x, &y);
  *ppd = x / 96.0f;
  return S_OK;
}

HRESULT text_renderer::DrawGlyphRun(void*, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode,
                                    const DWRITE_GLYPH_RUN* run, const DWRITE_GLYPH_RUN_DESCRIPTION*,
                                    IUnknown* effect) {
  ID2D1RenderTarget* rt = surface_.drawing_target();
  if (!effect || !run || !rt) return S_OK;
  void* p = nullptr;
  // The outline is asked for first, so an effect answering both interfaces is drawn outlined and
  // not a second time with the brush. QueryInterface adds a reference, which each branch releases
  // after drawing.
  if (SUCCEEDED(effect->QueryInterface(IID_text_outline_effect, &p)) && p) {
    auto* outline = static_cast<text_outline_effect*>(p);
    surface_.draw_outlined_glyph_run({x, y}, run, outline);
    outline->Release();
    return S_OK;
  }
  if (SUCCEEDED(effect->QueryInterface(IID_ID2D1Brush, &p)) && p) {
    auto* brush = static_cast<ID2D1Brush*>(p);
    rt->DrawGlyphRun({x, y}, run, brush, mode);
    brush->Release();
  }
  return S_OK;
}

void text_renderer::line(FLOAT x, FLOAT y, FLOAT width, FLOAT thickness, FLOAT offset, IUnknown* effect) {
  ID2D1RenderTarget* rt = surface_.drawing_target();
  void* p = nullptr;
  if (!rt || !effect || FAILED(effect->QueryInterface(IID_ID2D1Brush, &p)) || !p) return;
  auto* brush = static_cast<ID2D1Brush*>(p);
  // The offset counts downwards from the baseline: y 20, offset 2 and thickness 1 fill from 22 to
  // 23, and a negative offset puts the rule above the baseline.
  D2D1_RECT_F r{x, y + offset, x + width, y + offset + thickness};
  rt->FillRectangle(&r, brush);
  brush->Release();
}

HRESULT text_renderer::DrawUnderline(void*, FLOAT x, FLOAT y, const DWRITE_UNDERLINE* u, IUnknown* effect) {
  if (u) line(x, y, u->width, u->thickness, u->offset, effect);
  return S_OK;
}

HRESULT text_renderer::DrawStrikethrough(void*, FLOAT x, FLOAT y, const DWRITE_STRIKETHROUGH* s,
                                         IUnknown* effect) {
  if (s) line(x, y, s->width, s->thickness, s->offset, effect);
  return S_OK;
}

HRESULT text_renderer::DrawInlineObject(void*, FLOAT, FLOAT, IDWriteInlineObject*, BOOL, BOOL, IUnknown*) {
  return E_NOINTERFACE;
}

sys::com_ptr<ID2D1Geometry> glyph_run_geometry(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, bool winding) {
  ID2D1Factory* f = d2d_factory();
  sys::com_ptr<ID2D1PathGeometry> path;
  sys::com_ptr<ID2D1GeometrySink> sink;
  if (!f || !run || !run->fontFace || FAILED(f->CreatePathGeometry(path.put())) ||
      FAILED(path->Open(sink.put())))
    return nullptr;
  if (winding) sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  // Odd bidi levels read right to left, so the lowest bit is the direction: level 1 gives 1, level
  // 2 gives 0.
  HRESULT hr = run->fontFace->GetGlyphRunOutline(run->fontEmSize, run->glyphIndices, run->glyphAdvances,
                                                 run->glyphOffsets, run->glyphCount, run->isSideways,
                                                 run->bidiLevel & 1, sink.get());
  // Close comes first in the test so that the opened sink is closed even when the outline call
  // failed.
  if (FAILED(sink->Close()) || FAILED(hr)) return nullptr;
  D2D1_MATRIX_3X2_F at{1, 0, 0, 1, origin.x, origin.y};
  sys::com_ptr<ID2D1TransformedGeometry> moved;
  if (FAILED(f->CreateTransformedGeometry(path.get(), &at, moved.put())) || !moved) return nullptr;
  return sys::com_ptr<ID2D1Geometry>(moved.get());
}

// The surface's part.

void graphics::draw_outlined_glyph_run(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run,
                                       text_outline_effect* effect) {
  ID2D1RenderTarget* t = target();
  if (!t || !effect) return;
  sys::com_ptr<ID2D1Brush> fill(effect->fill_brush(origin, run)), outline(effect->outline_brush());
  sys::com_ptr<ID2D1Geometry> g = glyph_run_geometry(origin, run, false);
  if (!g) return;
  // The stroke is centred on the edge and goes over the fill: an outline 2 wide covers 1 of the
  // glyph's inside and adds 1 outside.
  if (fill) t->FillGeometry(g.get(), fill.get(), nullptr);
  if (outline)
    t->DrawGeometry(g.get(), outline.get(), effect->outline_width(), effect->outline_stroke_style());
}

ID2D1StrokeStyle* graphics::glow_stroke_style() {
  if (!glow_style_)
    if (ID2D1Factory* f = d2d_factory()) {
      D2D1_STROKE_STYLE_PROPERTIES p{D2D1_CAP_STYLE_ROUND,
                                     D2D1_CAP_STYLE_ROUND,
                                     D2D1_CAP_STYLE_SQUARE,
                                     D2D1_LINE_JOIN_MITER,
                                     4.0f,
                                     D2D1_DASH_STYLE_SOLID,
                                     0};
      f->CreateStrokeStyle(&p, nullptr, 0, glow_style_.put());
    }
  return glow_style_.get();
}

// n + 1 fills and n widening strokes of a faint colour pile up into a halo densest at the edge.
bool graphics::draw_glyph_run_glow(const DWRITE_GLYPH_RUN* run, DWRITE_MEASURING_MODE mode,
                                   D2D1_POINT_2F origin, const text_shadow& shadow) {
  ID2D1RenderTarget* t = target();
  if (!t || !run) return false;
  // A radius of 0.4 gives 0 steps and draws the plain run in the shadow colour; 2.6 gives 3.
  int n = int(shadow.radius + 0.49f);
  gool::argb c = gool::argb::from_value(shadow.argb);
  sys::com_ptr<ID2D1Brush> brush;
  if (n <= 0) {
    if (!solid_brush(c, brush)) return false;
    t->DrawGlyphRun(origin, run, brush.get(), mode);
    return true;
  }
  // Winding fill keeps contours that overlap in the same direction solid, where the default
  // alternate mode would leave holes.
  sys::com_ptr<ID2D1Geometry> g = glyph_run_geometry(origin, run, true);
  ID2D1StrokeStyle* style = glow_stroke_style();
  if (!g || !style) return false;
  // The layers share about half the shadow's alpha: n 4 and alpha 255 give 128 / 4 = 32, then 32 *
  // 255 >> 8 = 31.
  c.alpha = uint8_t(((128 / n) * c.alpha) >> 8);
  if (!solid_brush(c, brush)) return false;
  for (int i = 0; i <= n; ++i) {
    // A stroke of width i reaches i / 2 past a straight edge, so with n 4 the halo ends 2 out, and
    // a point 1.2 out is covered by widths 3 and 4 alone.
    if (i > 0) t->DrawGeometry(g.get(), brush.get(), float(i), style);
    t->FillGeometry(g.get(), brush.get(), nullptr);
  }
  return true;
}

}  // namespace d2d
