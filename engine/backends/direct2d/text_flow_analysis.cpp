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

namespace {

tool::ustring lower_case(const tool::ustring& s) {
  std::u16string out(s.c_str(), s.length());
  for (char16_t& c : out)
    if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
  return tool::ustring(tool::wchars(out.data(), out.size()));
}

}  // namespace

tool::handle<gool::font> text_flow_analysis::get_font(html::view*, const html::tflow::font_request& r) {
  return app_.create_font(app_.resolve_font_family(r.family), r.size, r.weight, r.italic, 1);
}

bool text_flow_analysis::analyse_text_flow(html::view* v, html::element* block, html::tflow::text_flow& flow) {
  using namespace html::tflow;
  flow.text.clear();
  flow.runs.clear();
  flow.break_flags.clear();
  flow.cluster_map.clear();
  flow.glyph_ids.clear();
  flow.advances.clear();
  flow.line_advances.clear();
  flow.glyph_offsets.clear();

  const html::style& bs = html::style_of(v, block);
  int32_t block_ws = html::kw_or(bs.white_space, 0);
  d2d::text_analysis a(app_);
  a.paragraph_rtl = html::kw_or(bs.direction, 0) == 1;
  a.locale = lower_case(block->language());

  std::vector<flow_segment> segments;
  tool::array<char16_t> text;
  // A segment that continues the previous one in the same node (a single space between words, the
  // word after it) joins its run: offsets stay linear, and shaping sees words in context instead of
  // one call per word. Collapsed spaces, line feeds and node or mark changes still start runs.
  gather_inline_content(v, block, flow.content_nodes()(), text, [&](const flow_segment& s) {
    if (!segments.empty()) {
      flow_segment& last = segments.back();
      int32_t end = last.first_char + last.char_count;
      if (!s.placeholder && !last.placeholder && s.node == last.node && s.marks == last.marks &&
          s.first_char == end && s.node_offset == last.node_offset + last.char_count && end > 0 &&
          text[end - 1] != u'\n' && last.char_count < int32_t(max_shaped_run)) {
        last.char_count += s.char_count;
        return;
      }
    }
    segments.push_back(s);
  });

  std::unordered_map<const html::style*, tool::handle<run_style>> styles;
  auto style_for = [&](const flow_segment& s) -> tool::handle<run_style> {
    html::element* el = s.placeholder ? html::as_element(s.node) : s.node->parent_ptr();
    if (!el) el = block;
    const html::style& st = html::style_of(v, el);
    if (!s.placeholder) {
      auto it = styles.find(&st);
      if (it != styles.end()) return it->second;
    }
    tool::handle<run_style> rs(new run_style());
    rs->font_family = st.font_family;
    rs->font = font_of(v, el, st);
    rs->locale = a.locale;
    rs->rtl = html::kw_or(st.direction, 0) == 1;
    int32_t ws = html::kw_or(st.white_space, 0);
    rs->no_wrap = (ws == 1 || ws == 2) && ws != block_ws;
    if (s.placeholder) {
      el->ensure_layout(v);
      rs->inline_width = el->floats(v) ? 0.f
                                       : float(html::sat(int64_t(el->min_width(v, block->layout->box_width)) +
                                                         el->horizontal_box_extras(v)));
    } else {
      styles[&st] = rs;
    }
    return rs;
  };
  for (const flow_segment& s : segments)
    a.append_run(tool::wchars(text.head() + s.first_char, size_t(s.char_count)), style_for(s), s.node_offset);

  shaped_text out;
  if (!a.analyze(out)) return false;

  // The arrays sized to the text move into the flow (`out` ends here); the glyph arrays, sized by
  // an estimate with room to spare, are copied at their length.
  flow.text = std::move(out.chars);
  flow.break_flags = std::move(out.breaks);
  flow.cluster_map = std::move(out.clusters);
  flow.glyph_ids = out.glyphs;
  flow.advances = out.advances;
  // Most text has no glyph offsets at all: painting takes a missing array for zeros, and the flow
  // keeps none rather than 8 bytes a glyph.
  bool offset = false;
  for (const DWRITE_GLYPH_OFFSET& o : out.offsets)
    if (o.advanceOffset != 0 || o.ascenderOffset != 0) offset = true;
  if (offset) {
    flow.glyph_offsets.size(out.offsets.length() * 2);
    for (int i = 0; i < out.offsets.length(); ++i) {
      flow.glyph_offsets[2 * i] = out.offsets[i].advanceOffset;
      flow.glyph_offsets[2 * i + 1] = out.offsets[i].ascenderOffset;
    }
  }
  flow.runs.reserve(flow.runs.length() + out.runs.length());
  for (const d2d::text_run& r : out.runs) {
    html::tflow::text_run tr;
    tr.node_offset = r.node_offset;
    tr.first_char = int32_t(r.start);
    tr.char_count = int32_t(r.count);
    tr.first_glyph = int32_t(r.first_glyph);
    tr.glyph_count = int32_t(r.glyph_count);
    tr.script_analysis = r.analysis;
    tr.font = r.font;
    // The segment the run was cut from: runs are only ever split, never joined.
    auto it = std::upper_bound(segments.begin(), segments.end(), tr.first_char,
                               [](int32_t c, const flow_segment& s) { return c < s.first_char; });
    if (it != segments.begin()) {
      --it;
      tr.node = it->node;
      tr.marks = it->marks;
    }
    flow.runs.push(tr);
  }
  return true;
}

void install_text_layout(application& app) {
  static text_flow_analysis* analysis = nullptr;
  if (!analysis) analysis = new text_flow_analysis(app);
  html::tflow::install_text_analysis(analysis);
}

}  // namespace d2d
