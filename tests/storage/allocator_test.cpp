#include <gtest/gtest.h>

#include "checker.h"
#include "store_fixture.h"

namespace storage_test {
namespace {

class AllocatorTest : public StoreTest {
 protected:
  dbObjectStore* s = nullptr;
  void SetUp() override {
    s = open();
    ASSERT_NE(s, nullptr);
    hold = std::make_unique<store_lock>(s);
  }
  void TearDown() override {
    hold.reset();
    if (s) db_close(s);
  }
  std::unique_ptr<store_lock> hold;
};

TEST_F(AllocatorTest, SmallRequestsTakeWholeQuantaAndPagesStayAligned) {
  uint32_t a = s->allocate(40);
  uint32_t b = s->allocate(40);
  EXPECT_EQ(b - a, 64u);  // 40 bytes take two quanta
  uint32_t page = s->allocate(4096);
  EXPECT_EQ(page % 4096, 0u);
  uint32_t c = s->allocate(32);
  EXPECT_EQ(c, page + 4096);  // both cursors move past the last range taken
}

TEST_F(AllocatorTest, ARunFitsInsideAByteWithRoomForIt) {
  uint32_t a = s->allocate(128);  // four quanta
  uint32_t b = s->allocate(96);   // three
  uint32_t c = s->allocate(32);   // one: the byte is full
  ASSERT_EQ(a % 256, 0u);
  ASSERT_EQ(b, a + 128);
  ASSERT_EQ(c, a + 224);
  s->free_space(b, 96);  // the byte reads 0x8F, and the small cursor moves back to it
  EXPECT_EQ(s->allocate(96), b);
}

TEST_F(AllocatorTest, FillingTheFirstMegabyteGrowsTheBitmapAfterTheObject) {
  std::vector<uint32_t> taken;
  while (s->working().bitmap_end == 4) taken.push_back(s->allocate(60000));
  uint32_t last = taken.back();
  EXPECT_EQ(s->working().bitmap_end, 5u);
  uint32_t bitmap = entry_position(s->get_entry(4));
  EXPECT_EQ(bitmap, round_up(last + 60000, 4096));
  EXPECT_LT(last, 1u << 20);  // the object starts in the free run at the end of the old range
  EXPECT_GT(last + 60000, 1u << 20);
  for (uint32_t q = last / 32; q < (last + 60000) / 32; ++q) ASSERT_TRUE(s->bitmap_bit(q, false)) << q;
  hold.reset();
  ASSERT_TRUE(db_commit(s));
  // Objects need ids to be accounted for; the check here is of the bitmap pages themselves.
  check_result r = check_store(s);
  bool bitmap_ok = std::none_of(r.problems.begin(), r.problems.end(),
                                [](const std::string& p) { return p.find("bitmap page") != std::string::npos; });
  EXPECT_TRUE(bitmap_ok) << r.text();
  hold = std::make_unique<store_lock>(s);
}

class CollectionTest : public StoreTest {
 protected:
  // An object record holding `refs` as object references.
  static uint32_t object(dbObjectStore* s, std::vector<std::pair<int, uint32_t>> refs, uint32_t id = 0) {
    if (!id) id = db_new_id(s);
    dbObjectWriter* w = db_begin_object(s, id, "Thing");
    db_write_header(w, type_object_header, uint32_t(refs.size()));
    for (size_t i = 0; i < refs.size(); ++i) {
      std::string name = "p" + std::to_string(i);
      db_write_value(w, type_string, name.data(), uint32_t(name.size()));
      db_write_value(w, refs[i].first, &refs[i].second, 0);
    }
    EXPECT_TRUE(db_store_object(w));
    return id;
  }
};

TEST_F(CollectionTest, UnreachableObjectsAndIndexesGoAtTheNextCommit) {
  dbObjectStore* s = open();
  ASSERT_NE(s, nullptr);
  uint32_t kept_child = object(s, {});
  uint32_t orphan_child = object(s, {});
  uint32_t orphan = object(s, {{type_object_ref, orphan_child}});
  uint32_t indexed = object(s, {});
  uint32_t kept_index = db_create_index(s, type_int, true);
  uint32_t lost_index = db_create_index(s, type_int, true);
  uint32_t only_in_lost = object(s, {});
  for (int32_t k = 0; k < 1200; ++k) {
    ASSERT_TRUE(db_index_insert(s, kept_index, &k, type_int, 4, k == 5 ? indexed : kept_child, false));
    ASSERT_TRUE(db_index_insert(s, lost_index, &k, type_int, 4, only_in_lost, false));
  }
  uint32_t root = object(s, {{type_object_ref, kept_child}, {type_index_ref, kept_index}});
  db_set_root(s, root);
  ASSERT_TRUE(db_close(s));

  s = open();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(db_collect_garbage(s));
  ASSERT_TRUE(db_commit(s));
  for (uint32_t gone : {orphan_child, orphan, lost_index, only_in_lost}) EXPECT_TRUE(s->get_entry(gone) & entry_free) << gone;
  for (uint32_t live : {kept_child, indexed, kept_index, root}) EXPECT_FALSE(s->get_entry(live) & entry_free) << live;
  check_result r = check_store(s);
  EXPECT_TRUE(r.ok()) << r.text();
  EXPECT_EQ(r.index_counts.count(lost_index), 0u);
  EXPECT_EQ(r.index_counts[kept_index], 1200u);
  // The last id freed by the sweep is handed out first.
  EXPECT_EQ(db_new_id(s), only_in_lost);
  db_close(s);
}

}  // namespace
}  // namespace storage_test
