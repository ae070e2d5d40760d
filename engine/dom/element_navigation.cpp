// Element navigation: children, siblings, parent walks, searches and the layout-children visits.
#include "dom/attribute_names.h"
#include "dom/element.h"

namespace html {

// An element does not contain itself, since the test is not inclusive.
bool element::contains(const node* n) const { return n && n->is_inside(this, false); }

// ---- parent walks ------------------------------------------------------------------------------

element* element::parent_element() const {
  // The layout parent wins over the tree parent where one is set. Walks through this method can
  // therefore take a different route from walks through parent_ptr.
  element* lp = layout_parent_ptr();
  return lp ? lp : parent_ptr();
}

// Starts at the parent, so the element itself is not a candidate, and gives null when no ancestor
// qualifies.
element* element::block_container_ancestor(view* v) const {
  for (element* e = parent_element(); e; e = e->parent_element())
    if (e->is_block_container(v)) return e;
  return nullptr;
}

// Unlike block_container_ancestor, this one tests the element itself first, follows tree parents
// only and falls back to the topmost element, so the result is not null.
element* element::block_container_of(view* v) const {
  element* e = const_cast<element*>(this);
  for (;;) {
    if (e->is_block_container(v)) return e;
    element* p = e->parent_ptr();
    if (!p) return e;
    e = p;
  }
}

element* element::block_parent(bool through_layout) const {
  element* e = const_cast<element*>(this);
  while (!e->is_block()) {
    // The tree parent is tested even when the walk goes through layout parents. An element without
    // one ends the walk and is returned although it is not a block.
    element* dom_parent = e->parent_ptr();
    if (!dom_parent) return e;
    e = through_layout ? e->parent_element() : dom_parent;
  }
  return e;
}

element* element::block_or_row_parent(bool through_layout) const {
  element* e = const_cast<element*>(this);
  // The same walk as block_parent, but it also stops at an element whose children are cells, such
  // as a row that is not itself a block.
  while (!e->is_block() && !e->children_are_cells()) {
    element* dom_parent = e->parent_ptr();
    if (!dom_parent) return e;
    e = through_layout ? e->parent_element() : dom_parent;
  }
  return e;
}

bool element::is_inside(const element* e, bool inclusive) const {
  if (!e) return false;
  if (inclusive && e == this) return true;
  for (const element* cur = this;;) {
    // Attachment is checked at each step, so a walk that meets an unattached node answers false
    // before reaching any ancestor above it.
    if (!cur->is_attached()) return false;
    cur = cur->parent_ptr();
    if (!cur) return false;
    if (cur == e) return true;
  }
}

// Brings the index into the child list. With three children, -2 becomes 0 before, 5 becomes 2
// after, and 1 keeps its own side. With no children an index of 0 or more becomes -1 after.
void element::normalize_position(bookmark& pos) const {
  int32_t i = pos.index();
  int32_t count = children.length();
  if (i < 0) {
    pos.pos = 0;
    pos.after = false;
  } else if (i < count) {
    pos.pos = i;
  } else {
    pos.pos = count - 1;
    pos.after = true;
  }
}

element* element::ui_parent(view* v) const {
  if (!is_attached()) return nullptr;
  // A popup belongs to the element that opened it, as far as the view knows one. Otherwise the
  // tree parent is used.
  if ((state & state_bits::POPUP) && parent_element() && v)
    if (element* owner = v->find_popup_owner(const_cast<element*>(this))) return owner;
  return parent_ptr();
}

element* element::ui_layout_parent(view* v) const {
  if (!parent_ptr()) return nullptr;
  if ((state & state_bits::POPUP) && parent_element() && v)
    if (element* owner = v->find_popup_owner(const_cast<element*>(this))) return owner;
  // Differs from ui_parent in its fallback, which prefers the layout parent over the tree parent.
  return parent_element();
}

bool element::is_ui_ancestor(view* v, const element* e, bool inclusive) const {
  if (!e) return false;
  // Steps past the starting point go through ui_parent, so a popup on the way leads to its owner
  // and the owner's ancestors count too.
  for (const element* cur = inclusive ? this : parent_element(); cur; cur = cur->ui_parent(v))
    if (cur == e) return true;
  return false;
}

element* element::sized_block_ancestor() const {
  element* e = const_cast<element*>(this);
  for (;;) {
    // A popup ends the walk even without a size. If nothing qualifies, the topmost element is
    // returned, so callers should not rely on a positive width and height.
    if ((e->is_block() && e->has_layout() && e->layout->width > 0 && e->layout->height > 0) ||
        (e->state & state_bits::POPUP))
      return e;
    element* p = e->parent_ptr();
    if (!p) return e;
    e = p;
  }
}

// Does not answer with the element itself: the question goes up to the parent, and the topmost
// element gives null.
element* element::table_of() const {
  element* p = parent_ptr();
  return p ? p->table_of() : nullptr;
}

element* element::table_cell_of() const {
  // The search begins with the element itself, so a cell is its own answer.
  for (element* e = const_cast<element*>(this); e; e = e->parent_ptr())
    if (e->is_table_cell()) return e;
  return nullptr;
}

// ---- children ----------------------------------------------------------------------------------

namespace {
// Comments and blank text, such as the line breaks between tags, do not count as content.
bool is_significant(const node* n) { return n && !n->is_comment() && !(n->is_text() && n->is_blank()); }
}  // namespace

node* element::first_significant_child() const {
  for (const tool::handle<node>& c : children)
    if (is_significant(c.ptr())) return c.ptr();
  return nullptr;
}

node* element::last_significant_child() const {
  // Testing before decrementing visits the last index down to 0 and does nothing for an empty
  // list.
  for (int i = children.length(); i-- > 0;)
    if (is_significant(children[i].ptr())) return children[i].ptr();
  return nullptr;
}

element* element::first_element_child() const {
  for (const tool::handle<node>& c : children)
    if (element* e = as_element(c.ptr())) return e;
  return nullptr;
}

element* element::last_element_child() const {
  for (int i = children.length(); i-- > 0;)
    if (element* e = as_element(children[i].ptr())) return e;
  return nullptr;
}

element* element::next_element_sibling() const {
  element* p = parent_ptr();
  return p ? p->element_child_after(this) : nullptr;
}

element* element::previous_element_sibling() const {
  element* p = parent_ptr();
  return p ? p->element_child_before(this) : nullptr;
}

element* element::element_child_after(const node* child) const {
  // An index of -1 marks a node that is in no child list. The child must belong to this element,
  // since only its index is used here.
  if (!child || child->index == -1) return nullptr;
  for (int i = child->index + 1, n = children.length(); i < n; ++i)
    if (element* e = as_element(children[i].ptr())) return e;
  return nullptr;
}

element* element::element_child_before(const node* child) const {
  if (!child || child->index >= children.length()) return nullptr;
  // An index of -1 or 0 ends the loop at once, so a first or unlisted child gives null.
  for (int i = child->index; i-- > 0;)
    if (element* e = as_element(children[i].ptr())) return e;
  return nullptr;
}

// Counts through the number of the last element child. Text, element, text, element gives a last
// index of 1 and so a count of 2.
int element::element_child_count() const {
  element* last = last_element_child();
  return last ? last->element_index() + 1 : 0;
}

element* element::nth_element_child(int n) const {
  if (n < 0) return nullptr;
  // The stored numbers may be stale, so they are renewed before being compared. The scan can start
  // at child n, because n elements must come before the wanted one and it cannot sit any earlier.
  number_element_children();
  for (int i = n, count = children.length(); i < count; ++i)
    if (element* e = as_element(children[i].ptr()); e && e->element_index_ == n) return e;
  return nullptr;
}

// ---- search ------------------------------------------------------------------------------------

element* element::find_by_id(tool::wchars id, bool check_self, bool skip_documents) const {
  if (check_self) {
    // Going through the index keeps a missing id apart from an empty one: an element without the
    // attribute does not match empty text.
    int i = attributes.index_of(ATTR_ID);
    if (i >= 0 && attributes.at(i).value() == id) return const_cast<element*>(this);
  }
  for (const tool::handle<node>& c : children) {
    element* e = as_element(c.ptr());
    if (!e || (skip_documents && e->is_document())) continue;
    if (element* found = e->find_by_id(id, true, skip_documents)) return found;
  }
  return nullptr;
}

element* element::find_by_tag(uint32_t tag_id, bool check_self, bool skip_documents) const {
  // The two highest ids are looked up as tag 0.
  if (tag_id >= 0xFFFFFFFEu) tag_id = 0;
  if (check_self && tag == tag_id) return const_cast<element*>(this);
  for (const tool::handle<node>& c : children) {
    element* e = as_element(c.ptr());
    if (!e || (skip_documents && e->is_document())) continue;
    if (element* found = e->find_by_tag(tag_id, true, skip_documents)) return found;
  }
  return nullptr;
}

namespace {

bool attribute_equals(const attribute_list& list, uint32_t name, tool::wchars text) {
  int i = list.index_of(name);
  // A missing attribute equals nothing, not even empty text.
  return i >= 0 && list.at(i).value() == text;
}

// This element, its subtree when a scope is given (each child searching its own), then the parent
// with this element as the scope.
template <typename Match, typename Again>
element* search_outward(const element* self, const element* scope, const Match& match, const Again& again) {
  // With a null scope the element tests itself and then climbs, without looking at its own
  // children. Its parent is then called with this element as scope, tests itself and searches the
  // other children.
  if (match(self)) return const_cast<element*>(self);
  if (scope)
    for (const tool::handle<node>& c : self->children) {
      element* e = as_element(c.ptr());
      // The scope is the branch the search came from and has already been covered, so it is not
      // searched twice.
      if (!e || e == scope) continue;
      // Passing the child as its own scope confines the call to that subtree: its children are
      // searched, and the test below stops it from climbing back here.
      if (element* found = again(e, e)) return found;
    }
  element* p = self->parent_ptr();
  // Only a call whose scope differs from the element goes on upward, which keeps the search from
  // bouncing between parent and child.
  return p && self != scope ? again(p, self) : nullptr;
}

}  // namespace

element* element::find_by_for(tool::wchars text, const element* scope) const {
  auto match = [text](const element* e) { return attribute_equals(e->attributes, ATTR_FOR, text); };
  auto again = [text](const element* e, const element* s) { return e->find_by_for(text, s); };
  return search_outward(this, scope, match, again);
}

element* element::find_by_id_or_name(tool::wchars text, const element* scope, bool with_name) const {
  auto match = [text, with_name](const element* e) {
    return attribute_equals(e->attributes, ATTR_ID, text) ||
           (with_name && attribute_equals(e->attributes, ATTR_NAME, text));
  };
  // The choice of matching names travels with each further call, so the whole search uses the same
  // rule.
  auto again = [text, with_name](const element* e, const element* s) {
    return e->find_by_id_or_name(text, s, with_name);
  };
  return search_outward(this, scope, match, again);
}

// ---- layout children ---------------------------------------------------------------------------

// Once a layout class took the element its record holds the layout children, generated boxes
// included; the list is read by index and each box held while it is offered.
bool element::for_each_layout_child(const element_visitor& fn) const {
  if (block_layout_data* bl = tool::type_cast<block_layout_data>(layout.ptr()); bl && bl->flow) {
    // The length is read again on each turn, so a callback may shorten the list. A callback that
    // returns true ends the visit, and that result is passed on.
    for (int i = 0; i < bl->layout_children.length(); ++i) {
      tool::handle<element> box(bl->layout_children[i]);
      if (box && fn(box)) return true;
    }
    return false;
  }
  // Before a layout class takes the element, just the generated before and after boxes are
  // offered. Ordinary children are not visited.
  if (element* b = before_element())
    if (fn(b)) return true;
  if (element* a = after_element())
    if (fn(a)) return true;
  return false;
}

bool element::for_each_layout_child_backward(const element_visitor& fn) const {
  if (block_layout_data* bl = tool::type_cast<block_layout_data>(layout.ptr()); bl && bl->flow) {
    // Goes from the end, so boxes a callback removes behind the current index do not shift the
    // ones still to come.
    for (int i = bl->layout_children.length(); i-- > 0;) {
      tool::handle<element> box(bl->layout_children[i]);
      if (box && fn(box)) return true;
    }
    return false;
  }
  if (element* a = after_element())
    if (fn(a)) return true;
  if (element* b = before_element())
    if (fn(b)) return true;
  return false;
}

element* element::first_layout_child() const {
  element* first = nullptr;
  // Returning true on the first box stops the visit there.
  for_each_layout_child([&](element* e) {
    first = e;
    return true;
  });
  return first;
}

element* element::last_layout_child() const {
  element* last = nullptr;
  for_each_layout_child_backward([&](element* e) {
    last = e;
    return true;
  });
  return last;
}

// The order comes from the parent's layout record, not from its child list, so it can differ from
// next_element_sibling.
element* element::next_layout_sibling() const {
  element* pe = parent_element();
  return pe && pe->layout ? pe->layout->next_layout_sibling(this) : nullptr;
}

element* element::previous_layout_sibling() const {
  element* pe = parent_element();
  return pe && pe->layout ? pe->layout->previous_layout_sibling(this) : nullptr;
}

}  // namespace html
