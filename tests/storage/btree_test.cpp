/*
 * Drives the index calls of an open store through inserts, removals, finds and cursor walks, and
 * compares what comes back with results worked out beforehand or kept in a parallel list. A shared
 * fixture opens the store for a test and closes it afterwards, and two helpers cover the common
 * case of 4-byte integer keys. Some tests also read the index header or the tree pages, because a
 * split or an emptied tree shows there and not in the query results. The two largest tests commit
 * and then run the store checker, so damage that a walk doesn't reveal can still fail them.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "checker.h"
#include "store_fixture.h"

namespace storage_test {
namespace {

class IndexTest : public StoreTest {
 protected:
  dbObjectStore* s = nullptr;
  // A fatal assertion here skips the test body, but TearDown still runs, which is why it tests s
  // before closing.
  void SetUp() override {
    s = open();
    ASSERT_NE(s, nullptr);
  }
  void TearDown() override {
    if (s) db_close(s);
  }
  // Passes on the insert's own result, so a refused duplicate comes back as false and the caller
  // decides whether that was expected.
  bool put(uint32_t index, int32_t key, uint32_t object, bool replace = false) {
    return db_index_insert(s, index, &key, type_int, 4, object, replace);
  }
  // A null bound is passed with length 0 and leaves that end of the range open. The walk stops at
  // the first zero id, so objects put into an index under test need nonzero ids. The cursor
  // belongs to the caller and is freed here once the ids are copied out.
  std::vector<uint32_t> select(uint32_t index, const int32_t* lo, const int32_t* hi, bool ascending = true,
                               bool lo_in = true, bool hi_in = true) {
    dbCursor* c = db_select(s, index, type_int, lo, lo ? 4 : 0, lo_in, hi, hi ? 4 : 0, hi_in, ascending);
    EXPECT_NE(c, nullptr);
    std::vector<uint32_t> out;
    while (uint32_t id = db_cursor_next(c)) out.push_back(id);
    db_cursor_free(c);
    return out;
  }
};

// Keys 0 to 510 fit in one leaf, and key 511 forces the split. The left leaf keeps keys 0 to 254,
// which is 255 entries, and the right one takes 255 to 511, which is 257. The root's single key,
// 254, is therefore the largest key of the left child.
TEST_F(IndexTest, The512thIncreasingKeySplitsTheRootLeaf) {
  uint32_t index = db_create_index(s, type_int, true);
  ASSERT_NE(index, 0u);
  for (int32_t k = 0; k < 511; ++k) ASSERT_TRUE(put(index, k, 5000 + uint32_t(k)));
  index_header h;
  ASSERT_TRUE(db_index_header(s, index, h));
  EXPECT_EQ(h.height, 1u);
  ASSERT_TRUE(put(index, 511, 5511));
  ASSERT_TRUE(db_index_header(s, index, h));
  EXPECT_EQ(h.height, 2u);
  // Pages are read directly from here on, so the store lock is held. Being local, it is released
  // before TearDown closes the store.
  store_lock hold(s);
  dbReadHandle r;
  btree_page root(s->get_page(r, h.root_page), type_int);
  ASSERT_EQ(root.count(), 1u);
  EXPECT_EQ(int32_t(load32(root.key(0))), 254);
  uint32_t counts[2];
  for (uint32_t i = 0; i < 2; ++i) {
    dbReadHandle c;
    counts[i] = btree_page(s->get_page(c, root.ref(i)), type_int).count();
  }
  EXPECT_EQ(counts[0], 255u);
  EXPECT_EQ(counts[1], 257u);
}

TEST_F(IndexTest, UniqueKeysRefuseDuplicatesUnlessReplaced) {
  uint32_t index = db_create_index(s, type_int, true);
  EXPECT_TRUE(put(index, 7, 5001));
  EXPECT_FALSE(put(index, 7, 5002));
  std::vector<uint32_t> found;
  // With both bounds null the find covers the whole index, so a count of 1 shows that the refused
  // insert left nothing behind.
  EXPECT_EQ(db_index_find(s, index, type_int, nullptr, 0, found, nullptr, 0), 1);
  EXPECT_EQ(found, std::vector<uint32_t>{5001});
  EXPECT_TRUE(put(index, 7, 5002, true));
  found.clear();
  int32_t k = 7;
  db_index_find(s, index, type_int, &k, 4, found, &k, 4);
  EXPECT_EQ(found, std::vector<uint32_t>{5002});
  EXPECT_TRUE(db_index_remove(s, index, &k, type_int, 4, 0));  // a unique index needs no object
  EXPECT_FALSE(db_index_remove(s, index, &k, type_int, 4, 0));
  index_header h;
  ASSERT_TRUE(db_index_header(s, index, h));
  // Removing the last key gives up the root as well: an empty index has root page 0 and height 0,
  // not an empty leaf.
  EXPECT_EQ(h.root_page, 0u);
  EXPECT_EQ(h.height, 0u);
}

TEST_F(IndexTest, NonUniqueRemovalNeedsTheObject) {
  uint32_t index = db_create_index(s, type_int, false);
  for (uint32_t o = 5001; o <= 5003; ++o) EXPECT_TRUE(put(index, 3, o));
  int32_t k = 3;
  EXPECT_FALSE(db_index_remove(s, index, &k, type_int, 4, 0));
  EXPECT_EQ(last_error(), "4 Associated object should be specified to perform remove from non-unique index");
  // Object 6000 was never filed under key 3, so key and object must both match. The next call
  // removes just the 5002 entry and leaves its two neighbours under the same key.
  EXPECT_FALSE(db_index_remove(s, index, &k, type_int, 4, 6000));
  EXPECT_TRUE(db_index_remove(s, index, &k, type_int, 4, 5002));
  EXPECT_EQ(select(index, &k, &k), (std::vector<uint32_t>{5003, 5001}));  // later insertions go first
}

TEST_F(IndexTest, SelectionsFollowTheirBoundsAndDirection) {
  uint32_t index = db_create_index(s, type_int, false);
  for (int32_t k = 0; k < 2000; ++k) {
    ASSERT_TRUE(put(index, k / 2, 10000 + uint32_t(k)));  // two objects per key
  }
  // Builds the expected ids for a key range. Key 10 holds objects 10020 and 10021: ascending gives
  // 10021 then 10020, because the later insertion comes first, and descending is the exact
  // reverse.
  auto ids_of = [](int32_t from, int32_t to, bool ascending) {
    std::vector<uint32_t> out;
    if (ascending)
      for (int32_t k = from; k <= to; ++k) out.insert(out.end(), {10000 + uint32_t(2 * k + 1), 10000 + uint32_t(2 * k)});
    else
      for (int32_t k = to; k >= from; --k) out.insert(out.end(), {10000 + uint32_t(2 * k), 10000 + uint32_t(2 * k + 1)});
    return out;
  };
  int32_t ten = 10, twenty = 20, k500 = 500, none = 5000, minus = -5;
  EXPECT_EQ(select(index, &ten, &twenty, false), ids_of(10, 20, false));
  // An exclusive bound drops both objects of its key, so 10 to 20 shrinks to keys 11 to 19.
  EXPECT_EQ(select(index, &ten, &twenty, true, false, false), ids_of(11, 19, true));
  EXPECT_EQ(select(index, &k500, &k500), ids_of(500, 500, true));
  EXPECT_EQ(select(index, &k500, nullptr, true, false), ids_of(501, 999, true));
  EXPECT_EQ(select(index, nullptr, nullptr, false), ids_of(0, 999, false));
  EXPECT_EQ(select(index, &none, nullptr), std::vector<uint32_t>{});
  EXPECT_EQ(select(index, nullptr, &minus), std::vector<uint32_t>{});
  // A lower bound above the upper one is an empty selection, not an error.
  EXPECT_EQ(select(index, &twenty, &ten), std::vector<uint32_t>{});
  // A bound of another type is refused; select takes its type from the lower bound.
  int64_t wide = 3;
  EXPECT_EQ(db_select(s, index, type_long, &wide, 8, true, nullptr, 0, true, true), nullptr);
  EXPECT_EQ(last_error(), "4 Type of the key doesn't match index type");
}

TEST_F(IndexTest, StringKeysUpTo2040Bytes) {
  uint32_t index = db_create_index(s, type_string, true);
  std::string longest(2040, 'a'), too_long(2041, 'a');
  EXPECT_FALSE(db_index_insert(s, index, too_long.data(), type_string, 2041, 5001, false));
  EXPECT_EQ(last_error(), "4 Size of string key is too large");
  EXPECT_TRUE(db_index_insert(s, index, longest.data(), type_string, 2040, 5001, false));
  index_header h;
  db_index_header(s, index, h);
  EXPECT_EQ(h.height, 1u);
  std::string second(2040, 'b');
  EXPECT_TRUE(db_index_insert(s, index, second.data(), type_string, 2040, 5002, false));
  db_index_header(s, index, h);
  EXPECT_EQ(h.height, 2u);  // two such keys do not fit one page
  int32_t number = 1;
  EXPECT_FALSE(db_index_insert(s, index, &number, type_int, 4, 5003, false));
  EXPECT_EQ(last_error(), "4 Type of the key doesn't match index type");
}

TEST_F(IndexTest, CursorsWalkTreesDeeperThanEightLevels) {
  // Keys near the size limit leave one key per internal page, so the tree deepens fast.
  uint32_t index = db_create_index(s, type_string, true);
  // Each key is five digits plus 2035 filler bytes, exactly the 2040-byte limit. Zero padding
  // makes byte order equal numeric order, so key i must appear at position i of an ascending walk.
  std::vector<std::string> keys;
  for (int i = 0; i < 700; ++i) {
    char head[8];
    snprintf(head, sizeof head, "%05d", i);
    keys.push_back(std::string(head) + std::string(2035, 'k'));
  }
  std::mt19937 random(7);
  std::vector<std::string> shuffled = keys;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  // The object id is 5000 plus the number at the front of the key, so it still tells the key's
  // sorted place after the shuffle.
  for (size_t i = 0; i < shuffled.size(); ++i)
    ASSERT_TRUE(db_index_insert(s, index, shuffled[i].data(), type_string, 2040, 5000 + uint32_t(shuffled[i][4] - '0') * 0 +
                                                                                     uint32_t(std::stoi(shuffled[i].substr(0, 5))), false));
  index_header h;
  ASSERT_TRUE(db_index_header(s, index, h));
  EXPECT_GT(h.height, 8u);
  for (bool ascending : {true, false}) {
    dbCursor* c = db_select(s, index, type_string, nullptr, 0, true, nullptr, 0, true, ascending);
    ASSERT_NE(c, nullptr);
    std::vector<uint32_t> got;
    while (uint32_t id = db_cursor_next(c)) got.push_back(id);
    db_cursor_free(c);
    ASSERT_EQ(got.size(), keys.size());
    // Descending, position 0 must hold 5000 + 699 = 5699.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], 5000 + (ascending ? i : keys.size() - 1 - i));
  }
  ASSERT_TRUE(db_commit(s));
  check_result r = check_store(s);
  // The ids from 5000 up were used without storing objects, so the checker's complaints about them
  // are expected and dropped; whatever remains fails the test.
  r.problems.erase(std::remove_if(r.problems.begin(), r.problems.end(),
                                  [](const std::string& p) { return p.find("missing object") != std::string::npos; }),
                   r.problems.end());
  EXPECT_TRUE(r.ok()) << r.text();
}

// Random inserts and removals against a model, across commits: finds, cursors and the tree's
// shape must agree after splits, merges and redistributions.
TEST_F(IndexTest, RandomChangesAgreeWithAModel) {
  struct kind {
    int type;
    bool unique;
  } kinds[] = {{type_int, false}, {type_string, false}, {type_string, true}, {type_long, true}};
  std::mt19937 random(42);
  for (const kind& kd : kinds) {
    // Labels failures with the type number followed by 1 for unique or 0 for non-unique.
    SCOPED_TRACE(kd.type * 10 + kd.unique);
    uint32_t index = db_create_index(s, kd.type, kd.unique);
    std::multimap<std::string, uint32_t> model;  // keys as their encoded bytes, ordered by the store's order
    // Turns n, from 0 to 5999, into a key of the current type, with different n giving different
    // keys. Integers run from -3000 to 2999 to cover negative order, and the long keys are scaled
    // past the 32-bit range. Strings vary in length to fill pages unevenly: n = 100 gives 28
    // letters 'w' followed by "100".
    auto key_of = [&](uint32_t n) {
      if (kd.type == type_int) {
        int32_t v = int32_t(n) - 3000;
        return std::string(reinterpret_cast<char*>(&v), 4);
      }
      if (kd.type == type_long) {
        int64_t v = (int64_t(n) - 3000) * 1000003;
        return std::string(reinterpret_cast<char*>(&v), 8);
      }
      return std::string(n % 97 * 9 + 1, char('a' + n % 26)) + std::to_string(n);
    };
    // Uses the store's own comparison, since the raw bytes of an integer needn't sort in numeric
    // order.
    auto less = [&](const std::string& a, const std::string& b) {
      return compare_keys(kd.type, reinterpret_cast<const uint8_t*>(a.data()), uint32_t(a.size()),
                          reinterpret_cast<const uint8_t*>(b.data()), uint32_t(b.size())) < 0;
    };
    std::vector<std::pair<std::string, uint32_t>> live;
    // Advances even when an insert is refused, so no two live entries of an index share an object
    // id; the reverse map built later relies on that.
    uint32_t next_object = 20000;
    for (int step = 0; step < 6000; ++step) {
      // The first 3000 steps insert 70% of the time and the rest 35%, so the tree grows by roughly
      // 1200 entries when duplicates are allowed and then shrinks by about 900. An empty list
      // forces an insert, which also keeps the removal branch from taking a remainder by zero.
      bool insert = live.empty() || random() % 100 < (step < 3000 ? 70 : 35);
      if (insert) {
        std::string key = key_of(random() % 6000);
        uint32_t object = next_object++;
        bool exists = std::any_of(live.begin(), live.end(), [&](auto& p) { return p.first == key; });
        bool ok = db_index_insert(s, index, key.data(), kd.type, uint32_t(key.size()), object, false);
        // A duplicate key in a unique index is the sole reason an insert may fail.
        ASSERT_EQ(ok, !(kd.unique && exists));
        if (ok) live.push_back({key, object});
      } else {
        size_t at = random() % live.size();
        auto [key, object] = live[at];
        ASSERT_TRUE(db_index_remove(s, index, key.data(), kd.type, uint32_t(key.size()), kd.unique ? 0 : object));
        live.erase(live.begin() + ptrdiff_t(at));
      }
      // Commits after steps 1499, 2999, 4499 and 5999, so later changes work on a tree that has
      // already been committed.
      if (step % 1500 == 1499) ASSERT_TRUE(db_commit(s));
    }
    std::stable_sort(live.begin(), live.end(), [&](auto& a, auto& b) { return less(a.first, b.first); });
    std::vector<uint32_t> found;
    ASSERT_EQ(db_index_find(s, index, kd.type, nullptr, 0, found, nullptr, 0), int64_t(live.size()));
    // The cursor and the find must deliver the same ids in the same order.
    dbCursor* c = db_select(s, index, kd.type, nullptr, 0, true, nullptr, 0, true, true);
    std::vector<uint32_t> walked;
    while (uint32_t id = db_cursor_next(c)) walked.push_back(id);
    db_cursor_free(c);
    EXPECT_EQ(walked, found);
    // Keys compare equal in groups; the multiset of keys in order must match the model.
    ASSERT_EQ(found.size(), live.size());
    std::map<uint32_t, std::string> key_of_object;
    for (auto& [k, o] : live) key_of_object[o] = k;
    for (size_t i = 0; i < found.size(); ++i) {
      // Checked before the lookup below, because operator[] would quietly add an empty key for an
      // unknown object.
      ASSERT_TRUE(key_of_object.count(found[i]));
      EXPECT_EQ(key_of_object[found[i]], live[i].first);
    }
  }
  ASSERT_TRUE(db_commit(s));
  check_result r = check_store(s);
  // Leaf items name objects that were never stored here: only the tree checks matter.
  r.problems.erase(std::remove_if(r.problems.begin(), r.problems.end(),
                                  [](const std::string& p) { return p.find("missing object") != std::string::npos; }),
                   r.problems.end());
  EXPECT_TRUE(r.ok()) << r.text();
}

}  // namespace
}  // namespace storage_test
