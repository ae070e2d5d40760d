// d2d::font: a font of the Direct2D backend, realized into an IDWriteFont and the IDWriteFontFace
// made from it. Equal requests share one pooled font (see d2d::application).
#pragma once

#include "graphics/font.h"
#include "graphics/font_keys.h"
#include "sys/dwrite/dwrite.h"

namespace d2d {

class font : public gool::font {
 public:
  sys::com_ptr<IDWriteFont> dw_font;
  sys::com_ptr<IDWriteFontFace> dw_face;

  using gool::font::font;
  font(const font& request) : gool::font(request) {}

  uint32_t hash() const override;
  // True for every code point up to 32 (space and controls), else the font's character set.
  bool has_glyph(uint32_t code_point) override;
  uint16_t glyph_index(uint32_t code_point) override;
  bool glyph_metrics(uint16_t glyph, float size, float& advance_width, float& advance_height) override;
  void metrics(int32_t& ascent_, int32_t& descent_, int32_t& x_height_, float size = 0) override;

  // Takes the DirectWrite font, its metrics and a new face (the last step of realization, also
  // used by the fallback, which hands over the font it matched).
  bool set_dwrite_font(IDWriteFont* f);
  IDWriteFontFace* face();
  IDWriteFontFace* dwrite_face() override { return face(); }
  void drop();

  friend uint32_t hash_value(const font& f) { return f.hash(); }
  friend bool operator==(const font& a, const font& b) { return a.same_key(b); }
};

using gool::murmur3_32;

}  // namespace d2d
