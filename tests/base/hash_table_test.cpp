/*
 * Checks that hash_table gives its keys lasting, consecutive indexes, tells 64-bit keys apart and
 * hashes narrow text in a fixed way.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "base/hash_table.h"

using tool::hash_table;
using tool::string;

TEST(HashTable, IndexesStayPutWhileTheTableGrows) {
  hash_table<string, int> t(32);
  EXPECT_EQ(t.get_index("first", true), 0);
  t[0] = 42;
  for (int i = 0; i < 5000; ++i) {
    char k[16];
    std::snprintf(k, sizeof k, "k%d", i);
    int index = t.get_index(string(k), true);
    // Indexes follow the order of insertion: "first" took 0, so "k0" gets 1 and "k4321" gets 4322.
    EXPECT_EQ(index, i + 1);
    t[index] = i;
  }
  EXPECT_EQ(t.get_index("first", false), 0);
  EXPECT_EQ(t[0], 42);
  EXPECT_EQ(t.get_index("k4321", false), 4322);
  EXPECT_EQ(t[4322], 4321);
  EXPECT_EQ(t.get_index("absent", false), -1);
  EXPECT_EQ(t.size(), 5001);
}

TEST(HashTable, GetOrAddAndIntegerKeys) {
  hash_table<uint64_t, string> t;
  bool added = false;
  t.get_or_add(0x100000001ull, &added) = "one";
  EXPECT_TRUE(added);
  EXPECT_EQ(t.get_or_add(0x100000001ull, &added), "one");
  EXPECT_FALSE(added);
  string out;
  // 1 and 0x100000001 share their low 32 bits, so a key cut to 32 bits would be found here by
  // mistake.
  EXPECT_FALSE(t.find(1, out));
  EXPECT_TRUE(t.find(0x100000001ull, out));
  EXPECT_EQ(out, "one");
  EXPECT_TRUE(t[7].is_empty());  // out of range
  t.clear();
  EXPECT_EQ(t.size(), 0);
  EXPECT_FALSE(t.exists(0x100000001ull));
}

TEST(HashTable, NarrowKeysHashBytesAsSigned) {
  // A high byte counts as a negative number: "\xFF" adds 0xFFFFFFFF, which then folds.
  EXPECT_EQ(tool::pjw_hash(tool::chars("\xFF", 1)), 0x0FFFFF0Fu);
  // Each step multiplies the hash by 16 and adds the next character: 97 * 16 + 98 = 1650.
  EXPECT_EQ(tool::pjw_hash(tool::chars("ab", 2)), 97u * 16 + 98);
}
