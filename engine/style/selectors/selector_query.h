// Element queries by selector: the first or all matching descendants of a root, and the nearest
// matching ancestor of an element.
//
// A query text may begin with "<" characters, each moving the scope one element up from the query
// root: the walk still visits only the root's descendants, but ancestor compounds may then match up
// to the wider scope, and ":root" (or a leading ">") means that scope.
#pragma once
#include <cstdint>
#include <functional>
#include "base/array.h"
#include "base/resource.h"
#include "base/slice.h"
#include "style/selectors/selector.h"

namespace html {

class element;
class view;

// The filter of the descendant walker.
class element_visitor_context {
 public:
  // Is this element a result?
  virtual bool accept(view* v, element* e) = 0;
  // Leave this element and its subtree out of the walk?
  virtual bool skip(view* v, element* e) = 0;

 protected:
  ~element_visitor_context() = default;
};

// A parsed selector group bound to a scope element. A text that does not parse is reported and
// matches nothing.
class selector_context : public element_visitor_context {
 public:
  selector_context(element* root, tool::wchars text, bool visible_only, bool descend_into_documents);

  bool accept(view* v, element* e) override;
  bool skip(view* v, element* e) override;

  selector_list selectors;
  tool::handle<element> scope;
  bool descend_into_documents;
  bool visible_only;
};

// Visits the element descendants of a root in document order (an element, then its element
// children, then its next sibling), never the root itself. It holds the root and the current
// element, so a caller may change the tree between steps.
class descendant_walker {
 public:
  static constexpr uint32_t walking = 447;

  descendant_walker(view* v, element* root, element_visitor_context& filter);
  // The next accepted element; false at the end.
  bool step(tool::handle<element>& out);

  uint32_t state = 0;  // 0 before the first step, `walking` during a walk; anything else ends it
  view* v;
  tool::handle<element> root;
  tool::handle<element> current;
  element_visitor_context& filter;
  bool skip_subtree = false;  // the next step leaves the current element's subtree
};

element* select_first_element(view* v, element* root, tool::wchars text, bool visible_only,
                              bool descend_into_documents);
// Appends every match in document order.
void select_all_elements(tool::array<tool::handle<element>>& out, view* v, element* root, tool::wchars text);
// Calls back for every match in document order until the callback answers true.
void select_elements(view* v, element* root, tool::wchars text, const std::function<bool(element*)>& callback);

// The nearest element from the start upwards (the start included, the limit excluded) that matches.
// A depth of 1 tests only the start; 0 or less searches up to the limit.
element* closest_element(element* limit, element* start, tool::wchars text, int depth);
// The same without a depth, testing the limit itself last.
element* closest_element_inclusive(element* limit, element* start, tool::wchars text);
// closest_element within the element's document; null when the element is in none.
element* find_element_by_selector(element* e, tool::wchars text, int depth);
// The first visible match of `child_text` below the base: the element itself, or its nearest
// ancestor matching `parent_text` when that is given. With no child text, the ancestor found
// (when it is not the element itself).
element* select_first_relative(view* v, element* e, tool::wchars child_text, tool::wchars parent_text);

}  // namespace html
