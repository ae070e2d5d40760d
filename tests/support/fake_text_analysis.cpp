#include "fake_text_analysis.h"
#include <cmath>
#include <vector>
#include "layout/layout_style.h"
#include "layout/text/inline_content.h"
#include "layout/text/text_flow.h"
#include "layout/text/text_fonts.h"

namespace test_support {

using namespace html::tflow;

tool::handle<gool::font> fake_text_analysis::get_font(html::view*, const font_request& r) {
  tool::handle<fake_font> f(new fake_font(r.family, r.size, r.weight, r.italic, 1));
  f->ascent = int32_t(std::lround(r.size * 10 / 13));
  f->descent = int32_t(std::lround(r.size)) - f->ascent;
  f->x_height = int32_t(std::lround(r.size / 2));
  return tool::handle<gool::font>(f.ptr());
}

bool fake_text_analysis::analyse_text_flow(html::view* v, html::element* block, text_flow& flow) {
  flow.runs.clear();
  flow.text.clear();
  std::vector<flow_segment> segs;
  gather_inline_content(v, block, flow.content_nodes()(), flow.text,
                        [&](const flow_segment& s) { segs.push_back(s); });
  int n = flow.text.length();
  flow.break_flags.size(n);
  flow.cluster_map.size(n);
  flow.glyph_ids.clear();
  flow.advances.clear();
  flow.glyph_offsets.clear();
  auto space = [&](int i) {
    char16_t c = flow.text[i];
    return c == ' ' || c == '\t' || c == '\n' || c == 0x2009;
  };
  for (int i = 0; i < n; ++i) {
    char16_t c = flow.text[i];
    int after = BREAK_MAY_NOT;
    if (c == '\n' && i + 1 < n)
      after = BREAK_MUST;
    else if (i + 1 == n)
      after = BREAK_CAN;
    else if (c == 0 || flow.text[i + 1] == 0 || (space(i) && !space(i + 1)))
      after = BREAK_CAN;
    flow.break_flags[i] = break_flag(0, after, space(i));
  }
  for (const flow_segment& s : segs) {
    text_run r;
    r.first_char = s.first_char;
    r.char_count = s.char_count;
    r.node_offset = s.node_offset;
    r.node = s.node;
    r.marks = s.marks;
    html::element* el = r.element();
    if (html::kw_or(html::style_of(v, el ? el : block).direction, 0) == 1) r.set_bidi_level(1);
    r.first_glyph = flow.glyph_ids.length();
    r.glyph_count = s.char_count;
    gool::font* f = run_font(v, r);
    for (int i = 0; i < s.char_count; ++i) {
      flow.cluster_map[s.first_char + i] = uint16_t(i);
      flow.glyph_ids.push(uint16_t(flow.text[s.first_char + i]));
      float a = f ? f->size / 2 : 8;
      if (s.placeholder) {
        auto* e = html::as_element(s.node);
        e->ensure_layout(v);
        a = e->floats(v) ? 0.f : float(e->min_width(v, block->layout->box_width) + e->horizontal_box_extras(v));
      }
      flow.advances.push(a);
      flow.glyph_offsets.push(0.f);
      flow.glyph_offsets.push(0.f);
    }
    flow.runs.push(r);
  }
  return true;
}

void install_fake_text_analysis() {
  static fake_text_analysis fake;
  install_text_analysis(&fake);
}

}  // namespace test_support
