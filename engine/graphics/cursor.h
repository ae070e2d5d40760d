// Mouse cursors; the graphics core builds them from images and stock shapes.
#pragma once
#include "base/resource.h"

namespace gool {

class cursor : public tool::resource {};

}  // namespace gool
