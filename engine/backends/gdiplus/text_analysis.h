// gdi::text_analysis: the analysis of one text block with Uniscribe over the shared run list
// (layout/text/run_analysis.h): items of one script and bidi level, break opportunities from the
// items' logical attributes, fonts with the GDI fallback, and shaping with the HFONT of each run's
// font selected into a memory device context. gdi::text_flow_analysis serves the layout's text
// analysis port with it while the GDI+ backend draws.
#pragma once

#include "backends/gdiplus/font.h"
#include "layout/ports/text_analysis.h"
#include "layout/text/run_analysis.h"
#include "sys/usp/usp10.h"

namespace gdi {

class text_analysis : public html::tflow::run_analysis {
 public:
  explicit text_analysis(font_service& fonts);
  ~text_analysis() override;

  bool analyze(html::tflow::shaped_text& out) override;

  // The room the shaping of a run starts with, for tests that make it too small: 0 keeps the
  // estimate (the run's length x 3 / 2 + 16).
  uint32_t first_glyph_room = 0;

 private:
  void itemize();
  void assign_fonts(int run_index);
  void shape(html::tflow::shaped_text& out);
  void shape_run(html::tflow::shaped_text& out, html::tflow::work_run& run, uint32_t& g);
  void select_font(font* f);

  font_service& service_;
  tool::handle<font> current_font_;
  SCRIPT_CACHE script_cache_ = nullptr;
  SCRIPT_CONTROL script_control_{};
  SCRIPT_STATE script_state_{};
  tool::array<SCRIPT_ITEM> items_;
  HDC dc_ = nullptr;
  HGDIOBJ saved_object_ = nullptr;
};

class text_flow_analysis : public html::tflow::text_analysis {
 public:
  bool analyse_text_flow(html::view* v, html::element* block, html::tflow::text_flow& flow) override;
  tool::handle<gool::font> get_font(html::view* v, const html::tflow::font_request& request) override;
};

// The one analysis of the process for the GDI+ backend.
text_flow_analysis& gdi_text_layout();

}  // namespace gdi
