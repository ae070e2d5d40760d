/*
 * Tests the store through its file and its public calls: the exact bytes of a new file, how ids
 * and index entries are handed out, where records are placed, and what a later open finds. Most
 * tests change a store, close it and then open it again or read its bytes, since closing also
 * saves what was not committed. Crashes are imitated by copying the file from a hook that runs
 * inside a commit. Calls that need the lock held take a store_lock in a block of their own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <random>

#include "store_fixture.h"

namespace storage_test {
namespace {

TEST_F(StoreTest, ANewEmptyFileHasTheDefaultLayout) {
  dbObjectStore* s = open();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(db_close(s));
  std::string f = read_file(path);
  // One header page, two index areas of 10240 * 4 = 40960 bytes and one bitmap page: 4096 + 81920
  // + 4096 = 90112.
  ASSERT_EQ(f.size(), 90112u);
  EXPECT_EQ(word(f, 0), 0u);  // current root
  EXPECT_EQ(word(f, 4), 0u);  // dirty
  EXPECT_EQ(word(f, 8), 1u);  // initialized
  for (int r = 0; r < 2; ++r) {
    // The roots follow three 4-byte words and take 40 bytes each. The index and shadow offsets are
    // swapped between them, so the index of one root is the shadow of the other.
    size_t at = 12 + 40 * r;
    EXPECT_EQ(word(f, at + 0), 90112u);
    EXPECT_EQ(word(f, at + 4), r == 0 ? 4096u : 45056u);
    EXPECT_EQ(word(f, at + 8), r == 0 ? 45056u : 4096u);
    EXPECT_EQ(word(f, at + 12), 10240u);
    EXPECT_EQ(word(f, at + 20), 4099u);
    EXPECT_EQ(word(f, at + 28), 4u);
  }
  for (size_t index : {size_t(4096), size_t(45056)}) {
    EXPECT_EQ(word(f, index), 4u);
    EXPECT_EQ(word(f, index + 4), 0u);
    // The entry of id 3 is the bitmap page: its position, 86016, with the page flag 1 in the low
    // bits.
    EXPECT_EQ(word(f, index + 12), 86016u + 1);
    EXPECT_EQ(word(f, index + 16), 4u);
    EXPECT_EQ(word(f, index + 4098 * 4), 4u);
  }
  // 90112 bytes are 2816 quanta of 32 bytes, and at one bit each they fill 352 bytes of the
  // bitmap.
  EXPECT_EQ(f.substr(86016, 352), std::string(352, '\xFF'));
  EXPECT_EQ(f[86016 + 352], 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(StoreTest, IdsStartAt4099AndFreedOnesComeBackFirst) {
  dbObjectStore* s = open();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(db_new_id(s), 4099u);
  EXPECT_EQ(db_new_id(s), 4100u);
  uint32_t third;
  {
    store_lock hold(s);
    // The freed id goes on the free list, which is used before new numbers; once it is empty,
    // numbering goes on at 4101.
    s->free_id(4099);
    third = s->new_id();
  }
  EXPECT_EQ(third, 4099u);
  EXPECT_EQ(db_new_id(s), 4101u);
  db_close(s);
}

TEST_F(StoreTest, HandingOutId10240DoublesTheIndex) {
  dbObjectStore* s = open();
  ASSERT_NE(s, nullptr);
  // Uses up the ids that fit in 10240 entries, numbered 0 to 10239. The index grows only when the
  // next id needs an entry of its own.
  for (uint32_t i = 4099; i < 10240; ++i) ASSERT_EQ(db_new_id(s), i);
  EXPECT_EQ(s->working().index_size, 10240u);
  uint32_t id = store_int(s, 77);
  EXPECT_EQ(id, 10240u);
  EXPECT_EQ(s->working().index_size, 20480u);
  EXPECT_EQ(load_int(s, id), 77);
  ASSERT_TRUE(db_commit(s));
  EXPECT_EQ(s->committed().index_size, 20480u);
  EXPECT_EQ(s->committed().shadow_index_size, 20480u);
  // Stored after the commit, so its survival shows that closing saves it and that the grown index
  // still takes changes.
  uint32_t more = store_int(s, 78);
  db_close(s);
  s = open();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(load_int(s, id), 77);
  EXPECT_EQ(load_int(s, more), 78);
  db_close(s);
}

TEST_F(StoreTest, RecordsSurviveReopenAndCommitsWithoutChangesWriteNothing) {
  dbObjectStore* s = open();
  ASSERT_NE(s, nullptr);
  std::map<uint32_t, int32_t> stored;
  for (int i = 0; i < 300; ++i) stored[store_int(s, i * 3)] = i * 3;
  db_set_root(s, stored.begin()->first);
  ASSERT_TRUE(db_close(s));
  s = open();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(db_get_root(s), stored.begin()->first);
  for (auto [id, v] : stored) EXPECT_EQ(load_int(s, id), v);
  struct stat before, after;
  stat(path.c_str(), &before);
  std::string bytes = read_file(path);
  EXPECT_TRUE(db_commit(s));
  // Compares the whole file, so even a changed flag or root number in the header would show.
  EXPECT_EQ(read_file(path), bytes);
  stat(path.c_str(), &after);
  EXPECT_EQ(before.st_size, after.st_size);
  db_close(s);
}

TEST_F(StoreTest, ARecordKeepsItsPlaceWhileItsRoundedSizeHolds) {
  dbObjectStore* s = open();
  ASSERT_NE(s, nullptr);
  auto write = [&](uint32_t id, size_t text) {
    dbObjectWriter* w = db_begin_object(s, id, "");
    db_write_header(w, type_object_header, 1);
    db_write_value(w, type_string, "t", 1);
    std::string v(text, 'q');
    db_write_value(w, type_string, v.data(), uint32_t(v.size()));
    ASSERT_TRUE(db_store_object(w));
  };
  uint32_t id = db_new_id(s);
  write(id, 2);  // 8 + 1 + 2 + 2 + 1 + 2 = 16 bytes: one quantum
  uint32_t first = entry_position(s->get_entry(id));
  write(id, 12);  // 26 bytes: still one quantum
  EXPECT_EQ(entry_position(s->get_entry(id)), first);
  // The long count form takes 5 bytes, so the record is 13 + 5 + 40 = 58 bytes and rounds up to
  // 64.
  write(id, 40);  // two quanta: it moves, and its old place is free again at once
  uint32_t moved = entry_position(s->get_entry(id));
  EXPECT_NE(moved, first);
  {
    store_lock hold(s);
    // The bitmap is addressed by quantum number, which is the position divided by 32.
    EXPECT_FALSE(s->bitmap_bit(first / 32, false));
    EXPECT_TRUE(s->bitmap_bit(moved / 32, false));
  }
  db_close(s);
}

TEST_F(StoreTest, CrashImagesFromEachCommitStepRecoverTheLastCommit) {
  // The hook copies the file as it is at each commit step: that is what a crash there leaves.
  for (int step : {commit_before_header, commit_before_flush, commit_before_switch}) {
    SCOPED_TRACE(step);
    std::string image = dir / ("crash" + std::to_string(step));
    test_support::temp_dir own;
    std::string file = own / "db";
    dbObjectStore* s = open(true, file);
    ASSERT_NE(s, nullptr);
    uint32_t kept = store_int(s, 1);
    ASSERT_TRUE(db_commit(s));
    // Set after the first commit, so the image shows the second one partway. The file then holds
    // the committed value 1 for kept, while 2 and the new id are still being committed.
    s->set_commit_hook([&](int at) {
      if (at == step) write_file(image, read_file(file));
    });
    store_int(s, 2, kept);
    uint32_t lost = store_int(s, 3);
    ASSERT_TRUE(db_commit(s));
    db_close(s);

    // Cleared so that the message checked below comes from the read-only open. Only a writable
    // open may recover a dirty file.
    errors.clear();
    EXPECT_EQ(open(false, image), nullptr);
    EXPECT_EQ(last_error(), "2 Can not open dirty file in read only mode");
    s = open(true, image);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(load_int(s, kept), 1);
    // Recovery also takes back the id counter, so the same id is handed out again.
    EXPECT_EQ(s->working_used(), lost);  // the id handed out after the commit is gone
    EXPECT_EQ(db_new_id(s), lost);
    db_close(s);
  }
}

TEST_F(StoreTest, OpenFailuresReportTheirMessages) {
  struct row {
    const char* what;
    std::string bytes;
    bool writable;
    const char* error;
  } rows[] = {
      {"invalid root", std::string("\x02\0\0\0", 4) + std::string(4092, '\0'), true,
       "2 Database file was corrupted: invalid root index"},
      {"uninitialized, read-only", std::string(4096, '\0'), false,
       "2 Can not open uninitialized file in read only mode"},
      {"missing, read-only", "", false, "2 Failed to create database file"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    errors.clear();
    std::string file = dir / "bad";
    // Removes the file of the row before. A row with empty bytes then runs with no file at all.
    std::remove(file.c_str());
    if (!r.bytes.empty()) write_file(file, r.bytes);
    EXPECT_EQ(open(r.writable, file), nullptr);
    EXPECT_EQ(last_error(), r.error);
  }
  // A sound header whose index areas differ in size.
  dbObjectStore* s = open();
  db_close(s);
  std::string f = read_file(path);
  // Offset 12 + 16 is the shadow index size of root 0, the current root of a new file; 10241 no
  // longer equals the 10240 of the index.
  store32(&f[12 + 16], 10241);
  write_file(dir / "unequal", f);
  errors.clear();
  EXPECT_EQ(open(true, dir / "unequal"), nullptr);
  EXPECT_EQ(last_error(), "2 Header of database file is corrupted");
  EXPECT_EQ(read_file(dir / "unequal"), f);  // refused, not overwritten
}

TEST_F(StoreTest, OperationsOnAClosedStoreReportNotOpened) {
  dbObjectStore* s = open();
  ASSERT_NE(s, nullptr);
  // Closes through the member function, which leaves the object in place for the calls below; the
  // test deletes it itself at the end.
  ASSERT_TRUE(s->close());
  EXPECT_EQ(db_new_id(s), 0u);
  EXPECT_EQ(last_error(), "1 Database not opened");
  EXPECT_EQ(db_load_object(s, 4099), nullptr);
  EXPECT_EQ(db_create_index(s, type_int, true), 0u);
  delete s;
}

}  // namespace
}  // namespace storage_test
