#include "backends/direct2d/text_flow_analysis.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backends/direct2d/text_analysis.h"
#include "layout/layout_style.h"
#include "layout/text/inline_content.h"
#include "layout/text/text_flow.h"
#include "layout/text/text_fonts.h"

namespace d2d {


tool::handle<gool::font> text_flow_analysis::get_font(html::view*, const html::tflow::font_request& r) {
  return app_.create_font(app_.resolve_font_family(r.family), r.size, r.weight, r.italic, 1);
}

bool text_flow_analysis::analyse_text_flow(html::view* v, html::element* block, html::tflow::text_flow& flow) {
  d2d::text_analysis a(app_);
  return html::tflow::fill_text_flow(v, block, flow, a);
}

void install_text_layout(application& app) {
  static text_flow_analysis* analysis = nullptr;
  if (!analysis) analysis = new text_flow_analysis(app);
  html::tflow::install_text_analysis(analysis);
}

}  // namespace d2d
