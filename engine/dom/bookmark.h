// Walks over text positions and over the nodes and elements of a tree.
#pragma once
#include <cstdint>
#include <functional>
#include "base/array.h"
#include "dom/node.h"
#include "dom/ports/text_positions.h"
#include "graphics/geom.h"

namespace html {

// The caret of a position: its text block answers for the text it lays out, an element for its
// own positions; false for an invalid position or one without a caret.
bool caret_metrics_of(view* v, const bookmark& pos, caret_metrics& out);
// The caret rectangle of the metrics (one pixel wide, at the leading edge), in the box of the
// element that answered.
gool::rect caret_rect(const caret_metrics& m);
// The caret rectangle in view coordinates; all zero without a caret.
gool::rect caret_rect_in_view(const bookmark& pos, view* v);
// The union of the character boxes of the character positions from start to end, in view
// coordinates; empty when none has a caret.
gool::rect range_rect(view* v, const bookmark& start, const bookmark& end);

// The editors' entry to caret movement: the root's move_caret (see element_caret.cpp), accepted
// only when it succeeds and lands strictly inside the root; otherwise the position is restored.
// A root not laid out yet has the view's pending updates processed first.
bool move_caret_in(view* v, element* root, bookmark& pos, uint32_t kind, gool::point p);

// The positions between two bookmarks, forward from the start or backward from the end.
class range_iterator {
 public:
  // The two ends are swapped when start lies after end; both are taken in normal form.
  range_iterator(const bookmark& start, const bookmark& end, bool forward = true);
  // The next position; false when the walk is over.
  bool next(bookmark& out);
  // The character the last step passed (0 for none), also for the step that ended the walk.
  char16_t passed() const { return passed_; }

 private:
  bookmark start_, end_, current_;
  tool::array<int32_t> end_path_;
  bool forward_;
  bool started_ = false;
  bool done_ = false;
  char16_t passed_ = 0;
};

// The sibling before (after) the node, else the one before (after) its parent, and so on, up to
// the bound: null there or at the top.
node* previous_node(const node* n, const element* bound);
node* next_node(const node* n, const element* bound);

// The deepest node holding both (either may be it); null when they are in different trees.
node* common_ancestor(node* a, node* b);

// The element children of an element, in order.
class child_element_iterator {
 public:
  explicit child_element_iterator(element* parent) : parent_(parent) {}
  bool next(element*& out);

 private:
  tool::handle<element> parent_, current_;
};

// The elements below a root in document order. skip_children() before the next call passes over
// the subtree of the element last given.
class subtree_element_iterator {
 public:
  explicit subtree_element_iterator(element* root) : root_(root) {}
  bool next(element*& out);
  void skip_children() { skip_ = true; }

 private:
  tool::handle<element> root_, current_;
  bool skip_ = false;
};

// The element children of a root that the skip function does not pass over and the accept
// function (when given) takes.
class element_walker {
 public:
  using test = std::function<bool(void* context, element*)>;
  element_walker(void* context, element* root, test accept, test skip)
      : context_(context), root_(root), accept_(std::move(accept)), skip_(std::move(skip)) {}
  bool next(element*& out);

 private:
  void* context_;
  tool::handle<element> root_, current_;
  test accept_, skip_;
};

}  // namespace html
