// Range: a pair of text positions with the engine's character marks (range_class.cpp).
#pragma once
#include "base/resource.h"
#include "dom/node.h"
#include "quickjs.h"
#include "xdomjs/script_class.h"

namespace qjs {

class range : public tool::resource {
 public:
  html::bookmark start, end;
};

extern script_class range_class;

// A new Range object over the range (one reference added); null for none.
JSValue wrap_range(JSContext* ctx, range* r);
void define_range_class(JSContext* ctx, JSValueConst global);

}  // namespace qjs
