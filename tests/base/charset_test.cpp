/*
 * Checks the two steps from a charset name to text: the name is looked up as a code page number,
 * then bytes are converted to UTF-16 through that page. A final test covers names that fail at
 * either step and what is left in the output string.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/charset.h"
#include "base/string.h"

namespace {

using tool::chars;

// This is a view and copies nothing, so the string must outlive its use; a temporary lasts until
// the end of the full call expression.
tool::bytes charset_bytes(const std::string& s) {
  return tool::bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

TEST(Charset, NamesGiveCodePagesInLowerCase) {
  // Zero is the answer for "system" as well as for unknown names. The whole name has to match:
  // "gb" and "utf-8 " with its trailing space both give 0.
  const struct {
    const char* name;
    UINT code_page;
  } cases[] = {
      {"UTF-8", 65001},
      {"utf-8", 65001},
      {"Windows-1251", 1251},
      {"iso-8859-1", 1252},
      {"us-ascii", 1252},
      {"oem", 1},
      {"system", 0},
      {"latin1", 0},
      {"shift_jis", 932},
      {"koi8-r", 20866},
      {"utf-16be", 1201},
      {"x-mac-turkish", 10081},
      {"x-ebcdic-cyrillicserbianbulgarian", 21025},
      {"x-ebcdic-cyrillicserbianbulgarianx", 0},
      {"", 0},
      {"gb", 0},
      {"utf-8 ", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(tool::charset_code_page(chars(c.name)), c.code_page) << c.name;
}

TEST(Charset, DecodesBytesThroughTheirCodePage) {
  // Byte strings that contain zeros need an explicit length, or they would end at the first one.
  const struct {
    std::string bytes;
    const char* charset;
    std::u16string text;
  } cases[] = {
      {"\xCF\xF0\xE8\xE2\xE5\xF2", "windows-1251", u"Привет"},
      {"caf\xC3\xA9", "utf-8", u"café"},
      {"\x80", "iso-8859-1", u"€"},                             // 1252 in truth
      {std::string("a\0b\0c", 5), "utf-16le", u"ab"},           // odd last byte dropped
      {std::string("\0a\0b\x63", 5), "utf-16be", u"ab\u6300"},  // odd last byte is a high byte
      {"\x93\xfa\x96\x7b", "shift_jis", u"日本"},
      {"", "koi8-r", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    tool::ustring text;
    ASSERT_TRUE(tool::ustring::from_charset(charset_bytes(c.bytes), chars(c.charset), text));
    EXPECT_EQ(std::u16string(text.c_str(), text.length()), c.text);
  }
}

TEST(Charset, UnknownCharsetsAndCodePagesFailCleanly) {
  // Starts with content so that the last check can show that a failed conversion empties the
  // string.
  tool::ustring text(u"kept?");
  EXPECT_FALSE(tool::ustring::from_charset(charset_bytes("abc"), chars("system"), text));
  EXPECT_FALSE(tool::ustring::from_charset(charset_bytes("abc"), chars("latin1"), text));
  // In the table, but a code page the conversion layer does not know.
  EXPECT_FALSE(tool::ustring::from_charset(charset_bytes("abc"), chars("x-iscii-as"), text));
  EXPECT_TRUE(text.is_empty());
}

}  // namespace
