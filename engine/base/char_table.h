// Character classification and case mapping on code points (UTF-16 text is read as code points).
#pragma once
#include <cstdint>

namespace tool::char_table {

uint32_t to_lower(uint32_t cp);
uint32_t to_upper(uint32_t cp);

}  // namespace tool::char_table
