/*
 * Translates between document positions, characters of the flow, glyphs and caret rectangles. A
 * position is matched to a run by its node, then moved to a cluster start, so a caret does not
 * split a surrogate pair or a base from its marks. From the character the path goes on to a glyph
 * and from there to pixels, or back to a node and offset. The flow is only read here, and its
 * runs, cluster map and lines must already be filled for the answers to be meaningful.
 */
#include "layout/text/text_positions.h"
#include <algorithm>
#include <cmath>
#include "base/char_table.h"
#include "layout/text/cluster_cursor.h"
#include "layout/text/line_composition.h"

namespace html::tflow {

namespace {

bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A mark that belongs to the character before it (non-spacing, spacing or enclosing).
bool is_combining(const text_flow& f, int32_t i) {
  uint32_t c = f.char_at(i);
  // A surrogate pair is joined first, since the class belongs to the whole code point: D834 DD65
  // gives 0x10000 + 0xD000 + 0x165 = 0x1D165.
  if (is_high(char16_t(c)) && is_low(f.char_at(i + 1)))
    c = 0x10000 + ((c - 0xD800) << 10) + (f.char_at(i + 1) - 0xDC00);
  using namespace tool::char_table;
  return is_class(c, mask1(NONSPACING_MARK) | mask1(SPACING_MARK) | mask1(ENCLOSING_MARK), 0);
}

bool holds(const text_run& r, int32_t offset) {
  // The sum is made in 64 bits so that a large offset plus count cannot overflow. An empty run
  // holds nothing.
  return offset >= r.node_offset && int64_t(offset) < int64_t(r.node_offset) + r.char_count;
}

int32_t cluster_start(const text_flow& f, int32_t i) {
  while (i > 0 && !is_cluster_start(f, i)) --i;
  return i;
}

// The first run whose node is the node or lies inside it, from the front or from the back.
int find_run_inside(const text_flow& f, const node* n, bool from_back) {
  int count = f.runs.length();
  for (int k = 0; k < count; ++k) {
    int r = from_back ? count - 1 - k : k;
    const node* rn = f.runs[r].node;
    if (rn && (rn == n || rn->is_descendant_of(n, false))) return r;
  }
  return -1;
}

// Matches the node itself only, unlike find_run_inside, which also accepts its descendants.
int run_of_node(const text_flow& f, const node* n) {
  for (int r = 0; r < f.runs.length(); ++r)
    if (f.runs[r].node.ptr() == n) return r;
  return -1;
}

}  // namespace

bool is_cluster_start(const text_flow& f, int32_t i) {
  int32_t n = f.text.length();
  if (i <= 0 || i >= n) return true;
  int r = f.run_index_at(i);
  if (r < 0) return true;
  const text_run& run = f.runs[r];
  // Cluster values count from the start of their run, so equal values on both sides of a run edge
  // do not mean one cluster. The first character of a run is therefore tested separately.
  bool boundary =
      run.first_char == i || (i < f.cluster_map.length() && f.cluster_map[i] != f.cluster_map[i - 1]);
  if (!boundary) return false;
  if (is_low(f.text[i]) && is_high(f.text[i - 1])) return false;
  // A placeholder before a mark is its own unit: the mark does not join an inline box.
  return !is_combining(f, i) || f.text[i - 1] == PLACEHOLDER_CHAR;
}

bool next_cluster_char(const text_flow& f, int32_t& i) {
  int32_t n = f.text.length();
  if (i >= n) return false;
  // A negative index counts as 0. From the last cluster the index moves to the text length and the
  // answer is still true; only the next call returns false.
  int32_t j = std::max(i, 0) + 1;
  while (j < n && !is_cluster_start(f, j)) ++j;
  i = j;
  return true;
}

bool prev_cluster_char(const text_flow& f, int32_t& i) {
  if (i <= 0) return false;
  int32_t j = std::min(i, f.text.length()) - 1;
  i = cluster_start(f, std::max(j, 0));
  return true;
}

// Tries in turn a run of the node that holds the offset, the nearest edge among the node's runs,
// an enclosing element that has a run of its own, and the content of an inline element. The index
// stays -1 when none applies, so callers must check it before using it.
char_of_position position_to_char(const text_flow& f, const element* block, const bookmark& pos,
                                  bool include_after) {
  char_of_position out;
  const node* n = pos.node;
  if (!n) return out;
  int32_t offset = pos.index();
  int nearest = -1;
  bool nearest_end = false;
  int32_t nearest_distance = 65535;
  for (int r = 0; r < f.runs.length(); ++r) {
    const text_run& run = f.runs[r];
    if (run.node.ptr() != n) continue;
    if (holds(run, offset)) {
      // With first_char 10 and node_offset 4, offset 6 is character 12, or 13 when standing after
      // it counts.
      int64_t i = int64_t(offset) + run.first_char - run.node_offset;
      if (pos.after && include_after) ++i;
      out.index = int32_t(std::clamp<int64_t>(i, 0, f.text.length()));
      if (out.index < f.text.length()) out.index = cluster_start(f, out.index);
      out.rtl = run.is_rtl();
      return out;
    }
    int64_t to_start = std::llabs(int64_t(offset) - run.node_offset);
    int64_t to_end = std::llabs(int64_t(offset) - (int64_t(run.node_offset) + run.char_count));
    // The strict comparison lets the earlier run, and its start before its end, win a tie.
    if (to_start < nearest_distance) nearest = r, nearest_end = false, nearest_distance = int32_t(to_start);
    if (to_end < nearest_distance) nearest = r, nearest_end = true, nearest_distance = int32_t(to_end);
  }
  if (nearest >= 0) {
    const text_run& run = f.runs[nearest];
    out.index = nearest_end ? run.end_char() : run.first_char;
    out.rtl = run.is_rtl();
    return out;
  }
  // Inside an atomic inline element: on that element's character.
  for (const node* a = n->is_element() ? n : n->parent_element(); a && a != block; a = a->parent_element()) {
    int r = run_of_node(f, a);
    if (r < 0) continue;
    out.index = std::min(f.runs[r].first_char + int(pos.after), f.text.length());
    out.rtl = f.runs[r].is_rtl();
    return out;
  }
  // On the boundary of an inline element whose content flows in the lines.
  if (const element* e = as_element(n); e && e != block && e->is_inside(block, false)) {
    int32_t count = e->children.length();
    // The offset picks a child here. If that child has no run, the search widens to the whole
    // element.
    int32_t i = std::clamp(offset, 0, std::max(count - 1, 0));
    int r = -1;
    if (count > 0) r = find_run_inside(f, e->children[i], pos.after);
    if (r < 0) r = find_run_inside(f, e, pos.after);
    if (r >= 0) {
      out.index = pos.after ? f.runs[r].end_char() : f.runs[r].first_char;
      out.rtl = f.runs[r].is_rtl();
    }
  }
  return out;
}

// In "ab" plus a line feed, index 3 is clamped to 2, found to be the final line feed and moved to
// 1 with the after-flag: the position after "b". A text of one line feed gives the position before
// it.
bookmark char_to_position(const text_flow& f, int32_t i) {
  int32_t n = f.text.length();
  if (n == 0 || f.runs.is_empty()) return bookmark();
  bool after = false;
  if (i > n - 1) {
    i = n - 1;
    after = true;
  }
  if (i < 0) i = 0;
  if (i == n - 1 && f.text[i] == u'\n') {
    if (i > 0) {
      --i;
      after = true;
    } else {
      after = false;
    }
  }
  int r = f.run_index_at(i);
  if (r < 0) return bookmark();
  const text_run& run = f.runs[r];
  // run_index_at only finds the last run starting at or before the character, so whether that run
  // really holds it is checked here.
  if (i < run.first_char || i >= run.end_char() || !run.node) return bookmark();
  return bookmark(run.node, i + run.node_offset - run.first_char, after);
}

int32_t glyph_of_char(const text_flow& f, int32_t i) {
  cluster_cursor c;
  c.seek(f, i);
  return c.glyph(f);
}

int32_t char_of_glyph(const text_flow& f, int32_t glyph, bool trailing) {
  int32_t n = f.text.length();
  for (int r = 0; r < f.runs.length(); ++r) {
    const text_run& run = f.runs[r];
    if (glyph < run.first_glyph || glyph >= run.first_glyph + run.glyph_count) continue;
    int32_t rel = glyph - run.first_glyph;
    // The cluster holding the glyph: the characters with the largest cluster value not above it.
    int32_t best = -1, first = run.first_char, last = run.first_char;
    // Cluster values 0, 0, 2 and relative glyph 1 select value 0, hence characters 0 and 1; the
    // third is skipped because 2 is above 1. The whole run is scanned, so the values need not
    // ascend.
    for (int32_t c = run.first_char; c < run.end_char() && c < f.cluster_map.length(); ++c) {
      int32_t m = f.cluster_map[c];
      if (m > rel) continue;
      if (m > best) best = m, first = c;
      if (m == best) last = c;
    }
    first = cluster_start(f, first);
    while (last + 1 < run.end_char() && !is_cluster_start(f, last + 1)) ++last;
    return trailing ? last : first;
  }
  return trailing ? std::max(n - 1, 0) : 0;
}

int32_t line_of_char(const text_flow& f, int32_t i) {
  if (f.lines.is_empty() || i <= 0) return 0;
  int32_t found = -1;
  for (int32_t k = 0; k < f.lines.length(); ++k)
    if (f.lines[k].first_char <= i) found = k;
  if (found < 0) return i >= f.text.length() ? f.lines.length() - 1 : 0;
  return found;
}

int32_t last_caret_char(const text_flow& f) {
  int32_t n = f.text.length();
  int32_t last = n > 0 && f.text[n - 1] == u'\n' ? n - 2 : n - 1;
  return std::max(last, 0);
}

void line_visual_chars(const text_flow& f, int32_t line, std::vector<uint32_t>& out) {
  out.clear();
  if (line < 0 || line >= f.lines.length()) return;
  const text_line& l = f.lines[line];
  if (l.end_char <= l.first_char) return;
  int32_t first = f.run_index_at(l.first_char), last = f.run_index_at(l.end_char - 1);
  if (first < 0) return;
  std::vector<int32_t> order;
  // Whole runs are ordered first and clipped to the line afterwards, because a run may cross a
  // line break.
  reorder_runs(f, first, last - first + 1, order);
  for (int32_t r : order) {
    const text_run& run = f.runs[r];
    int32_t a = std::max(run.first_char, l.first_char), b = std::min(run.end_char(), l.end_char);
    if (run.is_rtl())
      for (int32_t c = b; c-- > a;) out.push_back(uint32_t(c) | VISUAL_RTL);
    else
      for (int32_t c = a; c < b; ++c) out.push_back(uint32_t(c));
  }
}

// Finds the glyph run holding the glyph, adds the line advances before it to get the leading edge,
// and takes the vertical extent from the line and the font.
bool glyph_caret_metrics(const text_flow& f, int32_t g, caret_metrics& out) {
  if (f.glyph_runs.is_empty()) return false;
  int32_t count = f.glyph_ids.length();
  bool beyond = g > count - 1;
  g = std::clamp(g, 0, std::max(count - 1, 0));
  const glyph_run* gr = nullptr;
  for (const glyph_run& r : f.glyph_runs)
    if (g >= r.first_glyph && g < r.first_glyph + r.glyph_count) {
      gr = &r;
      break;
    }
  // A glyph in no run, such as one cut off by truncation, uses the run that ends right before it.
  if (!gr)
    for (const glyph_run& r : f.glyph_runs)
      if (r.first_glyph + r.glyph_count == g) {
        gr = &r;
        break;
      }
  if (!gr) gr = &f.glyph_runs[0];
  double w = 0;
  for (int32_t k = gr->first_glyph; k < g; ++k) w += f.line_advance(k);
  double a = f.line_advance(g);
  auto px = [](double x) { return int32_t(std::clamp(std::lround(x), -0x7FFFFFF0l, 0x7FFFFFF0l)); };
  // The x of a right-to-left run is its right edge. With x = 100, 5 before the glyph and an
  // advance of 8, the caret is at 95 and the box spans 87 to 95; left to right it is at 105 and
  // the box spans 105 to 113.
  double lead = gr->is_rtl() ? gr->x - w : gr->x + w;
  double other = gr->is_rtl() ? lead - a : lead + a;
  out.x = px(lead);
  out.x_end = gr->is_rtl() ? std::max(0, px(other)) - 1 : px(other) - 1;
  out.box.left = px(std::min(lead, other));
  out.box.right = px(std::max(lead, other));
  bool placeholder_only = f.text.length() == 1 && f.text[0] == EMPTY_BLOCK_CHAR;
  if (g == 0 && placeholder_only) {
    out.x_end = out.x;
    out.box.left = out.box.right = out.x;
  }
  // Past the last glyph the caret moves to that glyph's far edge and the box has no width.
  if (beyond) {
    out.x = out.x_end;
    out.box.left = out.box.right = px(other);
  }
  const text_line& line = f.line(gr->line);
  int32_t ascent = 0, descent = 0, xh = 0;
  if (gr->font) gr->font->metrics(ascent, descent, xh);
  out.line_top = line.top;
  out.line_bottom = line.top + line.height - 1;
  if (ascent + descent <= 0) {
    out.glyph_top = line.top;
    out.glyph_bottom = out.line_bottom;
  } else {
    // The glyph extent is kept within the line. Top 100, height 20, baseline 15, ascent 12 and
    // descent 4 give 103 to 119, where 119 is the last row of the line.
    out.glyph_top = std::max(line.top, line.top + line.baseline - ascent);
    out.glyph_bottom = std::min(line.top + line.baseline + descent, out.line_bottom);
  }
  out.line = gr->line;
  return true;
}

bool selection_glyphs(view* v, element* block, const text_flow& f, const bookmark& a, const bookmark& b,
                      int32_t& first, int32_t& end) {
  if (!a.valid() || !b.valid()) return false;
  const bookmark* p1 = &a;
  const bookmark* p2 = &b;
  // A selection may be made backwards; from here on p1 is the earlier end.
  if (is_after(a, b)) std::swap(p1, p2);
  auto inside = [&](const bookmark& p) { return p.node->is_inside(block, true); };
  auto char_of = [&](const bookmark& p) { return std::max(position_to_char(f, block, p, true).index, 0); };
  int32_t n = f.text.length();
  int32_t c1 = 0, c2 = 0;
  bool in1 = inside(*p1), in2 = inside(*p2);
  if (in1 && in2 && !differs(*p1, *p2)) {
    // A collapsed selection gives equal ends, so the glyph range is empty though the answer is
    // true.
    c1 = c2 = char_of(*p2);
  } else if (in1 && in2) {
    c1 = char_of(*p1);
    c2 = char_of(*p2);
    if (c2 == 0) c2 = n;
  } else if (in1) {
    c1 = char_of(*p1);
    c2 = n;
  } else if (in2) {
    c1 = 0;
    c2 = char_of(*p2);
  } else {
    // The whole block when it lies between the two ends.
    if (!is_not_before(block->first_caret_position(v), *p1) ||
        !is_not_after(block->last_caret_position(v), *p2))
      return false;
    c1 = 0;
    c2 = n;
  }
  first = glyph_of_char(f, c1);
  end = glyph_of_char(f, c2);
  return true;
}

}  // namespace html::tflow
