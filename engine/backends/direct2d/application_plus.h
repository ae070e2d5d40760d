// d2d::application_plus: the application for DirectWrite with colour-glyph translation. Its glyph
// runs are translated into colour runs: layered glyphs draw layer by layer in their palette
// colours, bitmap glyphs as their images, the rest with the text colour. Targets that cannot draw
// colour glyphs, and runs without any, take the plain path.
#pragma once

#include "backends/direct2d/application.h"

namespace d2d {

class application_plus : public application {
 public:
  application_plus();

  // The Direct2D application of the process: this class when the DirectWrite factory translates
  // colour glyphs, else the plain one; null (so the process falls back to GDI+) when Direct2D or
  // DirectWrite cannot be bound from the system folder, or either factory or the system font
  // collection cannot be had.
  static application* create();

  // True when the factory translates colour glyphs.
  bool draws_color_glyphs() const { return bool(factory4_); }
  void draw_glyph_run(ID2D1RenderTarget* target, const shaped_text& text, const text_run& run,
                      D2D1_POINT_2F origin, uint32_t argb, bool gdi_classic) override;

 private:
  sys::com_ptr<IDWriteFactory4> factory4_;
};

// The maker that install_backends takes for the Direct2D flavour (application_plus::create).
mswin::application* make_application();

}  // namespace d2d
