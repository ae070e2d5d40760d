// Text positions in elements and text nodes: which positions name characters and where a caret
// may rest, the steps of caret movement, the first and last caret stops of an element, the position
// under a point, caret geometry, and the position functions built on them (paths, same place,
// document-order tests, range rectangles). Elements laid out as lines of text answer for their text
// through the installed text-position services.
#include <algorithm>
#include <cmath>
#include "base/utf.h"
#include "dom/bookmark.h"
#include "dom/element.h"
#include "dom/ports/hit_testing.h"
#include "dom/tag_table.h"
#include "dom/text.h"

namespace html {

namespace {

text_position_services* position_services() { return installed_text_position_services(); }

// The text block that lays out the node: the nearest one through the layout parents (an element
// that is one answers itself).
element* text_block_of(const node* n) {
  // A text node cannot be a text block, so its walk starts at the parent. The depth limit makes
  // the loop end even if layout parents form a ring.
  element* e = n->is_element() ? const_cast<element*>(static_cast<const element*>(n)) : n->parent_element();
  for (int depth = 0; e && depth < 4096; e = e->parent_element(), ++depth)
    if (e->is_text_block()) return e;
  return nullptr;
}

bool is_rtl(view* v, element* e) {
  // No element or no style reads as left to right.
  style_port* s = e ? e->used_style_for(v) : nullptr;
  return s && s->get_direction() == 1;
}

bool has_tag(const element* e, std::initializer_list<uint32_t> tags) {
  for (uint32_t t : tags)
    if (e->tag == t) return true;
  return false;
}

// A text block, or an element whose first (last) layout child is one.
bool is_or_opens_text_block(element* e, bool first) {
  // A caret next to such an element can rest in its text, which is why is_caret_stop for elements
  // asks this about neighbours.
  if (!e) return false;
  if (e->is_text_block()) return true;
  element* c = first ? e->first_layout_child() : e->last_layout_child();
  return c && c->is_text_block();
}

}  // namespace

// ---- plain nodes ---------------------------------------------------------------------------------

bool node::is_char_position(view*, const bookmark&) const { return false; }
// Nodes that are neither text nor element, such as comments, offer no place for a caret.
bool node::is_caret_stop(view*, const bookmark&) const { return false; }

bool node::step_position(view*, bookmark& pos, uint32_t kind, tool::array<char16_t>*) const {
  // Kinds 0 and 3 leave the node backward, 1 and 2 forward. Any other kind leaves the position
  // alone and still reports success.
  if (kind == 0 || kind == 3)
    pos = position_before(false);
  else if (kind == 1 || kind == 2)
    pos = position_before(true);
  return true;
}

// ---- text nodes ----------------------------------------------------------------------------------

bool text::is_char_position(view* v, const bookmark& pos) const {
  // Index and side fold into one offset: after character 4 and before character 5 are both 5.
  // Valid offsets run from 0 to the length, and the services then decide. An empty text accepts
  // its single position without asking them.
  int64_t c = int64_t(pos.index()) + int(pos.after);
  int64_t n = int64_t(characters.length());
  if (c == 0 && n == 0) return true;
  if (c < 0 || c > n) return false;
  element* block = text_block_of(this);
  text_position_services* s = position_services();
  return block && s && s->is_caret_stop(v, block, pos);
}

bool text::is_caret_stop(view* v, const bookmark& pos) const { return is_char_position(v, pos); }

// Moves one caret stop. Kinds 0 and 1 are left and right as seen on screen, 2 and 3 are forward
// and backward in the text. When no stop remains, kinds 2 and 3 leave the node through
// position_before.
bool text::step_position(view* v, bookmark& pos, uint32_t kind, tool::array<char16_t>* collected) const {
  element* block = block_parent(true);
  if (!block) return false;
  text_position_services* s = position_services();
  bool in_text_block = block->is_text_block() && s;
  // Keeps the block alive while the services work on it.
  tool::handle<element> hold(block);
  switch (kind) {
    case 0:
    case 1: {
      if (in_text_block) return s->move_caret(v, block, pos, kind, nullptr);
      // Outside a text block the whole node is stepped over. In right-to-left text the sides swap,
      // so kind 1 leaves toward the start.
      bool forward = (kind == 1) != is_rtl(v, block);
      pos = position_before(forward);
      return true;
    }
    case 2: {
      if (!in_text_block || is_at_end(pos)) {
        pos = position_before(true);
        return true;
      }
      tool::wchars chars = characters();
      int64_t d = int64_t(pos.index()) + int(pos.after);
      // A position before the text counts as its start, since the offset becomes an unsigned index
      // below.
      if (d < 0) d = 0;
      size_t e = size_t(d);
      while (e < chars.length) {
        // Steps over a whole code point so that a surrogate pair is not split. The candidate names
        // the last unit passed, on its after side: from offset 0 in "ab" the first one is index 0,
        // after.
        tool::u16::advance(chars, e, 1);
        bookmark at(const_cast<text*>(this), int32_t(e) - 1, true);
        if (s->is_caret_stop(v, block, at)) {
          // Collects the characters from the old position to the new stop, including any passed
          // over without stopping. Nothing is collected when the step leaves the node.
          if (collected) collected->push(chars.sub(size_t(d), e));
          pos = at;
          return true;
        }
      }
      // The remaining characters hold no stop, as with collapsed spaces at the end, so the step
      // goes on past the node.
      pos = position_before(true);
      return true;
    }
    case 3: {
      tool::wchars chars = characters();
      int64_t d = int64_t(pos.index()) + int(pos.after);
      if (!in_text_block || d <= 0) {
        pos = position_before(false);
        return true;
      }
      // An offset beyond the text is pulled back to its end before walking. From offset 2 in "abc"
      // the first candidate is index 1, before.
      size_t e = size_t(std::min<int64_t>(d, int64_t(chars.length)));
      while (e > 0) {
        tool::u16::advance(chars, e, -1);
        bookmark at(const_cast<text*>(this), int32_t(e), false);
        if (s->is_caret_stop(v, block, at)) {
          pos = at;
          return true;
        }
      }
      pos = position_before(false);
      return true;
    }
    default:
      // Other kinds need lines to work with, so only the services of a text block can answer them.
      return in_text_block && s->move_caret(v, block, pos, kind, nullptr);
  }
}

// ---- elements ------------------------------------------------------------------------------------

bool element::is_stepped_as_unit() const {
  // A disabled element is stepped over whole. So is editable content in an inline block, which the
  // caret would otherwise enter from the surrounding text.
  if (is_disabled()) return true;
  return (state & state_bits::CONTENT_EDITABLE) && const_cast<element*>(this)->is_inline_block_in_view();
}

bool element::is_char_position(view* v, const bookmark& pos) const {
  // An element names a character only at its two ends, and only if it is atomic, so that it acts
  // as a single character.
  if (!is_at_start(pos) && !is_at_end(pos)) return false;
  return const_cast<element*>(this)->is_atomic(v);
}

bool element::is_caret_stop(view* v, const bookmark& pos) const {
  element* self = const_cast<element*>(this);
  bool at_start = is_at_start(pos), at_end = is_at_end(pos);
  if (!at_start && !at_end) return false;
  if (tag == TAG_BR) {
    if (!at_start) return false;  // the end of a line break is never a stop
    node* prev = previous_sibling();
    element* pe = as_element(prev);
    // A line break is a stop when it comes first in its parent or directly follows another break,
    // where it stands for an empty line. After text or another element it is not.
    return !prev || (pe && pe->tag == TAG_BR);
  }
  if (self->is_atomic(v)) return true;
  if (pos.after) {
    if (element* next = next_element_sibling()) {
      // The neighbour's text offers a stop at the same place, so a second one here would make the
      // caret appear to stand still for a step.
      if (is_or_opens_text_block(next, true)) return false;
    } else if (node* n = next_sibling(); n && !n->is_blank()) {
      return false;
    }
  } else {
    if (element* prev = previous_element_sibling()) {
      if (is_or_opens_text_block(prev, false)) return false;
    } else if (node* n = previous_sibling(); n && !n->is_blank()) {
      return false;
    }
  }
  if (!self->is_block_level(v)) return false;
  // What remains are inline blocks and the listed block tags. Other block-level elements get no
  // stop at their edges.
  return self->is_inline_block(v) || has_tag(this, {TAG_UL, TAG_OL, TAG_DL, TAG_DIR, TAG_MENU, TAG_PRE,
                                                    TAG_BLOCKQUOTE, TAG_DD, TAG_LI, TAG_TABLE, TAG_FIGURE});
}

bool element::step_position(view* v, bookmark& pos, uint32_t kind, tool::array<char16_t>*) const {
  char16_t passed = 0;
  // Only the screen directions 0 and 1 depend on the text direction. Kinds 2 and 3 follow document
  // order in either case.
  bool rtl = (kind == 0 || kind == 1) && is_rtl(v, const_cast<element*>(this));
  switch (kind) {
    case 0:
      return rtl ? step_forward(pos, passed) : step_backward(pos, passed);
    case 1:
      return rtl ? step_backward(pos, passed) : step_forward(pos, passed);
    case 2:
      return step_forward(pos, passed);
    case 3:
      return step_backward(pos, passed);
    default:
      return true;
  }
}

// A text block asks the services and an atomic element uses its own start. Otherwise one forward
// move from the start must land on a stop, or the start itself is returned.
bookmark element::first_caret_position(view* v) {
  if (is_text_block())
    if (text_position_services* s = position_services()) return s->first_caret_position(v, this);
  bookmark start = start_position();
  if (is_atomic(v)) return start;
  bookmark pos = start;
  gool::point p;
  if (!move_caret(v, pos, 2, p) || !pos.is_caret_stop(v)) return start;
  return pos;
}

bookmark element::last_caret_position(view* v) {
  if (is_text_block())
    if (text_position_services* s = position_services()) return s->last_caret_position(v, this);
  bookmark end = end_position();
  if (is_atomic(v)) return end;
  bookmark pos = end;
  gool::point p;
  // Kind 3 mirrors the forward move in first_caret_position, and a failed move falls back to the
  // end position.
  if (!move_caret(v, pos, 3, p) || !pos.is_caret_stop(v)) return end;
  // Backward steps through text stop before characters; the last place is after the last one (a
  // collapsed space at the end of the text is never a stop, so the walk passes it).
  if (pos.node->is_text() && !pos.after) {
    bookmark after(pos.node, pos.index(), true);
    if (after.is_caret_stop(v)) return after;
  }
  return pos;
}

// Tests each position in turn, where first_caret_position makes one move. The inside test drops
// positions the iterator names on nodes outside this element.
bookmark element::first_caret_stop_inside(view* v) {
  range_iterator it(start_position(), end_position(), true);
  bookmark at;
  while (it.next(at))
    if (at.node && at.node->is_inside(this, true) && at.is_caret_stop(v)) return at;
  return start_position();
}

bookmark element::last_caret_stop_inside(view* v) {
  // The last argument reverses the walk, so the first stop found is the last one in document
  // order.
  range_iterator it(start_position(), end_position(), false);
  bookmark at;
  while (it.next(at))
    if (at.node && at.node->is_inside(this, true) && at.is_caret_stop(v)) return at;
  return end_position();
}

bookmark element::position_at_point(view* v, gool::point p) {
  // Keeps the element alive while hit testing and the nested call run.
  tool::handle<element> hold(this);
  if (is_text_block())
    if (text_position_services* s = position_services()) return s->position_at_point(v, this, p);
  hit_testing* h = installed_hit_testing();
  element* hit = h ? h->element_at_point(v, this, p) : nullptr;
  gool::point here = position_in_document(v);
  // Climbs from the hit element to the nearest block container below this one, which then answers
  // for itself. If there is none, the element's own box decides at the end.
  for (int depth = 0; hit && hit != this && depth < 4096; hit = hit->parent_element(), ++depth) {
    if (!hit->is_block_container(v)) continue;
    gool::point there = hit->position_in_document(v);
    // Moves the point into the container's coordinates by the distance between the two origins.
    // With this element at (10, 10) and the container at (30, 50), the point (25, 60) becomes (5,
    // 20).
    return hit->position_at_point(v, gool::point(p.x - (there.x - here.x), p.y - (there.y - here.y)));
  }
  gool::rect box = border_box(v, 0);
  // Scrolled content can reach beyond the border box, so it is included before the middle is
  // taken.
  if (layout->scroll_width != UNDEFINED_SIZE && layout->scroll_height != UNDEFINED_SIZE)
    box.unite(gool::rect(gool::point(0, 0), gool::size(layout->scroll_width, layout->scroll_height)));
  // Compares with the middle without halving. For a box from 0 to 101, x = 50 gives 100 and stays
  // before, while x = 51 gives 102 and goes after. The 64-bit terms keep the doubling from
  // overflowing.
  return bookmark(this, 0, 2 * int64_t(p.x) >= int64_t(box.left) + box.right);
}

bool element::caret_metrics(view* v, const bookmark& pos, html::caret_metrics& out) {
  if (is_text_block())
    if (text_position_services* s = position_services()) return s->caret_metrics(v, this, pos, out);
  return box_caret_metrics(v, pos, out);
}

bool element::box_caret_metrics(view* v, const bookmark& pos, html::caret_metrics& out) const {
  // Without a record of its own the element has no box to report, and out is left untouched.
  if (!layout || layout == layout_data::default_instance()) return false;
  gool::rect b = border_box(v, 0);
  out = html::caret_metrics();
  out.x = b.left;
  out.x_end = b.right;
  out.glyph_top = b.top;
  out.glyph_bottom = b.bottom;
  out.box = b;
  out.line_top = 0;
  out.line_bottom = 10;
  out.line = 0;
  // The caret of the position after the element stands at its far edge.
  out.after = pos.after;
  out.element = const_cast<element*>(this);
  out.is_element_box = true;
  return true;
}

void element::check_spelling(view* v, tool::spell_checker* checker, uint32_t flags) {
  tool::handle<element> hold(this);
  for_each_layout_child([&](element* c) {
    c->check_spelling(v, checker, flags);
    // Returning false keeps the visit going through all layout children. Their text is checked
    // before this element's own.
    return false;
  });
  if (is_text_block())
    if (text_position_services* s = position_services()) s->check_spelling(v, this, checker, flags);
}

// ---- positions -----------------------------------------------------------------------------------

bool bookmark::is_char_pos(view* v) const { return valid() && node->is_char_position(v, *this); }
bool bookmark::is_caret_stop(view* v) const { return valid() && node->is_caret_stop(v, *this); }
bool bookmark::is_end() const { return valid() && node->is_at_end(*this); }

bool bookmark::step(view* v, uint32_t kind, tool::array<char16_t>* text) {
  if (!node) return false;
  // The step may put another node into this position, so a separate handle keeps the current node
  // alive until its method returns.
  tool::handle<html::node> n = node;
  element* block = n->block_parent(true);
  if (!block) return false;
  tool::handle<element> hold(block);
  // Stops depend on laid-out lines, so the block is brought up to date before stepping.
  block->ensure_layout(v);
  return n->step_position(v, *this, kind, text);
}

void bookmark::path_under(tool::array<int32_t>& out, const html::node* root) const {
  out.clear();
  if (!valid()) return;
  int depth = 0;
  // Counts the levels first so the array can be sized once. If root is not an ancestor, the count
  // runs to the top of the tree.
  for (const html::node* n = node; n && n != root; n = n->parent_ptr()) ++depth;
  out.size(depth + 1);
  int at = depth;
  // Fills from the back because the walk goes upward. Index 4, after, in child 3 of child 1 gives
  // 2, 6, 9: child indexes are doubled, and the last entry adds 1 for the after side.
  for (const html::node* n = node; n && n != root; n = n->parent_ptr()) out[--at] = n->index * 2;
  out[depth] = index() * 2 + int(after);
}

// Reverses path_under: 2, 6, 9 leads to child 1, then its child 3, then index 4 on the after side.
bookmark bookmark::from_path(tool::slice<int32_t> path, html::node* root) {
  if (path.length == 0 || !root) return bookmark();
  html::node* cur = root;
  for (size_t i = 0; i + 1 < path.length; ++i) {
    element* e = as_element(cur);
    if (!e) return bookmark();
    int32_t v = path[i];
    // If the tree has changed and the child no longer exists, the position before the deepest node
    // reached stands in for it.
    if (v < 0 || v / 2 >= e->children.length()) return cur->position_before(false);
    cur = e->children[v / 2];
  }
  int32_t last = path[path.length - 1];
  return bookmark(cur, last / 2, (last & 1) != 0);
}

bool in_between(const bookmark& p, const bookmark& a, const bookmark& b) {
  if (!p.valid() || !a.valid() || !b.valid()) return false;
  const bookmark* lo = &a;
  const bookmark* hi = &b;
  // The bounds may come in either order. The lower one is included and the upper one is not, so
  // equal bounds contain nothing.
  if (is_after(a, b)) std::swap(lo, hi);
  return is_not_before(p, *lo) && is_before(p, *hi);
}

bool same_place(const bookmark& a, const bookmark& b) {
  if (!differs(a, b)) return true;
  if (!a.valid() || !b.valid()) return false;
  auto joins = [](const bookmark& end, const bookmark& start) {
    return end.node->is_at_end(end) && start.node->is_at_start(start) && end.node->next_sibling() == start.node;
  };
  // The end of a node and the start of its next sibling are one place written in two ways, and
  // either argument may be the end.
  return joins(a, b) || joins(b, a);
}

gool::rect caret_rect(const caret_metrics& m) {
  // Text metrics already stand on the right character; an element's after-position is its far edge.
  double x = m.after && m.is_element_box ? m.x_end : m.x;
  // Clamping comes before the conversion, because a double outside the integer range has no
  // defined result. An x of 10.4 gives a caret from 10 to 11.
  int32_t left = int32_t(std::clamp(std::trunc(x + 0.5), -1e9, 1e9));
  int32_t right = int32_t(std::clamp(std::trunc(x + 0.5 + 1), -1e9, 1e9));
  return gool::rect(left, m.glyph_top, right, m.glyph_bottom);
}

bool caret_metrics_of(view* v, const bookmark& pos, caret_metrics& out) {
  if (!pos.valid()) return false;
  element* block = text_block_of(pos.node);
  // Text is measured by the block that lays it out. Without such a block an element reports its
  // own box, and a text node has nothing to report.
  element* e = block ? block : as_element(pos.node.ptr());
  if (!e) return false;
  tool::handle<element> hold(e);
  return e->caret_metrics(v, pos, out);
}

gool::rect caret_rect_in_view(const bookmark& pos, view* v) {
  caret_metrics m;
  if (!caret_metrics_of(v, pos, m) || !m.element) return gool::rect();
  gool::rect r = caret_rect(m);
  gool::point o = m.element->position_in_document(v);
  const layout_data& d = *m.element->layout;
  // The metrics are relative to the element's content, so its place in the document is added and
  // its content offset taken off. A caret at 20 in an element at 100 with an offset of 15 lands at
  // 105.
  return r.offset(gool::point(o.x - d.content_offset_x, o.y - d.content_offset_y));
}

gool::rect range_rect(view* v, const bookmark& start, const bookmark& end) {
  gool::rect out;
  range_iterator it(start, end, true);
  bookmark at;
  while (it.next(at)) {
    // Positions that name no character have no box of their own and would stretch the result, so
    // they are left out.
    if (!at.is_char_pos(v)) continue;
    caret_metrics m;
    if (!caret_metrics_of(v, at, m) || !m.element) continue;
    gool::point o = m.element->position_in_document(v);
    const layout_data& d = *m.element->layout;
    // Each box is moved into document coordinates before joining, since the range can cross
    // several elements with their own origins. A range with no characters leaves the rectangle as
    // it was created.
    out.unite(m.box.offset(gool::point(o.x - d.content_offset_x, o.y - d.content_offset_y)));
  }
  return out;
}

}  // namespace html
