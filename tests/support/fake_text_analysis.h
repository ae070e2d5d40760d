// A text analysis for layout tests with round numbers: one glyph per code unit, every advance half
// the font size (the digit zero too), ascent 10/13 and descent 3/13 of the size, breaks after
// spaces and line feeds only, and bidi level 1 for runs whose style is right-to-left.
#pragma once
#include "layout/ports/text_analysis.h"

namespace test_support {

class fake_font : public gool::font {
 public:
  using gool::font::font;
  uint32_t hash() const override { return uint32_t(size * 16); }
  bool has_glyph(uint32_t) override { return true; }
  uint16_t glyph_index(uint32_t cp) override { return uint16_t(cp); }
  bool glyph_metrics(uint16_t, float sz, float& w, float& h) override {
    w = sz / 2;
    h = sz;
    return true;
  }
};

class fake_text_analysis : public html::tflow::text_analysis {
 public:
  bool analyse_text_flow(html::view* v, html::element* block, html::tflow::text_flow& flow) override;
  tool::handle<gool::font> get_font(html::view* v, const html::tflow::font_request& request) override;
};

// Installs one fake for the process.
void install_fake_text_analysis();

}  // namespace test_support
