// Controls attached to elements; the controls framework implements them.
#pragma once
#include "base/resource.h"

namespace html {

// A built-in or host-supplied control. The first control of an element holds the next one, so
// the element's handle keeps the whole chain.
class ctl : public tool::resource {};

}  // namespace html
