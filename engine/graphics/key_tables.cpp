#include "graphics/key_tables.h"

#include <cstring>

namespace gool {

int16_t key_by_scan_code[SCAN_CODE_COUNT];
int16_t scan_code_by_key[KEY_CODE_COUNT];

namespace {

// Runs of consecutive scan codes and their key codes.
struct run {
  uint16_t first_scan;
  uint8_t count;
  int16_t keys[12];
};

constexpr run runs[] = {
    {0x01, 1, {256}},                                      // Escape
    {0x02, 10, {49, 50, 51, 52, 53, 54, 55, 56, 57, 48}},  // 1 .. 9, 0
    {0x0C, 4, {45, 61, 259, 258}},                         // - = Backspace Tab
    {0x10, 10, {81, 87, 69, 82, 84, 89, 85, 73, 79, 80}},  // Q .. P
    {0x1A, 4, {91, 93, 257, 341}},                         // [ ] Enter left Control
    {0x1E, 9, {65, 83, 68, 70, 71, 72, 74, 75, 76}},       // A .. L
    {0x27, 5, {59, 39, 96, 340, 92}},                      // ; ' ` left Shift backslash
    {0x2C, 7, {90, 88, 67, 86, 66, 78, 77}},               // Z .. M
    {0x33, 8, {44, 46, 47, 344, 332, 342, 32, 280}},       // , . / right Shift kp* left Alt space Caps
    {0x3B, 10, {290, 291, 292, 293, 294, 295, 296, 297, 298, 299}},            // F1 .. F10
    {0x45, 2, {284, 281}},                                                     // Pause Scroll Lock
    {0x47, 12, {327, 328, 329, 333, 324, 325, 326, 334, 321, 322, 323, 320}},  // keypad 7 .. 0
    {0x53, 1, {330}},                                                          // keypad decimal
    {0x56, 4, {162, 300, 301, 336}},  // non-US extra key, F11, F12, keypad =
    {0x64, 11, {302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312}},  // F13 .. F23
    {0x76, 1, {313}},                                                     // F24
    {0x11C, 2, {335, 345}},                                               // keypad Enter, right Control
    {0x135, 1, {331}},                                                    // keypad divide
    {0x137, 2, {283, 346}},                                               // Print Screen, right Alt
    {0x145, 5, {282, 284, 268, 265, 266}},                                // Num Lock Pause Home Up Page Up
    {0x14B, 1, {263}},                                                    // Left
    {0x14D, 1, {262}},                                                    // Right
    {0x14F, 5, {269, 264, 267, 260, 261}},                                // End Down Page Down Insert Delete
    {0x15B, 3, {343, 347, 348}},                                          // left Windows, right Windows, Menu
};

}  // namespace

void build_key_tables() {
  std::memset(key_by_scan_code, 0, sizeof key_by_scan_code);
  std::memset(scan_code_by_key, 0, sizeof scan_code_by_key);
  for (const run& r : runs)
    for (int i = 0; i < r.count; ++i) key_by_scan_code[r.first_scan + i] = r.keys[i];
  for (int s = 0; s < SCAN_CODE_COUNT; ++s) {
    int k = key_by_scan_code[s];
    if (k > 0 && k < KEY_CODE_COUNT) scan_code_by_key[k] = int16_t(s);
  }
}

}  // namespace gool
