/*
 * Runs segment lists and plain files against real files in a temporary folder. A test writes a
 * list, opens it as one dbFile, writes at positions of the joined space, then closes it and reads
 * the segment files one by one to see where the bytes landed. Other tests cover the error text for
 * bad lists, a whole store laid over three segments, and reads that run past the end of a file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "store_fixture.h"

namespace storage_test {
namespace {

// Segment lists name files relative to the working folder and start with "@", so each test runs
// in its own folder.
class SegmentTest : public StoreTest {
 protected:
  std::string previous;
  void SetUp() override {
    char here[4096];
    previous = getcwd(here, sizeof here) ? here : "/";
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
  }
  // Runs before the dir member is destroyed, so the process has left the temporary folder by the
  // time it goes away.
  void TearDown() override { EXPECT_EQ(chdir(previous.c_str()), 0); }

  // Each call overwrites the same "@list" file. A refused list gives a null pointer and leaves the
  // reason in error.
  std::unique_ptr<dbFile> list(const std::string& text, std::string& error) {
    write_file("@list", text);
    return open_segment_list("@list", 0, error);
  }
  static std::string page_of(char fill) { return std::string(4096, fill); }
};

// Sizes count 4096-byte pages, so 256 makes the first segment 1 MiB long. The number in brackets
// is the byte offset in the segment's file where its data starts, and the last segment needs no
// size.
TEST_F(SegmentTest, PlainSegmentsLieEndToEnd) {
  std::string error;
  auto f = list("first.seg 256\nsecond.seg[8192]\n", error);
  ASSERT_NE(f, nullptr) << error;
  EXPECT_EQ(dynamic_cast<dbRaidFile*>(f.get()), nullptr);
  ASSERT_EQ(f->write(0, page_of('a').data(), 4096), 0);
  // This is 4096 bytes into the second segment, so it lands at 8192 + 4096 = 12288 in its file.
  ASSERT_EQ(f->write((1u << 20) + 4096, page_of('b').data(), 4096), 0);
  // A write across the end of the first segment is split between the files.
  std::string two = page_of('c') + page_of('d');
  ASSERT_EQ(f->write((1u << 20) - 4096, two.data(), 8192), 0);
  f->close();
  std::string first = read_file("first.seg"), second = read_file("second.seg");
  EXPECT_EQ(first.size(), 1u << 20);
  EXPECT_EQ(first.substr(0, 4096), page_of('a'));
  EXPECT_EQ(first.substr((1u << 20) - 4096), page_of('c'));
  EXPECT_EQ(second.substr(8192, 4096), page_of('d'));  // position 1 MiB, after the 8192-byte offset
  EXPECT_EQ(second.substr(8192 + 4096, 4096), page_of('b'));
}

// With two files and 65536-byte blocks, block 0 goes to the start of odd, block 1 to the start of
// even and block 2 to odd at 65536. Position 131072 is therefore found at 65536 in odd.
TEST_F(SegmentTest, StripedSegmentsAlternateBlocks) {
  std::string error;
  auto f = list(".RaidBlockSize 65536\nodd\neven\n", error);
  ASSERT_NE(f, nullptr) << error;
  EXPECT_NE(dynamic_cast<dbRaidFile*>(f.get()), nullptr);
  ASSERT_EQ(f->write(65536, page_of('x').data(), 4096), 0);
  ASSERT_EQ(f->write(131072, page_of('y').data(), 4096), 0);
  std::string across = page_of('p') + page_of('q');
  // The second half starts at position 65536 and replaces the 'x' page written above, which is why
  // even begins with 'q'.
  ASSERT_EQ(f->write(65536 - 4096, across.data(), 8192), 0);  // split at the block boundary
  std::string back(8192, '\0');
  ASSERT_EQ(f->read(65536 - 4096, back.data(), 8192), 0);
  EXPECT_EQ(back, page_of('p') + page_of('q'));
  f->close();
  std::string odd = read_file("odd"), even = read_file("even");
  EXPECT_EQ(even.substr(0, 4096), page_of('q'));
  EXPECT_EQ(odd.substr(65536, 4096), page_of('y'));
  EXPECT_EQ(odd.substr(65536 - 4096, 4096), page_of('p'));
}

TEST_F(SegmentTest, ASingleBareNameIsAPlainFile) {
  std::string error;
  auto f = list("only.db\n", error);
  ASSERT_NE(f, nullptr) << error;
  EXPECT_EQ(dynamic_cast<dbRaidFile*>(f.get()), nullptr);
}

// A first segment without a size selects striping, where sizes are refused. A first segment with a
// size selects the end-to-end layout, where only the last segment may leave its size out.
TEST_F(SegmentTest, BadListsAreRefused) {
  struct row {
    std::string text;
    const char* error;
  } rows[] = {
      {"", "File should have at least one segment"},
      {"a 0\n", "Invalid segment size"},
      {"a\nb 5\n", "segment size should not be specified for raid"},
      {"a 5\nb\nc\n", "Segment size was not specified"},
      {"a 5\nb\nc 5\n", "Segment size was not specified"},
      {".RaidBlockSize 0\na\nb\n", "Invalid segment size"},
      {".RaidBlockSize\na\nb\n", "Invalid segment size"},
      {"a\n.RaidBlockSize 4096\nb\n", "segment size should not be specified for raid"},
      {std::string(1100, 'n') + " 4\n", "Failed to open database configuration file"},
      {"missing/folder/x 4\n", "Failed to create database file"},
  };
  // 65 well-formed segments, so that their number is the only reason to refuse the list.
  std::string many;
  for (int i = 0; i < 65; ++i) many += "s" + std::to_string(i) + " 1\n";
  for (const row& r : rows) {
    SCOPED_TRACE(r.text.substr(0, 40));
    std::string error;
    EXPECT_EQ(list(r.text, error), nullptr);
    EXPECT_EQ(error, r.error);
  }
  std::string error;
  EXPECT_EQ(list(many, error), nullptr);
  EXPECT_EQ(error, "Too much segments");
  EXPECT_EQ(open_segment_list("@nothing", 0, error), nullptr);
  EXPECT_EQ(error, "Failed to open database configuration file");
}

TEST_F(SegmentTest, AStoreRunsOverSegments) {
  // Parts 1 and 2 hold 8 pages, or 32768 bytes, each. A new store already takes 90112 bytes, so it
  // reaches into part3 from the start.
  write_file("@db", "part1 8\npart2 8\npart3\n");
  dbObjectStore* s = open(true, "@db");
  ASSERT_NE(s, nullptr) << last_error();
  std::vector<uint32_t> ids;
  for (int i = 0; i < 2000; ++i) ids.push_back(store_int(s, i));
  ASSERT_TRUE(db_close(s));
  EXPECT_LE(read_file("part1").size(), 32768u);
  EXPECT_EQ(read_file("part2").size(), 32768u);
  EXPECT_GT(read_file("part3").size(), 0u);
  s = open(false, "@db");
  ASSERT_NE(s, nullptr) << last_error();
  for (int i = 0; i < 2000; ++i) EXPECT_EQ(load_int(s, ids[size_t(i)]), i);
  db_close(s);
}

TEST_F(SegmentTest, PagesPastTheEndReadAsZeros) {
  dbFile f;
  ASSERT_EQ(f.open("short", 0), 0);
  ASSERT_EQ(f.write(0, "abc", 3), 0);
  std::string page(4096, 'z');
  // A read that cannot fill the whole buffer returns -1. When part of the range exists, as in the
  // next read, those bytes are still delivered.
  EXPECT_EQ(f.read(8192, page.data(), 4096), -1);
  EXPECT_EQ(f.read(0, page.data(), 4096), -1);  // short
  EXPECT_EQ(page.substr(0, 3), "abc");
}

}  // namespace
}  // namespace storage_test
