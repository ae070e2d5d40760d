/*
 * Turns one fitted character range of a flow into a line record, glyph runs and box positions.
 * compose_line drives the work: it orders the runs, lets flexible boxes take up free space, aligns
 * the line, then walks the runs with a pen while it gathers the extents above and below the
 * baseline. Box x positions are written during that walk, but y positions wait until the line's
 * height and baseline are known. The steps communicate through f.line_advances, so flexing and
 * justification must change it before the walk reads it.
 */
#include "layout/text/line_composition.h"
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include "dom/tag_table.h"
#include "layout/block_layout.h"
#include "layout/box_sizing.h"
#include "layout/flex_list.h"
#include "layout/floats_ctx.h"
#include "layout/layout_style.h"
#include "layout/text/cluster_cursor.h"
#include "layout/text/text_fonts.h"

namespace html::tflow {

namespace {

// The values are compared directly with the style's vertical_align code, so their order matters.
// VA_AUTO is handled as the baseline for text and boxes alike.
enum valign : int {
  VA_AUTO = 0,
  VA_TOP,
  VA_MIDDLE,
  VA_BOTTOM,
  VA_SUB,
  VA_SUPER,
  VA_BASELINE,
  VA_TEXT_TOP,
  VA_TEXT_BOTTOM,
  VA_TEXT_MIDDLE
};

// Also called with an end position, where the result serves as the exclusive bound of a glyph
// range.
int32_t glyph_at(const text_flow& f, int32_t c) {
  cluster_cursor k;
  k.seek(f, c);
  return k.glyph(f);
}

struct vmetrics {
  int32_t ascent = 0, descent = 0;
};

// Ascent and descent of a run's font with the style's line-height shared out above and below.
vmetrics text_metrics(view* v, element* el, const style& s, gool::font* font) {
  vmetrics m;
  if (font) {
    int32_t xh = 0;
    font->metrics(m.ascent, m.descent, xh);
  }
  if (!s.line_height.is_undefined()) {
    // Relative line heights resolve against the font's own ascent plus descent.
    int64_t base = int64_t(m.ascent) + m.descent;
    int32_t lh = to_px(v, el, s.line_height, {sat(base), sat(base)}, false);
    // Half of the difference goes above, and it may be negative. With ascent 12, descent 4 and
    // line height 21, (21 - 4 - 12) / 2 = 2 gives ascent 14, and the descent takes the remaining
    // 7, so the two always add up to the line height despite the rounding.
    m.ascent = sat(int64_t(m.ascent) + (int64_t(lh) - m.descent - m.ascent) / 2);
    m.descent = sat(int64_t(lh) - m.ascent);
  }
  return m;
}

// How far an inline element's baseline sits below the block's (sub positive, super negative).
int32_t baseline_shift(view* v, element* el, element* block) {
  int32_t s = 0;
  // Shifts add up over the ancestors, so a sub inside a sub sinks twice. At font size 20 a sub
  // adds 4 and a super takes away 7. The walk ends at the block or after 64 levels.
  for (int depth = 0; el && el != block && depth < 64; el = el->parent_ptr(), ++depth) {
    const style& st = style_of(v, el);
    int32_t va = kw_or(st.vertical_align, VA_BASELINE);
    gool::font* f = font_of(v, el, st);
    float size = f ? f->size : 16.f;
    if (va == VA_SUB) s += int32_t(std::lround(size * 0.2f));
    if (va == VA_SUPER) s -= int32_t(std::lround(size * 0.35f));
  }
  return s;
}

// Extent above the baseline, extent below it and total height of a margin box; a + d equals h.
struct box_metrics {
  int32_t a = 0, d = 0, h = 0;
};

// The first line of text laid out in an inline table (its first row's, found through the
// bodies, rows and cells in order), as a distance below the table's box top; false without one.
bool inline_table_first_line(view* v, element* table, element* el, int depth, int64_t& y) {
  // The table is only the starting point of the search, so lines are looked for in its descendants
  // alone.
  if (el != table)
    if (auto* f = tool::type_cast<text_flow>(el->layout.ptr()); f && !f->lines.is_empty()) {
      y = int64_t(offset_in(el, table).y) + f->lines[0].top + f->lines[0].baseline;
      return true;
    }
  auto* kids = depth < 16 ? layout_children_of(el) : nullptr;
  for (int i = 0; kids && i < kids->length(); ++i) {
    element* c = (*kids)[i];
    if (!c || !c->layout) continue;
    const style& cs = style_of(v, c);
    // A child with a position code of 2 or more, or a float code of 1 or 2, is skipped with its
    // whole subtree and cannot supply the baseline.
    if (position_of(cs) >= 2 || cs.get_float() == 1 || cs.get_float() == 2) continue;
    if (inline_table_first_line(v, table, c, depth + 1, y)) return true;
  }
  return false;
}

// An inline box's baseline: an inline table's first line's, another box's last line's when it
// lays out text, else its bottom margin edge.
box_metrics baseline_metrics(view* v, element* e) {
  const layout_data& d = *e->layout;
  box_metrics m;
  m.h = sat(int64_t(outer(d, 1)) + d.height + outer(d, 3));
  // Default for a box without lines: everything lies above the baseline, so d becomes 0 and the
  // bottom margin edge stands on it.
  m.a = m.h;
  int64_t first = 0;
  if (auto* f = tool::type_cast<text_flow>(e->layout.ptr()); f && !f->lines.is_empty()) {
    const text_line& l = f->lines.last();
    // Line positions count from inside the top inset, so that is added. With insets 5 and 3,
    // height 40 and a last line at top 20 with baseline 15, h is 48, a is 40 and d is 8.
    m.a = std::clamp(sat(int64_t(outer(d, 1)) + l.top + l.baseline), 0, m.h);
  } else if (style_of(v, e).display == DISPLAY_INLINE_TABLE && inline_table_first_line(v, e, e, 0, first)) {
    m.a = std::clamp(sat(int64_t(outer(d, 1)) + first), 0, m.h);
  }
  m.d = m.h - m.a;
  return m;
}

}  // namespace

// Each box contributes exactly seven entries to the list: margin, border, padding, content width,
// padding, border, margin. The second loop reads them back in the same order, so both loops must
// change together. Besides the box's layout, the advance of its glyph is updated.
void fit_flexible_boxes(text_flow& f, view* v, element* block, int32_t x1, int32_t x2, float w,
                        const std::vector<flexible_box>& boxes) {
  int32_t bw = block->layout->box_width;
  layout_size base{bw, block->layout->box_height};
  flex_list list(int32_t(boxes.size() * 7));
  // The text width is rounded up so that a fraction of a pixel cannot be handed out twice. From 0
  // to 300 with w 180.4 this leaves 119; a box with 10 of extras and a used width of 50 then
  // raises the total to 179.
  int64_t total = int64_t(x2) - x1 - whole_px(std::ceil(w));
  for (const flexible_box& b : boxes) {
    element* e = b.el;
    const style& s = style_of(v, e);
    // Paddings or borders that the sizing mode counts inside the width enter the list as zero,
    // otherwise they would be counted twice.
    bool paddings_inside = box_sizing(s, true) >= 1;
    bool borders_inside = box_sizing(s, true) == 2;
    auto add_length = [&](const length_triple& l, bool zero) {
      int32_t px = 0, weight = 0;
      // A zero or undefined length still adds its entry, which keeps the seven-slot layout intact.
      if (!zero && !l.is_undefined()) to_px_flex(v, e, l, base, true, px, weight);
      list.add(px, weight);
    };
    auto add_border = [&](int side) {
      length_triple l = border_of(s, side);
      add_length(l, borders_inside || l.is_undefined());
    };
    add_length(s.margin[0], false);
    add_border(0);
    add_length(s.padding[0], paddings_inside);
    int32_t mn = e->min_width(v, bw), mx = e->max_width(v, bw);
    // A given width flexes with its own weight between the minimum and maximum. With only a
    // min-width the weight is 0. With neither, the box may grow with weight 1000 up to its maximum
    // or, lacking one, its max-content width.
    if (!s.width.is_undefined() && !is_auto(s.width)) {
      list.add(mn, mx, flex_weight(s.width));
    } else if (!s.min_width.is_undefined()) {
      list.add(mn, mx, 0);
    } else {
      int32_t limit = defined(mx) ? mx : e->max_content_width(v);
      list.add(mn, limit, 1000);
    }
    add_length(s.padding[2], paddings_inside);
    add_border(2);
    add_length(s.margin[2], false);
    total += int64_t(e->horizontal_box_extras(v)) + e->used_width(v, bw);
  }
  // An overfull line distributes zero, not a negative amount.
  list.distribute(sat(std::max<int64_t>(total, 0)), true);
  int32_t i = 0;
  for (const flexible_box& b : boxes) {
    element* e = b.el;
    layout_data& d = *e->layout;
    int64_t sum = 0;
    for (int k = 0; k < 7; ++k) sum += list.value_at(i + k);
    d.margins[0] = list.value_at(i);
    d.borders[0] = int16_t(std::clamp(list.value_at(i + 1), -32768, 32767));
    d.paddings[0] = list.value_at(i + 2);
    e->set_width(v, list.value_at(i + 3));
    d.paddings[2] = list.value_at(i + 4);
    d.borders[2] = int16_t(std::clamp(list.value_at(i + 5), -32768, 32767));
    d.margins[2] = list.value_at(i + 6);
    // The glyph takes the sum of all seven slots, so the line width recomputed in compose_line
    // includes the new box width.
    if (b.glyph >= 0 && b.glyph < f.line_advances.length()) f.line_advances[b.glyph] = float(sat(sum));
    i += 7;
  }
}

int used_text_align(const style& s) {
  bool rtl = kw_or(s.direction, 0) == 1;
  // The alignment part of "mapping" (bits 27-29) mirrors left and right with code 3.
  bool mirrored = ((uint32_t(s.mapping) >> 27) & 7) == 3;
  switch (kw_or(s.text_align, 0)) {
    // Only explicit left and right are mirrored; center, justify and the codes that depend on
    // direction ignore the mapping.
    case 1:
      return mirrored ? 3 : 1;
    case 3:
      return mirrored ? 1 : 3;
    case 2:
      return 2;
    case 4:
      return 4;
    case 5:
      return is_set(s.direction) && s.direction != 0 ? 3 : 1;
    case 6:
      return rtl ? 1 : 3;
    default:
      return rtl ? 3 : 1;
  }
}

// For runs 0 to 4 at levels 0 1 2 2 0, the pass for level 2 gives 0 1 3 2 4 and the pass for level
// 1 gives 0 2 3 1 4. A count of zero or less yields an empty order.
void reorder_runs(const text_flow& f, int32_t first, int32_t count, std::vector<int32_t>& out) {
  out.clear();
  if (count <= 0) return;
  out.reserve(size_t(count));
  int hi = 0, lo_odd = 63;
  for (int32_t i = 0; i < count; ++i) {
    out.push_back(first + i);
    int l = f.run(first + i).bidi_level();
    hi = std::max(hi, l);
    if (l & 1) lo_odd = std::min(lo_odd, l);
  }
  // Without an odd level lo_odd stays at 63, above the levels in use, and the logical order is
  // kept.
  for (int level = hi; level >= lo_odd && level > 0; --level) {
    for (int32_t i = 0; i < count;) {
      // Levels are looked up through out because earlier passes may already have moved the runs.
      if (f.run(out[size_t(i)]).bidi_level() < level) {
        ++i;
        continue;
      }
      int32_t j = i;
      while (j < count && f.run(out[size_t(j)]).bidi_level() >= level) ++j;
      std::reverse(out.begin() + i, out.begin() + j);
      i = j;
    }
  }
}

// Spreads the free space evenly over the whitespace clusters by raising their advances. A full or
// overfull line, or one without whitespace, stays as it is.
void justify_line(text_flow& f, view* v, element* block, int32_t x1, int32_t x2, int32_t start, int32_t end) {
  int32_t g0 = glyph_at(f, start), g1 = glyph_at(f, end);
  if (g0 >= g1) return;
  double used = 0;
  for (int32_t g = g0; g < g1; ++g) used += f.line_advance(g);
  double free = double(x2) - x1 - used;
  if (free <= 0) return;
  std::vector<int32_t> gaps;
  cluster_cursor c;
  c.seek(f, start);
  while (c.char_index < end) {
    if (f.flags_at(c.char_index) & BREAK_WHITESPACE) gaps.push_back(c.glyph(f));
    cluster_cursor n = c;
    n.next(f);
    // A cursor that fails to move forward would otherwise loop forever.
    if (n.char_index <= c.char_index) break;
    c = n;
  }
  if (gaps.empty()) return;
  float gap = float(free / double(gaps.size()));
  gool::font* font = font_of(v, block, style_of(v, block));
  float em = font ? font->size : 16.f;
  // Gaps wider than the block's font size would tear the line apart, so it stays unjustified. With
  // 30 free pixels and 5 spaces each gains 6; with 60 and 3 spaces the gap of 20 exceeds a 16
  // pixel font and nothing changes.
  if (gap <= 0 || gap > em) return;
  for (int32_t g : gaps)
    if (g >= 0 && g < f.line_advances.length()) f.line_advances[g] += gap;
}

int32_t compose_line(text_flow& f, view* v, element* block, bool collapse, int32_t y, int32_t x1, int32_t x2,
                     float w, const std::vector<flexible_box>& boxes, int32_t start, int32_t end) {
  // The end is exclusive, so the last run is the one holding the character before it. A negative
  // first run leads to an empty order, yet the line is still recorded.
  int32_t first_run = f.run_index_at(start), last_run = f.run_index_at(end - 1);
  std::vector<int32_t> order;
  reorder_runs(f, first_run, first_run < 0 ? 0 : last_run - first_run + 1, order);

  // The visible end: collapsible trailing spaces hang outside the line.
  int32_t vend = end;
  if (collapse && !f.text.is_empty() && f.text.last() != EMPTY_BLOCK_CHAR)
    while (vend > start && is_breakable_space(f, vend - 1)) --vend;

  if (!boxes.empty()) {
    fit_flexible_boxes(f, v, block, x1, x2, w, boxes);
    // The line is as wide as the boxes made it.
    w = 0;
    // Summing only to the visible end keeps hanging spaces out of the alignment.
    for (int32_t g = glyph_at(f, start), e = glyph_at(f, vend); g < e; ++g) w += f.line_advance(g);
  }
  const style& bs = style_of(v, block);
  bool rtl = kw_or(bs.direction, 0) == 1;
  double xs = x1;
  switch (used_text_align(bs)) {
    case 2:
      xs = x1 + (double(x2) - x1 - w) * 0.5;
      break;
    case 3:
      xs = double(x2) - w;
      break;
    case 4:
      // The last line of the flow is not justified but set at the side where its direction starts.
      if (end >= f.text.length()) {
        xs = rtl ? double(x2) - w : x1;
      } else {
        justify_line(f, v, block, x1, x2, start, vend);
        xs = x1;
      }
      break;
    default:
      break;
  }

  // ao and an are the largest extents above and below the baseline. am is the greatest height
  // among items aligned to the line itself, which can be reconciled with the other two only after
  // all runs are seen.
  int32_t am = 0, ao = 0, an = 0;
  bool has_top = false, has_middle = false, has_bottom = false;
  int32_t gs = glyph_at(f, start), ge = glyph_at(f, vend);
  double pen = xs;
  int32_t first_glyph_run = f.glyph_runs.length();
  // The index this line gets when it is pushed further down; glyph runs refer to it, so no other
  // line may be pushed in between.
  int32_t line_index = f.lines.length();
  std::vector<element*> boxes_on_line;
  std::vector<std::pair<element*, vmetrics>> breaks_on_line;
  // An atomic inline box's share of the line's height by its vertical alignment.
  auto fold_box = [&](element* e, const style& es) {
    box_metrics bm = baseline_metrics(v, e);
    int32_t va = kw_or(es.vertical_align, VA_BASELINE);
    int32_t d = es.display;
    // A box with any other display counts as middle for the line's height, whatever its
    // vertical-align says.
    if (d != DISPLAY_INLINE && d != DISPLAY_INLINE_BLOCK && d != DISPLAY_CONTENTS && d != DISPLAY_INLINE_TABLE)
      va = VA_MIDDLE;
    if (va == VA_TOP || va == VA_TEXT_TOP) {
      am = std::max(am, bm.h), has_top = true;
    } else if (va == VA_MIDDLE) {
      am = std::max(am, bm.h), has_middle = true;
    } else if (va == VA_BOTTOM || va == VA_TEXT_BOTTOM) {
      am = std::max(am, bm.h), has_bottom = true;
    } else if (va == VA_SUB || va == VA_SUPER) {
      int32_t s = baseline_shift(v, e, block);
      // A raised box has a negative s: with a 20, d 5 and s -6 it needs 26 above the baseline and
      // -1 below, and the maximum discards the latter.
      ao = std::max(ao, bm.a - s), an = std::max(an, s + bm.d);
    } else if (va == VA_BASELINE || va == VA_AUTO) {
      ao = std::max(ao, bm.a), an = std::max(an, bm.d);
    } else {
      am = std::max(am, bm.h);
    }
  };
  const style* prev_style = nullptr;
  gool::font* prev_font = nullptr;
  vmetrics m;
  uint8_t valign_code = VA_BASELINE;

  for (int32_t ri : order) {
    text_run& r = f.runs[ri];
    // A run may reach across line ends, so its glyphs are clipped to the visible part of this
    // line.
    int32_t g0 = std::max(r.first_glyph, gs), g1 = std::min(r.first_glyph + r.glyph_count, ge);
    bool placeholder =
        r.char_count == 1 && f.char_at(r.first_char) == PLACEHOLDER_CHAR && r.node && r.node->is_element();
    if (placeholder) {
      if (r.first_char < start || r.first_char >= end) continue;
      element* e = as_element(r.node.ptr());
      if (e->floats(v)) continue;
      if (e->is_out_of_flow(v)) {
        // An out-of-flow element only records where it would have stood: the pen position at the
        // line's top. It takes no width and adds no glyph run.
        e->set_box_position({sat(int64_t(std::lround(pen))), y});
        continue;
      }
      const style& es = style_of(v, e);
      if (e->tag == TAG_BR) {
        // A line break stands on the line as text of its font does: alone on its line it makes
        // the line one line high; after text it adds nothing.
        vmetrics bm = text_metrics(v, e, es, font_of(v, e, es));
        ao = std::max(ao, bm.ascent), an = std::max(an, bm.descent);
        breaks_on_line.push_back({e, bm});
      } else {
        fold_box(e, es);
        boxes_on_line.push_back(e);
      }
      const layout_data& ld = *e->layout;
      // Only x is final here; y keeps its old value until the line box is known.
      e->set_box_position({sat(int64_t(std::lround(pen)) + outer(ld, 0)), e->layout->y});
      float width = float(margin_box_width(*e->layout));
      if (r.first_glyph < f.line_advances.length()) f.line_advances[r.first_glyph] = width;
      glyph_run gr;
      gr.node = r.node;
      gr.font = r.font;
      gr.x = float(pen);
      gr.first_glyph = r.first_glyph;
      gr.glyph_count = 1;
      gr.bidi_level = r.bidi_level();
      gr.flags = r.flag();
      gr.vertical_align = valign_code;
      gr.line = line_index;
      gr.marks = int16_t(r.marks);
      f.glyph_runs.push(gr);
      pen += width;
      continue;
    }
    // A lone carriage return is kept even without visible glyphs, so that its font still gives the
    // line a height.
    if (g1 <= g0 && !(r.char_count == 1 && f.char_at(r.first_char) == u'\r')) continue;
    const style& st = run_style(v, r);
    gool::font* font = run_font(v, r);
    element* owner = r.element();
    if (&st != prev_style || font != prev_font) {
      m = text_metrics(v, owner ? owner : block, st, font);
      prev_style = &st;
      prev_font = font;
    }
    // The block's own text stands on the baseline even if the block has a vertical-align of its
    // own.
    int32_t va = owner == block ? VA_BASELINE : kw_or(st.vertical_align, VA_BASELINE);
    if (va == VA_AUTO) va = VA_BASELINE;
    valign_code = uint8_t(va);
    if (va == VA_TOP || va == VA_TEXT_TOP) {
      am = std::max(am, m.ascent + m.descent), has_top = true;
    } else if (va == VA_MIDDLE) {
      am = std::max(am, m.ascent + m.descent), has_middle = true;
    } else if (va == VA_BOTTOM || va == VA_TEXT_BOTTOM) {
      am = std::max(am, m.ascent + m.descent), has_bottom = true;
    } else if (owner == block) {
      ao = std::max(ao, m.ascent), an = std::max(an, m.descent);
    } else {
      int32_t s = baseline_shift(v, owner, block);
      an = std::max(an, s + m.descent), ao = std::max(ao, m.ascent - s);
    }
    double width = 0;
    for (int32_t g = g0; g < g1; ++g) width += f.line_advance(g);
    glyph_run gr;
    gr.style = r.style;
    gr.node = r.node;
    gr.font = r.font;
    // A right-to-left run is anchored at its right edge: with the pen at 40 and a width of 30 its
    // x is 70. The pen moves on to 70 in either direction.
    gr.x = float(r.is_rtl() ? pen + width : pen);
    gr.first_glyph = g0;
    gr.glyph_count = std::max(0, g1 - g0);
    gr.bidi_level = r.bidi_level();
    gr.flags = r.flag();
    gr.vertical_align = valign_code;
    gr.line = line_index;
    gr.marks = int16_t(r.marks);
    f.glyph_runs.push(gr);
    pen += width;
  }

  // Extra height goes to the side away from the alignment. With ao 12, an 4 and am 40, middle
  // gives 24 and 16, top alone gives 12 and 28, bottom alone gives 36 and 4. Top and bottom
  // together are treated like middle.
  if (an + ao < am) {
    if (has_middle || (has_top && has_bottom) || (!has_top && !has_bottom)) {
      ao += (am - an - ao) / 2;
      an = am - ao;
    } else if (has_top) {
      an = am - ao;
    } else {
      ao = am - an;
    }
  }
  text_line line;
  line.top = y;
  line.baseline = ao;
  line.height = sat(int64_t(an) + ao);
  bool made = f.glyph_runs.length() > first_glyph_run;
  line.first_glyph_run = made ? first_glyph_run : 0;
  line.last_glyph_run = f.glyph_runs.is_empty() ? 0 : f.glyph_runs.length() - 1;
  line.first_char = start;
  line.end_char = end;
  f.lines.push(line);

  // A line break's box is one line of its font, on the line's baseline.
  for (const auto& [e, bm] : breaks_on_line) {
    e->layout->height = sat(int64_t(bm.ascent) + bm.descent);
    e->set_box_position({e->layout->x, sat(int64_t(y) + line.baseline - bm.ascent)});
  }
  for (element* e : boxes_on_line) {
    const layout_data& d = *e->layout;
    // The height must be set before the offsets below, which read d.height.
    e->set_height(v, e->used_height(v, block->layout->box_height));
    int32_t top_inset = outer(d, 1);
    int32_t mh = sat(int64_t(outer(d, 1)) + d.height + outer(d, 3));
    int32_t h = line.height;
    int32_t va = kw_or(style_of(v, e).vertical_align, VA_BASELINE);
    int64_t by;
    switch (va) {
      case VA_TOP:
      case VA_TEXT_TOP:
        by = int64_t(y) + top_inset;
        break;
      case VA_MIDDLE:
        by = int64_t(y) + top_inset + (h - mh) / 2;
        break;
      case VA_BOTTOM:
      case VA_TEXT_BOTTOM:
        by = int64_t(y) + h - d.height - outer(d, 3);
        break;
      case VA_TEXT_MIDDLE: {
        // A box lower than the line is centred half an x-height above the baseline, but never
        // pushed past the line's bottom. With mh 20, baseline 24, x-height 8 and line height 40, b
        // is -10 + 24 - 4 = 10, below the limit of 20.
        if (mh >= h) {
          by = int64_t(y) + top_inset + (h - mh) / 2;
        } else {
          element* p = e->parent_ptr() ? e->parent_ptr() : block;
          gool::font* pf = font_of(v, p, style_of(v, p));
          int32_t xh = pf ? pf->x_height : 0;
          int32_t b = -mh / 2 + line.baseline - xh / 2;
          by = int64_t(y) + top_inset + std::min(h - mh, b);
        }
        break;
      }
      default: {
        // Measured again because the height may have just changed. With line baseline 30, a 25,
        // top inset 5 and no shift, the box starts at y + 10 and its own baseline lands on y + 30.
        box_metrics bm = baseline_metrics(v, e);
        int32_t s = baseline_shift(v, e, block);
        by = int64_t(y) + top_inset + s + line.baseline - (bm.a + bm.d >= bm.h ? bm.a : bm.h);
        break;
      }
    }
    e->set_box_position({e->layout->x, sat(by)});
  }
  return line.height;
}

}  // namespace html::tflow
