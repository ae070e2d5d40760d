// The engine's clipboard: the "HTML Format" block and its reading, text with control characters,
// the data set written and read back, file lists, pictures, links, and blocks that lie about their
// contents (readers stay inside them).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sys/fail.h"
#include "sys/kernel/error.h"
#include "sys/user/clipboard.h"
#include "view/clipboard.h"

namespace {

using namespace html::clipboard;

std::string as_string(const tool::array<uint8_t>& a) { return std::string(a.begin(), a.end()); }
// The length goes along with the pointer, so zero bytes inside the string count as data and do not
// end it.
tool::bytes bytes_of(const std::string& s) { return tool::bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

// Makes a movable global block holding a copy of the bytes. The copy must happen between lock and
// unlock, as the pointer is valid only while the block is locked; with n of 0 there is nothing to
// copy and the lock is skipped. The handle goes to SetClipboardData, which owns the block once it
// accepts it, so nothing here frees it.
HGLOBAL block_of(const void* bytes, size_t n) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  if (n) std::memcpy(GlobalLock(h), bytes, n), GlobalUnlock(h);
  return h;
}

// Puts raw blocks on the system clipboard.
void put_raw(std::initializer_list<std::pair<UINT, std::string>> blocks) {
  // A failed ASSERT leaves only this helper, not the calling test, which runs on with the
  // clipboard as it was.
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Without this, formats from an earlier put would remain beside the new ones.
  EmptyClipboard();
  for (auto& [format, bytes] : blocks) SetClipboardData(format, block_of(bytes.data(), bytes.size()));
  CloseClipboard();
}

// Lists the formats in enumeration order, so tests can compare order as well as presence.
// Enumeration starts from 0 and each format leads to the next until 0 comes back. An empty list
// can also mean that the clipboard could not be opened.
std::vector<UINT> formats_now() {
  std::vector<UINT> out;
  if (!OpenClipboard(nullptr)) return out;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) out.push_back(f);
  CloseClipboard();
  return out;
}

class ClipboardTest : public ::testing::Test {
 protected:
  // The clipboard outlives a single test, so it is reset on both sides of each one.
  void SetUp() override { sys::clipboard::reset(); }
  void TearDown() override {
    // Drops an armed failure that no call used up, which would otherwise hit a later test.
    sys::fail_clear();
    sys::clipboard::reset();
  }
};

TEST_F(ClipboardTest, HtmlFormatHeaderOffsets) {
  tool::array<uint8_t> block;
  clipboard_html_format(bytes_of("<b>x</b>"), tool::chars("u"), block);
  std::string s = as_string(block);
  // The five header lines take 97 bytes. The 13 of the SourceUrl line bring StartHTML to 110, and
  // the html tag brings StartFragment to 116, so the fragment's range includes its start marker.
  // That marker has 20 bytes and the content 8, which puts EndFragment at 144, just before the end
  // marker; 18 and 7 more make 169.
  EXPECT_EQ(s.substr(0, 97),
            "Version:1.0\r\nStartHTML:00000110\r\nEndHTML:00000169\r\nStartFragment:00000116\r\n"
            "EndFragment:00000144\r\n");
  EXPECT_EQ(s.substr(97), "SourceUrl:u\r\n<html><!--StartFragment--><b>x</b><!--EndFragment--></html>");
  EXPECT_EQ(s.size(), 169u);
  // Markers already there are not doubled; a start marker without an end gives nothing.
  clipboard_html_format(bytes_of("<!--StartFragment-->a<!--EndFragment-->"), tool::chars(""), block);
  EXPECT_EQ(as_string(block).find("<!--StartFragment--><!--StartFragment-->"), std::string::npos);
  clipboard_html_format(bytes_of("<!--StartFragment-->a"), tool::chars(""), block);
  EXPECT_TRUE(block.is_empty());
}

TEST_F(ClipboardTest, HtmlBlocksOfAHundredMillionBytesAreLeftOut) {
  // The header writes offsets in eight digits, at most 99999999, and this content alone is longer
  // than that.
  std::string big(100000000, 'a');
  tool::array<uint8_t> block;
  clipboard_html_format(bytes_of(big), tool::chars("u"), block);
  EXPECT_TRUE(block.is_empty());  // eight digits cannot say where it ends
  // The data set then writes its text alone.
  tool::handle<data> d(new data());
  d->set_item(new text_item(tool::ustring(u"t")));
  tool::handle<html_item> h(new html_item());
  h->html = tool::string(tool::chars(big.data(), big.size()));
  d->set_item(h.ptr());
  EXPECT_TRUE(d->put());
  EXPECT_EQ(formats_now(), (std::vector<UINT>{CF_UNICODETEXT, CF_TEXT}));
}

// Offsets count from the start of the block and are decimal despite their leading zeros: 00000076
// is 76, where hello starts, while an octal reading would give 62. The source URL stops at its
// first control character. An end past the block is cut to the block, as in the row where xyz
// starts at 29, whereas a start past it gives empty HTML.
TEST_F(ClipboardTest, ReadingHtmlBlocks) {
  struct row {
    const char* what;
    std::string block;
    const char* html;
    const char* url;
  } rows[] = {
      {"offsets with leading zeros, keys in capitals",
       "VERSION:1.0\r\nSTARTHTML:00000076\r\nENDHTML:00000081\r\nSourceURL:http://x/\x01y\r\nAAhello", "hello",
       "http://x/"},
      {"start not below end: the whole block", "StartHTML:9\r\nEndHTML:3\r\n<p>", "StartHTML:9\r\nEndHTML:3\r\n<p>", ""},
      {"no header at all", "<p>plain</p>", "<p>plain</p>", ""},
      {"offsets past the block", "StartHTML:1000\r\nEndHTML:2000\r\n", "", ""},
      {"end past the block", "StartHTML:29\r\nEndHTML:99999\r\nxyz", "xyz", ""},
      {"no terminating zero and a key without value", "StartHTML", "StartHTML", ""},
  };
  for (const row& r : rows) {
    tool::handle<html_item> item = html_item::from_data(bytes_of(r.block));
    EXPECT_EQ(std::string(item->html.c_str(), item->html.length()), r.html) << r.what;
    EXPECT_EQ(std::string(item->url.c_str(), item->url.length()), r.url) << r.what;
  }
}

TEST_F(ClipboardTest, ControlCharactersOfTextReadAsQuestionMarks) {
  std::string ansi;
  for (int c = 1; c < 32; ++c) ansi.push_back(char(c));
  ansi.push_back('\0');
  put_raw({{CF_TEXT, ansi}});
  tool::ustring text;
  ASSERT_TRUE(clipboard_get_text(text));
  std::u16string expected;
  // Tab, line feed and carriage return survive; the other 28 control characters become question
  // marks, so the length stays the same.
  for (int c = 1; c < 32; ++c) expected.push_back(c == 9 || c == 10 || c == 13 ? char16_t(c) : u'?');
  EXPECT_EQ(std::u16string(text.c_str(), text.length()), expected);
  // A block without a terminating zero ends with the block.
  put_raw({{CF_UNICODETEXT, std::string("a\0b\0", 4)}});
  // The four bytes are two UTF-16 units, a and b, with no zero unit after them, so the block's
  // size has to stop the reader.
  ASSERT_TRUE(clipboard_get_text(text));
  EXPECT_EQ(std::u16string(text.c_str(), text.length()), u"ab");
}

TEST_F(ClipboardTest, PutTextAnswersFalseWhenTheClipboardCannotBeOpened) {
  EXPECT_TRUE(clipboard_put_text(tool::wchars(u"x")));
  EXPECT_EQ(formats_now(), (std::vector<UINT>{CF_UNICODETEXT, CF_TEXT}));
  // Makes the next OpenClipboard fail, so the put has to report false instead of claiming that the
  // text was stored.
  sys::fail_next("OpenClipboard", ERROR_ACCESS_DENIED);
  EXPECT_FALSE(clipboard_put_text(tool::wchars(u"y")));
}

TEST_F(ClipboardTest, ADataSetWithNothingWritableLeavesTheClipboardAlone) {
  clipboard_put_text(tool::wchars(u"kept"));
  tool::handle<data> d(new data());
  // A link item by itself produces no format to write. The put must find that out before emptying
  // the clipboard, or the text placed earlier would be lost.
  d->set_item(new link_item(tool::ustring(u"c"), tool::ustring(u"http://x/")));
  EXPECT_FALSE(d->put());
  tool::ustring text;
  ASSERT_TRUE(clipboard_get_text(text));
  EXPECT_EQ(std::u16string(text.c_str(), text.length()), u"kept");
}

TEST_F(ClipboardTest, ADataSetGoesOutInItsOrderAndReadsBack) {
  // A picture of two pixels with different values in every byte, so that swapped channels, a lost
  // alpha or a wrong pixel order would show in the comparison at the end.
  tool::handle<gool::bitmap> picture(new gool::bitmap(gool::size(2, 1), true, true));
  picture->pixels()[0] = 0x11223344;
  picture->pixels()[1] = 0x55667788;
  tool::array<tool::ustring> paths;
  paths.push(tool::ustring(u"file://C:/a/b.txt"));
  paths.push(tool::ustring(u"/tmp/c"));
  tool::handle<data> d(new data());
  d->set_item(new image_item(picture.ptr()));
  d->set_item(new text_item(tool::ustring(u"first")));
  d->set_item(new text_item(tool::ustring(u"second")));  // replaces the first in place
  d->set_item(new file_item(paths));
  EXPECT_EQ(d->items.length(), 3);
  ASSERT_TRUE(d->put());
  // The formats follow the order of the items: two for the picture, two for the text, one for the
  // files. The second text took the first one's place, so text still comes before the files.
  EXPECT_EQ(formats_now(), (std::vector<UINT>{CF_DIB, CF_BITMAP, CF_UNICODETEXT, CF_TEXT, CF_HDROP}));
  tool::handle<data> back = clipboard_read();
  // The cast relies on the kind asked for matching the item's class; a kind that is absent is
  // caught by the null check that follows.
  auto* text = static_cast<text_item*>(back->get_item(CF_KIND_TEXT));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text->text.c_str(), text->text.length()), u"second");
  auto* files = static_cast<file_item*>(back->get_item(CF_KIND_FILE));
  ASSERT_NE(files, nullptr);
  ASSERT_EQ(files->paths.length(), 2);
  EXPECT_EQ(std::u16string(files->paths[0].c_str()), u"C:\\a\\b.txt");
  EXPECT_EQ(std::u16string(files->paths[1].c_str()), u"\\tmp\\c");
  auto* image = static_cast<image_item*>(back->get_item(CF_KIND_PICTURE));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->picture->pixels()[1], 0x55667788u);
}

TEST_F(ClipboardTest, LinksTakeTheirCaptionFromTheFileDescriptor) {
  UINT url = url_clipboard_format(), descriptor = file_descriptor_clipboard_format();
  std::u16string link = u"http://example.com/";
  // The size counts the terminating zero unit: 19 characters plus one, at two bytes each, make 40
  // bytes.
  std::string link_bytes(reinterpret_cast<const char*>(link.c_str()), (link.size() + 1) * 2);
  // The name goes in at byte 76, with 40 bytes of room. Its 11 units fill 22 of them, and the
  // zeros left over terminate it. The caption is that name without its .url ending.
  std::string desc(76 + 40, '\0');
  std::u16string name = u"Example.url";
  std::memcpy(desc.data() + 76, name.c_str(), name.size() * 2);
  put_raw({{url, link_bytes}, {descriptor, desc}});
  tool::ustring u, caption;
  ASSERT_TRUE(clipboard_get_link(u, caption));
  EXPECT_EQ(std::u16string(caption.c_str()), u"Example");
  EXPECT_EQ(std::u16string(u.c_str()), link);
  // A descriptor cut short before its name keeps the URL as the caption's fallback.
  put_raw({{url, link_bytes}, {descriptor, std::string(10, '\0')}});
  ASSERT_TRUE(clipboard_get_link(u, caption));
  EXPECT_FALSE(caption.is_empty());
}

TEST_F(ClipboardTest, ReadersStayInsideBlocksThatLie) {
  // File lists whose offset or names run past the block.
  std::string past(4, '\0');
  // The first four bytes of a file list give the offset of its names; 1000 points far outside this
  // block of 4 bytes.
  uint32_t far = 1000;
  std::memcpy(past.data(), &far, 4);
  EXPECT_TRUE(read_file_list(bytes_of(past)).is_empty());
  std::string unterminated(20, '\0');
  // Puts the names at offset 20, right behind the header. Of the three bytes there, the first two
  // form the unit a and the last is half a unit, which must be neither read as a name nor
  // completed from beyond the block.
  unterminated[0] = 20;
  unterminated += std::string("a\0b", 3);  // the last unit is cut in half
  tool::array<tool::ustring> names = read_file_list(bytes_of(unterminated));
  ASSERT_EQ(names.length(), 1);
  EXPECT_EQ(std::u16string(names[0].c_str()), u"a");
  // Two bytes cannot even hold the four-byte offset.
  EXPECT_TRUE(read_file_list(bytes_of("ab")).is_empty());
  // DIBs shorter than their header, shorter than their pixels, or of absurd sizes.
  struct row {
    const char* what;
    int32_t width, height;
    uint16_t bits;
    size_t pixel_bytes;
    bool reads;
  } rows[] = {
      {"bottom-up 32-bit", 2, 2, 32, 16, true},
      {"pixels cut short", 2, 2, 32, 15, false},
      {"huge sizes", 0x7FFFFFFF, 0x7FFFFFFF, 32, 16, false},
      {"negative width", int32_t(0x80000000), 1, 32, 16, false},
      {"palette depth", 2, 2, 8, 16, false},
  };
  for (const row& r : rows) {
    // A header of 40 bytes with its own size at 0, width at 4, height at 8 and bit depth at 14;
    // the fields not written stay zero.
    std::string dib(40 + r.pixel_bytes, '\0');
    uint32_t size = 40;
    std::memcpy(dib.data(), &size, 4);
    std::memcpy(dib.data() + 4, &r.width, 4);
    std::memcpy(dib.data() + 8, &r.height, 4);
    std::memcpy(dib.data() + 14, &r.bits, 2);
    if (r.pixel_bytes >= 16) dib[40] = 7;  // the first pixel of the bottom row
    tool::handle<gool::bitmap> b = read_dib(bytes_of(dib));
    EXPECT_EQ(b != nullptr, r.reads) << r.what;
    if (b && r.reads) {
      // A positive height stores the bottom row first, so the first stored pixel belongs at row 1,
      // column 0, which is index 1 * 2 + 0 = 2 in the bitmap.
      EXPECT_EQ(b->pixels()[2] & 0xFF, 7u) << "a bottom-up DIB turns over";
    }
  }
  // One byte short of the header, so no field may be relied on.
  EXPECT_EQ(read_dib(bytes_of(std::string(39, '\0'))), nullptr);
}

}  // namespace
