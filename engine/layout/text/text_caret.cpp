// The text block's answers for the positions in its text (the text-position services of the
// document core): caret geometry, the position under a point, caret movement by cluster,
// character and line, caret stops. A block whose lines were dropped is laid out again at its last
// width before it answers.
#include "layout/text/text_caret.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "base/utf.h"
#include "dom/tag_table.h"
#include "layout/layout_style.h"
#include "layout/text/line_breaking.h"
#include "layout/text/text_block.h"
#include "layout/text/text_positions.h"
#include "layout/text/text_spelling.h"

namespace html {

using tflow::text_flow;

namespace {

// Steps that move a position onto a caret stop give up after this many (inline boxes in a row).
constexpr int MAX_SETTLE_STEPS = 256;

// Returns 0 for a position on an element or past the end of its text, so callers can compare the
// result without checking the index.
char16_t char_of(const bookmark& pos) {
  if (!pos.node || !pos.node->is_text()) return 0;
  tool::wchars chars = pos.node->chars();
  int32_t i = pos.index();
  return i >= 0 && size_t(i) < chars.length ? chars[size_t(i)] : 0;
}

// Elements being moved or copied and popups do not take the point, even when they are visible.
bool accepts_hit(view* v, element* e) {
  if (e->state & (state_bits::MOVING | state_bits::COPYING | state_bits::POPUP)) return false;
  return e->is_visible(v);
}

bool flows_out(view* v, element* e) { return e->floats(v) || e->is_out_of_flow(v); }

// The character index a position stands on before cluster normalising; -1 when no run holds it.
int32_t raw_char_index(const text_flow& f, const bookmark& pos) {
  // The offset is rebased from the node to the flow. With node_offset 5 and first_char 40, offset
  // 7 gives 42, or 43 when the position is after its character. The range end is summed in 64 bits
  // so it cannot overflow.
  int32_t offset = pos.index();
  for (const tflow::text_run& r : f.runs)
    if (r.node.ptr() == pos.node.ptr() && offset >= r.node_offset &&
        int64_t(offset) < int64_t(r.node_offset) + r.char_count)
      return offset + r.first_char - r.node_offset + int(pos.after);
  return -1;
}

// A position after character i - 1 (the form forward moves leave), or the position of i.
bookmark after_previous(const text_flow& f, int32_t i) {
  // For i = 5 this gives character 4 with `after` set. Nothing precedes character 0, so that one
  // gets its plain position.
  if (i <= 0) return tflow::char_to_position(f, 0);
  bookmark b = tflow::char_to_position(f, i - 1);
  b.after = true;
  return b;
}

// Moves a live position forward until it is a caret stop (an inline box's inner positions and the
// like), a bounded number of steps.
void settle(view* v, bookmark& pos) {
  // The node is held because step_forward rewrites pos, which may drop the reference that kept it
  // alive. A step that changes nothing ends the loop early.
  for (int n = 0; n < MAX_SETTLE_STEPS && pos.valid() && !pos.is_caret_stop(v); ++n) {
    char16_t passed = 0;
    bookmark before = pos;
    tool::handle<node> hold(pos.node);
    hold->step_forward(pos, passed);
    if (!differs(pos, before)) break;
  }
}

}  // namespace

// Brings the block's flow to a state with lines, or returns null when there is no flow or it is
// still being built. The other services call this before they read runs or lines.
text_flow* text_block_positions::laid_out(view* v, element* block) {
  if (!block) return nullptr;
  block->ensure_layout(v);
  text_flow* f = text_block::ensure_flow(block, v);
  if (!f || f->building) return nullptr;
  // Lines are not rebuilt during a hit test, since position_at_point is then walking the line and
  // glyph run arrays.
  if (f->lines.is_empty() && !f->text.is_empty() && !f->hit_testing)
    block->layout_width(v, block->layout->width);
  return f;
}

bool text_block_positions::caret_metrics(view* v, element* block, const bookmark& pos,
                                         html::caret_metrics& out) {
  tool::handle<element> hold(block);
  text_flow* f = laid_out(v, block);
  if (!f) return false;
  // Without runs there is no glyph to measure, so the caret comes from the block's own box,
  // collapsed to its left edge.
  if (f->runs.is_empty()) {
    if (!block->box_caret_metrics(v, pos, out)) return false;
    out.x_end = out.x;
    out.box.right = out.box.left;
    return true;
  }
  if (!pos.node || pos.node == block || !pos.node->is_inside(block, false))
    return block->box_caret_metrics(v, pos, out);
  // The chain is position to character, character to glyph, glyph to geometry. A position outside
  // the block, or one that no character matches, falls back to the box caret.
  tflow::char_of_position cp = tflow::position_to_char(*f, block, pos, true);
  if (cp.index < 0) return block->box_caret_metrics(v, pos, out);
  char16_t c = char_of(pos);
  // A caret after a newline takes only its vertical extent from the glyph; the rest of the box is
  // cleared and `after` is reported as false.
  bool newline = c == u'\n' && pos.after;
  out = html::caret_metrics();
  if (!tflow::glyph_caret_metrics(*f, tflow::glyph_of_char(*f, cp.index), out)) return false;
  out.after = c == u'\n' ? false : pos.after;
  if (newline) out.box = gool::rect();
  out.box.top = out.glyph_top;
  out.box.bottom = out.glyph_bottom + 1;
  out.is_element_box = false;
  out.element = block;
  return true;
}

// Picks the line by y, then the glyph run by x, then the glyph and its nearer half, and turns that
// into a document position. Inline elements under the point answer for themselves where they can.
// Points outside the lines are drawn to the closest line or edge.
bookmark text_block_positions::position_at_point(view* v, element* block, gool::point p) {
  tool::handle<element> hold(block);
  text_flow* f = laid_out(v, block);
  if (!f || !block->is_visible(v)) return bookmark();
  // A lone empty text node has no character to hit, so its start is the only answer.
  if (block->children.length() == 1 && block->children[0]->is_text() && block->children[0]->chars().length == 0)
    return block->children[0]->start_position();
  if (f->lines.is_empty()) return bookmark();
  const layout_data& d = *block->layout;
  int64_t x = int64_t(p.x) + d.content_offset_x, y = int64_t(p.y) + d.content_offset_y;

  int32_t line = -1, last = f->lines.length() - 1;
  auto bottom = [&](int32_t k) { return int64_t(f->lines[k].top) + f->lines[k].height; };
  if (y < bottom(0))
    line = 0;
  else if (y >= f->lines[last].top)
    line = last;
  else
    for (int32_t k = 1; k < last && line < 0; ++k)
      if (bottom(k) > y) line = k;
  if (line < 0) return bookmark();

  // The earlier value is put back on every return path, including the early ones inside the loop,
  // so nested hit tests do not clear the outer one's flag.
  struct restore {
    text_flow* f;
    uint8_t was;
    ~restore() { f->hit_testing = was; }
  } guard{f, f->hit_testing};
  tool::handle<tflow::text_flow> keep(f);
  f->hit_testing = 1;

  // The outer edges of the line's runs are collected along the way, for a point that no run
  // claims.
  int taken = -1, leftmost = -1, rightmost = -1;
  double left_edge = 0, right_edge = 0;
  bool trailing = false;
  for (int gi = 0; gi < f->glyph_runs.length() && taken < 0; ++gi) {
    const tflow::glyph_run& gr = f->glyph_runs[gi];
    if (gr.line != line || gr.glyph_count <= 0) continue;
    double x0, x1;
    element* e = gr.glyph_count == 1 ? as_element(gr.node.ptr()) : nullptr;
    if (e) {
      // Floats and out-of-flow boxes are not placed by the line, so they neither take the point
      // nor widen its edges.
      if (flows_out(v, e) || !accepts_hit(v, e)) continue;
      gool::rect ob = e->border_box(v, 1);
      x0 = ob.left, x1 = ob.right;
      if (x >= ob.left && x < ob.right) {
        // Generated content has no caret positions of its own to offer; the owner's first or last
        // one stands in.
        if (e->tag == TAG_BEFORE || e->tag == TAG_AFTER) {
          element* owner = e->parent_ptr();
          if (owner)
            return e->tag == TAG_BEFORE ? owner->first_caret_position(v) : owner->last_caret_position(v);
        }
        // An atomic box is split at its middle: for a box from 10 to 30, x = 19 gives its start
        // and x = 20 its end.
        if (e->is_atomic() || e->is_inline_block(v))
          return 2 * x < int64_t(ob.left) + ob.right ? e->start_position() : e->end_position();
        // The child expects the point relative to its own box. If it finds no position, the search
        // goes on and the child counts only through its edges.
        gool::point at = e->box_position();
        bookmark inner = e->position_at_point(v, gool::point(int32_t(x - at.x), int32_t(y - at.y)));
        if (inner.valid()) return inner;
      }
    } else {
      double w = 0;
      for (int32_t g = gr.first_glyph; g < gr.first_glyph + gr.glyph_count; ++g) w += f->line_advance(g);
      // Widths are rounded with 0.49, so 12.5 stays 12 and 12.6 becomes 13. A right-to-left run
      // has its origin at its right edge and extends leftwards from gr.x.
      double width = std::trunc(w + 0.49), at = std::trunc(gr.x);
      x0 = gr.is_rtl() ? at - width : at;
      x1 = gr.is_rtl() ? at : at + width;
      if (x >= x0 && x <= x1) taken = gi;
    }
    if (leftmost < 0 || x0 < left_edge) leftmost = gi, left_edge = x0;
    if (rightmost < 0 || x1 > right_edge) rightmost = gi, right_edge = x1;
  }
  // No run was hit. Beyond an edge the outermost run is taken, on the side facing the point: the
  // left edge of a right-to-left run is its logical end, hence trailing. A gap between runs goes
  // to the end of the line's last run in array order.
  if (taken < 0) {
    if (leftmost < 0) return bookmark();
    int last_run = -1;
    for (int gi = 0; gi < f->glyph_runs.length(); ++gi)
      if (f->glyph_runs[gi].line == line && f->glyph_runs[gi].glyph_count > 0) last_run = gi;
    if (x <= left_edge) {
      taken = leftmost;
      trailing = f->glyph_runs[taken].is_rtl();
    } else if (x < right_edge) {
      taken = last_run;
      trailing = true;
    } else {
      taken = rightmost;
      trailing = !f->glyph_runs[taken].is_rtl();
    }
    if (element* e = as_element(f->glyph_runs[taken].node.ptr());
        e && (e->tag == TAG_BEFORE || e->tag == TAG_AFTER))
      if (element* owner = e->parent_ptr())
        return e->tag == TAG_BEFORE ? owner->first_caret_position(v) : owner->last_caret_position(v);
  }

  // Distances run in reading direction, so dx is negated for right-to-left runs. With advances of
  // 10 and 10, dx = 13 falls in the second glyph before its middle at 15, and dx = 17 is trailing.
  // A point past all glyphs keeps the last one.
  const tflow::glyph_run& gr = f->glyph_runs[taken];
  double dx = double(x) - gr.x;
  int32_t offset = gr.glyph_count - 1;
  double sum = 0;
  for (int32_t k = 0; k < gr.glyph_count; ++k) {
    double a = f->line_advance(gr.first_glyph + k);
    bool beyond = gr.is_rtl() ? -dx < sum + a : dx < sum + a;
    if (beyond) {
      offset = k;
      double middle = sum + a / 2;
      trailing = trailing || (gr.is_rtl() ? -dx > middle : dx > middle);
      break;
    }
    sum += a;
  }
  int32_t c = tflow::char_of_glyph(*f, gr.first_glyph + offset, trailing);
  int r = f->run_index_at(c);
  if (r < 0) return bookmark();
  const tflow::text_run& run = f->runs[r];
  bookmark pos;
  if (element* e = as_element(run.node.ptr())) {
    if (e->is_block_level(v) || e->is_inline_block(v) || e->is_atomic())
      pos = trailing ? e->end_position() : e->start_position();
    else
      pos = trailing ? e->last_caret_position(v) : e->first_caret_position(v);
  } else {
    // The reverse of the rebasing in raw_char_index: the flow index becomes an offset in the run's
    // node.
    pos = bookmark(run.node, run.node_offset + c - run.first_char, trailing);
  }
  settle(v, pos);
  return pos;
}

bookmark text_block_positions::first_caret_position(view* v, element* block) {
  tool::handle<element> hold(block);
  bookmark start = block->start_position();
  text_flow* f = laid_out(v, block);
  if (!f || f->runs.is_empty()) return start;
  bookmark b = tflow::char_to_position(*f, 0);
  return b.valid() ? b : start;
}

bookmark text_block_positions::last_caret_position(view* v, element* block) {
  tool::handle<element> hold(block);
  bookmark end = block->end_position();
  text_flow* f = laid_out(v, block);
  if (!f || f->runs.is_empty()) return end;
  int32_t last = tflow::last_caret_char(*f);
  bookmark b = tflow::char_to_position(*f, last);
  // When the text ends in a newline the caret stays before it; otherwise it goes after the last
  // character.
  if (f->char_at(last) != u'\n') b.after = true;
  return b.valid() ? b : end;
}

// Kinds 0 and 1 move by cluster in visual direction, 2 and 3 by one code point forward and back, 8
// and 9 to the start and end of the line, 10 and 11 to the block's first and last caret position.
// The result tells whether pos is valid afterwards; other kinds give false.
bool text_block_positions::move_caret(view* v, element* block, bookmark& pos, uint32_t kind,
                                      tool::array<char16_t>* text) {
  tool::handle<element> hold(block);
  text_flow* f = laid_out(v, block);
  if (!f) return false;
  if (kind == 10) {
    pos = first_caret_position(v, block);
    return pos.valid();
  }
  if (kind == 11) {
    pos = last_caret_position(v, block);
    return pos.valid();
  }
  if (f->runs.is_empty()) return false;
  tflow::char_of_position cp = tflow::position_to_char(*f, block, pos, true);
  switch (kind) {
    case 0:
    case 1: {
      // The position is not in this text, so the caret enters it: kind 0 from the end, through the
      // line-end move, and kind 1 at the first character.
      if (cp.index < 0) {
        if (kind == 0)
          return move_caret(v, block, pos = tflow::char_to_position(*f, f->text.length()), 9, nullptr);
        pos = tflow::char_to_position(*f, 0);
        return pos.valid();
      }
      int32_t i = cp.index;
      // In right-to-left text the visual and logical directions are opposite, so kind 1 there
      // steps to the previous cluster.
      bool forward = (kind == 1) != cp.rtl;
      if (!(forward ? tflow::next_cluster_char(*f, i) : tflow::prev_cluster_char(*f, i))) {
        pos = kind == 0 ? block->start_position() : block->end_position();
        return pos.valid();
      }
      pos = forward ? after_previous(*f, i) : tflow::char_to_position(*f, i);
      return pos.valid();
    }
    case 2: {
      int32_t i = std::max(cp.index, 0);
      int32_t n = f->text.length();
      if (i < tflow::last_caret_char(*f)) {
        size_t next = size_t(i);
        // Advancing by code point keeps surrogate pairs whole. The characters passed are handed to
        // the caller without the U+0000 placeholders of inline boxes.
        tool::u16::advance(f->text(), next, 1);
        if (text)
          for (size_t k = size_t(i); k < next && k < size_t(n); ++k)
            if (f->text[int32_t(k)]) text->push(f->text[int32_t(k)]);
        // Both forms name the same boundary. Going from 3 to 4, a position that was `after`
        // becomes character 4, any other becomes character 3 with `after` set.
        pos = pos.after ? tflow::char_to_position(*f, int32_t(next)) : after_previous(*f, int32_t(next));
      } else {
        pos = pos.after ? block->end_position() : last_caret_position(v, block);
      }
      return pos.valid();
    }
    case 3: {
      int32_t i = cp.index;
      bookmark old = pos;
      if (i <= 0) {
        pos = block->start_position();
        return pos.valid();
      }
      // The index may lie past the text, so it is clamped before stepping back.
      size_t prev = size_t(std::min(i, f->text.length()));
      tool::u16::advance(f->text(), prev, -1);
      int r = f->run_index_at(int32_t(prev));
      pos = tflow::char_to_position(*f, int32_t(prev));
      pos.after = r >= 0 && f->runs[r].is_rtl();
      if (!differs(pos, old)) pos = block->start_position();
      return pos.valid();
    }
    case 8:
    case 9: {
      bool rtl = kw_or(style_of(v, block).direction, 0) == 1;
      // Selects the front of the line's visual list rather than its logical start: kind 8 takes
      // the front in a left-to-right block and the back in a right-to-left one.
      bool line_start = (kind == 8) != rtl;
      int32_t line = tflow::line_of_char(*f, std::max(cp.index, 0));
      std::vector<uint32_t> chars;
      tflow::line_visual_chars(*f, line, chars);
      if (line_start) {
        if (chars.empty()) {
          pos = tflow::char_to_position(*f, 0);
        } else {
          // Each entry carries its direction in the VISUAL_RTL bit, which must be masked off
          // before the rest serves as an index.
          pos = tflow::char_to_position(*f, int32_t(chars.front() & ~tflow::VISUAL_RTL));
          pos.after = (chars.front() & tflow::VISUAL_RTL) != 0;
        }
        return pos.valid();
      }
      // Spaces a wrapped line hangs past its end are not where its end shows.
      bool last_line = line == f->lines.length() - 1;
      // At least one entry is kept, so a line made of spaces still has an end. The flag is tested
      // first, which is why back() can be used unmasked as an index.
      while (!last_line && chars.size() > 1 && !(chars.back() & tflow::VISUAL_RTL) &&
             tflow::is_breakable_space(*f, int32_t(chars.back())))
        chars.pop_back();
      if (chars.empty()) {
        pos = tflow::char_to_position(*f, 0);
        return pos.valid();
      }
      uint32_t e = chars.back();
      int32_t c = int32_t(e & ~tflow::VISUAL_RTL);
      bool rtl_char = (e & tflow::VISUAL_RTL) != 0;
      char16_t ch = f->char_at(c);
      // A caret after a newline would belong to the next line, so the end is placed after the
      // character before it: a newline at 6 gives character 5 with `after` set. At index 0 nothing
      // precedes it and `after` stays false.
      if (ch != u'\n' && ch != tflow::EMPTY_BLOCK_CHAR) {
        pos = tflow::char_to_position(*f, c);
        pos.after = !rtl_char;
        settle(v, pos);
      } else {
        pos = tflow::char_to_position(*f, std::max(c - 1, 0));
        pos.after = c > 0 && !rtl_char;
      }
      return pos.valid();
    }
    default:
      return false;
  }
}

// In a block without runs only the start of a text node counts as inside.
bool text_block_positions::contains_position(view* v, element* block, const bookmark& pos) {
  element* e = as_element(pos.node.ptr());
  if (e && e->tag == TAG_BR) return false;
  tool::handle<element> hold(block);
  text_flow* f = laid_out(v, block);
  if (!f || !pos.node) return false;
  if (f->runs.is_empty()) return pos.node->is_text() && pos.node->is_at_start(pos);
  return raw_char_index(*f, pos) >= 0;
}

bool text_block_positions::is_caret_stop(view* v, element* block, const bookmark& pos) {
  if (!contains_position(v, block, pos)) return false;
  text_flow* f = tool::type_cast<text_flow>(block->layout.ptr());
  if (!f || f->runs.is_empty()) return true;
  // The raw index is needed here, because one already moved to its cluster's start could not show
  // that the position lies inside a cluster.
  int32_t i = raw_char_index(*f, pos);
  return i >= 0 && tflow::is_cluster_start(*f, i);
}

void text_block_positions::check_spelling(view* v, element* block, tool::spell_checker* checker, uint32_t) {
  tool::handle<element> hold(block);
  auto* f = tool::type_cast<text_flow>(block->layout.ptr());
  if (!f || f->spell_checked) return;
  // Raised before the marking begins, so a call arriving during it returns at once and the block
  // is not checked again while the flag stands.
  f->spell_checked = 1;
  mark_misspellings(v, checker, block->start_position(), block->end_position());
}

void install_text_positions() {
  // Static storage keeps the object alive after this function returns, as its address is handed
  // out here.
  static text_block_positions services;
  install_text_position_services(&services);
}

}  // namespace html
