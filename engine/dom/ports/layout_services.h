// Implemented by: engine/layout/
// Per-element objects that the layout subsystem makes and the document core only holds.
#pragma once
#include "base/resource.h"

namespace html {

// Context of an element drawn out of flow.
class airborn_ctx : public tool::resource {};
// A block's context of left and right floats.
class floats_ctx : public tool::resource {};
// A scroll bar of an element.
class scrollbar : public tool::resource {};

}  // namespace html
