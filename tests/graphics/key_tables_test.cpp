#include <gtest/gtest.h>

#include "graphics/key_tables.h"

using namespace gool;

namespace {

struct scan_row {
  int scan;
  int key;
};

TEST(KeyTables, ScanCodesGiveKeyCodes) {
  build_key_tables();
  const scan_row rows[] = {
      {0x01, 256},  {0x02, 49},  {0x0B, 48},  {0x10, 81},   {0x1C, 257},  {0x11C, 335}, {0x1D, 341},
      {0x11D, 345}, {0x39, 32},  {0x3B, 290}, {0x44, 299},  {0x52, 320},  {0x56, 162},  {0x59, 336},
      {0x64, 302},  {0x6E, 312}, {0x76, 313}, {0x135, 331}, {0x146, 284}, {0x148, 265}, {0x153, 261},
      {0x15D, 348}, {0x54, 0},   {0x5A, 0},   {0x00, 0},    {0x1FF, 0},
  };
  for (const scan_row& r : rows) EXPECT_EQ(key_by_scan_code[r.scan], r.key) << std::hex << r.scan;
}

TEST(KeyTables, ReverseTableKeepsTheHigherScanCode) {
  build_key_tables();
  EXPECT_EQ(scan_code_by_key[284], 0x146);  // Pause: 0x45 and 0x146
  EXPECT_EQ(scan_code_by_key[335], 0x11C);
  EXPECT_EQ(scan_code_by_key[257], 0x1C);
  EXPECT_EQ(scan_code_by_key[65], 0x1E);
  EXPECT_EQ(scan_code_by_key[0], 0);
  EXPECT_EQ(scan_code_by_key[97], 0);  // lower-case letters have no key of their own
  // Every forward entry maps back, except the one key with two scan codes.
  for (int s = 0; s < SCAN_CODE_COUNT; ++s) {
    int k = key_by_scan_code[s];
    if (k > 0 && s != 0x45) {
      EXPECT_EQ(scan_code_by_key[k], s) << std::hex << s;
    }
  }
}

}  // namespace
