// Breaking blocks: Enter ("edit:insert-break") and the block break ("edit:insert-block-break"),
// the new table row made when the caret sits on a row outside its cells, and lifting a block out
// of its container (leaving an empty list item or quotation, and for the list commands).
#include <cwctype>
#include "base/string.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "editing/range_ops.h"
#include "editing/richtext_ctl.h"
#include "editing/structure_changes.h"
#include "editing/text_changes.h"
#include "view/host_view.h"

namespace html::behavior {

namespace {

// Containers a break never adds a sibling to: the text after the caret goes into a new paragraph
// inside them.
bool is_break_container(uint32_t t) {
  switch (t) {
    case TAG_TD: case TAG_TH: case TAG_BLOCKQUOTE: case TAG_CAPTION: case TAG_ADDRESS: case TAG_FIELDSET:
    case TAG_LEGEND: case TAG_OL: case TAG_UL: case TAG_DL: case TAG_MENU: case TAG_DIR: case TAG_PRE:
    case TAG_TABLE:
      return true;
    default:
      return false;
  }
}

// In these blocks split_paragraph hands the break to insert_break instead of making a paragraph
// inside them.
bool is_paragraph_tag(uint32_t t) {
  return t == TAG_P || t == TAG_H1 || t == TAG_H2 || t == TAG_H3 || t == TAG_H4 || t == TAG_H5 || t == TAG_H6 ||
         t == TAG_BLOCKQUOTE;
}

// Two positions name the same place once (node, i, after) is read as (node, i + 1).
bool same_break_place(const bookmark& a, const bookmark& b) {
  if (!a.valid() || !b.valid()) return false;
  return !differs(fold_after(a), fold_after(b)) || same_place(a, b);
}

// MOST limits the length in UTF-16 units, and a negative value lifts the limit. An empty text
// counts as white, since no character fails the test.
bool is_white_text(const node* n, int most) {
  if (!n || !n->is_text()) return false;
  tool::wchars s = n->chars();
  if (most >= 0 && int(s.length) > most) return false;
  for (char16_t c : s)
    if (!std::iswspace(wint_t(c))) return false;
  return true;
}

// The first test needs only the tree. The second compares with the caret position found by the
// layout, so it is tried only when M is laid out.
bool at_first_caret(view* v, element* m, const bookmark& j) {
  if (same_break_place(j, first_text_position(m))) return true;
  return m->layout && same_break_place(j, m->first_caret_position(v));
}

bool at_last_caret(view* v, element* m, const bookmark& j) {
  if (same_break_place(j, last_text_position(m))) return true;
  return m->layout && same_break_place(j, m->last_caret_position(v));
}

// The text block at J holds nothing: a lone BR, or one empty or single-space text.
element* empty_text_block_at(view* v, const bookmark& j) {
  element* tb = text_block_of(v, j.node);
  if (!tb) return nullptr;
  // At a BR the answer is final: the block is empty or it is not, and the tests below are not
  // reached.
  if (element* e = as_element(j.node); e && e->tag == TAG_BR) return is_empty_element(tb) ? tb : nullptr;
  if (is_white_text(j.node, 1) && tb->children.length() == 1) return tb;
  if (element* e = as_element(j.node); e == tb && e->children.is_empty()) return tb;
  return nullptr;
}

// The block may be lifted out of its parent by Enter in it when empty.
bool is_liftable(const element* u) {
  // Looks only at the tags of the block and its parent; the caller has to establish that the block
  // is empty.
  const element* p = u->parent_ptr();
  if (!p) return false;
  if (u->tag == TAG_LI && is_list_tag(p->tag)) return true;
  if ((u->tag == TAG_DT || u->tag == TAG_DD) && p->tag == TAG_DL) return true;
  return p->tag == TAG_BLOCKQUOTE;
}

// Laid out as a box of its own inside a line or beside it.
bool laid_out_as_box(view* v, element* m) {
  if (!m->used_style) return false;
  return m->floats(v) || m->is_positioned(v) || m->is_inline_block(v);
}

// The type comes from the tag table and not from the used style, so it can be asked for elements
// just created.
int32_t display_of_tag(uint32_t t) { return tag::type(int(t)); }

// Starts a new block on its own line in the saved markup: "\r\n" and a tab per nesting level.
void indent_new_block(view* v, editing_ctx& x, action& a, element* e, element* editor) {
  int32_t d = display_of_tag(e->tag);
  if (!(d == tag::DISPLAY_BLOCK || d == tag::DISPLAY_TABLE || d == tag::DISPLAY_ROW_GROUP || d == tag::DISPLAY_ROW ||
        d == tag::DISPLAY_CELL))
    return;
  element* parent = e->parent_ptr();
  if (!parent) return;
  tool::ustring s(u"\r\n");
  // Counts the ancestors up to and including the editor or BODY: a new LI in a UL directly in BODY
  // gets two tabs.
  for (element* p = parent; p; p = p->parent_ptr()) {
    s += tool::ustring(u"\t");
    if (p == editor || p->tag == TAG_BODY) break;
  }
  tool::handle<text> t(new text(s()));
  // Inserted at E's own index, the text lands just before E and pushes E one place on, so an index
  // of E taken earlier no longer holds.
  do_insert_node(v, x, a, parent, e->index, t);
}

// Puts the new block before or after M (at the root's edge when M is the root).
void insert_block_beside(view* v, editing_ctx& x, action& a, element* m, element* e, bool after) {
  // A sibling of the root would lie outside the edited content, so there the block becomes the
  // first or last child.
  if (m == x.root() || !m->parent_ptr())
    do_insert_node(v, x, a, m, after ? m->children.length() : 0, e);
  else
    do_insert_node(v, x, a, m->parent_ptr(), m->index + (after ? 1 : 0), e);
}

}  // namespace

bool position_in_pre(view* v, const bookmark& j) {
  if (!j.valid() || !j.node->is_text()) return false;
  element* tb = text_block_of(v, j.node);
  if (tb && tb->tag == TAG_PRE) return true;
  // Laid out, the lines may belong to an engine-made block inside the PRE.
  element* b = nearest_block(v, j.node);
  return b && b->tag == TAG_PRE;
}

// Splits the tree at J up to M, then moves the children of M from there to the next block-like
// child into a new P. With M holding "ab|cd", a BR, "ef" and a DIV, the split leaves "ab" and "cd"
// apart, the run is children 1 to 3, and M ends as "ab", P, DIV. With nothing after J the P stays
// empty. J is changed to the start of the P.
tool::handle<element> wrap_run_in_paragraph(view* v, editing_ctx& x, action& a, element* m, bookmark& j) {
  bool made = false;
  bookmark none;
  split_up_to_ancestor(v, x, a, j, m, 0, made, none, false);
  int from = j.index() + int(j.after);
  int to = from;
  while (to < m->children.length()) {
    element* c = as_element(m->children[to]);
    if (c && is_block_like(v, c)) break;
    ++to;
  }
  tool::array<tool::handle<node>> run;
  for (int i = from; i < to; ++i) run.push(tool::handle<node>(m->children[i]));
  // The run moves through recorded changes, so that redo moves it again.
  if (from < to) do_delete_nodes_range(v, x, a, m, from, to);
  tool::handle<element> p(new element(TAG_P));
  do_insert_node(v, x, a, m, from, p);
  if (run.length()) do_insert_nodes(v, x, a, p, 0, run());
  j = bookmark(p, 0, false);
  return p;
}

// Deletes the selected range if there is one, then breaks at the position left over. The cases are
// tried in order: a newline in a PRE, lifting an empty block out of its container, a new block
// beside the current one, a paragraph inside a container, and last a real split. Each sets J to
// the new caret place, and MADE when a block was created. Afterwards the layout is updated, the
// caret settled and the action recorded.
bool richtext_ctl::insert_break(view* v, bookmark s, bookmark e) {
  if (!self_) return false;
  // A caret directly on a TR is outside the cells, so there is no text block to break and a row is
  // added instead.
  if (!differs(s, e) && s.valid() && s.node->is_element() && as_element(s.node)->tag == TAG_TR)
    return insert_row_at_position(v, s);
  end_composition(v);
  tool::handle<action> a(new action(*this, tool::ustring(u"insert break")));
  try {
    bookmark j = s;
    if (differs(s, e)) {
      if (is_after(s, e)) std::swap(s, e);
      // The deletion goes into the same action as the break, so one undo reverts both.
      j = delete_range_content(v, *a, s, e, false);
    }
    if (!j.valid()) return false;
    element* c = container_of(j);
    require(c != nullptr, "el");
    // Such an element cannot take the break, so J moves to its parent: after the element when J
    // was at its end and it has children, otherwise before it. A position directly in a TABLE is
    // refused.
    if (c != root() && (c->tag == TAG_TABLE || tag::model(int(c->tag)) == tag::MODEL_ATOMIC_INLINE ||
                        tag::content_kind(int(c->tag)) == tag::KIND_EMPTY)) {
      if (c->tag == TAG_TABLE || !c->parent_ptr()) return false;
      bool after_last = same_break_place(j, c->end_position()) && c->children.length();
      j = bookmark(c->parent_ptr(), c->index, after_last);
      j = fold_after(j);
    } else if (c->tag == TAG_TBODY || c->tag == TAG_THEAD || c->tag == TAG_TFOOT) {
      return false;
    }
    element* m = nearest_block(v, j.node);
    if (!m || !m->is_inside(block_of_node(v, m), true) || !m->is_inside(root(), true)) return false;
    tool::handle<element> made;
    bool pre_text = false;
    if (position_in_pre(v, j)) {
      do_insert_text(v, *this, *a, j, tool::wchars(u"\n", 1));
      pre_text = true;
    } else {
      element* empty_block = empty_text_block_at(v, j);
      bool lifted = false;
      // lift_block gives null when there is no outer place to move to; the break then goes on with
      // the ordinary cases.
      if (empty_block && is_liftable(empty_block)) {
        if (element* u = lift_block(v, *this, *a, empty_block)) {
          j = u->start_position();
          if (u->children.length()) j = first_text_position(u);
          lifted = true;
        }
      }
      if (lifted) {
      } else if (same_break_place(j, m->end_position()) && m != root()) {
        made = new_block_like(m);
        insert_block_beside(v, *this, *a, m, made, true);
        j = made->start_position();
      } else if (same_break_place(j, m->start_position()) && m != root()) {
        made = new_block_like(m);
        insert_block_beside(v, *this, *a, m, made, false);
        j = made->start_position();
      } else {
        // A box laid out inline (an inline-block, a float) breaks as the block around it.
        while (m != root() && laid_out_as_box(v, m) && m->parent_ptr()) m = nearest_block(v, m->parent_ptr());
        // An empty block that was not lifted counts as its end, and the end wins over the start,
        // so the new block comes after it and the caret moves there.
        bool at_end = at_last_caret(v, m, j) || empty_block;
        bool at_start = !at_end && at_first_caret(v, m, j);
        if ((at_end || at_start) && is_break_container(m->tag)) {
          made = wrap_run_in_paragraph(v, *this, *a, m, j);
        } else if (at_end || at_start) {
          made = new_block_like(m == root() ? nullptr : m);
          if (m == root()) {
            do_insert_node(v, *this, *a, m, at_end ? m->children.length() : 0, made);
          } else {
            insert_block_beside(v, *this, *a, m, made, at_end);
          }
          // At the start J stays with its text: a break before "abc" in a P puts an empty block
          // above, and the caret remains in front of "abc".
          if (at_end) j = made->start_position();
        } else if (is_break_container(m->tag) || m == block_of_node(v, m)) {
          made = wrap_run_in_paragraph(v, *this, *a, m, j);
        } else {
          bool split_made = false;
          bookmark tracked;
          made = split_element_at_position(v, *this, *a, j, m, split_made, tracked);
          j = first_text_position(made);
          // The second half may start with a block and offer no line for the caret. Splitting an
          // LI after "item" when a nested UL follows leaves an LI with only the UL; leading white
          // text is dropped and an empty text block is put before the UL to hold the caret.
          if (made->children.length() && has_block_container_tag(made) && !made->is_text_block()) {
            node* f = made->children[0];
            if (is_white_text(f, -1)) {
              do_delete_node(v, *this, *a, f);
              f = made->children.length() ? made->children[0].ptr() : nullptr;
            }
            if (element* fe = as_element(f); fe && is_block_like(v, fe)) {
              tool::handle<element> t(new element(TAG_TEXT));
              do_insert_node(v, *this, *a, made, 0, t);
              j = t->start_position();
            }
          }
        }
      }
    }
    if (made) indent_new_block(v, *this, *a, made, self_);
    // The new nodes need a layout before advance can look for a caret position among them.
    if (v) v->update_now(true);
    if (!pre_text && !j.node->is_text()) {
      bookmark k = j;
      // The found position is taken only inside the new block; otherwise the caret could jump into
      // a neighbouring one.
      if (advance(v, k, 2, sel_->caret_point) && made && k.node->is_inside(made, true)) j = k;
    }
    set_selection(v, j, bookmark());
    push_undo_action(v, a);
    return true;
  } catch (const tool::error&) {
    a->undo(v, *this);
    return false;
  }
}

// Makes a P inside the nearest enclosing block instead of a sibling of the same kind: at the end,
// at the start, or around the run that follows the caret. When that block is a paragraph or
// heading itself, insert_break does the work.
bool richtext_ctl::split_paragraph(view* v, bookmark s, bookmark e) {
  if (!self_) return false;
  if (!differs(s, e) && s.valid() && s.node->is_element() && as_element(s.node)->tag == TAG_TR)
    return insert_row_at_position(v, s);
  end_composition(v);
  tool::handle<action> a(new action(*this, tool::ustring(u"split paragraph")));
  try {
    bookmark j = s;
    if (differs(s, e)) {
      if (is_after(s, e)) std::swap(s, e);
      j = delete_range_content(v, *a, s, e, false);
      if (!j.valid()) return false;
    }
    if (!j.valid()) return false;
    element* d = nullptr;
    // Climbs to the first block, inline-block or cell whose content model is block or inline.
    // Meeting a list first, or passing the root, ends the search without a result and the command
    // fails.
    for (element* p = container_of(j); p; p = p->parent_ptr()) {
      if (is_list_tag(p->tag)) break;
      int32_t t = display_of_tag(p->tag);
      int32_t model = tag::model(int(p->tag));
      if ((t == tag::DISPLAY_BLOCK || t == tag::DISPLAY_INLINE_BLOCK || t == tag::DISPLAY_CELL) &&
          (model == tag::MODEL_BLOCK || model == tag::MODEL_INLINE)) {
        d = p;
        break;
      }
      if (p == root()) break;
    }
    if (!d || !d->is_inside(root(), true)) return false;
    if (is_paragraph_tag(d->tag)) {
      // insert_break opens an action of its own, so a deletion made here has to be recorded before
      // it, or it could not be undone.
      if (!a->is_empty()) push_undo_action(v, a);
      return insert_break(v, j, j);
    }
    if (at_last_caret(v, d, j)) {
      tool::handle<element> p(new element(TAG_P));
      do_insert_node(v, *this, *a, d, d->children.length(), p);
      j = p->start_position();
    } else if (at_first_caret(v, d, j)) {
      tool::handle<element> p(new element(TAG_P));
      do_insert_node(v, *this, *a, d, 0, p);
      j = p->start_position();
    } else {
      // J is changed to the start of the new P, so all three cases go on with the caret inside it.
      wrap_run_in_paragraph(v, *this, *a, d, j);
    }
    if (v) v->update_now(false);
    if (!j.node->is_text()) {
      bookmark k = j;
      if (advance(v, k, 2, sel_->caret_point) && k.node->is_inside(container_of(j), true)) j = k;
    }
    if (as_element(j.node) && as_element(j.node)->children.length()) j = first_text_position(j.node);
    set_selection(v, j, bookmark());
    push_undo_action(v, a);
    return true;
  } catch (const tool::error&) {
    a->undo(v, *this);
    return false;
  }
}

namespace {

// Keeps the span between 1 and 20000: 0 and -3 give 1, 50000 gives 20000. This bounds the row sums
// of the caller.
int32_t span_value(const element* cell, uint32_t attr) {
  int32_t n = cell->attributes.get_int(attr, 1);
  return n < 1 ? 1 : n > 20000 ? 20000 : n;
}

}  // namespace

// Adds a row beside the one P points at: after it when P is at the end of a row with children,
// otherwise before it. Cells that reach across the new row's place grow by one row, and the other
// cells covering the old row are copied empty into the new one, so the columns stay filled.
bool richtext_ctl::insert_row_at_position(view* v, const bookmark& p) {
  end_composition(v);
  element* r = p.valid() ? as_element(p.node) : nullptr;
  if (!r || r->tag != TAG_TR || !r->parent_ptr()) return false;
  element* section = r->parent_ptr();
  tool::handle<action> a(new action(*this, tool::ustring(u"insert row")));
  bool after = same_break_place(p, r->end_position()) && r->children.length();
  // The rows of the section as a grid: each cell's first and last row.
  int row_of_r = -1, row = 0;
  for (int i = 0; i < section->children.length(); ++i) {
    element* tr = as_element(section->children[i]);
    if (!tr || tr->tag != TAG_TR) continue;
    if (tr == r) row_of_r = row;
    ++row;
  }
  if (row_of_r < 0) return false;
  // D is the row number the new row will get, counting TR elements only.
  int d = row_of_r + (after ? 1 : 0);
  tool::handle<element> fresh(new element(TAG_TR));
  try {
    row = 0;
    tool::handle<element> first_copy;
    for (int i = 0; i < section->children.length(); ++i) {
      element* tr = as_element(section->children[i]);
      if (!tr || tr->tag != TAG_TR) continue;
      for (int k = 0; k < tr->children.length(); ++k) {
        element* cell = as_element(tr->children[k]);
        if (!cell || !(cell->tag == TAG_TD || cell->tag == TAG_TH)) continue;
        int first = row, last = row + span_value(cell, ATTR_ROWSPAN) - 1;
        // Take a new row after row 1, so D is 2. A cell from row 0 with ROWSPAN 3 covers 0 to 2,
        // crosses D and grows to 4. A plain cell in row 1 covers only row 1 and is copied. A cell
        // that starts at D is not crossed, since it just moves down.
        if (first < d && d <= last) {
          int32_t n = cell->attributes.get_int(ATTR_ROWSPAN, 1);
          int32_t next = n < 1 ? 2 : n + 1 > 20001 ? 20001 : n + 1;
          do_set_attribute(v, *a, cell, tool::chars("rowspan"), tool::ustring::format(u"%d", next));
        } else if (first <= row_of_r && row_of_r <= last) {
          tool::handle<element> copy(new element(cell->tag));
          copy->attributes = cell->attributes;
          // The copy fills the new row only. The other attributes stay, COLSPAN among them, so it
          // covers as many columns as its model.
          copy->attributes.remove(ATTR_ROWSPAN);
          fresh->append_child(copy, nullptr);
          if (!first_copy) first_copy = copy;
        }
      }
      ++row;
    }
    // The child index of R is used here and not its row number, because white text between the
    // rows counts as children too.
    do_insert_node(v, *this, *a, section, r->index + (after ? 1 : 0), fresh);
    if (v) v->update_now(false);
    // When every cell grew, nothing was copied and the caret stays at P.
    bookmark caret = first_copy ? first_copy->start_position() : p;
    if (first_copy && first_copy->layout) caret = first_copy->first_caret_position(v);
    set_selection(v, caret, bookmark());
    push_undo_action(v, a);
    return true;
  } catch (const tool::error&) {
    a->undo(v, *this);
    return false;
  }
}

namespace {

// The element has nothing after it but white space.
bool is_last_meaningful(const element* u) {
  for (node* n = u->next_sibling(); n; n = n->next_sibling())
    if (!is_white_text(n, -1)) return false;
  return true;
}

bool is_first_meaningful(const element* u) {
  for (node* n = u->previous_sibling(); n; n = n->previous_sibling())
    if (!is_white_text(n, -1)) return false;
  return true;
}

// Moves U next to C in C's parent: after it, before it, or between the halves of C split before U.
void place_beside_container(view* v, editing_ctx& x, action& a, element* u, element* c) {
  // Keeps U alive between its removal and its insertion.
  tool::handle<element> hold(u);
  element* host = c->parent_ptr();
  require(host != nullptr, "el");
  if (is_last_meaningful(u) && u->parent_ptr() == c) {
    do_delete_node(v, x, a, u);
    do_insert_node(v, x, a, host, c->index + 1, u);
  } else if (is_first_meaningful(u) && u->parent_ptr() == c) {
    do_delete_node(v, x, a, u);
    do_insert_node(v, x, a, host, c->index, u);
  } else {
    int at = u->index;
    // Splitting before U leaves C with what came before it. A UL holding A, U and B becomes a UL
    // with A, then U, then a UL with B, once U is taken out of the right half and put after C.
    tool::handle<node> right = do_split_node(v, a, c, at, true);
    do_delete_node(v, x, a, u);
    do_insert_node(v, x, a, host, c->index + 1, u);
    (void)right;
  }
}

}  // namespace

// Works out which container C the block leaves and which tag N it takes outside, from the tags of
// U, its parent and its grandparent. The order of the tests matters, since the first match
// decides. Gives U back, or null when there is no place outside to move to.
element* lift_block(view* v, editing_ctx& x, action& a, element* u) {
  element* p = u ? u->parent_ptr() : nullptr;
  element* g = p ? p->parent_ptr() : nullptr;
  if (!p || !g) return nullptr;
  tool::handle<element> hold(u);
  element* c = p;
  uint32_t n = u->tag;
  if (p->tag == TAG_BLOCKQUOTE) {
    n = TAG_P;
  } else if (p->tag == TAG_LI) {
    n = TAG_LI;
  } else if (u->tag == TAG_LI && is_list_tag(g->tag)) {
    n = TAG_LI;
  } else if (u->tag == TAG_LI && g->parent_ptr() && is_list_tag(g->parent_ptr()->tag)) {
    // A nested list inside an item: the item moves to the outer list and carries the items after it.
    tool::handle<node> l = do_split_node(v, a, p, u->index, true);
    require(l && l->is_element(), "new_list");
    tool::handle<node> k = do_split_node(v, a, g, p->index + 1, true);
    require(k && k->is_element(), "new_list_item");
    element* ke = as_element(k);
    element* le = as_element(l);
    do_delete_node(v, x, a, le);
    do_delete_node(v, x, a, u);
    do_insert_node(v, x, a, ke->parent_ptr(), ke->index, u);
    do_insert_node(v, x, a, u, u->children.length(), le);
    // The list is empty when U was the last item, and K is empty when nothing followed the inner
    // list in the outer item; neither may stay behind.
    if (is_empty_element(le) && le->children.is_empty()) do_delete_node(v, x, a, le);
    if (is_empty_element(ke) && ke->children.is_empty()) do_delete_node(v, x, a, ke);
    return u;
  } else if (u->tag == TAG_LI) {
    n = TAG_P;
    for (int i = 0; i < u->children.length(); ++i) {
      // An item leaving its outermost list becomes a P, but a P cannot hold blocks, so a child
      // with a display type other than inline makes it a DIV.
      element* ch = as_element(u->children[i]);
      int32_t t = ch ? display_of_tag(ch->tag) : tag::DISPLAY_INLINE;
      if (ch && t != tag::DISPLAY_INLINE && t != tag::DISPLAY_NOT_GIVEN) {
        n = TAG_DIV;
        break;
      }
    }
  } else if (g->tag == TAG_DD || g->tag == TAG_DT) {
    c = g;
    n = g->tag == TAG_DD ? TAG_DT : TAG_DD;
  } else if (p->tag == TAG_DD || p->tag == TAG_DT) {
    n = p->tag == TAG_DD ? TAG_DT : TAG_DD;
  } else if (u->tag == TAG_DD || u->tag == TAG_DT) {
    n = TAG_P;
  }
  // Checked before the first change, so a null result leaves the tree as it was.
  if (!c->parent_ptr()) return nullptr;
  place_beside_container(v, x, a, u, c);
  if (u->tag != n) do_morph_element(v, x, a, u, n);
  delete_emptied_chain(v, x, a, c);
  return u;
}

// A block that has the tag T itself stays in its place and becomes a P. Any other block moves out
// of its parent and keeps its tag, unless the parent is the T element, in which case it becomes a
// P. Needs a grandparent in both cases and gives null without one.
element* lift_block_as(view* v, editing_ctx& x, action& a, element* u, uint32_t t) {
  element* p = u ? u->parent_ptr() : nullptr;
  element* g = p ? p->parent_ptr() : nullptr;
  if (!p || !g) return nullptr;
  tool::handle<element> hold(u);
  uint32_t n = TAG_P;
  if (u->tag == t) {
    int at = u->index;
    do_delete_node(v, x, a, u);
    do_insert_node(v, x, a, p, at, u);
  } else {
    n = t == p->tag ? uint32_t(TAG_P) : u->tag;
    if (is_last_meaningful(u)) {
      do_delete_node(v, x, a, u);
      do_insert_node(v, x, a, g, p->index + 1, u);
    } else if (is_first_meaningful(u)) {
      do_delete_node(v, x, a, u);
      do_insert_node(v, x, a, g, p->index, u);
    } else {
      int at = u->index;
      do_delete_node(v, x, a, u);
      do_insert_node(v, x, a, g, at, u);
    }
  }
  if (u->tag != n) do_morph_element(v, x, a, u, n);
  // The parent may have held nothing but U, so it is checked for removal once U has moved.
  delete_emptied_chain(v, x, a, p);
  return u;
}

}  // namespace html::behavior
