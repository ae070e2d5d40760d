/*
 * Answers lookups on the analysed text of a block: which run holds a character, which style and
 * font a run uses, how far a glyph run reaches and where it has to be cut. Glyph runs refer to
 * glyphs by index, so their methods take the flow to read the advances. Fonts are resolved on
 * first use through the installed analysis service. The content arrays index into each other, so
 * reset() empties them together.
 */
#include "layout/text/text_flow.h"
#include <cmath>
#include "layout/layout_style.h"
#include "layout/ports/text_analysis.h"
#include "layout/text/text_fonts.h"

namespace html::tflow {

namespace {
text_analysis* analysis_service = nullptr;
}

void install_text_analysis(text_analysis* a) { analysis_service = a; }
text_analysis* installed_text_analysis() { return analysis_service; }

// ---- runs ----------------------------------------------------------------------------------------

const text_run& empty_text_run() {
  static const text_run r;
  return r;
}

html::element* text_run::element() const {
  if (!node) return nullptr;
  if (html::element* e = as_element(node.ptr())) return e;
  return node->parent_ptr();
}

const html::style& run_style(html::view* v, const text_run& r) {
  if (r.style) return *r.style;
  return style_of(v, r.element());
}

gool::font* run_font(html::view* v, text_run& r) {
  // A null result is not remembered, so the next call asks again.
  if (!r.font) r.font = font_of(v, r.element(), run_style(v, r));
  return r.font.ptr();
}

// ---- glyph runs ------------------------------------------------------------------------------------

std::pair<float, float> glyph_run::extent(const text_flow& flow) const {
  float w = 0;
  for (int g = first_glyph; g < first_glyph + glyph_count; ++g) w += flow.advance(g);
  return is_rtl() ? std::pair<float, float>(x - w, x) : std::pair<float, float>(x, x + w);
}

// Cuts before the first glyph that crosses the limit and returns the new far edge: three advances
// of 10 from x = 0 with limit 25 leave two glyphs and return 20. Right-to-left runs grow leftwards
// from x. With keep_one the first glyph stays even when it is too wide.
float glyph_run::truncate_at(const text_flow& flow, float limit, bool keep_one) {
  float sum = 0;
  for (int i = 0; i < glyph_count; ++i) {
    float a = flow.advance(first_glyph + i);
    bool crosses = is_rtl() ? x - (sum + a) < limit : x + sum + a > limit;
    if (crosses && (i >= 1 || !keep_one)) {
      glyph_count = i;
      return is_rtl() ? x - sum : x + sum;
    }
    sum += a;
  }
  return is_rtl() ? x - sum : x + sum;
}

html::element* glyph_run::element() const {
  if (!node) return nullptr;
  if (html::element* e = as_element(node.ptr())) return e;
  return node->parent_ptr();
}

html::element* glyph_run::inline_element(html::view* v) const {
  html::element* e = glyph_count == 1 && node ? as_element(node.ptr()) : nullptr;
  if (!e) return nullptr;
  const html::style& s = style_of(v, e);
  bool flows = s.display == DISPLAY_INLINE && s.get_float() != 1 && s.get_float() != 2 && position_of(s) == 0;
  return flows ? nullptr : e;
}

// ---- flow ------------------------------------------------------------------------------------------

const text_line& text_flow::line(int i) const {
  static const text_line none;
  return i >= 0 && i < lines.length() ? lines[i] : none;
}

// Binary search that needs the runs sorted by first_char. The middle rounds up because lo = mid
// would otherwise never advance when hi is lo + 1.
int text_flow::run_index_at(int c) const {
  int n = runs.length();
  if (n == 0) return -1;
  int lo = 0, hi = n - 1;
  while (lo < hi) {
    int mid = (lo + hi + 1) / 2;
    if (runs[mid].first_char <= c)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

void text_flow::reset() {
  if (building || hit_testing) return;
  text.clear();
  runs.clear();
  break_flags.clear();
  cluster_map.clear();
  glyph_ids.clear();
  advances.clear();
  line_advances.clear();
  glyph_offsets.clear();
  glyph_runs.clear();
  lines.clear();
  valid = 0;
}

void text_flow::drop(view* v) {
  if (building) return;
  // Cleared here and not in reset(), so a change of marks, which only resets, keeps the spell
  // check.
  spell_checked = 0;
  reset();
  block_layout_data::drop(v);
}

}  // namespace html::tflow
