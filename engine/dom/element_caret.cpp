// Caret movement inside an editing root: a movement kind applied to a text position, which stays
// inside the root.
//
// Kinds: 0 and 1 one caret stop backward and forward on screen; 2 and 3 forward and backward in
// content order; 4 and 5 a line up and down keeping the x of a point; 6 and 7 start and end of
// the word; 8 and 9 start and end of the line; 10 and 11 the first and last character position of
// the root; 12 and 13 the stepping loop with the kind itself; 14 and 15 first and last caret
// position of the paragraph; 16 and 17 next and previous character position; 18 and 19 next and
// previous caret stop or block-container boundary. Elements laid out as lines of text answer the
// kinds they have rules for (0 to 3 and 8 to 11) for their own text.
#include "base/char_table.h"
#include "base/utf.h"
#include "dom/bookmark.h"
#include "dom/element.h"
#include "dom/text.h"

namespace html {

namespace {

// Walks that never end are cut off: each step moves a position forward or backward in the tree,
// so no walk over a real document needs anywhere near this many.
constexpr int MAX_STEPS = 1 << 24;

bool inside(const bookmark& pos, const element* root) {
  return pos.valid() && pos.node->is_inside(root, true);
}

// -1 for a position that names no character; 1 for letters and decimal digits, 0 for spaces and
// unassigned code points, 2 for the rest (punctuation, symbols, marks).
int char_class(view* v, const bookmark& pos) {
  if (!pos.is_char_pos(v)) return -1;
  uint32_t c = pos.node->char_at(pos);
  if (c >= 0xD800 && c <= 0xDBFF && pos.node->is_text()) {
    tool::wchars chars = pos.node->chars();
    size_t i = size_t(pos.index());
    if (i + 1 < chars.length) {
      tool::wchars rest = chars.sub(i, chars.length);
      c = tool::u16::getc(rest);
    }
  }
  using namespace tool::char_table;
  if (is_class(c, 0x7C008, 0)) return 1;
  if (is_class(c, 0x2040, 0)) return 0;
  return 2;
}

// The start of an element laid out as an inline block.
element* inline_block_at_start(view* v, const bookmark& pos) {
  element* e = as_element(pos.node.ptr());
  return e && e->is_at_start(pos) && e->is_inline_block(v) ? e : nullptr;
}

// The stepping loop: the position moves by raw steps of `step_kind` until `accept` takes a place
// that is not where it started.
template <typename Accept>
bool step_until(view* v, element* root, bookmark& pos, uint32_t step_kind, Accept accept) {
  bookmark cursor = pos;
  for (int n = 0; n < MAX_STEPS && inside(cursor, root); ++n) {
    bookmark before = cursor;
    cursor.step(v, step_kind);
    if (!inside(cursor, root) || !differs(cursor, pos)) return false;
    if (accept(cursor) && !same_place(cursor, pos)) {
      pos = cursor;
      return true;
    }
    if (!differs(cursor, before)) return false;
  }
  return false;
}

bool stepping_move(view* v, element* root, bookmark& pos, uint32_t kind) {
  return step_until(v, root, pos, kind, [&](const bookmark& at) { return at.is_caret_stop(v); });
}

bool line_move(view* v, element* root, bookmark& pos, bool down, gool::point& p) {
  gool::rect current = caret_rect_in_view(pos, v);
  gool::point origin = root->position_in_document(v);
  const layout_data& d = *root->layout;
  int32_t x = p.x - origin.x;
  int64_t top = -int64_t(d.content_offset_y);
  int64_t bottom = int64_t(d.min_height == UNDEFINED_SIZE ? 0 : d.min_height) - d.content_offset_y;
  int64_t y = int64_t(p.y) - origin.y;
  for (int n = 0; n < MAX_STEPS; ++n) {
    y += down ? 1 : -1;
    if (down ? y >= bottom : y < top) return false;
    bookmark at = root->position_at_point(v, gool::point(x, int32_t(y)));
    if (!inside(at, root) || !differs(at, pos) || !at.is_caret_stop(v)) continue;
    gool::rect r = caret_rect_in_view(at, v);
    if (down ? r.top <= current.top : r.top >= current.top) continue;
    pos = at;
    p.y = (r.top + r.bottom) / 2;
    return true;
  }
  return false;
}

// Word start (backward) and word end (forward).
bool word_move(view* v, element* root, bookmark& pos, bool forward) {
  gool::point none;
  uint32_t step_kind = forward ? 1 : 0;
  element* block = pos.node->parent_text_block();
  if (!root->move_caret(v, pos, step_kind, none)) return false;
  for (int n = 0; n < MAX_STEPS; ++n) {
    bookmark copy = pos;
    if (!root->move_caret(v, copy, step_kind, none) || !differs(copy, pos) || !inside(copy, root) ||
        copy.node->parent_text_block() != block)
      break;
    if (element* box = inline_block_at_start(v, copy)) {
      if (forward || box->is_inside(root, false)) pos = copy;
      break;
    }
    int a = char_class(v, copy), b = char_class(v, pos);
    if (a != b) break;
    if (a == 2) {
      if (forward) pos = copy;
      break;
    }
    pos = copy;
  }
  if (!forward) pos.after = false;
  return inside(pos, root);
}

bool content_end(view* v, element* root, bookmark& pos, bool last) {
  bookmark first = last ? root->last_caret_position(v) : root->first_caret_position(v);
  bookmark cursor = first;
  for (int n = 0; n < MAX_STEPS && inside(cursor, root); ++n) {
    if (cursor.is_char_pos(v)) {
      pos = cursor;
      return true;
    }
    bookmark before = cursor;
    cursor.step(v, last ? 3 : 2);
    if (!differs(cursor, before)) break;
  }
  if (!first.valid()) return false;
  pos = first;
  return true;
}

}  // namespace

bool element::move_caret(view* v, bookmark& pos, uint32_t kind, gool::point& p) {
  tool::handle<element> hold(this);
  if (!pos.valid()) return false;
  if (is_text_block() && pos.node != this && kind <= 11 && (kind <= 3 || kind >= 8))
    if (text_position_services* s = installed_text_position_services())
      return s->move_caret(v, this, pos, kind, nullptr);
  if (!inside(pos, this)) return false;
  switch (kind) {
    case 4:
    case 5:
      return line_move(v, this, pos, kind == 5, p);
    case 6:
    case 7:
      if (!pos.node->parent_text_block()) return false;
      return word_move(v, this, pos, kind == 7);
    case 8:
    case 9: {
      bookmark copy = pos;
      copy.step(v, kind);
      if (!inside(copy, this)) return false;
      pos = copy;
      return true;
    }
    case 10:
    case 11:
      return content_end(v, this, pos, kind == 11);
    case 14:
    case 15: {
      element* block = pos.node->parent_text_block();
      if (!block) return false;
      pos = kind == 14 ? block->first_caret_position(v) : block->last_caret_position(v);
      return inside(pos, this);
    }
    case 16:
    case 17:
      return step_until(v, this, pos, kind == 16 ? 2 : 3,
                        [&](const bookmark& at) { return at.is_char_pos(v); });
    case 18:
    case 19:
      return step_until(v, this, pos, kind == 18 ? 2 : 3, [&](const bookmark& at) {
        return at.is_caret_stop(v) || at.at_block_container_start(v) || at.at_block_container_end(v);
      });
    default:
      return stepping_move(v, this, pos, kind);
  }
}

bool move_caret_in(view* v, element* root, bookmark& pos, uint32_t kind, gool::point p) {
  if (!root) return false;
  tool::handle<element> hold(root);
  if (v && !root->has_layout()) v->update_now(false);
  bookmark saved = pos;
  if (root->move_caret(v, pos, kind, p) && pos.valid() && pos.node->is_inside(root, false)) return true;
  pos = saved;
  return false;
}

}  // namespace html
