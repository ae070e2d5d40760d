// Text positions: stepping through nodes, document order, and the walkers built on them.
#include "dom/bookmark.h"
#include "base/utf.h"
#include "dom/element.h"
#include "dom/tag_table.h"
#include "dom/text.h"

namespace html {

// ---- positions of a node -----------------------------------------------------------------------

bookmark node::start_position() const { return bookmark(const_cast<node*>(this), 0, false); }
// Only the after flag tells a plain node's start from its end; the index is 0 in both.
bookmark node::end_position() const { return bookmark(const_cast<node*>(this), 0, true); }
bool node::is_at_start(const bookmark& pos) const { return pos.index() == 0 && !pos.after; }
bool node::is_at_end(const bookmark& pos) const { return pos.after; }

// A plain node has no inside: a step leaves it.
bool node::step_forward(bookmark& pos, char16_t& passed) const {
  passed = 0;
  pos = position_before(true);
  return true;
}

bool node::step_backward(bookmark& pos, char16_t& passed) const {
  passed = 0;
  pos = position_before(false);
  return true;
}

// For "abc" this is index 2 with the after flag set. Empty text has no last character, so its
// start also serves as its end.
bookmark text::end_position() const {
  int32_t n = int32_t(characters.length());
  return n ? bookmark(const_cast<text*>(this), n - 1, true) : start_position();
}

bool text::is_at_start(const bookmark& pos) const { return pos.index() + int(pos.after) < 1; }
// Index plus flag counts the characters lying before the position: in "abc", index 2 with after
// gives 3, the full length.
bool text::is_at_end(const bookmark& pos) const {
  return pos.index() + int(pos.after) >= int32_t(characters.length());
}

// Each character has a position before it and one after it, and only crossing between those two
// passes it. In "ab" the steps go from before a to after a (passing a), to before b, to after b
// (passing b), then out of the node, so no character is reported twice.
bool text::step_forward(bookmark& pos, char16_t& passed) const {
  passed = 0;
  int32_t n = int32_t(characters.length());
  int32_t k = pos.index();
  if (!pos.after) {
    if (k >= 0 && k < n) {
      passed = characters[size_t(k)];
      pos = bookmark(const_cast<text*>(this), k, true);
    } else {
      // Empty text, or an index outside the characters, has nothing to pass, so the step leaves
      // the node.
      pos = position_before(true);
    }
  } else if (k + 1 >= n) {
    pos = position_before(true);
  } else {
    pos = bookmark(const_cast<text*>(this), k + 1, false);
  }
  return true;
}

// The mirror of step_forward: crossing from after a character to before it passes it, and moving
// on to the previous character's after side passes nothing.
bool text::step_backward(bookmark& pos, char16_t& passed) const {
  passed = 0;
  int32_t n = int32_t(characters.length());
  int32_t k = pos.index();
  if (pos.after) {
    if (k >= 0 && k < n) {
      passed = characters[size_t(k)];
      pos = bookmark(const_cast<text*>(this), k, false);
    } else {
      pos = position_before(false);
    }
  } else if (k <= 0) {
    pos = position_before(false);
  } else {
    pos = bookmark(const_cast<text*>(this), k - 1, true);
  }
  return true;
}

// An element's index names a child, with a position on either side of it. Without children the end
// is index 0 with the after flag.
bookmark element::end_position() const {
  int32_t n = children.length();
  return bookmark(const_cast<element*>(this), n > 0 ? n - 1 : 0, true);
}

bool element::is_at_start(const bookmark& pos) const { return pos.index() == 0 && !pos.after; }
bool element::is_at_end(const bookmark& pos) const {
  int32_t n = children.length();
  return pos.after && pos.index() == (n > 0 ? n - 1 : 0);
}

bool element::is_atomic() const {
  return tag::model(int(tag)) == tag::MODEL_ATOMIC_INLINE || tag::content_kind(int(tag)) == tag::KIND_EMPTY;
}

bool element::step_forward(bookmark& pos, char16_t& passed) const {
  passed = 0;
  int32_t n = children.length();
  if (is_stepped_as_unit()) {
    // Children of such an element are never entered: a forward step from anywhere else in it goes
    // to its end, and from the end it goes out.
    pos = is_at_end(pos) ? position_before(true) : end_position();
    return true;
  }
  if (!pos.after) {
    int32_t i = pos.index();
    // From before child i the walk goes into that child; where there is no child it crosses to the
    // element's own end.
    pos = i >= 0 && i < n ? children[i]->start_position() : end_position();
    return true;
  }
  // An undefined position counts as 0 here, so the step looks for child 1.
  int32_t i = pos.pos == UNDEFINED_POS ? 1 : pos.pos + 1;
  if (i >= 0 && i < n) {
    pos = bookmark(const_cast<element*>(this), i, false);
  } else if ((flags & element_flags::SYNTHETIC) && n) {
    // an engine-made wrapper goes on with whatever follows its content
    node* next = next_node(children.last(), get_document());
    pos = next ? next->position_before(false) : bookmark();
  } else {
    pos = position_before(true);
  }
  return true;
}

bool element::step_backward(bookmark& pos, char16_t& passed) const {
  passed = 0;
  int32_t n = children.length();
  if (is_stepped_as_unit()) {
    pos = is_at_start(pos) ? position_before(false) : start_position();
    return true;
  }
  if (pos.after) {
    int32_t i = pos.index();
    // Going backward, a child is entered at its end.
    pos = i >= 0 && i < n ? children[i]->end_position() : start_position();
    return true;
  }
  // Before the first child this gives -1, as an undefined position does, and the step then leaves
  // the element.
  int32_t i = pos.pos == UNDEFINED_POS ? -1 : pos.pos - 1;
  if (i >= 0 && i < n) {
    pos = bookmark(const_cast<element*>(this), i, true);
  } else if ((flags & element_flags::SYNTHETIC) && n) {
    node* prev = previous_node(children[0], get_document());
    pos = prev ? prev->position_before(true) : bookmark();
  } else {
    pos = position_before(false);
  }
  return true;
}

// ---- bookmarks ---------------------------------------------------------------------------------

bool bookmark::valid() const {
  // Validity is asked of the tree on each call, so a position stops being valid once its node is
  // detached.
  return node && pos != UNDEFINED_POS && node->is_attached() && node->element_or_dom_parent();
}

bool bookmark::at_element_start() const { return valid() && node->is_element() && node->is_at_start(*this); }
bool bookmark::at_element_end() const { return valid() && node->is_element() && node->is_at_end(*this); }

bool bookmark::at_block_container_start(view* v) const {
  // The first test has already established that the node is an element, which the cast relies on.
  return at_element_start() && static_cast<element*>(node.ptr())->is_block_container(v);
}

bool bookmark::at_block_container_end(view* v) const {
  return at_element_end() && static_cast<element*>(node.ptr())->is_block_container(v);
}

bool bookmark::at_atomic_box_start() const {
  return at_element_start() && static_cast<element*>(node.ptr())->is_atomic();
}

bookmark bookmark::normalized() const {
  bookmark copy(*this);
  if (copy.valid()) copy.node->position_to_before(copy);
  return copy;
}

// Writes one number per node from the top of the tree down, twice its index, then the position as
// twice its index plus the after flag. The doubling leaves room between children: before child 3
// ends in 6, anything inside child 3 continues from 6, and after child 3 ends in 7.
void bookmark::path(tool::array<int32_t>& out) const {
  out.clear();
  if (!valid()) return;
  int depth = 0;
  for (const html::node* n = node; n; n = n->parent_ptr()) ++depth;
  out.size(depth + 1);
  int at = depth;
  for (const html::node* n = node; n; n = n->parent_ptr()) out[--at] = n->index * 2;
  out[depth] = index() * 2 + int(after);
}

// The first unequal number decides. When one path is the beginning of the other, the longer one
// lies inside the child that the shorter one stands before, so it comes later: 0 6 2 is after 0 6,
// but not after 0 7. Equal paths are not after each other.
bool path_is_after(tool::slice<int32_t> a, tool::slice<int32_t> b) {
  size_t n = a.length < b.length ? a.length : b.length;
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] > b[i];
  if (a.length < b.length) return b[n] < 0;
  if (b.length < a.length) return a[n] >= 0;
  return false;
}

bool is_after(const bookmark& a, const bookmark& b) {
  tool::array<int32_t> pa, pb;
  a.path(pa);
  b.path(pb);
  return path_is_after(pa(), pb());
}

// ---- walks -------------------------------------------------------------------------------------

range_iterator::range_iterator(const bookmark& start, const bookmark& end, bool forward)
    : start_(start.normalized()), end_(end.normalized()), forward_(forward) {
  done_ = !start_.valid() || !end_.valid();
  if (is_after(start_, end_)) std::swap(start_, end_);
  // Taken once, after the swap, so that each forward step needs only the path of the current
  // position.
  end_.path(end_path_);
}

bool range_iterator::next(bookmark& out) {
  // Leaving before passed_ is cleared keeps the last step's character readable after the walk has
  // ended.
  if (done_) return false;
  passed_ = 0;
  if (forward_) {
    if (!started_) {
      current_ = start_;
      started_ = true;
    } else if (current_.node) {
      // The step overwrites current_, so this handle keeps the node alive while its own method
      // runs.
      tool::handle<node> n = current_.node;
      n->step_forward(current_, passed_);
    }
    tool::array<int32_t> here;
    current_.path(here);
    // The end must lie strictly after the current position, so the forward walk gives the start
    // but not the end, and nothing at all when both are the same.
    if (!current_.valid() || !path_is_after(end_path_(), here())) {
      done_ = true;
      return false;
    }
    out = current_;
    return true;
  }
  if (!started_) {
    // The end is only the place to step from: the step below leaves it before anything is given
    // out.
    current_ = end_;
    started_ = true;
  } else if (!differs(current_, start_)) {
    done_ = true;
    return false;
  }
  tool::handle<node> n = current_.node;
  if (!n || !n->step_backward(current_, passed_) || !current_.valid()) {
    done_ = true;
    return false;
  }
  out = current_;
  return true;
}

node* previous_node(const node* n, const element* bound) {
  while (n) {
    if (node* s = n->previous_sibling()) return s;
    element* p = n->parent_ptr();
    // The bound is tested before climbing to it, so its own siblings are not considered.
    if (!p || p == bound) return nullptr;
    n = p;
  }
  return nullptr;
}

node* next_node(const node* n, const element* bound) {
  while (n) {
    if (node* s = n->next_sibling()) return s;
    element* p = n->parent_ptr();
    if (!p || p == bound) return nullptr;
    n = p;
  }
  return nullptr;
}

// Depths are levelled first: with a at depth 5 and b at depth 3, a climbs two parents, then both
// climb together until they meet. In different trees both run off the top on the same step and the
// result is null.
node* common_ancestor(node* a, node* b) {
  if (!a || !b) return nullptr;
  int da = 0, db = 0;
  for (node* n = a; n; n = n->parent_ptr()) ++da;
  for (node* n = b; n; n = n->parent_ptr()) ++db;
  for (; da > db; --da) a = a->parent_ptr();
  for (; db > da; --db) b = b->parent_ptr();
  while (a != b) {
    a = a->parent_ptr();
    b = b->parent_ptr();
  }
  return a;
}

element* element::next_in_subtree(const element* root) const {
  if (element* c = first_element_child()) return c;
  return next_after_subtree(root);
}

element* element::next_after_subtree(const element* root) const {
  // Stopping at the root before asking for its sibling keeps the walk inside the subtree; calling
  // this on the root itself gives null.
  for (const element* e = this; e && e != root; e = e->parent_ptr())
    if (element* s = e->next_element_sibling()) return s;
  return nullptr;
}

bool child_element_iterator::next(element*& out) {
  if (!parent_) return false;
  current_ = current_ ? current_->next_element_sibling() : parent_->first_element_child();
  if (!current_) {
    // Without the release, a further call would find current_ null and start again at the first
    // child.
    parent_.release();
    return false;
  }
  out = current_;
  return true;
}

bool subtree_element_iterator::next(element*& out) {
  if (!root_) return false;
  if (!current_)
    current_ = root_->first_element_child();
  else if (skip_)
    current_ = current_->next_after_subtree(root_);
  else
    current_ = current_->next_in_subtree(root_);
  // A skip holds for one step only, and one requested before the first call has no effect.
  skip_ = false;
  if (!current_) {
    root_.release();
    return false;
  }
  out = current_;
  return true;
}

bool element_walker::next(element*& out) {
  if (!root_) return false;
  for (;;) {
    current_ = current_ ? current_->next_element_sibling() : root_->first_element_child();
    if (!current_) {
      root_.release();
      return false;
    }
    // The skip test runs first, so accept is not called for an element passed over; an empty
    // function counts as no test.
    if (skip_ && skip_(context_, current_)) continue;
    if (!accept_ || accept_(context_, current_)) break;
  }
  out = current_;
  return true;
}

}  // namespace html
