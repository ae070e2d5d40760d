// The editing operations of the rich-text editor: deleting a range or a character, putting text
// or an element in place of a range, and the inline span commands. Each opens its action, changes
// the tree only through atomic changes, sets the selection and pushes the action; a broken
// precondition on the way rolls the action back, and nothing is pushed.
#include <cwctype>
#include "base/utf.h"
#include "dom/bookmark.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "editing/editing_events.h"
#include "editing/range_ops.h"
#include "editing/richtext_ctl.h"
#include "editing/structure_changes.h"
#include "editing/text_changes.h"
#include "sys/user/beep.h"
#include "view/host_view.h"

namespace html::behavior {

namespace {

// Requests to delete, type, insert or restyle become tree changes gathered in one action. Deletion
// goes through delete_range_content, which typing and element insertion also call first when their
// range isn't empty, so that the new content starts from the position it returns. Span commands
// cut a range into text blocks and wrap or unwrap each block on its own. When open_transaction is
// set, delete_range, apply_span and remove_spans record into it and leave the pushing to its
// opener. Bookmarks passed by reference move along with the tree, so a caller must go on with the
// updated values.
text* text_of(const bookmark& p) { return p.node && p.node->is_text() ? static_cast<text*>(p.node.ptr()) : nullptr; }
// A position is a child or character index plus a flag for its far side; the sum is the gap
// number. Index 4 with the flag set gives 5, the same gap as index 5 without it.
int char_index(const bookmark& p) { return p.index() + int(p.after); }

// The tag name sits between head and tail, so a tag named "b" gives "apply <b> span".
tool::ustring action_name(const char16_t* pattern_head, uint32_t tag, const char16_t* pattern_tail) {
  int id = int(tag);
  tool::string name = tag::name(id);
  tool::ustring out(pattern_head);
  for (char c : name()) {
    // Going through uint8_t keeps a byte above 127 from being sign-extended into a wrong
    // character.
    char16_t u = char16_t(uint8_t(c));
    out += tool::ustring(tool::wchars(&u, 1));
  }
  out += tool::ustring(pattern_tail);
  return out;
}

// The text blocks holding text between two positions' blocks inside the ancestor, in document
// order, from the start block to the end block.
tool::array<tool::handle<element>> text_blocks_between(view* v, element* ancestor, element* first, element* last) {
  tool::array<tool::handle<element>> out;
  bool on = false;
  tool::array<node*> stack;
  // An explicit stack replaces recursion; nothing is collected until a text of the first block has
  // come by.
  stack.push(ancestor);
  while (stack.length()) {
    node* n = stack.pop();
    if (n->is_text()) {
      element* tb = text_block_of(v, n);
      if (tb == first) on = true;
      // Comparing with the last entry is enough to list a block once for a run of its texts, such
      // as those around an inline element.
      if (on && (out.is_empty() || out.last() != tb)) out.push(tool::handle<element>(tb));
      if (tb == last && on) break;
      continue;
    }
    // Children are pushed from last to first, so that popping gives them in document order.
    if (element* e = as_element(n))
      for (int i = e->children.length(); i-- > 0;) stack.push(e->children[i]);
  }
  return out;
}

// The tag must be one of the list, and each listed attribute must be present. An empty wanted
// value asks only for presence, so "class" with no value accepts any class. With no tags nothing
// matches; with no attributes the tag alone decides.
bool element_matches(const element* el, tool::slice<uint32_t> tags, const attribute_list& attrs) {
  bool tag_ok = false;
  for (uint32_t t : tags) tag_ok = tag_ok || el->tag == t;
  if (!tag_ok) return false;
  for (const attribute_list::entry& a : attrs.entries) {
    tool::ustring have;
    if (!el->attributes.get(a.name, have)) return false;
    if (!a.value.is_empty() && !(have == a.value)) return false;
  }
  return true;
}

// Walks up from the position's container and stops before k, so the text block itself is not
// tested even if its own tag is in the list.
bool inside_match(const bookmark& p, const element* k, tool::slice<uint32_t> tags, const attribute_list& attrs) {
  for (element* e = container_of(p); e && e != k; e = e->parent_ptr())
    if (element_matches(e, tags, attrs)) return true;
  return false;
}

// On entry s and e bound the children of n to search; on return they lie at content that was
// unwrapped or visited. If n itself matches, it is replaced by its content and the search ends
// there.
void unwrap_matches(view* v, editing_ctx& x, action& a, element* n, bookmark& s, bookmark& e,
                    tool::slice<uint32_t> tags, const attribute_list& attrs) {
  if (element_matches(n, tags, attrs)) {
    node_range r = do_unwrap_element(v, a, n);
    s = r.start;
    e = r.end;
    return;
  }
  s = fold_after(s);
  e = fold_after(e);
  // Children are handled from last to first because unwrapping changes the child count. Replacing
  // child 2 by three nodes shifts only what came after it, so indices 1 and 0 still hold.
  int from = s.index(), to = e.index();
  for (int i = to - 1; i >= from; --i) {
    element* c = as_element(n->children[i]);
    if (!c) continue;
    s = c->start_position();
    e = c->end_position();
    unwrap_matches(v, x, a, c, s, e, tags, attrs);
  }
}

// Removes the matching spans of one text block between S and E; the ends that started inside a
// match follow the unwrapped content.
bool remove_spans_in_block(view* v, editing_ctx& x, action& a, element* k, bookmark& S, bookmark& E,
                           tool::slice<uint32_t> tags, const attribute_list& attrs) {
  // The search narrows copies; S and E are written back only for an end that began inside a match.
  bookmark s = S, e = E;
  // Both answers are taken before any split, since afterwards the ancestors of the two ends may
  // differ.
  bool s_in = inside_match(s, k, tags, attrs), e_in = inside_match(e, k, tags, attrs);
  // Accepts an element that matches, or one that lies within a match below k.
  auto matching_element = [&](const bookmark& p) -> element* {
    element* el = as_element(p.node);
    if (!el) return nullptr;
    if (element_matches(el, tags, attrs) || inside_match(bookmark(el, 0, false), k, tags, attrs)) return el;
    return nullptr;
  };
  // A start outside any match moves forward to the first matching element, so unmatched text
  // before it is not split. With "ab<b>cd</b>ef" selected whole and b to be removed, s goes before
  // c and the step below puts e after d. If no match begins in the range, the tree stays as it
  // was.
  if (!s_in) {
    range_iterator it(s, e, true);
    bookmark p;
    bool found = false;
    while (it.next(p)) {
      element* el = matching_element(p);
      if (el && p.index() == 0 && !p.after) {
        s = first_text_position(el);
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  if (!e_in) {
    range_iterator it(s, e, false);
    bookmark p;
    while (it.next(p)) {
      element* el = matching_element(p);
      int n = el ? el->children.length() : 0;
      // The end of an element can be written in two ways: with two children, index 2, or index 1
      // with the after flag. An element without children has only the first, index 0.
      if (el && ((p.index() == n && !p.after) || (n > 0 && p.index() == n - 1 && p.after))) {
        e = last_text_position(el);
        break;
      }
    }
  }
  // Narrowing can leave no text between the ends, and then there is nothing to split.
  if (!is_before(s, e)) return false;
  // Splitting at both ends makes the range cover whole children of base, so unwrapping can't touch
  // matching text outside it. The next test confirms that form before anything is unwrapped.
  element* base = split_range_to_base(v, x, a, s, e, true);
  if (!as_element(s.node) || s.node != base || e.node != base || s.after || !e.after) return false;
  if (v) v->refresh(x.root());
  unwrap_matches(v, x, a, base, s, e, tags, attrs);
  if (s_in) S = s;
  if (e_in) E = e;
  if (v) v->update_now(false);
  return true;
}

}  // namespace

// Gives an unattached element without attributes. DT and DD alternate, so a term is followed by a
// definition and the reverse; LI stays LI; everything else, null included, becomes P.
tool::handle<element> new_block_like(const element* b) {
  uint32_t t = b ? b->tag : TAG_P;
  if (t == TAG_DD)
    t = TAG_DT;
  else if (t == TAG_DT)
    t = TAG_DD;
  else if (t != TAG_LI)
    t = TAG_P;
  return tool::handle<element>(new element(t));
}

// ---- deletion ------------------------------------------------------------------------------------

bool richtext_ctl::content_is_empty() {
  // A missing root counts as empty, while two or more children count as content even if they are
  // blank.
  element* r = root();
  if (!r || r->children.is_empty()) return true;
  if (r->children.length() != 1) return false;
  node* only = r->children[0];
  if (only->is_text()) {
    // A single text made up of white space, or of no characters, is empty too.
    for (char16_t c : only->chars())
      if (!std::iswspace(wint_t(c))) return false;
    return true;
  }
  element* e = as_element(only);
  return e && has_no_content(e);
}

// Turns a position left by a deletion into one where the caret can stand. d is the direction of
// the final step, 0 back or 1 forward, and d ^ 1 is the opposite one.
bookmark richtext_ctl::repair_caret(view* v, action& a, bookmark h, int d) {
  element* r = root();
  require(r != nullptr, "root");
  if (content_is_empty()) {
    // Leftover blank nodes go first, then a synthetic line with an empty text gives the caret a
    // place. Both steps are recorded in the action, so undo removes the line and brings the old
    // nodes back.
    if (r->children.length()) do_delete_nodes_range(v, *this, a, r, 0, r->children.length());
    tool::handle<element> line = element::make_synthetic(TAG_TEXT);
    tool::handle<text> empty(new text(tool::wchars()));
    // The text is attached before the line goes into the tree, so one recorded insertion covers
    // both.
    line->append_child(empty, nullptr);
    do_insert_node(v, *this, a, r, 0, line);
    return bookmark(empty, 0, false);
  }
  if (h.valid() && !h.is_caret_stop(v)) {
    // In a text, a step away and a step back lands on a caret stop near the original place; next
    // to an element only the first step is taken.
    if (h.node->is_text()) {
      advance(v, h, uint32_t(d ^ 1), sel_->caret_point);
      advance(v, h, uint32_t(d), sel_->caret_point);
    } else {
      advance(v, h, uint32_t(d ^ 1), sel_->caret_point);
    }
    // If that didn't help, it steps back and takes the far side of the stop it reaches.
    if (!h.is_caret_stop(v) && advance(v, h, 0, sel_->caret_point)) h.after = true;
  }
  // This is the last try, and its outcome is not checked.
  if (h.valid() && !h.is_caret_stop(v)) advance(v, h, 8, sel_->caret_point);
  return h;
}

// Records the deletion in a and returns the place where the content was, or an invalid bookmark if
// the ends have no common ancestor inside the root. Setting the selection and undoing after an
// exception are left to the caller. f is the direction of deletion, used when joining the seam and
// repairing the caret.
bookmark richtext_ctl::delete_range_content(view* v, action& a, bookmark s, bookmark e, bool f) {
  if (!differs(s, e)) return s;
  if (s.valid() && e.valid() && is_after(s, e)) std::swap(s, e);
  element* r = root();
  bookmark h = s;
  // When the range runs from the first to the last text position of the root, all its children go
  // at once, with no splits or joins; repair_caret then supplies an empty line.
  if (r && r->children.length() && !is_after(first_text_position(r), fold_after(s)) &&
      !is_before(last_text_position(r), fold_after(e)) && !differs(fold_after(s), fold_after(first_text_position(r))) &&
      !differs(fold_after(e), fold_after(last_text_position(r)))) {
    do_delete_nodes_range(v, *this, a, r, 0, r->children.length());
    return repair_caret(v, a, h, f ? 0 : 1);
  }
  if (s.node != e.node) {
    node* o = common_ancestor(s.node, e.node);
    if (!o || !r || !o->is_descendant_of(r, true)) return bookmark();
    if (s.node->is_text() && e.node->is_text()) {
      element* ps = nearest_block(v, s.node);
      element* pe = nearest_block(v, e.node);
      // The common ancestor lies within the nearest block of both ends, so only inline content
      // separates them. Splitting up to base turns the range into whole children, and
      // merge_at_seam then joins what is left on either side.
      if (o->is_descendant_of(ps, true) && o->is_descendant_of(pe, true)) {
        element* base = split_range_to_base(v, *this, a, s, e, true);
        if (!base->is_descendant_of(r, true)) return bookmark();
        int from = fold_after(s).index(), to = fold_after(e).index();
        if (from < to) do_delete_nodes_range(v, *this, a, base, from, to);
        h = merge_at_seam(v, *this, a, base, from, f);
      } else {
        bool made = false;
        bookmark none;
        // From here the ends are in different blocks, and what follows e has to move into the
        // start block. For "ab|cd" and "ef|gh" in two paragraphs, the tail is "gh", it lands after
        // "ab", and the joined paragraph reads "abgh".
        split_up_to_ancestor(v, *this, a, e, pe, 1, made, none, false);
        split_up_to_ancestor(v, *this, a, s, ps, 0, made, e, false);
        int rr = fold_after(e).index(), count = pe->children.length();
        tool::array<tool::handle<node>> tail;
        if (rr < count) {
          // The handles keep the tail nodes alive between their removal from pe and their
          // insertion into ps.
          tail = pe->children(rr, count);
          do_delete_nodes_range(v, *this, a, pe, rr, count);
        }
        if (element* oc = as_element(o)) delete_covered_nodes(v, *this, a, oc, s, e);
        int at = fold_after(s).index();
        if (tail.length()) do_insert_nodes(v, *this, a, ps, at, tail());
        // With its tail moved out, the end block is removed, along with each ancestor this leaves
        // empty, stopping below o. If o is pe itself, the start block is nested in it, so it has
        // to stay.
        if (o != pe) {
          tool::handle<element> n(pe);
          while (n) {
            tool::handle<element> d(n->parent_ptr());
            if (!d) break;
            do_delete_node(v, *this, a, n);
            if (!is_empty_element(d) || d.ptr() == o) break;
            n = d;
          }
        }
        if (v) ps->drop_layout(v);
        h = merge_at_seam(v, *this, a, ps, at, f);
      }
    } else if (element* oe = as_element(o)) {
      bool made = false;
      bookmark none;
      // At least one end lies on an element, so both are split up to the common ancestor. The end
      // comes first; the start's split is given e as well, because a new sibling before e raises
      // its index.
      split_up_to_ancestor(v, *this, a, e, oe, e.after ? 1 : 0, made, none, false);
      split_up_to_ancestor(v, *this, a, s, oe, s.after ? 1 : 0, made, e, false);
      int from = fold_after(s).index(), to = fold_after(e).index();
      if (from < to) do_delete_nodes_range(v, *this, a, oe, from, to);
      if (v) oe->drop_layout(v);
      h = merge_at_seam(v, *this, a, oe, from, f);
    }
  } else if (text* t = text_of(s)) {
    // If the whole text is covered, the node goes instead of staying behind empty.
    if (t->is_at_start(s) && t->is_at_end(e))
      h = delete_node_upwards(v, *this, a, t);
    else
      h = do_delete_text_range(v, *this, a, t, char_index(s), char_index(e));
  } else if (element* n = as_element(s.node)) {
    // The gaps are child indices here: from child 1 to the far side of child 2 gives 1 and 3, and
    // children 1 and 2 are removed.
    int from = char_index(s), to = char_index(e);
    if (from >= to) {
      h = s;
    } else if (from > 0 || to < n->children.length()) {
      h = do_delete_nodes_range(v, *this, a, n, from, to);
    } else {
      // All children are covered, so the element itself goes. This also serves an element without
      // children, where 0 to 1 stands for the element.
      h = delete_node_upwards(v, *this, a, n);
    }
  }
  return repair_caret(v, a, h, f ? 0 : 1);
}

// Deletes between two positions under an action of its own or the open transaction. Only with its
// own action does it set the selection and push; otherwise it just returns the new position.
bookmark richtext_ctl::delete_range(view* v, bookmark s, bookmark e, bool forward) {
  tool::handle<action> a = open_transaction;
  bool own = !a;
  if (own) a = new range_action(*this, tool::ustring(u"delete range"));
  invalidate_caret(v);
  // Ends with different blocks are refused before the tree changes, with a beep and an invalid
  // result.
  if (block_at_position(v, e) != block_at_position(v, s)) {
    MessageBeep(MB_ICONWARNING);
    return bookmark();
  }
  // The selection is cleared first, since its bookmarks may point into nodes that are about to be
  // removed.
  sel_->caret = bookmark();
  sel_->anchor = bookmark();
  sel_->type = SELECTION_UNKNOWN;
  bookmark result;
  try {
    result = delete_range_content(v, *a, s, e, forward);
  } catch (const tool::error&) {
    a->undo(v, *this);
    return s;
  }
  if (own) {
    // The caret goes where the deletion left it, so that redo puts it back there too.
    if (result.valid()) set_selection(v, result, bookmark());
    push_undo_action(v, a);
    if (v) v->update_now(false);
  }
  return result;
}

bool richtext_ctl::delete_selection(view* v) {
  if (!differs(sel_->caret, sel_->anchor)) return false;
  bookmark r = delete_range(v, sel_->anchor, sel_->caret, true);
  if (!r.valid()) return false;
  // Needed when a transaction is open, because delete_range then leaves the selection unset.
  set_selection(v, r, bookmark());
  return true;
}

// Deletes from p to the neighbouring caret stop and returns the new caret position. Inside one
// text it uses the character changes, which can merge; across nodes it falls back on delete_range.
bookmark richtext_ctl::delete_character(view* v, bookmark p, bool forward) {
  bookmark s = p, e = p;
  // Only one end moves: e forward for Delete, s back for Backspace. The other stays at p, so s
  // comes before e either way.
  bool moved = forward ? advance(v, e, 1, sel_->caret_point) : advance(v, s, 0, sel_->caret_point);
  if (moved && s.valid() && e.valid()) {
    text* t = s.node == e.node ? text_of(s) : nullptr;
    if (t) {
      int i = char_index(s), j = char_index(e);
      element* parent = t->parent_ptr();
      // Both places beside the text are noted now, as the text may be gone from its parent by the
      // time they are needed.
      bookmark before = parent ? bookmark(parent, t->index, false) : bookmark();
      bookmark after = parent ? bookmark(parent, t->index, true) : bookmark();
      action* top = mergeable_action();
      auto* newest = top ? dynamic_cast<remove_chars*>(top->head.ptr()) : nullptr;
      // Delete and Backspace don't merge with each other; a run in one direction is extended, so a
      // single undo takes it back.
      bool right_kind = newest && (forward ? newest->is_remove_char_forward() : newest->is_remove_char_backward());
      tool::handle<action> a;
      try {
        if (right_kind && newest->can_merge(t, i, j)) {
          bookmark at;
          // Extending the newest action makes the undone steps after it invalid, so they are
          // dropped first.
          drop_redo_tail();
          if (newest->continue_removal(v, *this, t, i, j, at)) {
            post_editing_event(v, self_, self_, INPUT_EVENT, INPUT_DELETION_CONTINUED);
            // The caret goes where the removal left it (for Backspace, before what it removed).
            if (at.valid()) set_selection(v, at, bookmark());
            return at.valid() ? at : p;
          }
        }
        a = new action(*this, tool::ustring(u"delete character"));
        bookmark r = do_remove_chars(v, *this, *a, t, i, j, forward);
        if (!r.valid()) r = after;
        r = repair_caret(v, *a, r, forward ? 0 : 1);
        if (r.valid()) {
          set_selection(v, r, bookmark());
          push_undo_action(v, a);
          return r;
        }
        // No caret position was found, so the removal is rolled back rather than pushed.
        a->undo(v, *this);
        return before;
      } catch (const tool::error&) {
        // a is still null if the exception came from the attempt to continue the earlier removal.
        if (a) a->undo(v, *this);
        return before;
      }
    }
    element* bs = nearest_block(v, s.node);
    element* be = nearest_block(v, e.node);
    // The step crossed from one block into another. The range shrinks to the end of the first and
    // the start of the second, so that just the boundary between them goes.
    if (bs && be && bs != be && bs->children.length() && be->children.length()) {
      s = bs->children.last()->end_position();
      e = be->children[0]->start_position();
    }
    return delete_range(v, s, e, forward);
  }
  // No neighbouring stop was found. A second kind of move is tried: if it succeeds, nothing is
  // deleted and the result is invalid; if it fails too, everything between the first and last
  // caret positions is deleted.
  bookmark other = p;
  if (!advance(v, other, forward ? 17 : 16, sel_->caret_point)) {
    element* r = root();
    if (!r) return bookmark();
    return delete_range(v, r->first_caret_position(v), r->last_caret_position(v), forward);
  }
  return bookmark();
}

// ---- insertion -----------------------------------------------------------------------------------

namespace {

// A low surrogate right after a high one isn't counted, so D83D DE00 is one code point. A lone
// surrogate counts as one.
int code_points(tool::wchars s) {
  int n = 0;
  for (size_t i = 0; i < s.length; ++i)
    if (!(s[i] >= 0xDC00 && s[i] <= 0xDFFF && i > 0 && s[i - 1] >= 0xD800 && s[i - 1] <= 0xDBFF)) ++n;
  return n;
}

// The element that may take a line break of the text at J: the nearest block-like element of
// flow or phrasing content at or above J's container, up to the block; none past a list.
element* line_holder(element* from, element* block) {
  for (element* d = from; d; d = d->parent_ptr()) {
    // Tested before anything else, so a block that is itself a list gives null as well.
    if (is_list_tag(d->tag)) return nullptr;
    int32_t type = tag::type(int(d->tag)), model = tag::model(int(d->tag));
    if ((type == 1 || type == 2 || type == 7) && (model == 0 || model == 1)) return d;
    if (d == block) return block;
  }
  return nullptr;
}

}  // namespace

// Replaces the range with text, making one line element per line outside preformatted content.
// Ends outside the editor are refused before anything changes.
bool richtext_ctl::replace_range_with_text(view* v, bookmark s, bookmark e, tool::wchars chars) {
  if (!self_ || !s.valid() || !e.valid() || !s.node->is_inside(self_, true) || !e.node->is_inside(self_, true))
    return false;
  // Typing at the end of what the newest action typed continues it.
  if (!differs(s, e) && s.node->is_text() && pending_apply.is_empty() && pending_removal.is_empty()) {
    action* top = mergeable_action();
    auto* typed = top ? dynamic_cast<insert_text*>(top->head.ptr()) : nullptr;
    if (typed) {
      bookmark at = s;
      drop_redo_tail();
      try {
        // If the newest change can't take the characters, control falls through to a new action
        // below.
        if (typed->append(v, *this, *top, at, chars)) {
          post_editing_event(v, self_, self_, INPUT_EVENT, INPUT_TYPING_CONTINUED);
          set_selection(v, bookmark(), bookmark());
          if (v) v->update_now(true);
          set_selection(v, at, bookmark());
          return true;
        }
      } catch (const tool::error&) {
        return false;
      }
    }
  }
  tool::handle<action> a(new action(*this, tool::ustring(u"insert text")));
  // The pending spans are copied before the selection and the tree change, so the loops at the end
  // work from a fixed list.
  tool::array<uint32_t> applies(pending_apply);
  tool::array<tool::array<uint32_t>> removals(pending_removal);
  set_selection(v, bookmark(), bookmark());
  a->event_reason = code_points(chars) == 1 ? INPUT_CHAR_INSERTED : INPUT_TEXT_INSERTED;
  bookmark j;
  try {
    if (differs(s, e)) {
      if (is_after(s, e)) std::swap(s, e);
      j = delete_range_content(v, *a, s, e, false);
    } else {
      j = s;
    }
    // A failed check throws, and the handler below then undoes the deletion too.
    require(j.valid(), "pos.valid()");
    tool::array<tool::ustring> lines = split_text_lines(chars);
    if (position_in_pre(v, j)) {
      for (int i = 0; i < lines.length(); ++i) {
        tool::ustring line = lines[i];
        // Preformatted content keeps breaks as characters: the lines "a" and "b" are inserted as
        // "a\n" and "b", with none after the last.
        if (i + 1 < lines.length()) line += tool::ustring(u"\n");
        if (line.length()) do_insert_text(v, *this, *a, j, line());
      }
    } else {
      // A BR can't hold text, so an empty text is put in front of it to type into.
      if (element* br = as_element(j.node); br && br->tag == TAG_BR && br->parent_ptr()) {
        tool::handle<text> fresh(new text(tool::wchars()));
        do_insert_node(v, *this, *a, br->parent_ptr(), br->index, fresh);
        j = bookmark(fresh, 0, false);
      }
      element* block = block_at_position(v, j);
      if (element* m = as_element(j.node)) {
        // Between the children of an element: the text goes into the text beside the place, or
        // into a new one there.
        int n = char_index(j);
        if (n > 0 && n <= m->children.length() && m->children[n - 1]->is_text())
          j = m->children[n - 1]->end_position();
        else if (n < m->children.length() && m->children[n]->is_text())
          j = m->children[n]->start_position();
        else {
          tool::handle<text> fresh(new text(tool::wchars()));
          do_insert_node(v, *this, *a, m, n, fresh);
          j = bookmark(fresh, 0, false);
        }
      }
      // Text lying directly in the block has no line element to split. Wrapping all the block's
      // children in one gives line_holder something below the block, so that the lines become
      // siblings inside it.
      if (lines.length() > 1 && container_of(j) == block) {
        require(j.node->is_text(), "bm.node->is_text()");
        tool::handle<element> wrapper = new_block_like(container_of(j) == root() ? nullptr : container_of(j));
        do_wrap_nodes(v, *a, block, 0, block->children.length(), wrapper);
      }
      // Remembered so that the pending spans can cover all the inserted lines, not just the last.
      bookmark start = j;
      for (int i = 0; i < lines.length(); ++i) {
        // j moves past the inserted text, and the split below starts from there.
        if (lines[i].length()) do_insert_text(v, *this, *a, j, lines[i]());
        if (i + 1 == lines.length()) break;
        element* d = line_holder(container_of(j), block);
        if (!d || !d->parent_ptr()) continue;
        bool made = false;
        bookmark none, at = j;
        // Everything after j goes to the right-hand part, where the next line is typed in front of
        // it.
        tool::handle<node> right = split_up_to_ancestor(v, *this, *a, at, d->parent_ptr(), 1, made, none, false);
        if (made && right && right->parent_ptr() == d->parent_ptr()) {
          j = first_text_position(right);
          if (!j.node->is_text()) {
            tool::handle<text> fresh(new text(tool::wchars()));
            do_insert_node(v, *this, *a, as_element(right), 0, fresh);
            j = bookmark(fresh, 0, false);
          }
        } else {
          // No new part appeared beside d, so an empty sibling with the same tag and attributes
          // takes the next line.
          tool::handle<element> copy(new element(d->tag));
          copy->attributes = d->attributes;
          tool::handle<text> fresh(new text(tool::wchars()));
          copy->append_child(fresh, nullptr);
          do_insert_node(v, *this, *a, d->parent_ptr(), d->index + 1, copy);
          j = bookmark(fresh, 0, false);
        }
      }
      // Removals run before applications, so a span applied now isn't taken out again by a pending
      // removal.
      for (int i = removals.length(); i-- > 0;) {
        bookmark f = start, l = j;
        remove_spans_in_range(v, *a, f, l, removals[i](), attribute_list());
      }
      for (int i = applies.length(); i-- > 0;) {
        bookmark f = start, l = j;
        apply_span_in_range(v, *a, f, l, applies[i], attribute_list());
        // Wrapping may move the end, and both the next span and the final caret depend on it.
        j = l;
      }
    }
  } catch (const tool::error&) {
    a->undo(v, *this);
    return false;
  }
  if (v) v->update_now(true);
  set_selection(v, j, bookmark());
  push_undo_action(v, a);
  return true;
}

// Puts n in place of the range, splitting what surrounds the place as far up as the chosen parent.
bool richtext_ctl::insert_element(view* v, bookmark s, bookmark e, element* n) {
  if (!n) return false;
  tool::handle<element> hold(n);
  tool::handle<action> a(new action(*this, tool::ustring(u"insert element")));
  try {
    bookmark j = s;
    if (differs(s, e)) {
      if (is_after(s, e)) std::swap(s, e);
      j = delete_range_content(v, *a, s, e, false);
      if (!j.valid()) return false;
    }
    if (!j.valid()) return false;
    int32_t type = tag::type(int(n->tag));
    // Elements of these types go into the nearest block, which splits inline elements around the
    // place. Others go in right there: into the text's parent or, when the position is on an
    // element, into that element.
    element* c = (type == 2 || type == 4 || type == 5 || type == 6 || type == 7) ? nearest_block(v, j.node)
                                                                              : j.node->parent_ptr();
    if (as_element(j.node) && !(type == 2 || type == 4 || type == 5 || type == 6 || type == 7)) c = as_element(j.node);
    element* r = root();
    if (!c || !r || !c->is_descendant_of(r, true)) return false;
    bool made = false;
    bookmark none;
    split_up_to_ancestor(v, *this, *a, j, c, 0, made, none, false);
    // After the split j is a position among the children of c, so char_index gives a child index.
    do_insert_node(v, *this, *a, c, char_index(j), n);
    // A BR with nothing after it gets a text holding one space, so that there is a place behind
    // the break for the caret.
    if (n->tag == TAG_BR) {
      node* next = n->next_sibling();
      if (!next) {
        tool::handle<text> space(new text(tool::wchars(u" ", 1)));
        do_insert_node(v, *this, *a, c, n->index + 1, space);
        next = space;
      }
      j = first_text_position(next);
    } else {
      j = first_text_position(n);
    }
    if (v) v->update_now(false);
    if (!j.is_caret_stop(v)) advance(v, j, 2, sel_->caret_point);
    set_selection(v, j, bookmark());
    push_undo_action(v, a);
    return true;
  } catch (const tool::error&) {
    a->undo(v, *this);
    return false;
  }
}

bool richtext_ctl::insert_soft_break(view* v, bookmark s, bookmark e) {
  // In preformatted content a newline character already breaks the line, so no BR is needed.
  if (position_in_pre(v, s)) return replace_range_with_text(v, s, e, tool::wchars(u"\n", 1));
  tool::handle<element> br(new element(TAG_BR));
  return insert_element(v, s, e, br);
}

// ---- spans ---------------------------------------------------------------------------------------

void richtext_ctl::apply_span_in_range(view* v, action& a, bookmark& s, bookmark& e, uint32_t tag,
                                       const attribute_list& attributes) {
  // On return s and e mark the wrapped range, because wrapping can move both ends. Ends without a
  // text block count as a broken precondition.
  element* ts = text_block_of(v, s.node);
  element* te = text_block_of(v, e.node);
  require(ts && te, "tb_start && tb_end");
  require(s.valid() && e.valid(), "start.valid() && end.valid()");
  if (ts == te) {
    wrap_range(v, *this, a, s, e, tag, attributes);
    return;
  }
  element* anc = as_element(common_ancestor(container_of(s), container_of(e)));
  require(anc != nullptr, "tb_start && tb_end");
  struct pair {
    bookmark f, l;
  };
  // All ranges are collected before the first wrap, because wrapping changes the tree that the
  // walk goes through. From the middle of paragraph 1 to the middle of 3, they are s to the end of
  // 1, all of 2, and the start of 3 to e.
  tool::array<pair> pairs;
  for (const tool::handle<element>& k : text_blocks_between(v, anc, ts, te)) {
    pair p{first_text_position(k), last_text_position(k)};
    if (s.node->is_inside(k, true)) p.f = s;
    if (e.node->is_inside(k, true)) p.l = e;
    pairs.push(p);
  }
  // An invalid s marks that no block has been wrapped yet; the first result fills it, while e ends
  // up with the last.
  s = bookmark();
  for (pair& p : pairs) {
    require(p.f.valid() && p.l.valid(), "first.valid() && end.valid()");
    e = p.l;
    wrap_range(v, *this, a, p.f, e, tag, attributes);
    if (!s.valid()) s = p.f;
  }
}

void richtext_ctl::remove_spans_in_range(view* v, action& a, bookmark& s, bookmark& e, tool::slice<uint32_t> tags,
                                         const attribute_list& attributes) {
  // Unlike applying, removing without text blocks does nothing instead of throwing.
  element* ts = text_block_of(v, s.node);
  element* te = text_block_of(v, e.node);
  if (!ts || !te) return;
  if (ts == te) {
    remove_spans_in_block(v, *this, a, ts, s, e, tags, attributes);
    return;
  }
  element* anc = as_element(common_ancestor(container_of(s), container_of(e)));
  if (!anc) return;
  for (const tool::handle<element>& k : text_blocks_between(v, anc, ts, te)) {
    bookmark f = first_text_position(k), l = last_text_position(k);
    // Recorded before the removal, which may move the ends. Only the block holding an end passes
    // its updated position back; blocks between are treated whole.
    bool has_s = s.node && s.node->is_inside(k, true), has_e = e.node && e.node->is_inside(k, true);
    if (has_s) f = s;
    if (has_e) l = e;
    remove_spans_in_block(v, *this, a, k, f, l, tags, attributes);
    if (has_s) s = f;
    if (has_e) {
      e = l;
      break;
    }
  }
}

bool richtext_ctl::apply_span(view* v, uint32_t tag, const attribute_list& attributes) {
  // With a bare caret there is no text to wrap, so the tag is noted for the text typed next.
  if (sel_->caret.valid() && !differs(sel_->caret, sel_->anchor)) return note_pending_apply(v, tag);
  bookmark s = sel_->anchor, e = sel_->caret;
  if (s.valid() && e.valid() && is_after(s, e)) std::swap(s, e);
  tool::handle<action> a = open_transaction;
  bool own = !a;
  if (own) a = new range_action(*this, action_name(u"apply <", tag, u"> span"));
  try {
    // Selected cells are handled one at a time, each from its first to its last text position; the
    // new selection spans from the first cell's start to the last one's end.
    if (sel_->update_type(v) == SELECTION_CELLS && sel_->selected_cells.length()) {
      s = bookmark();
      for (const tool::handle<element>& c : sel_->selected_cells) {
        bookmark f = first_text_position(c);
        e = last_text_position(c);
        apply_span_in_range(v, *a, f, e, tag, attributes);
        if (!s.valid()) s = f;
      }
    } else {
      apply_span_in_range(v, *a, s, e, tag, attributes);
    }
  } catch (const tool::error&) {
    a->undo(v, *this);
    return false;
  }
  set_selection(v, s, e);
  if (own) push_undo_action(v, a);
  return true;
}

bool richtext_ctl::remove_spans(view* v, tool::slice<uint32_t> tags, const attribute_list& attributes) {
  // As in apply_span, a bare caret only records the wish, which replace_range_with_text carries
  // out on the typed text.
  if (sel_->caret.valid() && !differs(sel_->caret, sel_->anchor)) return note_pending_remove(v, tags);
  bookmark s = sel_->anchor, e = sel_->caret;
  if (s.valid() && e.valid() && is_after(s, e)) std::swap(s, e);
  tool::handle<action> a = open_transaction;
  bool own = !a;
  // The label names the first tag only, even if several are removed.
  if (own) a = new range_action(*this, action_name(u"remove <", tags.length ? tags[0] : 0, u"> spans"));
  try {
    if (sel_->update_type(v) == SELECTION_CELLS && sel_->selected_cells.length()) {
      s = bookmark();
      for (const tool::handle<element>& c : sel_->selected_cells) {
        bookmark f = first_text_position(c);
        e = last_text_position(c);
        remove_spans_in_range(v, *a, f, e, tags, attributes);
        if (!s.valid()) s = f;
      }
    } else {
      remove_spans_in_range(v, *a, s, e, tags, attributes);
    }
  } catch (const tool::error&) {
    a->undo(v, *this);
    return false;
  }
  set_selection(v, s, e);
  if (own) push_undo_action(v, a);
  return true;
}

// Replaces n by its content and selects that content. The handle keeps n alive after it has left
// the tree. It uses an action of its own even while a transaction is open.
bool richtext_ctl::pull_element(view* v, element* n) {
  if (!n) return false;
  tool::handle<element> hold(n);
  tool::handle<action> a(new range_action(*this, action_name(u"pull <", n->tag, u"> element")));
  try {
    node_range r = do_unwrap_element(v, *a, n);
    set_selection(v, r.start, r.end);
  } catch (const tool::error&) {
    a->undo(v, *this);
    return false;
  }
  push_undo_action(v, a);
  return true;
}

}  // namespace html::behavior
