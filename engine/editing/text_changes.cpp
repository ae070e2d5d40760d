/*
 * Changes the characters of text nodes through records that can be undone: a routine edits the
 * node and keeps in the record what undo and redo need. Insertions and removals also report to the
 * editing context which characters came or went. An existing record can grow in place through
 * append() and continue_removal(). Where white space collapses, inserting and
 * do_delete_text_range() finish with normalize_spaces(), which adds its own replacement record,
 * while key removals swallow neighbouring white space and leave one no-break space. A key removal
 * asked to take a whole text hands over to remove_node_and_collapse(), which climbs through
 * emptied parents.
 */
#include "editing/text_changes.h"
#include <cwctype>
#include "dom/enum_values.h"
#include "dom/ports/style.h"
#include "dom/ports/view.h"
#include "dom/tag_table.h"
#include "editing/editing_ctx.h"
#include "editing/structure_changes.h"

namespace html::behavior {

namespace {

constexpr char16_t NBSP = 0x00A0;

// White space by the wide test, U+00A0 included.
bool is_white(char16_t c) { return std::iswspace(wint_t(c)) != 0 || c == NBSP; }
// A space that collapses: below U+0100, not U+00A0, white by the wide test.
bool is_collapsible(char16_t c) { return c < 0x100 && c != NBSP && std::iswspace(wint_t(c)) != 0; }

int text_length(const text* t) { return int(t->characters.length()); }

// Replaces `count` characters at `at` by `chars`; marks go with their characters, new ones get none.
void splice_text(text* t, int at, int count, tool::wchars chars) {
  tool::ustring before = t->characters;
  tool::ustring next(before(0, size_t(at)));
  next += tool::ustring(chars);
  next += tool::ustring(before(size_t(at + count)));
  t->characters = next;
  if (t->char_marks.length()) {
    // The marks are first brought to the length the text had before. Replacing 2 of 4 characters
    // by 1 leaves a text of 3, and 3 - 1 + 2 = 4; then two marks go and one 0 comes in, so 3 marks
    // remain.
    t->char_marks.size(text_length(t) - int(chars.length) + count);
    if (count) t->char_marks.remove(at, count);
    for (size_t i = 0; i < chars.length; ++i) t->char_marks.insert(at, uint16_t(0));
  }
}

// The nearest block container is laid out again where it stands.
void refresh_block_of(view* v, node* n) {
  if (!v) return;
  element* b = nearest_block(v, n);
  if (!b) return;
  if (b->layout) b->relayout_in_place(v);
  // Lines measured before the text was made (a text typed into a new block) are measured again.
  queue_changed(v, b);
}

element* parent_of_text(view* v, text* t) {
  element* p = t->parent_ptr();
  require(p != nullptr, "n->parent");
  if (v) p->drop_layout(v);
  queue_changed(v, p);
  return p;
}

// A used style decides by its display; without one, only the tag table's type for the element
// does. remove_node_and_collapse() stops climbing at such an element instead of deleting it.
bool keeps_box_when_empty(view* v, element* el) {
  if (el->used_style) return !el->is_inline_level(v) || el->is_inline_block(v);
  return tag::type(int(el->tag)) != 3;
}

}  // namespace

bool collapses_white_space(view* v, const node* n) {
  style_port* s = n ? n->node_style(v) : nullptr;
  int32_t ws = s ? s->get_white_space() : UNDEFINED_VALUE;
  if (ws == UNDEFINED_VALUE) {
    // Not styled yet: a preformatted ancestor keeps white space as it is.
    for (const element* e = n ? n->parent_ptr() : nullptr; e; e = e->parent_ptr())
      if (e->tag == TAG_PRE) return false;
  }
  return ws == UNDEFINED_VALUE || ws == 0 || ws == 1;
}

// Looks one level deep only: an element child other than BR counts as content even when it is
// empty itself.
bool has_no_content(const element* el) {
  for (const tool::handle<node>& c : el->children) {
    if (c->is_comment()) continue;
    if (c->is_text()) {
      for (char16_t ch : c->chars())
        if (!std::iswspace(wint_t(ch))) return false;
      continue;
    }
    if (const element* e = as_element(c.ptr())) {
      if (e->tag == TAG_BR) continue;
      return false;
    }
  }
  return true;
}

// ---- insertion -----------------------------------------------------------------------------------

void do_insert_text(view* v, editing_ctx& ctx, action& a, bookmark& pos, tool::wchars chars) {
  require(pos.node != nullptr, "pos.valid()");
  node* n = pos.node;
  element* np = n->parent_ptr();
  // A text node counts as held only when its parent really has it at its index.
  bool held = n->is_text() && np && n->index >= 0 && n->index < np->children.length() &&
              np->children[n->index].ptr() == n;
  if (!held && !n->is_text()) {
    // A position on an element stands for the place before it (or after it, with the flag), as the
    // caret positions at atomic elements do.
    element* p = n->parent_ptr();
    require(p != nullptr, "p");
    node* beside = pos.after ? n->next_sibling() : n->previous_sibling();
    if (beside && beside->is_text()) {
      int len = int(beside->chars().length);
      // The end of a text is written as its last character with the after flag, so a length of 5
      // gives (4, true). An empty text has no last character and takes (0, false).
      pos = pos.after || len == 0 ? bookmark(beside, 0, false) : bookmark(beside, len - 1, true);
    } else {
      tool::handle<text> made(new text(chars));
      int at = pos.after ? n->index + 1 : n->index;
      // A BR that is the only child gives way to the text. It stood at index 0, so `at` is still
      // right once it is gone.
      if (!pos.after && as_element(n) && as_element(n)->tag == TAG_BR && p->children.length() == 1)
        do_delete_node(v, ctx, a, n);
      do_insert_node(v, ctx, a, p, at, made);
      pos = made->end_position();
      return;
    }
  }
  require(pos.valid(), "pos.valid()");
  require(pos.node->is_text(), "pos.node->is_text()");
  tool::handle<insert_text> rec(new insert_text());
  rec->node = static_cast<text*>(pos.node.ptr());
  rec->start = pos.index() + int(pos.after);
  // The record joins the action before append() runs, so a replacement made by the space
  // normalisation inside append() is added after it. With `text` still empty, the start matches
  // the position and the first append() is accepted.
  a.add(rec);
  if (!rec->append(v, ctx, a, pos, chars)) throw tool::exception("r");
}

bool insert_text::append(view* v, editing_ctx& ctx, action& a, bookmark& pos, tool::wchars more) {
  require(pos.valid(), "bm.valid()");
  require(pos.node->is_text(), "bm.node->is_text()");
  int at = pos.index() + int(pos.after);
  // With start 5 and "ab" inserted so far, only position 7 in the same node continues the run.
  if (pos.node != node || at != start + int(text.length())) return false;
  if (more.length == 0) return true;
  splice_text(node, at, 0, more);
  // `text` keeps the characters as typed, though the node may hold no-break spaces for some of
  // them. Normalisation swaps characters one for one, so the start and length still fit the node.
  text += tool::ustring(more);
  if (collapses_white_space(v, node)) normalize_spaces(v, a, node);
  ctx.inserted(node, at, int(more.length));
  require(node->parent_ptr() != nullptr, "n->parent");
  refresh_block_of(v, node);
  pos = bookmark(node, at + int(more.length) - 1, true);
  return true;
}

void insert_text::undo(view* v, editing_ctx& ctx) {
  int len = int(text.length());
  splice_text(node, start, len, tool::wchars());
  node->char_marks.clear();
  // The caret returns to where the insertion began: start 5 becomes (4, true), the far side of the
  // character before it. At start 0, or with no text left, it is (0, false).
  bookmark caret = text_length(node) && start > 0 ? bookmark(node, start - 1, true) : bookmark(node, 0, false);
  ctx.removed(node, start, len);
  parent_of_text(v, node);
  if (v) v->update_now(false);
  ctx.set_selection(v, caret, bookmark());
}

void insert_text::redo(view* v, editing_ctx& ctx) {
  int len = int(text.length());
  splice_text(node, start, 0, text());
  ctx.inserted(node, start, len);
  parent_of_text(v, node);
  if (v) v->update_now(false);
  ctx.set_selection(v, bookmark(node, start + len - 1, true), bookmark());
}

// ---- replacement and space normalisation ----------------------------------------------------------

bool do_replace_text(view* v, action& a, text* t, tool::wchars chars) {
  require(t != nullptr, "pt");
  require(t->is_text(), "pt->is_text()");
  tool::handle<replace_text> rec(new replace_text());
  rec->node = t;
  rec->other = tool::ustring(chars);
  a.add(rec);
  // The same swap serves the first change, undo and redo: `other` goes in with the new text and
  // comes out holding the text to return to.
  rec->exchange(v);
  return true;
}

void replace_text::exchange(view* v) {
  tool::ustring was = node->characters;
  node->characters = other;
  if (node->char_marks.length()) node->char_marks.size(text_length(node));
  other = was;
  parent_of_text(v, node);
}

// The text keeps its length, as each change swaps one character for another. Three spaces between
// letters become space, no-break space, space: the second follows a collapsible space and changes,
// and the third then follows a no-break space and stays.
bool normalize_spaces(view* v, action& a, text* t) {
  tool::ustring before = t->characters;
  int n = int(before.length());
  if (n == 0) return true;
  tool::array<char16_t> s;
  s.push(before().start, n);
  element* p = t->parent_ptr();
  bool first = p && p->first_child() == t;
  bool last = p && p->last_child() == t;
  int changed = 0;
  auto put = [&](int i, char16_t c) {
    if (s[i] != c) {
      s[i] = c;
      ++changed;
    }
  };
  for (int i = 1; i <= n - 2; ++i)
    if (is_collapsible(s[i]) && is_collapsible(s[i - 1])) put(i, NBSP);
  // White space at the very start or end of the parent would collapse away, so it becomes a
  // no-break space there.
  if (is_collapsible(s[n - 1]) && last) put(n - 1, NBSP);
  if (is_collapsible(s[0]) && first) put(0, NBSP);
  // Runs after the edges are set, since it depends on the character before. In a first child
  // holding two spaces and "b", the first pass changes the second space, the edge rule the first,
  // and this pass turns the second back: no-break space, space, "b".
  for (int i = 1; i <= n - 2; ++i)
    if (s[i] == NBSP && !is_collapsible(s[i - 1])) put(i, u' ');
  if (!changed) {
    // An end of the text with a sibling beyond it gets an ordinary space back, tried only when the
    // passes above changed nothing.
    if (s[n - 1] == NBSP && !last) put(n - 1, u' ');
    if (s[0] == NBSP && !first) put(0, u' ');
  }
  if (changed) do_replace_text(v, a, t, s());
  return true;
}

// ---- removal -------------------------------------------------------------------------------------

bookmark do_delete_text_range(view* v, editing_ctx& ctx, action& a, text* t, int start, int end) {
  int len = text_length(t);
  // A negative or too large end means the end of the text. An empty range returns the text's end
  // position and records nothing.
  if (end < 0 || end > len) end = len;
  if (start < 0) start = 0;
  if (start >= end) return t->end_position();
  tool::handle<delete_text_range> rec(new delete_text_range());
  rec->node = t;
  // Copied before the splice and the normalisation, so undo can put back the characters as they
  // were.
  rec->removed = tool::ustring(t->characters(size_t(start), size_t(end)));
  rec->start = start;
  rec->end = end;
  a.add(rec);
  splice_text(t, start, end - start, tool::wchars());
  t->char_marks.clear();
  ctx.removed(t, start, end - start);
  if (collapses_white_space(v, t)) normalize_spaces(v, a, t);
  if (element* p = t->parent_ptr()) queue_changed(v, p);
  int now = text_length(t);
  return start < now ? bookmark(t, start, false) : bookmark(t, now - 1, true);
}

void delete_text_range::undo(view* v, editing_ctx& ctx) {
  splice_text(node, start, 0, removed());
  ctx.inserted(node, start, int(removed.length()));
  if (element* p = node->parent_ptr()) queue_changed(v, p);
}

void delete_text_range::redo(view* v, editing_ctx& ctx) {
  splice_text(node, start, int(removed.length()), tool::wchars());
  node->char_marks.clear();
  ctx.removed(node, start, int(removed.length()));
  if (element* p = node->parent_ptr()) queue_changed(v, p);
}

namespace {

// Grows [start, end) over the white space beside it in the direction of the removal; true when it
// grew.
bool extend_over_white(view* v, const text* t, int& start, int& end, bool forward) {
  // Grows in one direction only. A forward removal of "b" in "ab  cd" takes [1, 4) instead of [1,
  // 2), and the injected no-break space leaves "a", no-break space, "cd".
  if (!collapses_white_space(v, t)) return false;
  tool::wchars s = t->chars();
  int s0 = start, e0 = end;
  if (forward)
    while (end < int(s.length) && is_white(s[size_t(end)])) ++end;
  else
    while (start > 0 && is_white(s[size_t(start - 1)])) --start;
  return start != s0 || end != e0;
}

// Where the caret goes after a removal at `start`.
bookmark caret_after_removal(text* t, int start, bool forward, bool nbsp) {
  // After a backward removal the caret stands behind the injected no-break space, after a forward
  // one before it.
  if (start < text_length(t)) return bookmark(t, start, forward ? false : nbsp);
  return t->end_position();
}

// Removes [start, end), putting one no-break space in the place of a removed run of white space.
tool::ustring cut_chars(editing_ctx& ctx, text* t, int start, int end, bool nbsp) {
  tool::ustring gone(t->characters(size_t(start), size_t(end)));
  splice_text(t, start, end - start, tool::wchars());
  t->char_marks.clear();
  if (nbsp) {
    char16_t sp = NBSP;
    splice_text(t, start, 0, tool::wchars(&sp, 1));
  }
  ctx.removed(t, start, end - start);
  return gone;
}

}  // namespace

bookmark do_remove_chars(view* v, editing_ctx& ctx, action& a, text* t, int start, int end, bool forward) {
  if (!t || start < 0 || start >= end || end > text_length(t)) return bookmark();
  // Tested before the range grows over white space. A removal that reaches both ends only by
  // growing still leaves the no-break space, so the node does not become empty.
  if (start == 0 && end == text_length(t)) return remove_node_and_collapse(v, ctx, a, t, !forward);
  tool::handle<remove_chars> rec;
  if (forward)
    rec = new remove_char_forward();
  else
    rec = new remove_char_backward();
  rec->node = t;
  rec->nbsp_injected = extend_over_white(v, t, start, end, forward);
  rec->start = start;
  rec->removed = cut_chars(ctx, t, start, end, rec->nbsp_injected);
  a.add(rec);
  refresh_block_of(v, t);
  return caret_after_removal(t, start, forward, rec->nbsp_injected);
}

void remove_chars::undo(view* v, editing_ctx& ctx) {
  // The injected space has to go first, since the removed characters return to the same place.
  if (nbsp_injected) splice_text(node, start, 1, tool::wchars());
  splice_text(node, start, 0, removed());
  ctx.inserted(node, start, int(removed.length()));
  if (element* p = node->parent_ptr()) queue_changed(v, p);
}

void remove_chars::redo(view* v, editing_ctx& ctx) {
  cut_chars(ctx, node, start, start + int(removed.length()), nbsp_injected);
  if (element* p = node->parent_ptr()) queue_changed(v, p);
}

// A forward removal keeps its start, because the following characters move up to it. Once a
// no-break space stands there the run ends, as the next character is no longer the original text.
bool remove_char_forward::can_merge(const text* n, int s, int e) const {
  return n == node.ptr() && e - s == 1 && s == start && !nbsp_injected;
}

// A backward run moves left: after removing [3, 4), the next range that fits is [2, 3), whose end
// is the recorded start.
bool remove_char_backward::can_merge(const text* n, int s, int e) const {
  return n == node.ptr() && e - s == 1 && e == start && !nbsp_injected;
}

namespace {
// The range check of a new removal, and a range that would remove the whole text (which takes the
// node away instead and adds no record of this kind).
bool continues_in(const text* t, int start, int end) {
  return t && start >= 0 && start < end && end <= text_length(t) && !(start == 0 && end == text_length(t));
}
}  // namespace

bool remove_char_forward::continue_removal(view* v, editing_ctx& ctx, text* n, int s, int e, bookmark& pos) {
  if (!continues_in(n, s, e) || n != node.ptr() || s != start) return false;
  require(!nbsp_injected, "!nbsp_injection");
  bool grew = extend_over_white(v, n, s, e, true);
  removed += cut_chars(ctx, n, s, e, grew);
  nbsp_injected = grew;
  refresh_block_of(v, n);
  pos = caret_after_removal(n, start, true, grew);
  return true;
}

bool remove_char_backward::continue_removal(view* v, editing_ctx& ctx, text* n, int s, int e, bookmark& pos) {
  if (!continues_in(n, s, e) || n != node.ptr() || e != start) return false;
  bool grew = extend_over_white(v, n, s, e, false);
  tool::ustring gone = cut_chars(ctx, n, s, e, grew);
  // Earlier characters go in front. Removing "d" and then "c" from "abcd" gives "cd" with start 2,
  // which undo can insert in one piece.
  gone += removed;
  removed = gone;
  start = s;
  nbsp_injected = nbsp_injected || grew;
  refresh_block_of(v, n);
  pos = caret_after_removal(n, start, false, grew);
  return true;
}

// ---- emptied nodes -------------------------------------------------------------------------------

bookmark remove_node_and_collapse(view* v, editing_ctx& ctx, action& a, node* n, bool backward) {
  // The handle keeps the node alive after it leaves the tree. The loop ends at the editing root,
  // which is never deleted here.
  tool::handle<node> cur(n);
  bookmark candidate;
  auto settle = [&]() {
    if (candidate.node && candidate.node->is_text()) normalize_spaces(v, a, static_cast<text*>(candidate.node.ptr()));
    return candidate;
  };
  while (cur && cur.ptr() != ctx.root()) {
    tool::handle<element> p(cur->parent_ptr());
    require(p != nullptr, "p");
    node* beside = backward ? cur->previous_sibling() : cur->next_sibling();
    // Taken before the deletion, while the node still has its siblings. Without a sibling on that
    // side the parent's start is used.
    candidate = beside ? (backward ? beside->end_position() : beside->start_position()) : p->start_position();
    do_delete_node(v, ctx, a, cur);
    // Content left in the parent ends the climb. When a paragraph holds only a bold "x", removing
    // the "x" empties the bold element, which goes next; the paragraph, a block, then receives an
    // empty text.
    if (!has_no_content(p)) return settle();
    if (is_block_like(v, p)) {
      // An emptied block keeps an empty text for the caret to stand in.
      tool::handle<text> empty(new text(tool::wchars()));
      do_insert_node(v, ctx, a, p, p->children.length(), empty);
      return bookmark(empty, 0, false);
    }
    if (keeps_box_when_empty(v, p)) return p->start_position();
    cur = tool::handle<node>(p.ptr());
  }
  return settle();
}


// "a", CR, LF, "b", LF gives "a", "b" and an empty line: the LF after a CR is skipped, and the
// rest after the last break is pushed even when empty.
tool::array<tool::ustring> split_text_lines(tool::wchars s) {
  tool::array<tool::ustring> lines;
  size_t start = 0;
  for (size_t i = 0; i < s.length; ++i) {
    if (s[i] != u'\r' && s[i] != u'\n') continue;
    lines.push(tool::ustring(s.sub(start, i)));
    if (s[i] == u'\r' && i + 1 < s.length && s[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  lines.push(tool::ustring(s.sub(start, s.length)));
  return lines;
}

}  // namespace html::behavior
