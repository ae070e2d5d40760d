/*
 * Turns the selected text blocks into a single PRE, and selected PREs back into paragraphs, one
 * per line of text. Both directions first flatten the content to plain characters, so inline
 * markup is lost, and then build new elements from them. Changes to the document go through one
 * range_action: if a step throws, that action is undone and the function returns false. On success
 * the view is updated, the new content is selected and the action is pushed as one undo step.
 */
#include "editing/pre_ops.h"
#include <cwctype>
#include "dom/element.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "editing/block_tag_ops.h"
#include "editing/list_ops.h"
#include "editing/range_ops.h"
#include "editing/richtext_ctl.h"
#include "editing/selection_walks.h"
#include "editing/structure_changes.h"
#include "view/host_view.h"

namespace html::behavior {

namespace {

bool is_pre_space(char16_t c) { return std::iswspace(wint_t(c)) != 0; }

// The text of an element as the lines of a PRE see it: its texts in order, a BR as CR LF.
void collect_pre_text(const element* el, tool::array<char16_t>& out) {
  for (const tool::handle<node>& c : el->children) {
    if (c->is_text()) {
      out.push(c->chars());
    } else if (const element* e = as_element(c.ptr())) {
      // A BR has no text of its own, so it is written as a break: fold_pre_line later turns it
      // into a space, while remove_pre splits at its line feed. Nodes that are neither text nor
      // element add nothing.
      if (e->tag == TAG_BR)
        out.push(tool::wchars(u"\r\n", 2));
      else
        collect_pre_text(e, out);
    }
  }
}

// From index `from` on: line breaks and no-break spaces become spaces, and a run of white space
// keeps only its last character.
void fold_pre_line(tool::array<char16_t>& t, int from) {
  // Starting at `from` protects the line feeds already placed between earlier blocks. After a
  // removal i stays put, because the next character has moved into its place: "a \r\n b" shrinks
  // step by step to "a b".
  int i = from;
  while (i < t.length()) {
    char16_t c = t[i];
    if (c == 0x00A0 || c == u'\r' || c == u'\n') t[i] = u' ';
    if (i + 1 < t.length() && is_pre_space(t[i]) && is_pre_space(t[i + 1]))
      t.remove(i);
    else
      ++i;
  }
}

// The text blocks of the selection in document order, each once.
tool::array<tool::handle<element>> selected_text_blocks(view* v, richtext_ctl& ed) {
  tool::array<tool::handle<element>> out;
  bookmark s = ed.anchor(), e = ed.caret();
  if (!s.valid() || !e.valid()) return out;
  // The caret may lie before the anchor, and the walk is given its range in document order.
  if (is_after(s, e)) std::swap(s, e);
  walk_range_blocks(v, ed, s, e, [&](element* b, bool& skip) {
    if (!holds_inline_content(v, b)) return false;
    skip = true;
    if (out.index_of(tool::handle<element>(b)) < 0) out.push(tool::handle<element>(b));
    return false;
  });
  return out;
}

// Every child is inline-level: texts, comments and elements that are not laid out as blocks.
bool all_children_inline(view* v, const element* q) {
  for (const tool::handle<node>& c : q->children)
    if (element* e = as_element(c.ptr()); e && is_block_like(v, e)) return false;
  return true;
}

}  // namespace

// The blocks must share one parent, since a single PRE replaces them all. With no blocks the loop
// never reads blocks[0], and the answer is false.
bool can_apply_pre(view* v, richtext_ctl& ed) {
  tool::array<tool::handle<element>> blocks = selected_text_blocks(v, ed);
  for (const tool::handle<element>& b : blocks)
    if (b->parent_ptr() != blocks[0]->parent_ptr()) return false;
  return blocks.length() > 0;
}

bool apply_pre(view* v, richtext_ctl& ed) {
  ed.end_composition(v);
  tool::handle<action> own(new range_action(ed, tool::ustring(u"apply pre")));
  bookmark s = ed.anchor(), e = ed.caret();
  if (s.valid() && e.valid() && is_after(s, e)) std::swap(s, e);
  tool::handle<element> pre_root(ed.block_at_position(v, s));
  tool::array<tool::handle<element>> blocks = selected_text_blocks(v, ed);
  // The text is gathered before anything is deleted. Each block becomes one line: "a  b" and "c"
  // give "a b", a line feed, then "c".
  tool::array<char16_t> t;
  for (int j = 0; j < blocks.length(); ++j) {
    if (j > 0) t.push(u'\n');
    int from = t.length();
    collect_pre_text(blocks[j], t);
    fold_pre_line(t, from);
  }
  tool::handle<element> pre(new element(TAG_PRE));
  try {
    tool::handle<element> q;
    int k = 0;
    for (const tool::handle<element>& b : blocks) {
      if (q) {
        do_delete_node(v, ed, *own, b);
      } else if (b == pre_root) {
        q = pre_root;
        if (q->children.length()) do_delete_nodes_range(v, ed, *own, q, 0, q->children.length());
        break;
      } else {
        q = b->parent_ptr();
        // The index is taken before the block is deleted. Later blocks under the same parent stand
        // after it, so deleting them does not shift k.
        k = b->index;
        do_delete_node(v, ed, *own, b);
      }
    }
    require(q != nullptr, "pa");
    require(pre_root && q->is_descendant_of(pre_root, true), "pa->belongs_to(pre_root,true)");
    if (!is_empty_element(q) && !all_children_inline(v, q)) {
      // The PRE goes where the first block was.
    } else if (q != pre_root) {
      // A container left empty or with only inline children is deleted too, and the PRE takes its
      // place: if it was child 2 of its parent, the PRE becomes child 2 there. pre_root itself is
      // kept.
      tool::handle<element> gone = q;
      q = gone->parent_ptr();
      k = gone->index;
      do_delete_node(v, ed, *own, gone);
    }
    // The PRE is filled while still detached, so only its insertion has to go through the action.
    pre->append_child(new text(t()), nullptr);
    do_insert_node(v, ed, *own, q, k, pre);
  } catch (const tool::error&) {
    own->undo(v, ed);
    return false;
  }
  if (v) v->update_now(false);
  ed.set_selection(v, pre->last_caret_position(v), pre->first_caret_position(v));
  ed.push_undo_action(v, own);
  return true;
}

bool remove_pre(view* v, richtext_ctl& ed) {
  ed.end_composition(v);
  element* root = ed.root();
  tool::array<tool::handle<element>> pres;
  walk_selection_elements(v, ed, [&](element* el, bool& skip) {
    element* b = nearest_block(v, el);
    // A PRE that is the editor's root element is left alone, because it holds the content being
    // edited.
    if (b && b->tag == TAG_PRE && b != root && lies_in(b, root)) {
      pres.push(tool::handle<element>(b));
      skip = true;
    }
    return false;
  });
  keep_outermost(pres);
  if (pres.is_empty()) return false;
  tool::handle<action> own(new range_action(ed, tool::ustring(u"remove pre")));
  // The selection may point into the PREs about to be deleted, so it is dropped before the first
  // change.
  ed.set_selection(v, bookmark(), bookmark());
  tool::handle<element> first, last;
  try {
    for (const tool::handle<element>& x : pres) {
      tool::handle<element> p(x->parent_ptr());
      require(p != nullptr, "pn->parent");
      int k = x->index;
      tool::array<char16_t> t;
      collect_pre_text(x, t);
      // Every piece before a line feed is a line, and the piece after the last one when it is
      // not empty.
      int from = 0;
      for (int i = 0; i <= t.length(); ++i) {
        if (i < t.length() && t[i] != u'\n') continue;
        // "a\r\n b\n" gives "a" and "b" and no third paragraph, since nothing follows the last
        // line feed. An empty line in the middle still gives an empty paragraph, and an empty PRE
        // gives none.
        if (i == t.length() && from == i) break;
        // Trimming both ends removes the CR left from a CR LF, and the line's indentation with it.
        int a = from, b = i;
        while (a < b && is_pre_space(t[a])) ++a;
        while (b > a && is_pre_space(t[b - 1])) --b;
        tool::handle<element> para(new element(TAG_P));
        para->append_child(new text(tool::wchars(&t[0] + a, size_t(b - a))), nullptr);
        // Each paragraph goes in front of the PRE and k moves on, which keeps the lines in order;
        // the PRE is deleted only after its last line.
        do_insert_node(v, ed, *own, p, k++, para);
        if (!first) first = para;
        last = para;
        from = i + 1;
      }
      do_delete_node(v, ed, *own, x);
    }
    // If the PREs gave no paragraph at all, there is nothing to select, and the whole change is
    // rolled back.
    require(first && last, "first && last");
    require(lies_in(first, root) && lies_in(last, root), "first->is_connected() && last->is_connected()");
  } catch (const tool::error&) {
    own->undo(v, ed);
    return false;
  }
  if (v) v->update_now(false);
  ed.set_selection(v, last->last_caret_position(v), first->first_caret_position(v));
  ed.push_undo_action(v, own);
  return true;
}

}  // namespace html::behavior
