// The native iterators handed to scripts as Iterator objects, and the node iterator of
// Document.createNodeIterator (node_lists.cpp).
#pragma once
#include "base/resource.h"
#include "dom/node.h"
#include "quickjs.h"
#include "xdomjs/script_class.h"

namespace qjs {

// A native iterator: each next makes a new result object with either `value` or `done`.
class iterator : public tool::resource {
 public:
  virtual JSValue next(JSContext* ctx) = 0;
};

extern script_class iterator_class;
extern script_class node_iterator_class;

// A new Iterator object over the iterator (one reference added).
JSValue wrap_iterator(JSContext* ctx, iterator* it);
// A new NodeIterator over the nodes below the root; a mask of -1 shows every kind.
JSValue new_node_iterator(JSContext* ctx, html::node* root, int32_t mask, JSValueConst filter);

}  // namespace qjs
