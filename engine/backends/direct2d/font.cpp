// Direct2D fonts: the pool key hash, glyph questions and metrics.
#include "backends/direct2d/font.h"

#include <cstring>

#include "sys/user/dpi.h"

namespace d2d {

uint32_t murmur3_32(const void* data, size_t length, uint32_t seed) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
  uint32_t h = seed;
  auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
  size_t blocks = length / 4;
  for (size_t i = 0; i < blocks; ++i) {
    uint32_t k;
    std::memcpy(&k, p + i * 4, 4);
    k *= c1;
    k = rotl(k, 15);
    k *= c2;
    h ^= k;
    h = rotl(h, 13);
    h = h * 5 + 0xe6546b64;
  }
  const uint8_t* tail = p + blocks * 4;
  uint32_t k = 0;
  switch (length & 3) {
    case 3:
      k ^= uint32_t(tail[2]) << 16;
      [[fallthrough]];
    case 2:
      k ^= uint32_t(tail[1]) << 8;
      [[fallthrough]];
    case 1:
      k ^= tail[0];
      k *= c1;
      k = rotl(k, 15);
      k *= c2;
      h ^= k;
  }
  h ^= uint32_t(length);
  h ^= h >> 16;
  h *= 0x85ebca6b;
  h ^= h >> 13;
  h *= 0xc2b2ae35;
  h ^= h >> 16;
  return h;
}

uint32_t font::hash() const {
  uint32_t h = murmur3_32(family.c_str(), family.length() * sizeof(char16_t), 37);
  uint32_t size_bits;
  std::memcpy(&size_bits, &size, 4);
  for (uint32_t v : {uint32_t(weight), uint32_t(italic), size_bits, uint32_t(design_metrics)})
    h = (h ^ (v + 0x9e3779b9 + (h << 6) + (h >> 2)));
  return h;
}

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
