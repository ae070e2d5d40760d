// The shared half of text analysis: the run list, its splits, the no-break adjustment, the cut of
// long runs, and the hand-over of an analysis into the block's text flow.
#include "layout/text/run_analysis.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/char_table.h"
#include "base/utf.h"
#include "layout/layout_style.h"
#include "layout/text/inline_content.h"
#include "layout/text/text_flow.h"
#include "layout/text/text_fonts.h"

namespace html::tflow {

uint32_t code_point_at_unit(const char16_t* t, uint32_t end, uint32_t i, uint32_t& units) {
  tool::wchars rest(t + i, end - i);
  uint32_t cp = tool::u16::getc(rest);
  // The count comes from how far the cursor moved: 2 for a surrogate pair, 1 for a character of
  // one unit.
  units = uint32_t(rest.start - (t + i));
  return cp;
}

namespace {

// Lowers ASCII letters only, independent of any locale: EN-us becomes en-us and all other
// characters stay.
tool::ustring lower_case_language(const tool::ustring& s) {
  std::u16string out(s.c_str(), s.length());
  for (char16_t& c : out)
    if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
  return tool::ustring(tool::wchars(out.data(), out.size()));
}

// A position that does not cut a character, its marks or a joined sequence apart.
bool can_split_before(const char16_t* t, uint32_t at, uint32_t end) {
  char16_t c = t[at];
  // A low surrogate is the second half of a pair.
  if (c >= 0xDC00 && c <= 0xDFFF) return false;
  // A zero width joiner binds both of its neighbours, and a variation selector belongs to the
  // character before it. The look at t[at - 1] requires at to be at least 1.
  if (t[at - 1] == 0x200D || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F)) return false;
  uint32_t units;
  uint32_t cp = code_point_at_unit(t, end, at, units);
  return !tool::char_table::is_class(cp,
                                     tool::char_table::mask1(tool::char_table::NONSPACING_MARK) |
                                         tool::char_table::mask1(tool::char_table::SPACING_MARK) |
                                         tool::char_table::mask1(tool::char_table::ENCLOSING_MARK),
                                     0) &&
         !continues_emoji_sequence(cp);
}

}  // namespace

// Runs must be appended in text order, since each one starts where the text gathered so far ends.
void run_analysis::append_run(tool::wchars chars, analysis_style* style, int32_t node_offset, uint16_t collector) {
  work_run r;
  r.start = uint32_t(text_.length());
  r.count = uint32_t(chars.length);
  r.node_offset = node_offset;
  r.style = style;
  r.collector = collector;
  // Links to the slot the following run will take. For the last run this is one past the array,
  // which ends the list.
  r.next = runs_.length() + 1;
  // Right-to-left runs begin at bidi level 1.
  if (style && style->rtl) r.analysis |= 1u << analysis_bidi_shift;
  if (chars.length) text_.push(chars.start, int(chars.length));
  runs_.push(r);
}

void run_analysis::select_run_at(uint32_t position) {
  const work_run& cur = runs_[current_];
  if (current_ < runs_.length() && position >= cur.start && position < cur.start + cur.count) return;
  // Pieces made by splitting sit at the end of the array, so array order is not text order and
  // every run has to be checked. A position in no run selects run 0.
  for (int i = 0; i < runs_.length(); ++i)
    if (position >= runs_[i].start && position < runs_[i].start + runs_[i].count) {
      current_ = i;
      return;
    }
  current_ = 0;
}

// Cuts the current run in two and makes the second piece current, so select the run holding the
// position first. A position at its start or outside it changes nothing. Cutting a run of 10 from
// 0 at 4 leaves it with 4 characters, linked to a new piece at 4 with 6, which takes over the old
// link.
work_run& run_analysis::split_at(uint32_t position) {
  work_run& cur = runs_[current_];
  if (current_ < runs_.length() && cur.start < position && position < cur.start + cur.count) {
    work_run piece = cur;
    uint32_t offset = position - cur.start;
    piece.start += offset;
    piece.node_offset += int32_t(offset);
    piece.count -= offset;
    int index = runs_.push(piece);
    if (index < 0) return runs_[current_];
    // Fetched again by index because the push can move the array's storage.
    work_run& first = runs_[current_];
    first.count = offset;
    first.next = index;
    current_ = index;
  }
  return runs_[current_];
}

// Returns the next run lying wholly inside the range and lowers count by its length; callers
// repeat until count is 0. With runs of 5 and 8 and a count of 9, the first call returns the 5 and
// leaves 4, the second splits the 8 and returns its first 4. The pointer holds only until runs are
// next added or split.
work_run* run_analysis::isolate_range(uint32_t& count) {
  if (current_ < 0 || current_ >= runs_.length()) {
    count = 0;
    return nullptr;
  }
  int index = current_;
  if (runs_[index].count > count) {
    split_at(runs_[index].start + count);  // the second piece becomes current
    count = 0;
    return &runs_[index];
  }
  count -= runs_[index].count;
  current_ = runs_[index].next;
  return &runs_[index];
}

// Forbids line breaks inside a no-wrap run. The low two bits of a flag describe the break before a
// character, the next two the break after it.
void run_analysis::adjust_no_wrap_breaks(const work_run& run) {
  if (run.count == 0) return;
  auto set = [&](uint32_t at, bool before) {
    uint8_t& f = break_flags_[int(at)];
    int shift = before ? 0 : 2;
    // A mandatory break survives even in no-wrap text.
    if (((f >> shift) & 3) != break_must) f = uint8_t((f & ~(3 << shift)) | (break_may_not << shift));
  };
  uint32_t first = run.start, last = run.start + run.count - 1;
  for (uint32_t i = first; i <= last; ++i) {
    // In a run of two or more characters, the break before the first and the one after the last
    // keep their flags, so the line can still break around the run.
    if (i != first) set(i, true);
    if (i != last) set(i, false);
  }
  set(first, false);
  set(last, true);
}

// Gives exactly the characters from start to start + count the font f, splitting the runs at both
// ends of the range where needed.
void run_analysis::cut_range(uint32_t start, uint32_t count, gool::font* f) {
  select_run_at(start);
  // If no run can be made to begin at start, nothing is changed.
  if (split_at(start).start != start) return;
  while (count > 0) {
    work_run* r = isolate_range(count);
    if (!r) return;
    r->font = f;
  }
}

void run_analysis::split_long_runs() {
  const char16_t* t = text_.head();
  for (int i = 0; i < runs_.length(); ++i) {
    // The split leaves run i within the limit, and the tail goes to the end of the array, where
    // the outer loop reaches it and cuts it again if it is still too long.
    while (runs_[i].count > max_shaped_run) {
      uint32_t at = runs_[i].start + max_shaped_run;
      uint32_t safe = at;
      uint32_t end = runs_[i].start + runs_[i].count;
      while (safe > runs_[i].start + 1 && !can_split_before(t, safe, end)) --safe;
      // When no safe position is found, the run is cut at the limit anyway, since it has to be
      // shortened.
      if (safe <= runs_[i].start + 1) safe = at;
      // split_at works on the current run, so it has to be chosen first.
      current_ = i;
      split_at(safe);
    }
  }
}

void run_analysis::hand_over_runs(shaped_text& out) {
  // Following the links restores text order. Run 0 stays the head because a split leaves the first
  // piece in place, and the guard limits the steps to the number of runs should the links form a
  // loop.
  for (int i = 0, guard = 0; i < runs_.length() && guard < runs_.length(); i = runs_[i].next, ++guard) {
    work_run r = runs_[i];
    r.next = 0;
    out.runs.push(r);
  }
}

// Gathers the block's content as segments, gives each a style, analyzes them and converts the
// result into the flow's arrays. When the analysis fails it returns false and leaves the arrays
// cleared above empty.
bool fill_text_flow(view* v, element* block, text_flow& flow, run_analysis& a) {
  flow.text.clear();
  flow.runs.clear();
  flow.break_flags.clear();
  flow.cluster_map.clear();
  flow.glyph_ids.clear();
  flow.advances.clear();
  flow.line_advances.clear();
  flow.glyph_offsets.clear();

  const style& bs = style_of(v, block);
  int32_t block_ws = kw_or(bs.white_space, 0);
  // Direction and locale must be set before the styles are built and the analysis runs, as both
  // depend on them.
  a.paragraph_rtl = kw_or(bs.direction, 0) == 1;
  a.locale = lower_case_language(block->language());

  std::vector<flow_segment> segments;
  tool::array<char16_t> text;
  // A segment that continues the previous one in the same node (a single space between words, the
  // word after it) joins its run: offsets stay linear, and shaping sees words in context instead of
  // one call per word. Collapsed spaces, line feeds and node or mark changes still start runs.
  gather_inline_content(v, block, flow.content_nodes()(), text, [&](const flow_segment& s) {
    if (!segments.empty()) {
      flow_segment& last = segments.back();
      int32_t end = last.first_char + last.char_count;
      // Characters and node offsets must both continue without a gap: a segment of 5 at character
      // 10 and offset 3 accepts one at character 15 and offset 8. The end > 0 test protects the
      // look at the character before.
      if (!s.placeholder && !last.placeholder && s.node == last.node && s.marks == last.marks &&
          s.first_char == end && s.node_offset == last.node_offset + last.char_count && end > 0 &&
          text[end - 1] != u'\n' && last.char_count < int32_t(max_shaped_run)) {
        last.char_count += s.char_count;
        return;
      }
    }
    segments.push_back(s);
  });

  std::unordered_map<const style*, tool::handle<analysis_style>> styles;
  auto style_for = [&](const flow_segment& s) -> tool::handle<analysis_style> {
    // A placeholder is styled by its own element, a text node by its parent.
    element* el = s.placeholder ? as_element(s.node) : s.node->parent_ptr();
    if (!el) el = block;
    const style& st = style_of(v, el);
    if (!s.placeholder) {
      // Text with the same computed style shares one object. Placeholders get their own because
      // each carries the width of its box.
      auto it = styles.find(&st);
      if (it != styles.end()) return it->second;
    }
    tool::handle<analysis_style> rs(new analysis_style());
    rs->font_family = st.font_family;
    rs->font = font_of(v, el, st);
    rs->locale = a.locale;
    rs->rtl = kw_or(st.direction, 0) == 1;
    int32_t ws = kw_or(st.white_space, 0);
    // Marks only nowrap or pre text inside a block whose own white-space mode differs.
    rs->no_wrap = (ws == 1 || ws == 2) && ws != block_ws;
    if (s.placeholder) {
      // The layout has to exist before the widths are asked for. A float counts as zero wide
      // because it takes no room in the line.
      el->ensure_layout(v);
      rs->inline_width = el->floats(v) ? 0.f
                                       : float(sat(int64_t(el->min_width(v, block->layout->box_width)) +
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
    // Two floats per glyph: the advance offset at 2 * i and the ascender offset after it.
    flow.glyph_offsets.size(out.offsets.length() * 2);
    for (int i = 0; i < out.offsets.length(); ++i) {
      flow.glyph_offsets[2 * i] = out.offsets[i].advanceOffset;
      flow.glyph_offsets[2 * i + 1] = out.offsets[i].ascenderOffset;
    }
  }
  flow.runs.reserve(flow.runs.length() + out.runs.length());
  for (const work_run& r : out.runs) {
    tflow::text_run tr;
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
    // The search finds the first segment starting after the run, so the one before it is the
    // source. With segments at 0, 10 and 25, a run at 12 belongs to the one at 10, and so does a
    // run at 10 itself.
    if (it != segments.begin()) {
      --it;
      tr.node = it->node;
      tr.marks = it->marks;
    }
    flow.runs.push(tr);
  }
  return true;
}

// Gives an inline box a single glyph as wide as the box, so that it can be measured like text.
// Returns false for any other run, with nothing written, so the caller can treat it as ordinary
// text.
bool place_inline_box(shaped_text& out, work_run& run, uint32_t& g, const char16_t* text) {
  if (!run.is_inline_box(text)) return false;
  // The three glyph arrays grow together and must have slot g before it is written.
  if (out.glyphs.length() < int(g + 1))
    out.glyphs.size(int(g + 1)), out.advances.size(int(g + 1)), out.offsets.size(int(g + 1));
  out.glyphs[int(g)] = 0;
  out.advances[int(g)] = run.style ? run.style->inline_width : 0;
  out.offsets[int(g)] = DWRITE_GLYPH_OFFSET{0, 0};
  out.clusters[int(run.start)] = 0;
  run.glyph_count = 1;
  g += 1;
  return true;
}

}  // namespace html::tflow
