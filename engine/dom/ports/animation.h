// Implemented by: engine/paint/
// Animators of an element; the painting and animation subsystem implements them.
#pragma once
#include "base/resource.h"

namespace html {

// The base of every animator. An element's running animators form a chain from its handle.
class animation : public tool::resource {};

}  // namespace html
