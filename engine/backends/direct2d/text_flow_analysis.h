// d2d::text_flow_analysis: the text layout's analysis port served by this backend. The layout's
// content gathering cuts a text block's inline content into segments; each becomes a run of the
// DirectWrite analysis (text_analysis.h), whose runs, break flags and glyph arrays are copied into
// the block's text flow, every run keeping the node it came from.
#pragma once

#include "backends/direct2d/application.h"
#include "layout/ports/text_analysis.h"

namespace d2d {

class text_flow_analysis : public html::tflow::text_analysis {
 public:
  explicit text_flow_analysis(application& app) : app_(app) {}
  bool analyse_text_flow(html::view* v, html::element* block, html::tflow::text_flow& flow) override;
  tool::handle<gool::font> get_font(html::view* v, const html::tflow::font_request& request) override;

 private:
  application& app_;
};

// Installs one analysis over the application for the process (the application must outlive it).
void install_text_layout(application& app);

}  // namespace d2d
