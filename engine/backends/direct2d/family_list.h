// Family lists as style sheets give them: the shared helpers of the graphics core.
#pragma once

#include "graphics/font_keys.h"

namespace d2d {

using gool::is_system_item;
using gool::split_family_list;

}  // namespace d2d
