/*
 * Breaks a text flow into lines and measures its narrowest and widest widths. layout_lines calls
 * fit_line for the range of characters that goes on a line, then compose_line to build it, and
 * moves down by the height it returns; fit_line and intrinsic_widths both advance by measure_word,
 * which takes one unbreakable piece or one inline element. Measuring isn't free of effects: it
 * sizes inline elements and writes tab widths into line_advances, which both entry points first
 * reset from the shaped advances.
 */
#include "layout/text/line_breaking.h"
#include <algorithm>
#include <cmath>
#include "dom/tag_table.h"
#include "layout/box_sizing.h"
#include "layout/floats_ctx.h"
#include "layout/layout_style.h"
#include "layout/text/cluster_cursor.h"
#include "layout/text/line_composition.h"
#include "layout/text/text_fonts.h"

namespace html::tflow {

namespace {

// The forced-break limit without break-word or break-all.
constexpr float NO_LIMIT = 10000;

layout_size box_size(element* block) { return {block->layout->box_width, block->layout->box_height}; }

// The run's node must be an element, so the same character typed into a text node isn't taken for
// a placeholder.
bool is_placeholder_at(const text_flow& f, int32_t pos) {
  int ri = f.run_index_at(pos);
  const text_run& r = f.run(ri);
  return r.char_count == 1 && r.first_char == pos && f.char_at(pos) == PLACEHOLDER_CHAR && r.node &&
         r.node->is_element();
}

element* inline_at(const text_flow& f, int32_t pos) {
  return is_placeholder_at(f, pos) ? as_element(f.run(f.run_index_at(pos)).node.ptr()) : nullptr;
}

}  // namespace

// Cuts towards zero, so callers that need room for the whole width apply ceil first. Positive
// infinity gives the largest value, NaN and negative infinity give 0.
int32_t whole_px(double w) {
  if (!std::isfinite(w)) return w > 0 ? 0x3FFFFFFF : 0;
  return int32_t(std::clamp(w, -1073741823.0, 1073741823.0));
}

text_params text_params_of(view* v, element* block) {
  const style& s = style_of(v, block);
  text_params p;
  p.white_space = std::clamp(kw_or(s.white_space, 0), 0, 3);
  p.word_wrap = kw_or(s.word_wrap, 0);
  p.word_break = kw_or(s.word_break, 0);
  p.direction = kw_or(s.direction, 0);
  // A zero or negative tab-size would divide by zero in the column walk: the default instead.
  p.tab_size = is_set(s.tab_size) && s.tab_size > 0 ? s.tab_size : 8;
  return p;
}

bool is_breakable_space(const text_flow& f, int32_t c) {
  return (f.flags_at(c) & BREAK_WHITESPACE) && f.char_at(c) != 0xA0;
}

// Counts one column per character from the line's start and takes a tab to the next multiple of
// tab_size: after 3 characters with size 8 it covers 5 columns, so it is 5 zero digits wide. The
// width is stored in line_advances alone, as it depends on where the line starts.
float tab_width(text_flow& f, view* v, element* block, int32_t tab, int32_t line_start) {
  text_params p = text_params_of(v, block);
  int64_t col = 0, columns = 1;
  for (int32_t i = std::max(line_start, 0); i <= tab && i < f.text.length(); ++i) {
    int64_t take = f.text[i] == u'\t' ? p.tab_size - (col % p.tab_size) : 1;
    if (i == tab) {
      columns = take;
      break;
    }
    col += take;
  }
  float w = float(columns) * zero_digit_width(font_of(v, block, style_of(v, block)));
  cluster_cursor c;
  c.seek(f, tab);
  int32_t g = c.glyph(f);
  if (g >= 0 && g < f.line_advances.length()) f.line_advances[g] = w;
  return w;
}

// Measures from pos to the next break opportunity. Width of breakable spaces is held in
// trailing_width and joins word_width only when more text follows before the break, so a caller
// can let the final spaces hang past the line's edge. An inline element is a piece by itself; one
// out of flow is returned before it is sized and adds no width.
word_measure measure_word(text_flow& f, view* v, element* block, int32_t pos, float limit, int32_t line_start) {
  word_measure m;
  m.end = pos;
  if (pos >= f.text.length()) return m;
  if (element* e = inline_at(f, pos)) {
    m.inline_element = e;
    m.end = pos + 1;
    e->ensure_layout(v);
    if (e->is_out_of_flow(v)) return m;
    e->layout_parent = block;
    e->resolve_horizontal_insets(v, box_size(block));
    e->resolve_vertical_insets(v, box_size(block));
    e->set_width(v, e->used_width(v, block->layout->box_width));
    e->set_height(v, e->used_height(v, block->layout->box_height));
    m.word_width = float(margin_box_width(*e->layout));
    if (e->tag == TAG_BR) m.forced_break = true;
    return m;
  }
  cluster_cursor c;
  c.seek(f, pos);
  for (int i = 0; c.char_index < f.text.length(); ++i) {
    cluster_cursor n = c;
    n.next(f);
    if (n.char_index <= c.char_index) break;
    int32_t last = n.char_index - 1;
    if (is_breakable_space(f, c.char_index)) {
      m.trailing_width += f.text[c.char_index] == u'\t' ? tab_width(f, v, block, c.char_index, line_start)
                                                        : c.advance_to(f, n);
    } else {
      float a = c.advance_to(f, n);
      // The first cluster is taken whatever its width, so a cut piece is never empty. With limit
      // 50 and clusters of 20, the third would make 60, so the piece ends at 40.
      if (i > 0 && a + m.word_width >= limit) break;  // a long word is cut where it reaches the limit
      m.word_width += m.trailing_width + a;
      m.trailing_width = 0;
    }
    c = n;
    m.end = c.char_index;
    int cond = break_after(f.flags_at(last));
    if (cond == BREAK_MAY_NOT) {
      // No break is allowed here, but an inline element has to be measured by a call of its own.
      if (inline_at(f, c.char_index)) break;
      continue;
    }
    if (cond == BREAK_MUST) m.forced_break = true;
    break;
  }
  // Callers step by end, so it must lie past pos or their loops would not finish.
  if (m.end <= pos) m.end = pos + 1;
  return m;
}

namespace {

line_fit fit_line(text_flow& f, view* v, element* block, const text_params& p, int32_t y, int32_t start,
                  bool first_pass) {
  line_fit lf;
  lf.end = start;
  gool::rect band = line_band(v, block, y);
  lf.x1 = band.left;
  lf.x2 = band.right;
  const style& bs = style_of(v, block);
  // The indent applies to the line that starts the flow, and is taken from the right edge when the
  // direction is right-to-left.
  if (start == 0 && !bs.text_indent.is_undefined()) {
    int32_t indent = to_px(v, block, bs.text_indent, box_size(block), true);
    if (p.direction == 1)
      lf.x2 = sat(int64_t(lf.x2) - indent);
    else
      lf.x1 = sat(int64_t(lf.x1) + indent);
  }
  float avail = float(std::max(0, lf.x2 - lf.x1));
  float limit = NO_LIMIT;
  if (p.word_break == 2)
    limit = 1;
  else if (p.word_wrap == 1)
    limit = avail;
  float sum = 0, trailing = 0;
  int32_t pos = start;
  bool wrap = p.wrap();
  int items = 0;
  while (pos < f.text.length()) {
    word_measure m = measure_word(f, v, block, pos, limit, start);
    if (element* e = m.inline_element) {
      if (e->is_positioned(v)) register_positioned(v, e);
      if (e->is_out_of_flow(v)) {
        pos = lf.end = m.end;
        ++items;
        continue;
      }
      int side = e->float_side(v);
      if (side == 1 || side == 2) {
        float remaining = float(std::max(0, lf.x2 - lf.x1));
        // Once one float of the line is put off, those after it are too, so that none is placed
        // ahead of it.
        bool deferred = !lf.left_floats.empty() || !lf.right_floats.empty();
        if ((items > 0 && m.word_width + sum > remaining) || deferred) {
          (side == 1 ? lf.left_floats : lf.right_floats).push_back(e);
        } else {
          gool::rect nb = place_float(v, block, e, y, side);
          lf.x1 = std::max(lf.x1, nb.left);
          lf.x2 = std::min(lf.x2, nb.right);
          lf.placed = true;
        }
        avail = std::min(avail, float(std::max(0, lf.x2 - lf.x1)));
        pos = lf.end = m.end;
        ++items;
        continue;
      }
    }
    // sum holds the spaces after earlier words but not those after this one: with 100 available
    // and sum 60, a word of 40 fits even when a space follows it.
    if (wrap && sum + m.word_width - avail > 0) {
      if (lf.placed || first_pass) break;
      // On the second pass a word too wide for an empty line is taken all the same and ends the
      // line.
      lf.placed = true;
      sum += m.trailing_width + m.word_width;
      trailing = m.trailing_width;
      lf.last_word_width = m.word_width;
      lf.end = m.end;
      break;
    }
    if (m.inline_element && m.inline_element->dimension(v, used_dimension::horizontal_box_extras) >= 0 &&
        axis_flex_weight(style_of(v, m.inline_element), true) > 0) {
      cluster_cursor c;
      c.seek(f, pos);
      lf.flexible.push_back({m.inline_element, c.glyph(f)});
    }
    trailing = m.trailing_width;
    sum += m.trailing_width + m.word_width;
    lf.last_word_width = m.word_width;
    lf.placed = true;
    ++items;
    pos = lf.end = m.end;
    if (m.forced_break) break;
  }
  // Spaces at the line's end don't count in its width.
  lf.width = std::max(0.f, sum - trailing);
  return lf;
}

}  // namespace

// Returns the bottom of the content plus the bottom insets, or 0 for an empty flow. y is kept in
// 64 bits and narrowed by sat, so very tall content saturates instead of wrapping round.
int32_t layout_lines(text_flow& f, view* v, element* block) {
  uint8_t was = f.building;
  f.building = 1;
  f.glyph_runs.clear();
  f.lines.clear();
  // Each text run makes at least one glyph run: room for them at once rather than growing by steps.
  f.glyph_runs.reserve(f.runs.length());
  f.line_advances = f.advances;
  const layout_data& d = *block->layout;
  int64_t y = 0;
  if (!f.text.is_empty()) {
    text_params p = text_params_of(v, block);
    gool::rect in = inner_box(v, block);
    y = in.top;
    int32_t pos = 0;
    while (pos < f.text.length()) {
      line_fit lf = fit_line(f, v, block, p, sat(y), pos, true);
      if (!lf.placed) {
        int32_t fy = fitting_y(v, block, sat(y), lf.last_word_width + 0.5f);
        if (fy > y) y = fy;
        lf = fit_line(f, v, block, p, sat(y), pos, false);
      }
      if (lf.end <= pos) lf.end = pos + 1;
      int32_t h =
          compose_line(f, v, block, p.collapse(), sat(y), lf.x1, lf.x2, lf.width, lf.flexible, pos, lf.end);
      // Floats that fit_line put off go below the line just composed, whose height wasn't known
      // until now.
      for (element* e : lf.left_floats) place_float(v, block, e, sat(y + h), 1);
      for (element* e : lf.right_floats) place_float(v, block, e, sat(y + h), 2);
      pos = lf.end;
      y += h;
    }
    y += int64_t(d.insets_a[3]) + d.insets_b[3];
  }
  f.building = was;
  return sat(y);
}

// With lines kept, both widths are the longest line. Otherwise the minimum is the widest piece and
// the maximum the longest line without its last spaces: words of 30 and 20 with a space of 5 give
// 30 and 55. Results for a flow with runs are at least 1.
intrinsic_pair intrinsic_widths(text_flow& f, view* v, element* block) {
  intrinsic_pair r;
  if (f.runs.is_empty()) return r;
  text_params p = text_params_of(v, block);
  uint8_t was = f.building;
  f.building = 1;
  f.line_advances = f.advances;
  double largest = 0, line = 0, min_word = 0, last_trailing = 0;
  int32_t line_start = 0;
  bool keep_lines = p.white_space == 1 || p.white_space == 2;
  for (int32_t pos = 0; pos < f.text.length();) {
    word_measure m = measure_word(f, v, block, pos, NO_LIMIT, keep_lines ? line_start : 0);
    if (m.inline_element) {
      if (m.inline_element->is_out_of_flow(v)) {
        pos = m.end;
        continue;
      }
      if (m.inline_element->floats(v)) {
        // A float takes no room on a line but its box needs the block's width: its margin box
        // counts towards the narrowest width, and floats of one line stand side by side.
        element* e = m.inline_element;
        const layout_data& ed = *e->layout;
        int32_t bw = block->layout->box_width;
        double o = double(outer(ed, 0)) + outer(ed, 2);
        // Its widest: the width it takes with room to spare, within its own limits.
        constexpr int32_t plenty_of_room = 1 << 24;
        int32_t widest = e->used_width(v, plenty_of_room);
        min_word = std::max(min_word, std::min(e->min_width(v, bw), widest) + o);
        line += widest + o;
        last_trailing = 0;
        pos = m.end;
        continue;
      }
      min_word = std::max<double>(min_word, m.inline_element->min_width(v, block->layout->box_width));
    }
    min_word = std::max<double>(min_word, m.word_width);
    line += m.trailing_width + m.word_width;
    last_trailing = m.trailing_width;
    pos = m.end;
    if (m.forced_break) {
      largest = std::max(largest, keep_lines ? line : line - last_trailing);
      line = 0;
      line_start = pos;
    }
  }
  if (keep_lines) {
    largest = std::max({largest, line, 1.0});
    r.min_content = r.max_content = whole_px(std::ceil(largest));
  } else {
    largest = std::max({largest, line - last_trailing, 1.0});
    r.max_content = whole_px(std::ceil(largest));
    r.min_content = whole_px(std::ceil(std::max(min_word, 1.0)));
    if (p.word_wrap == 1 || p.word_break == 2) r.min_content = 10;
  }
  // Put back rather than cleared, so a caller that had already set it keeps its state.
  f.building = was;
  return r;
}

// Adds the spacing to the shaped advances themselves, so a second call on the same flow would add
// it again. The last cluster of the flow gets none.
void apply_letter_spacing(text_flow& f, view* v, element* block) {
  cluster_cursor c;
  c.seek(f, 0);
  const style* prev = nullptr;
  float x = 0;
  layout_size base = box_size(block);
  while (c.char_index < f.text.length()) {
    cluster_cursor n = c;
    n.next(f);
    if (n.char_index <= c.char_index || n.char_index >= f.text.length()) break;
    if (!is_placeholder_at(f, c.char_index)) {
      const style& s = run_style(v, f.run(c.run_index));
      if (&s != prev) {
        prev = &s;
        x = s.letter_spacing.is_undefined() ? 0.f : float(to_px(v, block, s.letter_spacing, base, false));
        // Bounded: a huge spacing must not overflow the pixel sums of the lines.
        x = std::clamp(x, -1e6f, 1e6f);
      }
      const style& ns = run_style(v, f.run(n.run_index));
      // Where the style changes, the gap is widened only if the next run's style sets a
      // letter-spacing too. The glyph before the next cluster's first one is the last of this
      // cluster, so a cluster of several glyphs is spaced once, at its end.
      if (x != 0 && (&ns == &s || !ns.letter_spacing.is_undefined())) {
        int32_t g = n.glyph(f) - 1;
        if (g >= 0 && g < f.advances.length()) f.advances[g] += x;
      }
    }
    c = n;
  }
}

}  // namespace html::tflow
