/*
 * Turns an anchor and a caret into a selection type, the elements it covers and the ranges it
 * consists of. Moving the caret only marks the type unknown; update_type later works it out, moves
 * the selected state from the old cells to the new ones and caches the result. The range queries
 * call update_type first, so they may change element states, while the text query reads the two
 * bookmarks directly.
 */
#include "layout/selection_ctx.h"
#include <algorithm>
#include "dom/bookmark.h"
#include "dom/tag_table.h"

namespace html {

namespace {

// A table body, or the body of a row: the element whose layout class places cells in slots.
element* cell_body_of(view* v, element* e) {
  if (!e) return nullptr;
  // A row steps up to its parent, so a selection within one row and one across rows end at the
  // same body.
  if (e->is_table_row(v) || e->tag == TAG_TR) e = e->parent_ptr();
  if (!e || !e->layout || !e->layout->flow) return nullptr;
  int32_t d = e->used_style_for(v) ? e->used_style_for(v)->get_display() : UNDEFINED_VALUE;
  bool body = d == DISPLAY_ROW_GROUP || e->tag == TAG_TBODY || e->tag == TAG_THEAD || e->tag == TAG_TFOOT;
  return body ? e : nullptr;
}

struct cell_range {
  int32_t first_row = 0, last_row = 0, first_column = 0, last_column = 0;
};

bool locate_cell(view* v, element* body, const bookmark& pos, cell_range& out) {
  // A position in a text node is looked up through its parent element.
  element* e = pos.node->is_element() ? static_cast<element*>(pos.node.ptr()) : pos.node->parent_ptr();
  return e && body->layout->flow->cell_position(v, body, e, out.first_row, out.last_row, out.first_column,
                                                out.last_column);
}

bool in_document(view* v, const element* e) {
  if (!e || !e->is_attached()) return false;
  element* doc = v ? v->current_document() : nullptr;
  // Without a view or a current document, being attached is enough.
  return !doc || e->get_document() == doc;
}

}  // namespace

bool selection_has_valid_end(const selection_ctx& s) { return s.caret.valid() || s.composition.valid(); }

position_pair selection_ctx::normalized_range() const {
  // If either end is invalid the pair comes back as caret, anchor without ordering, so callers
  // check validity before relying on the order.
  if (anchor.valid() && caret.valid() && !is_after(anchor, caret)) return {anchor, caret};
  return {caret, anchor};
}

void selection_ctx::set_caret(view* v, const bookmark& pos, bool keep_anchor) {
  // Reset even when pos is invalid, so the next update_type classifies the ends again. With an
  // invalid pos and keep_anchor set, both ends stay as they were.
  type = SELECTION_UNKNOWN;
  if (pos.valid()) {
    caret = pos;
    gool::rect r = caret_rect_in_view(pos, v);
    caret_point = gool::point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    if (!keep_anchor) anchor = caret;
  } else if (!keep_anchor) {
    caret = bookmark();
    anchor = caret;
  }
}

int32_t selection_ctx::update_type(view* v) {
  // A type already worked out is not computed again; it can only fall to none, when an end is
  // lost, a composition starts or a listed element leaves the document. It stays none until the
  // type is set to unknown again, as set_caret does.
  if (type != SELECTION_UNKNOWN) {
    bool stale = !anchor.valid() || !caret.valid() || composition.valid();
    for (const tool::handle<element>& c : selected_cells)
      if (!in_document(v, c)) stale = true;
    if (stale) type = SELECTION_NONE;
    return type;
  }
  tool::array<tool::handle<element>> cells;
  int32_t t = SELECTION_NONE;
  if (anchor.valid() && caret.valid() && !composition.valid()) {
    position_pair r = normalized_range();
    node* n = r.start.node;
    element* whole = nullptr;
    element* body = nullptr;
    if (r.start.node == r.end.node) {
      if (element* e = as_element(n)) {
        element* p = e->parent_ptr();
        if (p && (p->state & state_bits::CONTENT_EDITABLE) && e->is_atomic(v)) {
          selected_cells.clear();
          return SELECTION_NONE;
        }
        // Both ends at the opposite edges of one element select it whole, unless it is a table
        // body, which is tried as a block of cells first.
        if (e->is_at_start(r.start) && e->is_at_end(r.end) && differs(r.start, r.end)) {
          body = cell_body_of(v, e);
          if (!body) whole = e;
        }
      }
    } else {
      // Ends in two cells of one row meet at the row, and ends in different rows meet at the body;
      // cell_body_of brings both to the body.
      body = cell_body_of(v, as_element(common_ancestor(r.start.node, r.end.node)));
    }
    if (whole) {
      t = SELECTION_ELEMENT;
      cells.push(tool::handle<element>(whole));
    } else if (cell_range a, b; body && locate_cell(v, body, anchor, a) && locate_cell(v, body, caret, b)) {
      t = SELECTION_CELLS;
      selection_table = body;
      // The block is the smallest rectangle around both end cells, whichever was set first: an
      // anchor at row 2, column 0 and a caret at row 0, column 3 give rows 0 to 2 and columns 0 to
      // 3. Slots without a cell are skipped.
      first_row = std::min(a.first_row, b.first_row);
      last_row = std::max(a.last_row, b.last_row);
      first_column = std::min(a.first_column, b.first_column);
      last_column = std::max(a.last_column, b.last_column);
      for (int32_t row = first_row; row <= last_row; ++row)
        for (int32_t col = first_column; col <= last_column; ++col)
          if (element* cell = body->layout->flow->cell_at(v, body, row, col))
            cells.push(tool::handle<element>(cell));
    } else {
      t = differs(anchor, caret) ? SELECTION_TEXT : SELECTION_CARET;
    }
  }
  auto listed = [](const tool::array<tool::handle<element>>& list, const element* e) {
    for (const tool::handle<element>& x : list)
      if (x.ptr() == e) return true;
    return false;
  };
  // Must run while selected_cells still holds the previous list. Elements in both lists are left
  // alone, so extending a block changes only the cells that enter or leave it.
  for (const tool::handle<element>& old : selected_cells)
    if (!listed(cells, old) && (old->state & state_bits::SELECTED)) {
      if (v)
        v->change_element_state(old, state_bits::SELECTED, false);
      else
        old->state &= ~state_bits::SELECTED;
    }
  if (t == SELECTION_CELLS)
    for (const tool::handle<element>& c : cells)
      if (!(c->state & state_bits::SELECTED)) {
        if (v)
          v->change_element_state(c, state_bits::SELECTED, true);
        else
          c->state |= state_bits::SELECTED;
      }
  selected_cells = std::move(cells);
  type = t;
  return t;
}

tool::ustring selection_ctx::selected_text(view* v) {
  if (!anchor.valid() || !caret.valid()) return tool::ustring();
  position_pair r = normalized_range();
  tool::array<char16_t> out;
  element* doc = v ? v->current_document() : nullptr;
  range_iterator it(r.start, r.end, true);
  bookmark at;
  while (it.next(at)) {
    if (at.after || (doc && at.node->get_document() != doc)) continue;
    // A position that yields the zero character adds nothing to the text.
    char16_t c = at.node->char_at(at);
    if (c) out.push(c);
  }
  return tool::ustring(out());
}

int selection_ctx::range_count(view* v) {
  int32_t t = update_type(v);
  if (t == SELECTION_CELLS) return selected_cells.length();
  // This relies on the numeric order of the selection types: those from caret to element count as
  // one range, and none counts as zero.
  return t >= SELECTION_CARET && t <= SELECTION_ELEMENT ? 1 : 0;
}

position_pair selection_ctx::range_at(view* v, int index) {
  int32_t t = update_type(v);
  if (t == SELECTION_CELLS) {
    // Each selected cell is a range of its own, from its start to its end; an index outside the
    // list gives an empty pair.
    if (index < 0 || index >= selected_cells.length()) return {};
    element* cell = selected_cells[index];
    return {cell->start_position(), cell->end_position()};
  }
  if (index != 0) return {};
  switch (t) {
    case SELECTION_CARET:
      return {caret, caret};
    case SELECTION_TEXT:
      return normalized_range();
    case SELECTION_ELEMENT:
      // The ends are returned as set, not in document order, so the caret may come first in the
      // document.
      return {anchor, caret};
    default:
      return {};
  }
}

}  // namespace html
