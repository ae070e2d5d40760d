#include <gtest/gtest.h>
#include <string>
#include "base/utf.h"

using tool::chars;
using tool::wchars;

namespace {
std::u16string decode(const std::string& bytes, bool strict, bool* ok = nullptr) {
  tool::array<char16_t> out;
  bool r = tool::u8::to_utf16(chars(bytes.data(), bytes.size()), out, strict);
  if (ok) *ok = r;
  return std::u16string(out.head() ? out.head() : u"", size_t(out.length()));
}
}  // namespace

TEST(Utf, EmojiRoundTrip) {
  const char16_t pair[] = {0xD83D, 0xDE00, 0};
  tool::string utf8 = tool::u8::from_utf16(wchars(pair));
  EXPECT_EQ(std::string(utf8.c_str()), "\xF0\x9F\x98\x80");
  bool ok = false;
  EXPECT_EQ(decode("\xF0\x9F\x98\x80", true, &ok), std::u16string(pair));
  EXPECT_TRUE(ok);
  tool::string with_bom = tool::u8::from_utf16(wchars(u"a"), true);
  EXPECT_EQ(std::string(with_bom.c_str()),
            "\xEF\xBB\xBF"
            "a");
}

TEST(Utf, DisguisedFormsNeverDecodeToWhatTheyHide) {
  // Overlong '/', '.', NUL and an encoded surrogate: none may yield the character it disguises.
  const char* disguised[] = {"\xC0\xAF",     "\xE0\x80\xAE",     "\xC0\x80", "\xF0\x80\x80\xAF",
                             "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC1\x3F"};
  for (const char* bytes : disguised) {
    bool ok = true;
    std::u16string lenient = decode(bytes, false, &ok);
    EXPECT_FALSE(ok) << bytes;
    EXPECT_EQ(lenient.find_first_of(u"/.\0@", 0, 4), std::u16string::npos);
    EXPECT_NE(lenient.find(u'\uFFFD'), std::u16string::npos);
    decode(bytes, true, &ok);
    EXPECT_FALSE(ok);
    chars c(bytes);
    EXPECT_EQ(tool::u8::getc(c), uint32_t('?'));
  }
}

TEST(Utf, MalformedInputHandledLeniently) {
  struct Case {
    const char* bytes;
    std::u16string lenient;
  } cases[] = {
      {"a\x80"
       "b",
       u"ab"},  // stray continuation skipped
      {"a\xFF"
       "b",
       u"ab"},  // 0xFF skipped
      {"\xC3"
       "A",
       u"\u00C0A"},                   // missing continuation contributes 0 bits
      {"\xEF\xBB\xBFx", u"x"},        // leading U+FEFF dropped
      {"x\xEF\xBB\xBF", u"x\uFEFF"},  // only as the very first character
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes, false), c.lenient) << c.bytes;
  bool ok = true;
  EXPECT_EQ(decode("ok\x80tail", true, &ok), u"ok");
  EXPECT_FALSE(ok);
}

TEST(Utf, CodePointReaders) {
  std::string bytes = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFFZ";
  chars c(bytes.data(), bytes.size());
  std::vector<uint32_t> got;
  while (c.length) got.push_back(tool::u8::getc(c));
  EXPECT_EQ(got, (std::vector<uint32_t>{'A', 0xE9, 0x20AC, 0x1F600, '?', 'Z'}));

  const char16_t text[] = {u'a', 0xD83D, 0xDE00, 0xDC00, u'b', 0xD800, 0};
  wchars w(text);
  EXPECT_EQ(tool::u16::getc(w), uint32_t('a'));
  EXPECT_EQ(tool::u16::getc(w), 0x1F600u);
  EXPECT_EQ(tool::u16::getc(w), 0xDC00u);  // a lone low surrogate stands for itself
  EXPECT_EQ(tool::u16::getc(w), uint32_t('b'));
  EXPECT_EQ(tool::u16::getc(w), 0u);  // high surrogate as the last unit
  EXPECT_TRUE(w.empty());
  EXPECT_EQ(tool::u16::getc(w), 0u);

  tool::array<char16_t> out;
  tool::u16::putc(0x1F600, out);
  tool::u16::putc(0x110000, out);  // beyond Unicode: nothing
  EXPECT_EQ(out.length(), 2);
}

TEST(Utf, AdvanceOverSurrogatePairs) {
  const char16_t text[] = {u'a', 0xD83D, 0xDE00, u'b', 0};
  wchars w(text);
  size_t pos = 0;
  EXPECT_TRUE(tool::u16::advance(w, pos, 2));
  EXPECT_EQ(pos, 3u);
  EXPECT_FALSE(tool::u16::advance(w, pos, 5));
  EXPECT_EQ(pos, 4u);
  EXPECT_TRUE(tool::u16::advance(w, pos, -2));
  EXPECT_EQ(pos, 1u);
  EXPECT_FALSE(tool::u16::advance(w, pos, -3));
  EXPECT_EQ(pos, 0u);
}

TEST(Utf, UnpairedSurrogateWrittenAsItsOwnSequence) {
  const char16_t lone[] = {0xD800, u'x', 0};
  EXPECT_EQ(std::string(tool::u8::from_utf16(wchars(lone)).c_str()), "\xED\xA0\x80x");
}

TEST(Utf, AnsiCodePageIsUtf8) {
  tool::ustring u = tool::ansi_to_ustring(chars("caf\xC3\xA9"));
  EXPECT_EQ(u, u"caf\u00E9");
  EXPECT_EQ(std::string(tool::ustring_to_ansi(u).c_str()), "caf\xC3\xA9");
  EXPECT_TRUE(tool::ansi_to_ustring(chars()).is_empty());
}
