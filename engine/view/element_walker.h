// Walking the elements below a root in document order, skipping pruned subtrees and passing over
// rejected elements; the step functions in both directions; the disabled-state notification that
// walks a subtree; and the role tests along the parent chain that a window frame asks.
#pragma once
#include <cstdint>
#include <functional>
#include "base/string.h"
#include "dom/element.h"

namespace html {

class host_view;

// The mirror of element::next_after_subtree and element::next_in_subtree: children from the last
// to the first, each element before its children; never above the root.
element* previous_after_subtree(const element* el, const element* root);
element* previous_in_subtree(const element* el, const element* root);

class element_walker {
 public:
  using filter = std::function<bool(host_view*, element*)>;

  // An empty accept filter accepts every element; an empty prune filter prunes nothing. The root
  // itself is never yielded.
  element_walker(host_view* v, element* root, filter accept = {}, filter prune = {},
                 bool skip_children = false);

  // The next element; false at the end (the walker starts over afterwards). Filters must not
  // change the tree.
  bool next(tool::handle<element>& out);

 private:
  uint32_t state_ = 0;
  host_view* view_;
  tool::handle<element> root_;
  tool::handle<element> current_;
  filter accept_;
  filter prune_;
  bool skip_children_;
};

// "disabledstatechange" to the element and then each element of its subtree in document order;
// run from the view's posted calls.
bool deliver_disabled_change(host_view* v, element* el, int32_t reason);

// The element's "role" attribute.
tool::ustring element_role(const element* el);
// Going up from the element: the role is found before any element whose controls take mouse events.
bool has_role_before_mouse_handler(const element* el, tool::wchars role);
bool is_window_caption(const element* el);

}  // namespace html
