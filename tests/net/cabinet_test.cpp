/*
 * Exercises the listing of zip archives into a cabinet and the gzip and deflate transforms, using
 * archives and streams built in memory. The cabinet tests go through list(), which unpacks under
 * the base "x/", and item(), which turns a lookup into a short text that tables can compare. The
 * response limit is a global setting that bounds unpacked output; the tests that lower it put it
 * back to 0 before they check results.
 */
#include <gtest/gtest.h>
#include <string>
#include "net/cabinet.h"
#include "net/response_limit.h"
#include "net/zlib_codec.h"
#include "zip_maker.h"

namespace {

// Calls such as bytes_of(text)() hand on a view of a temporary array. It lives until the end of
// the full expression, so the view must not be kept past that statement.
tool::array<uint8_t> bytes_of(const std::string& s) {
  return tool::array<uint8_t>(tool::bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}
std::string text_of(tool::bytes b) { return std::string(reinterpret_cast<const char*>(b.start), b.length); }

// The cabinet is returned even when whole is false, because entries listed before a failure can
// still be looked up.
struct listed {
  bool whole;
  tool::handle<tool::cabinet> cab;
};
listed list(const std::string& zip) {
  tool::handle<tool::cabinet> cab = new tool::cabinet();
  // The listing takes the array over and leaves it with length 0, so it gets an array of its own
  // and the caller's zip string stays usable.
  tool::array<uint8_t> bytes = bytes_of(zip);
  bool whole = tool::cabinet_list_zip(*cab, bytes, tool::string("x/"));
  EXPECT_EQ(bytes.length(), 0) << "the archive bytes are taken over";
  return {whole, cab};
}

// What one item of a cabinet holds: "" for none, "/" for a folder, else "=" and the content.
std::string item(const tool::cabinet& cab, const char* url) {
  // An empty file gives "=", which keeps it apart from a missing item.
  tool::bytes content;
  bool folder = false;
  if (!cab.get_item(tool::string(url), content, folder)) return "";
  return folder ? "/" : "=" + text_of(content);
}

TEST(Cabinet, ListsEntriesUnderTheBaseUrl) {
  // Every seventh byte becomes a letter that depends on its position (0 gives a, 7 gives h, 14
  // gives o), so the content is not one repeated byte and a misplaced piece can show.
  std::string big(50000, 'q');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = char('a' + i % 26);
  listed l = list(test_zip::make({{"a/", ""},
                                  {"a/b.txt", "stored text"},
                                  {"a/c.txt", "stored text", true},
                                  {"a/b.txt", "second of the name"},
                                  {"big.bin", big, true},
                                  {"win\\", ""},
                                  {"empty.txt", ""}}));
  EXPECT_TRUE(l.whole);
  // The last two rows find nothing: one lacks the "x/" prefix, the other the slash that belongs to
  // a folder's name.
  struct row {
    const char* url;
    std::string expected;
  } rows[] = {
      {"x/a/", "/"},
      {"x/a/b.txt", "=stored text"},  // the first entry of a name wins
      {"x/a/c.txt", "=stored text"},  // deflated gives the same bytes as stored
      {"x/big.bin", "=" + big},       // read across many pieces
      {"x/win\\", "/"},
      {"x/empty.txt", "="},
      {"a/b.txt", ""},
      {"x/a", ""},
  };
  for (const row& r : rows) EXPECT_EQ(item(*l.cab, r.url), r.expected) << r.url;
}

TEST(Cabinet, BadArchivesFailClearly) {
  std::string good = test_zip::make({{"one.txt", "first"}, {"two.txt", "second entry", true}});
  // The end record of a zip without a comment takes 22 bytes, so a cut of 30 reaches past it into
  // the directory before it.
  std::string cut_central = good.substr(0, good.size() - 30);
  // Listing stops at the first bad entry. A wrong checksum on one.txt loses two.txt as well, while
  // a false size on two.txt (3 for six bytes) leaves one.txt readable.
  struct row {
    const char* what;
    std::string zip;
    bool whole;
    std::string one, two;
  } rows[] = {
      {"empty", "", false, "", ""},
      {"not a zip", "PK\3\4 this is not really an archive at all", false, "", ""},
      {"cut directory", cut_central, false, "", ""},
      {"checksum off", test_zip::make({{"one.txt", "first", false, 0, true}, {"two.txt", "x"}}), false, "",
       ""},
      {"size lies", test_zip::make({{"one.txt", "first"}, {"two.txt", "second", true, 3}}), false, "=first",
       ""},
  };
  for (const row& r : rows) {
    listed l = list(r.zip);
    EXPECT_EQ(l.whole, r.whole) << r.what;
    EXPECT_EQ(item(*l.cab, "x/one.txt"), r.one) << r.what;
    EXPECT_EQ(item(*l.cab, "x/two.txt"), r.two) << r.what;
  }
}

TEST(Cabinet, UnpackingStopsAtTheResponseLimit) {
  // A zip bomb: a few KiB of archive that inflates to 4 MiB.
  std::string bomb = test_zip::make({{"small.txt", "fine"}, {"bomb.bin", std::string(4 << 20, '\0'), true}});
  // The archive itself is far below the 1 MiB limit set next, so a refusal can only come from the
  // unpacked size.
  ASSERT_LT(bomb.size(), size_t(64 << 10));
  html::set_max_response_size(1 << 20);
  listed l = list(bomb);
  html::set_max_response_size(0);
  EXPECT_FALSE(l.whole);
  EXPECT_EQ(item(*l.cab, "x/small.txt"), "=fine");
  EXPECT_EQ(item(*l.cab, "x/bomb.bin"), "");
}

// ---- gzip and deflate ---------------------------------------------------------------------------

std::string gzip(const std::string& text) {
  // The last argument of zlib_transform picks the framing: false writes the gzip form that
  // gunzip_buffer reads, true the zlib form.
  tool::array<uint8_t> out;
  EXPECT_TRUE(tool::zlib_transform(true, bytes_of(text)(), out, false));
  return text_of(out());
}

TEST(Gunzip, DecodesOnlyWholeGzipStreams) {
  std::string text = "Hello, gzip. " + std::string(20000, 'z') + " end";
  std::string packed = gzip(text);
  // Empty input counts as success with empty output, and bytes after a complete stream are
  // ignored. A gzip trailer is 8 bytes, a checksum and a length, so dropping 4 loses the length
  // although all the compressed data is there.
  struct row {
    const char* what;
    std::string in;
    bool ok;
    std::string out;  // checked when ok
  } rows[] = {
      {"empty", "", true, ""},
      {"whole", packed, true, text},
      {"with trailing bytes", packed + "tail", true, text},
      {"not gzip", "<html>plain text</html>", false, ""},
      {"truncated", packed.substr(0, packed.size() / 2), false, ""},
      {"no trailer", packed.substr(0, packed.size() - 4), false, ""},
      {"header only", packed.substr(0, 10), false, ""},
  };
  for (const row& r : rows) {
    tool::array<uint8_t> out;
    EXPECT_EQ(tool::gunzip_buffer(bytes_of(r.in)(), out), r.ok) << r.what;
    if (r.ok) {
      EXPECT_EQ(text_of(out()), r.out) << r.what;
    }
  }
}

TEST(Gunzip, OutputIsBoundedByTheResponseLimit) {
  std::string bomb = gzip(std::string(8 << 20, 'a'));
  ASSERT_LT(bomb.size(), size_t(64 << 10));
  html::set_max_response_size(1 << 20);
  tool::array<uint8_t> out, out2;
  bool gz = tool::gunzip_buffer(bytes_of(bomb)(), out);
  bool zt = tool::zlib_transform(false, bytes_of(bomb)(), out2, false);
  html::set_max_response_size(0);
  EXPECT_FALSE(gz);
  // The bound holds for a failed call too: whatever was written before it stopped stays within the
  // limit.
  EXPECT_LE(out.length(), 1 << 20);
  EXPECT_FALSE(zt);
  EXPECT_LE(out2.length(), 1 << 20);
}

TEST(ZlibTransform, RoundTripsWithItsFraming) {
  std::string text = "round trip " + std::string(5000, 'r') + " and some more text";
  for (bool zlib_framing : {true, false}) {
    tool::array<uint8_t> packed, back, wrong;
    ASSERT_TRUE(tool::zlib_transform(true, bytes_of(text)(), packed, zlib_framing));
    EXPECT_LT(packed.length(), int(text.size()));
    ASSERT_TRUE(tool::zlib_transform(false, packed(), back, zlib_framing));
    EXPECT_EQ(text_of(back()), text);
    // The other framing does not read it, and neither does a cut stream.
    EXPECT_FALSE(tool::zlib_transform(false, packed(), wrong, !zlib_framing));
    // Six bytes take the whole 4-byte zlib checksum and the end of the data, but only part of the
    // 8-byte gzip trailer; both must fail.
    EXPECT_FALSE(tool::zlib_transform(false, packed(0, packed.length() - 6), wrong, zlib_framing));
  }
  // Packing no input still yields a framed stream, which must decode back to nothing without an
  // error.
  tool::array<uint8_t> empty_packed, empty_back;
  ASSERT_TRUE(tool::zlib_transform(true, tool::bytes(), empty_packed, true));
  EXPECT_TRUE(tool::zlib_transform(false, empty_packed(), empty_back, true));
  EXPECT_EQ(empty_back.length(), 0);
}

}  // namespace
