/*
 * Visits the elements and blocks under a range or selection, and answers the editor's formatting
 * questions from those visits. The element walk is the base: the selection walk runs it over the
 * selected cells or the caret range, and the block walk maps its elements to their blocks. The
 * lookups pass in visitors that climb from a visited element towards a limit and stop the walk
 * once they have an answer. The span commands combine such a lookup with the editor's pending
 * formats, which stand for changes not yet in the tree, before they call the editor to apply or
 * remove a span.
 */
#include "editing/selection_walks.h"
#include "dom/bookmark.h"
#include "editing/editing_ctx.h"
#include "editing/range_ops.h"
#include "editing/richtext_ctl.h"
#include "style/selectors/selector_query.h"

namespace html::behavior {

namespace {

// The next node in document order, entering children first; null past the last.
node* walk_next_node(node* n, bool enter) {
  // With enter false the children are not descended into, which is how a visitor's skip request
  // takes effect.
  if (enter)
    if (element* e = as_element(n))
      if (e->children.length()) return e->children[0];
  return next_node(n, nullptr);
}

// The first node that starts after the position.
node* first_node_after(const bookmark& s) {
  element* e = as_element(s.node);
  if (!e) return next_node(s.node, nullptr);
  // In an element the position counts children: index 1 with the after flag gives 2, so
  // children[2] comes next. A position behind the last child continues past the element, and one
  // in a text continues past that text.
  int k = s.index() + int(s.after);
  if (k >= 0 && k < e->children.length()) return e->children[k];
  return next_node(e, nullptr);
}

bool tag_in(tool::slice<uint32_t> tags, uint32_t t) {
  for (uint32_t x : tags)
    if (x == t) return true;
  return false;
}

bool contains_any(tool::slice<uint32_t> list, tool::slice<uint32_t> tags) {
  for (uint32_t t : tags)
    for (uint32_t x : list)
      if (x == t) return true;
  return false;
}

}  // namespace

bool walk_range_elements(const bookmark& s_in, const bookmark& e_in, const element_visitor& visit) {
  if (!s_in.valid() || !e_in.valid()) return false;
  bookmark s = s_in, e = e_in;
  // The ends may come in either order, so callers can pass caret and anchor as they are.
  if (is_after(s, e)) std::swap(s, e);
  element* last = s.node->element_or_parent();
  if (!last) return false;
  bool skip = false;
  // The element holding the start is visited even when the range is collapsed; the check below
  // then ends the walk.
  if (visit(last, skip)) return true;
  node* n = skip ? next_node(last, nullptr) : first_node_after(s);
  // Skipping the first element moves the start to its end, so a range lying wholly inside it
  // finishes here.
  if (skip) s = last->end_position();
  if (is_not_before(s, e)) return false;
  while (n && is_before(n->start_position(), e)) {
    element* el = as_element(n);
    bool skip_children = false;
    if (el) {
      if (visit(el, skip_children)) return true;
      last = el;
    }
    n = walk_next_node(n, !skip_children);
  }
  // The end's holder is compared only with the last element visited. If a child was visited in
  // between, the holder can be visited a second time, so visitors have to tolerate repeats.
  element* holder = e.node->element_or_parent();
  bool ignored = false;
  return holder && holder != last && visit(holder, ignored);
}

bool walk_selection_elements(view* v, htmlarea_ctl& area, const element_visitor& visit) {
  selection_ctx* sel = area.selection_context();
  if (!sel) return false;
  // A single selected cell does not count as a block of cells and is handled through caret and
  // anchor below.
  if (sel->update_type(v) == SELECTION_CELLS && sel->selected_cells.length() > 1) {
    for (const tool::handle<element>& cell : sel->selected_cells)
      if (walk_range_elements(cell->start_position(), cell->end_position(), visit)) return true;
    return false;
  }
  return walk_range_elements(area.caret(), area.anchor(), visit);
}

element* enclosing_block(view* v, editing_ctx& x, node* n) {
  element* r = x.root();
  for (element* e = n ? n->element_or_parent() : nullptr; e; e = e->parent_ptr()) {
    // The root is tested before the block check, so it is not returned even when it is block-like
    // itself.
    if (e == r) return nullptr;
    if (is_block_like(v, e)) return e;
  }
  return nullptr;
}

bool walk_range_blocks(view* v, editing_ctx& x, const bookmark& s, const bookmark& e, const element_visitor& visit) {
  element* previous = nullptr;
  return walk_range_elements(s, e, [&](element* el, bool& skip) {
    element* b = enclosing_block(v, x, el);
    // Neighbouring elements often share a block: a paragraph with two inline spans is walked as
    // three elements that all lead to it, and the visitor is called for the first alone.
    if (!b || b == previous) return false;
    previous = b;
    return visit(b, skip);
  });
}

bool matches_attribute_set(const element* el, const attribute_list& attributes) {
  // An empty set matches any element, which pull_element_command uses to search by tag alone.
  for (int i = 0; i < attributes.size(); ++i) {
    const auto& want = attributes.at(i);
    tool::ustring have;
    if (!el->attributes.get(want.name, have)) return false;
    if (want.value.length() && !(have == want.value)) return false;
  }
  return true;
}

element* span_lookup(view* v, htmlarea_ctl& area, tool::slice<uint32_t> tags, const attribute_list& attributes) {
  element* found = nullptr;
  element* limit = area.root();
  walk_selection_elements(v, area, [&](element* el, bool&) {
    // The climb excludes the text block and the root, so a visited element that is itself the text
    // block offers no candidates.
    element* stop = text_block_of(v, el);
    for (element* p = el; p && p != stop && p != limit; p = p->parent_ptr())
      if (tag_in(tags, uint32_t(p->tag)) && matches_attribute_set(p, attributes)) {
        found = p;
        return true;
      }
    return false;
  });
  return found;
}

element* selector_lookup(view* v, htmlarea_ctl& area, tool::wchars selector) {
  element* found = nullptr;
  element* limit = area.self();
  walk_selection_elements(v, area, [&](element* el, bool&) {
    // The walk ends at the first visited element that has a match on itself or above it, so the
    // result belongs to the earliest part of the selection that has one.
    found = closest_element_inclusive(limit, el, selector);
    return found != nullptr;
  });
  return found;
}

bool selector_collect(view* v, htmlarea_ctl& area, tool::wchars selector, tool::array<tool::handle<element>>& out) {
  element* limit = area.self();
  walk_selection_elements(v, area, [&](element* el, bool&) {
    element* m = closest_element_inclusive(limit, el, selector);
    // Several visited elements can share one matching ancestor, so a match already in the list is
    // not added again. Entries the caller left in the list are kept and count towards the result.
    if (m && out.index_of(tool::handle<element>(m)) < 0) out.push(tool::handle<element>(m));
    return false;
  });
  return out.length() > 0;
}

int32_t block_state(view* v, richtext_ctl& editor, tool::slice<uint32_t> tags, const attribute_list& attributes) {
  element* first_container = nullptr;
  int32_t state = BLOCK_STATE_NONE;
  // The walk ends at whichever comes first, a block with a match or a block in a second container.
  // The climb from a block stops below its container, so a match on the container itself does not
  // count.
  walk_range_blocks(v, editor, editor.caret(), editor.anchor(), [&](element* b, bool&) {
    element* container = editor.block_of_node(v, b->parent_ptr());
    if (!first_container)
      first_container = container;
    else if (container != first_container) {
      state = BLOCK_STATE_MIXED;
      return true;
    }
    for (element* p = b; p && p != container; p = p->parent_ptr())
      if (tag_in(tags, uint32_t(p->tag)) && matches_attribute_set(p, attributes)) {
        state = BLOCK_STATE_IN_EFFECT;
        return true;
      }
    return false;
  });
  return state;
}

bool pending_apply_contains(const richtext_ctl& editor, tool::slice<uint32_t> tags) {
  return contains_any(editor.pending_apply(), tags);
}

bool pending_removal_contains(const richtext_ctl& editor, tool::slice<uint32_t> tags) {
  // The pending removals are a list of tag lists; one shared tag in any of them is enough.
  for (int i = editor.pending_removal.length(); i-- > 0;)
    if (contains_any(editor.pending_removal[i](), tags)) return true;
  return false;
}

int32_t span_state(richtext_ctl& editor, view* v, tool::slice<uint32_t> tags, const attribute_list& attributes) {
  // Pending formats override the tree: with no span found, a pending apply gives 1; with a span
  // found, a pending removal gives 0.
  if (!span_lookup(v, editor, tags, attributes)) return pending_apply_contains(editor, tags) ? 1 : 0;
  return pending_removal_contains(editor, tags) ? 0 : 1;
}

bool apply_span_command(view* v, richtext_ctl& editor, uint32_t tag, const attribute_list& attributes) {
  tool::slice<uint32_t> one(&tag, 1);
  // A matching span is removed first, so the new one is not laid over it. The result is that of
  // the apply step alone.
  if (span_lookup(v, editor, one, attributes)) editor.remove_spans(v, one, attributes);
  return editor.apply_span(v, tag, attributes);
}

bool toggle_span_command(view* v, richtext_ctl& editor, tool::slice<uint32_t> tags, const attribute_list& attributes) {
  // Pending formats matter only at a collapsed caret. A pending apply is cancelled by removing; a
  // pending removal means the span still surrounds the caret but is switched off, so the toggle
  // must apply it and skip the lookup, which would find that span and remove it again.
  bool collapsed = editor.caret().valid() && !differs(editor.caret(), editor.anchor());
  bool apply_now = false;
  if (collapsed) {
    if (pending_apply_contains(editor, tags)) return editor.remove_spans(v, tags, attributes);
    apply_now = pending_removal_contains(editor, tags);
  }
  if (!apply_now && span_lookup(v, editor, tags, attributes)) return editor.remove_spans(v, tags, attributes);
  // Several tags can count as the same format when looking, but the first is the one applied.
  return editor.apply_span(v, tags.length ? tags[0] : uint32_t(-1), attributes);
}

bool pull_element_command(view* v, richtext_ctl& editor, uint32_t tag) {
  element* n = span_lookup(v, editor, tool::slice<uint32_t>(&tag, 1), attribute_list());
  return n && editor.pull_element(v, n);
}

}  // namespace html::behavior
