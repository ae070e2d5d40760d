// Family lists as style sheets give them: names separated by "," or ";", padded with white space.
#pragma once

#include "base/array.h"
#include "base/string.h"

namespace d2d {

// The trimmed, non-empty items in order.
tool::array<tool::ustring> split_family_list(const tool::ustring& list);
// Items beginning with "system" (any case) stand for the system font.
bool is_system_item(const tool::ustring& item);

}  // namespace d2d
