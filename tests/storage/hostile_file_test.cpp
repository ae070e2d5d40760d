// Damaged and hostile files: cut short, zeroed, overwritten at random or with chosen words. Each is
// opened and fully used; the store may refuse it or report errors, but never reads outside its
// buffers (the sanitizers watch) nor crashes.
#include <gtest/gtest.h>

#include <random>

#include "checker.h"
#include "store_fixture.h"

namespace storage_test {
namespace {

// Builds one sound database, keeps its bytes in good, and lets each test pass damaged copies to
// exercise. There are no checks on results there: a test passes when the calls come back.
class HostileFileTest : public StoreTest {
 protected:
  std::string good;
  std::vector<uint32_t> objects;
  // Kept from the undamaged store, so exercise can still name both indexes when the root object
  // that refers to them is spoiled.
  uint32_t index = 0, text_index = 0;

  void SetUp() override {
    dbObjectStore* s = open();
    ASSERT_NE(s, nullptr);
    index = db_create_index(s, type_int, false);
    text_index = db_create_index(s, type_string, true);
    for (int32_t i = 0; i < 700; ++i) {
      uint32_t id = store_int(s, i);
      objects.push_back(id);
      db_index_insert(s, index, &i, type_int, 4, id, false);
      // The keys vary in length and are distinct because the number ends them: i = 53 gives four
      // letters 'b' and then "53".
      std::string key(size_t(i % 50 + 1), char('a' + i % 26));
      key += std::to_string(i);
      db_index_insert(s, text_index, key.data(), type_string, uint32_t(key.size()), id, false);
    }
    // The root refers to the two indexes and not to the 700 objects, which are reachable from it
    // only through index entries.
    uint32_t root = db_new_id(s);
    dbObjectWriter* w = db_begin_object(s, root, "Root");
    db_write_header(w, type_object_header, 2);
    db_write_value(w, type_string, "i", 1);
    db_write_value(w, type_index_ref, &index, 0);
    db_write_value(w, type_string, "t", 1);
    db_write_value(w, type_index_ref, &text_index, 0);
    db_store_object(w);
    db_set_root(s, root);
    // Closing saves the changes, so the bytes must be read after it.
    ASSERT_TRUE(db_close(s));
    good = read_file(path);
  }

  // Everything a user of the store does with a file.
  void exercise(const std::string& bytes) {
    std::string file = dir / "hostile";
    write_file(file, bytes);
    // The writable pass may change the file, so it comes second and the read-only pass sees the
    // damage as it was made.
    for (bool writable : {false, true}) {
      dbObjectStore* s = open(writable, file);
      if (!s) continue;
      db_collect_garbage(s);
      // The number of used ids comes from the damaged file and may be huge, so at most 400 ids are
      // tried.
      for (uint32_t id = first_data_id; id < std::min(s->working_used(), first_data_id + 400); ++id) {
        if (dbObjectReader* r = db_load_object(s, id)) {
          while (db_next_field(r)) {
          }
        }
      }
      for (uint32_t ix : {index, text_index}) {
        std::vector<uint32_t> ids;
        db_index_find(s, ix, db_index_type(s, ix), nullptr, 0, ids, nullptr, 0);
        for (bool ascending : {true, false}) {
          dbCursor* c = db_select(s, ix, db_index_type(s, ix), nullptr, 0, true, nullptr, 0, true, ascending);
          // The limit ends the loop if damaged pages lead the cursor round in a circle.
          for (int n = 0; c && db_cursor_next(c) && n < 100000; ++n) {
          }
          db_cursor_free(c);
        }
        int32_t k = 7;
        // The text index is given an int key here as well, so a key of the wrong type is tried
        // too. The results are ignored, since refusal is a fair answer.
        db_index_insert(s, ix, &k, type_int, 4, objects[0], false);
        db_index_remove(s, ix, &k, type_int, 4, objects[0]);
      }
      if (writable) {
        if (uint32_t id = db_new_id(s)) {
          dbObjectWriter* w = db_begin_object(s, id, "");
          db_write_header(w, type_object_header, 0);
          db_store_object(w);  // may be refused: the file is damaged
        }
        db_commit(s);
      }
      db_close(s);
    }
  }
};

TEST_F(HostileFileTest, CutZeroedAndRandomFilesAreRefusedOrUsedSafely) {
  // The header ends at 12 + 2 * 40 = 92 bytes, so 91 cuts its last byte. 4096 keeps only the
  // header page, and 45056 adds the first index area.
  for (size_t length : {size_t(0), size_t(91), size_t(4096), size_t(45056), good.size() / 2, good.size() - 4096}) {
    SCOPED_TRACE(length);
    exercise(good.substr(0, length));
  }
  exercise(std::string(good.size(), '\0'));
  // The seed is fixed, so a failing file is made again on the next run.
  std::mt19937 random(5);
  std::string noise(good.size(), '\0');
  for (char& c : noise) c = char(random());
  exercise(noise);
}

TEST_F(HostileFileTest, OverwrittenWordsAreRefusedOrUsedSafely) {
  std::mt19937 random(11);
  const uint32_t hostile_words[] = {0, 1, 2, 3, 4, 7, 4099, 4100, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFF000,
                                    uint32_t(good.size()), uint32_t(good.size()) + 4096, 2041, 4088, 4089};
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    std::string bytes = good;
    int changes = 1 + int(random() % 6);
    for (int i = 0; i < changes; ++i) {
      // Mostly header and index words, where a bad value reaches the furthest.
      size_t at = random() % 3 ? (random() % 2 ? random() % 92 : 4096 + random() % 40960) : random() % bytes.size();
      // Words start at multiples of 4, so 4099 becomes 4096. The next line skips a word that would
      // run past the end.
      at &= ~size_t(3);
      if (at + 4 > bytes.size()) continue;
      uint32_t w = random() % 2 ? hostile_words[random() % std::size(hostile_words)] : uint32_t(random());
      store32(&bytes[at], w);
    }
    exercise(bytes);
  }
}

TEST_F(HostileFileTest, DamagedTreePagesAreRefusedOrUsedSafely) {
  // Find the pages of the indexes and spoil their counts, key places and references.
  dbObjectStore* s = open(false);
  ASSERT_NE(s, nullptr);
  // Starting at first_data_id leaves out the bitmap pages, and free entries are skipped because
  // their upper bits are a link and not a position.
  std::vector<uint32_t> page_positions;
  for (uint32_t id = first_data_id; id < s->working_used(); ++id) {
    uint32_t e = s->get_entry(id);
    if ((e & entry_page) && !(e & entry_free)) page_positions.push_back(entry_position(e));
  }
  db_close(s);
  ASSERT_FALSE(page_positions.empty());
  std::mt19937 random(3);
  for (int round = 0; round < 9; ++round) {
    SCOPED_TRACE(round);
    std::string bytes = good;
    size_t page = page_positions[random() % page_positions.size()];
    uint32_t target = round % 3 == 0 ? uint32_t(page_positions.size()) : 0;
    // The rounds take turns. Round 0 overwrites the first word of a page, round 1 a word at one of
    // 200 steps of 8 bytes from offset 8, and round 2 one of the last 300 words, with an id from
    // 4099 to 7098. The offsets stay inside the page.
    size_t at = round % 3 == 0 ? page : round % 3 == 1 ? page + 8 + (random() % 200) * 8 : page + 4092 - (random() % 300) * 4;
    store32(&bytes[at], round % 3 == 0 ? 5000 + target : round % 3 == 1 ? 0xFFFF0FF0u : uint32_t(4099 + random() % 3000));
    exercise(bytes);
  }
}

}  // namespace
}  // namespace storage_test
