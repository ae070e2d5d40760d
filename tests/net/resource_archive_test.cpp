/*
 * Checks how a packed archive is opened and searched, on the file that HALVIR_TEST_ARCHIVE names
 * and on the built-in archive. The fixture reads that file into bytes for each test; the damage
 * tests patch or cut copies of it and expect an empty archive or an empty lookup, not a crash. The
 * offsets they use follow one layout: an 8-byte header with the node count at byte 4, 8-byte
 * nodes, 4 more bytes, then 12-byte item records.
 */
#include <gtest/gtest.h>
#include "support/debug_capture.h"
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "base/debug_output.h"
#include "base/utf.h"
#include "net/builtin_archive.h"
#include "net/resource_archive.h"

namespace {

std::vector<uint8_t> read_file(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string archive_text(tool::bytes b) { return std::string(reinterpret_cast<const char*>(b.start), b.length); }

// Low byte first: 0x1234 is stored as 34 12. The bytes must already be there, as v is not grown.
void put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}
uint32_t get32(const std::vector<uint8_t>& v, size_t at) {
  // Each byte is widened before the shift; as an int, a high byte of 0x80 or more would run into
  // the sign bit.
  return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}

class ResourceArchive : public ::testing::Test {
 protected:
  ResourceArchive() : bytes(read_file(HALVIR_TEST_ARCHIVE)) {}
  tool::handle<html::resource_archive> open() {
    // The fixture owns the bytes, so they outlive the archive handles of the test bodies.
    return html::open_resource_archive(tool::bytes(bytes.data(), bytes.size()));
  }
  std::vector<uint8_t> bytes;
};

TEST_F(ResourceArchive, PathsFindTheSameItem) {
  tool::handle<html::resource_archive> a = open();
  ASSERT_EQ(a->item_count(), 3);
  tool::bytes busy = a->lookup(tool::wchars(u"busy.png"));
  ASSERT_GT(busy.length, 8u);
  EXPECT_EQ(std::memcmp(busy.start, "\x89PNG", 4), 0);
  for (const char16_t* path : {u"BUSY.PNG", u"./icons/../busy.png", u"icons/../busy.png", u"./busy.png"}) {
    tool::bytes b = a->lookup(tool::wchars(path));
    // The same start address, so it is the same item and not a copy that looks alike.
    EXPECT_EQ(b.start, busy.start) << tool::ustring_to_utf8(tool::wchars(path)).c_str();
    EXPECT_EQ(b.length, busy.length);
  }
  EXPECT_EQ(a->lookup(tool::wchars(u"icons/FOLDER.png")).start, a->item(1).start);
}

TEST_F(ResourceArchive, NumbersAndMisses) {
  tool::handle<html::resource_archive> a = open();
  // Items are in path order: busy.png, icons/folder.png, readme.txt.
  EXPECT_EQ(a->lookup(tool::wchars(u"#0")).start, a->lookup(tool::wchars(u"busy.png")).start);
  EXPECT_EQ(a->lookup(tool::wchars(u"# 1")).start, a->lookup(tool::wchars(u"icons/folder.png")).start);
  // #3 is one past the last of three items, ../busy.png climbs out of the root, and folders are no
  // items.
  for (const char16_t* path : {u"#3", u"#32", u"#x1", u"#1x", u"#", u"busy", u"busy.pngx", u"",
                               u"../busy.png", u"icons", u"icons/", u"busy.png/"})
    EXPECT_EQ(a->lookup(tool::wchars(path)).length, 0u) << tool::ustring_to_utf8(tool::wchars(path)).c_str();
}

TEST_F(ResourceArchive, CompressedItemsUnpackOnce) {
  tool::handle<html::resource_archive> a = open();
  tool::bytes text = a->lookup(tool::wchars(u"readme.txt"));
  std::string line = "The packed test archive: a text that repeats, so that it is stored compressed.\n";
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += line;
  EXPECT_EQ(archive_text(text), expected);
  // Its record says compressed: unpacked size not 0 and stored smaller.
  uint32_t n = get32(bytes, 4), records = 8 + 8 * n + 4;
  // Record 2 is readme.txt, with the stored size at byte 4 and the unpacked size at byte 8. With 5
  // nodes the records would start at 8 + 40 + 4 = 52 and this field would lie at 52 + 24 + 8 = 84.
  EXPECT_EQ(get32(bytes, records + 2 * 12 + 8), expected.size());
  EXPECT_LT(get32(bytes, records + 2 * 12 + 4), expected.size());
  // An equal address shows that the text unpacked first was kept and not unpacked again.
  EXPECT_EQ(a->lookup(tool::wchars(u"README.txt")).start, text.start);
}

TEST_F(ResourceArchive, NormalisesPaths) {
  // A leading .. stays, as there is no folder to drop; empty parts stay too, and a backslash does
  // not separate.
  struct row {
    const char16_t* in;
    const char16_t* out;
  } rows[] = {
      {u"./a/../b", u"b"}, {u"../a", u"../a"}, {u"a//b", u"a//b"}, {u"a/./b/.", u"a/b"}, {u"a\\b", u"a\\b"}};
  for (const row& r : rows)
    EXPECT_EQ(html::resource_archive::normalize_path(tool::wchars(r.in)), tool::ustring(r.out));
}

TEST_F(ResourceArchive, DamagedArchivesOpenEmpty) {
  test_support::debug_text q;
  const uint8_t junk[] = {'H', 'V', 'R', 0};
  EXPECT_EQ(html::open_resource_archive(tool::bytes(junk, 4))->item_count(), 0);
  EXPECT_EQ(q.text, "");
  // Cut short anywhere: refused as a whole, never read beyond the end.
  for (size_t cut : {size_t(4), size_t(7), size_t(9), size_t(40), bytes.size() - 1}) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
    tool::handle<html::resource_archive> a = html::open_resource_archive(tool::bytes(part.data(), part.size()));
    EXPECT_EQ(a->item_count(), 0) << cut;
    EXPECT_EQ(a->lookup(tool::wchars(u"busy.png")).length, 0u);
  }
  EXPECT_NE(q.text.find("resource archive: damaged"), std::string::npos);
  // A node count beyond the block.
  std::vector<uint8_t> big = bytes;
  // With this count, 8 + 8 * n + 4 would wrap to 4 in 32 bits and seem to fit.
  put32(big, 4, 0x7FFFFFFF);
  EXPECT_EQ(html::open_resource_archive(tool::bytes(big.data(), big.size()))->item_count(), 0);
  // An item whose claimed unpacked size no LZF block of its size can reach.
  std::vector<uint8_t> huge = bytes;
  uint32_t records = 8 + 8 * get32(bytes, 4) + 4;
  // One bad record refuses the whole archive, not just its item.
  put32(huge, records + 2 * 12 + 8, 0xFFFFFFF0u);
  EXPECT_EQ(html::open_resource_archive(tool::bytes(huge.data(), huge.size()))->item_count(), 0);
}

TEST_F(ResourceArchive, LoopingTreeEndsTheWalk) {
  // Every node's links point back to node 0: the walk must stop.
  std::vector<uint8_t> loop = bytes;
  uint32_t n = get32(loop, 4);
  for (uint32_t i = 0; i < n; ++i) {
    put16(loop, 8 + 8 * i + 2, 0);
    put16(loop, 8 + 8 * i + 6, 0);
    if (loop[8 + 8 * i] || loop[8 + 8 * i + 1]) put16(loop, 8 + 8 * i + 4, 0);
  }
  tool::handle<html::resource_archive> a = html::open_resource_archive(tool::bytes(loop.data(), loop.size()));
  EXPECT_EQ(a->lookup(tool::wchars(u"zzzz")).length, 0u);
  EXPECT_EQ(a->lookup(tool::wchars(u"busy.png")).length, 0u);
  // An item number does not need the tree, so this lookup still works.
  EXPECT_EQ(a->lookup(tool::wchars(u"#0")).length, a->item(0).length);
}

TEST(BuiltinArchive, HoldsTheMasterSheet) {
  tool::bytes css = html::master_style_resource();
  ASSERT_GT(css.length, 0u);
  EXPECT_NE(archive_text(css).find("master style sheet"), std::string::npos);
  EXPECT_EQ(html::builtin_archive_resource(tool::wchars(u"UX-MASTER.CSS")).start, css.start);
}

}  // namespace
