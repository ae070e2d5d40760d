// Family lists as style sheets give them (names separated by "," or ";", padded with white space)
// and the hash of the font pools' keys, shared by both rendering backends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/array.h"
#include "base/string.h"
#include "graphics/font.h"

namespace gool {

// The trimmed, non-empty items in order.
tool::array<tool::ustring> split_family_list(const tool::ustring& list);
// Items beginning with "system" (any case) stand for the system font.
bool is_system_item(const tool::ustring& item);
// MurmurHash3, x86 32-bit variant.
uint32_t murmur3_32(const void* data, size_t length, uint32_t seed);

}  // namespace gool
