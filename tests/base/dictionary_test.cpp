#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "base/dictionary.h"
#include "base/value.h"

using tool::dictionary;
using tool::ustring;
using tool::value;

namespace {
ustring key_n(int i) { return ustring(u"key") + char16_t(u'a' + i); }
}  // namespace

TEST(Dictionary, ChainsFromTheSixthEntryAndOrderKept) {
  dictionary<ustring, int> d;
  for (int i = 0; i < 5; ++i) d[key_n(i)] = i * 10;
  EXPECT_FALSE(d.has_chains());
  d[key_n(5)] = 50;
  EXPECT_TRUE(d.has_chains());
  for (int i = 0; i < 12; ++i) d[key_n(i)] = i * 10;  // the first six again, then six new ones
  ASSERT_EQ(d.size(), 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(d.key(i), key_n(i));  // insertion order
    EXPECT_EQ(d.index_of(key_n(i)), i);
    EXPECT_EQ(d.value(i), i * 10);
  }
}

// A dictionary filled at its final size (as readers do) is searched in order up to the scan limit
// and has chains of exactly that room beyond it; entries added later build or grow them, and every
// key stays found in order.
TEST(Dictionary, AdoptedEntriesThenGrowth) {
  auto name = [](int i) { return value(key_n(i % 26) + char16_t(u'0' + i / 26)); };
  constexpr int limit = dictionary<value, value>::adopted_scan_limit;
  for (int n : {3, 6, limit, limit + 1, 40}) {
    dictionary<value, value> d;
    std::vector<dictionary<value, value>::entry> gathered;
    std::vector<uint32_t> hashes;
    for (int i = 0; i < n; ++i) {
      gathered.push_back(dictionary<value, value>::entry{name(i), value(i)});
      hashes.push_back(gathered.back().key.hash());
    }
    // the entries move out by their bytes: the source cells are not destroyed afterwards
    auto* raw = static_cast<dictionary<value, value>::entry*>(std::malloc(sizeof(gathered[0]) * size_t(n)));
    std::memcpy(static_cast<void*>(raw), static_cast<const void*>(gathered.data()),
                sizeof(gathered[0]) * size_t(n));
    for (auto& e : gathered) new (&e) dictionary<value, value>::entry();  // forget without releasing
    ASSERT_TRUE(d.adopt_distinct(raw, hashes.data(), n));
    std::free(raw);
    EXPECT_EQ(d.has_chains(), n > limit) << n;
    for (int i = 0; i < n; ++i) EXPECT_EQ(d.index_of(name(i)), i) << n;
    EXPECT_EQ(d.index_of(name(n)), -1) << n;
    d[name(n)] = value(n);
    EXPECT_EQ(d.has_chains(), n + 1 >= 6) << n;
    for (int i = n + 1; i < n + 30; ++i) d[name(i)] = value(i);
    ASSERT_EQ(d.size(), n + 30);
    for (int i = 0; i < n + 30; ++i) {
      EXPECT_EQ(d.index_of(name(i)), i) << n;
      EXPECT_EQ(d.value(i).get_int(), i);
    }
  }
}

TEST(Dictionary, LookupWithoutAddChangesNothing) {
  for (int count : {3, 8}) {
    dictionary<ustring, int> d;
    for (int i = 0; i < count; ++i) d[key_n(i)] = i;
    EXPECT_EQ(d.get_index(u"absent", false), -1);
    EXPECT_EQ(d.size(), count);
    int out = 99;
    EXPECT_FALSE(d.find(u"absent", out));
    EXPECT_EQ(out, 99);
    EXPECT_TRUE(d.find(key_n(count - 1), out));
    EXPECT_EQ(out, count - 1);
  }
}

TEST(Dictionary, CopiesFindEveryKey) {
  dictionary<value, value> d;
  for (int i = 0; i < 8; ++i) d[value(i)] = value(i * i);
  d.set(value(u"positional"));
  dictionary<value, value> copy(d);
  EXPECT_TRUE(copy.has_chains());
  ASSERT_EQ(copy.size(), 9);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(copy.get_index(value(i), false), i);
  EXPECT_TRUE(copy.key(8).is_undefined());
  EXPECT_EQ(copy.value(8), value(u"positional"));
  EXPECT_TRUE(copy.equal(d));
  EXPECT_EQ(copy.hash(), d.hash());

  dictionary<value, value> small;
  small[value(1)] = value(2);
  small = d;
  EXPECT_EQ(small.size(), 9);
  EXPECT_EQ(small.get_index(value(7), false), 7);
}

TEST(Dictionary, PositionalEntriesAreNeverLookedUp) {
  for (int keyed : {2, 7}) {
    dictionary<value, value> d;
    d.set(value(1));
    for (int i = 0; i < keyed; ++i) d[value(i + 100)] = value(i);
    EXPECT_EQ(d.get_index(value(), false), -1);
    int before = d.size();
    EXPECT_EQ(d.get_index(value(), true), before);  // adding one appends
    EXPECT_EQ(d.size(), before + 1);
    EXPECT_EQ(d.get_index(value(), false), -1);
  }
}

TEST(Dictionary, ReserveAndClear) {
  dictionary<uint32_t, int> d;
  d.reserve(3);
  EXPECT_FALSE(d.has_chains());
  d.reserve(20);
  EXPECT_TRUE(d.has_chains());
  EXPECT_EQ(d.size(), 0);
  for (uint32_t i = 0; i < 20; ++i) d[i * 11] = int(i);  // every key in one chain
  EXPECT_EQ(d.index_of(19 * 11), 19);
  EXPECT_EQ(d.index_of(5), -1);
  d.clear();
  EXPECT_FALSE(d.has_chains());
  EXPECT_EQ(d.size(), 0);
  EXPECT_EQ(d.index_of(0), -1);
}

TEST(Dictionary, OutOfRangeEntriesAreDefaults) {
  dictionary<ustring, ustring> d;
  d[u"a"] = u"x";
  EXPECT_TRUE(d.key(-1).is_empty());
  EXPECT_TRUE(d.value(1).is_empty());
  d.value(5) = u"scratch";  // lands nowhere
  EXPECT_EQ(d.size(), 1);
  const auto& cd = d;
  EXPECT_TRUE(cd.value(5).is_empty());
}

// Entries and chains placed in the owner's allocation: lookups work in place, growth moves both
// out, and a dictionary moved away takes its own copies before the owner's memory goes.
TEST(Dictionary, EntriesInTheOwnersBlock) {
  using dict = dictionary<value, value>;
  for (int n : {3, 6, 10, dict::adopted_scan_limit + 4}) {
    for (bool grow : {false, true}) {
      void* owner = std::malloc(dict::inner_bytes(n));
      auto* d = new (std::malloc(sizeof(dict))) dict();
      d->place_inner(owner, n);
      EXPECT_EQ(d->has_chains(), n > dict::adopted_scan_limit) << n;
      for (int i = 0; i < n; ++i) (*d)[value(key_n(i))] = value(i);
      int total = grow ? n + 20 : n;
      for (int i = n; i < total; ++i) (*d)[value(key_n(i % 26) + char16_t(u'0' + i / 26))] = value(i);
      dict moved(std::move(*d));
      dict assigned;
      assigned = std::move(moved);
      d->~dict();
      std::free(d);
      std::free(owner);
      ASSERT_EQ(assigned.size(), total);
      for (int i = 0; i < n; ++i) EXPECT_EQ(assigned.index_of(value(key_n(i))), i) << n;
      assigned[value(u"later")] = value(-1);  // the chains are its own: they grow as usual
      EXPECT_EQ(assigned.index_of(value(u"later")), total);
      EXPECT_EQ(assigned.value(total - 1).get_int(), total - 1);
    }
  }
}
