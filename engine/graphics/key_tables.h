// Translation between keyboard scan codes (set 1, 0x100 added for extended keys) and the engine's
// key codes: printable keys by their ASCII code, the others from 256 up.
#pragma once
#include <cstdint>

namespace gool {

inline constexpr int SCAN_CODE_COUNT = 512;
inline constexpr int KEY_CODE_COUNT = 349;

// 0 means no key, or no scan code.
extern int16_t key_by_scan_code[SCAN_CODE_COUNT];
extern int16_t scan_code_by_key[KEY_CODE_COUNT];

// Fills both tables; a key with two scan codes maps back to the higher one.
void build_key_tables();

}  // namespace gool
