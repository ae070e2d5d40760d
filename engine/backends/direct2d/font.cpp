// Direct2D fonts: the pool key hash, glyph questions and metrics.
#include "backends/direct2d/font.h"

#include <cstring>

#include "sys/user/dpi.h"

namespace d2d {

uint32_t font::hash() const { return pool_hash(); }


bool font::has_glyph(uint32_t cp) {
  if (cp <= 32) return true;
  BOOL exists = FALSE;
  return dw_font && SUCCEEDED(dw_font->HasCharacter(cp, &exists)) && exists;
}

IDWriteFontFace* font::face() {
  if (!dw_face && dw_font) dw_font->CreateFontFace(dw_face.put());
  return dw_face.get();
}

uint16_t font::glyph_index(uint32_t cp) {
  IDWriteFontFace* f = face();
  UINT16 g = 0;
  if (f && FAILED(f->GetGlyphIndices(&cp, 1, &g))) g = 0;
  return g;
}

bool font::glyph_metrics(uint16_t glyph, float at_size, float& advance_width, float& advance_height) {
  IDWriteFontFace* f = face();
  if (!f || !dw_font) return false;
  DWRITE_FONT_METRICS fm{};
  dw_font->GetMetrics(&fm);
  DWRITE_GLYPH_METRICS gm{};
  HRESULT hr = design_metrics == 1 ? f->GetDesignGlyphMetrics(&glyph, 1, &gm, FALSE)
                                   : f->GetGdiCompatibleGlyphMetrics(size, float(GetDpiForSystem()) / 96.0f,
                                                                     nullptr, FALSE, &glyph, 1, &gm, FALSE);
  if (FAILED(hr) || fm.designUnitsPerEm == 0) return false;
  float s = at_size / fm.designUnitsPerEm;
  advance_width = gm.advanceWidth * s;
  advance_height = gm.advanceHeight * s;
  return true;
}

void font::metrics(int32_t& a, int32_t& d, int32_t& x, float at_size) {
  if (ascent != 0 || !dw_font) {
    a = ascent;
    d = descent;
    x = x_height;
    return;
  }
  DWRITE_FONT_METRICS fm{};
  dw_font->GetMetrics(&fm);
  float s = (at_size ? at_size : size) / (fm.designUnitsPerEm ? fm.designUnitsPerEm : 1);
  a = int32_t(fm.ascent * s + 0.5f);
  d = int32_t(fm.descent * s + 0.5f);
  x = int32_t(fm.xHeight * s + 0.5f);
}

bool font::set_dwrite_font(IDWriteFont* f) {
  dw_font = f;
  dw_face.reset();
  if (!f) return false;
  DWRITE_FONT_METRICS m{};
  f->GetMetrics(&m);
  if (m.designUnitsPerEm == 0) return false;
  float s = size / m.designUnitsPerEm;
  x_height = int32_t(m.xHeight * s + 0.5f);
  ascent = int32_t(m.ascent * s);
  descent = int32_t((m.ascent + m.descent) * s + 0.5f) - ascent;
  return SUCCEEDED(f->CreateFontFace(dw_face.put()));
}

void font::drop() {
  dw_face.reset();
  dw_font.reset();
}

}  // namespace d2d
