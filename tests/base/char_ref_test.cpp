/*
 * Checks that the inner text of an HTML character reference, without its ampersand and semicolon,
 * gives the right code point from wide and narrow strings.
 */
#include <gtest/gtest.h>

#include "base/char_ref.h"

namespace {

TEST(CharacterReferences, NamesAndNumbers) {
  // Zero means no match, and case matters: "amp" gives 38, "AMP" gives 0. Number 150 is read as a
  // Windows-1252 byte, hence 8211, the en dash.
  const struct {
    const char16_t* text;
    uint32_t code_point;
  } cases[] = {
      {u"amp", 38},      {u"AMP", 0},        {u"lt", 60},          {u"nbsp", 160},        {u"Aacute", 193},
      {u"aacute", 225},  {u"thetasym", 977}, {u"apos", 39},        {u"epsi", 0x3B5},      {u"phiv", 0x3D5},
      {u"hyphen", 0xAD}, {u"euro", 8364},    {u"nosuch", 0},       {u"toolongname", 0},   {u"#x41", 65},
      {u"#X41", 0},      {u"#65", 65},       {u"#65x", 0},         {u"#150", 8211},       {u"#128", 0},
      {u"#130", 0x201A}, {u"#159", 0x178},   {u"#x", 0},           {u"#", '?'},           {u"a", '?'},
      {u"", '?'},        {u"#x110000", 0},   {u"#99999999999", 0}, {u"#x1F600", 0x1F600},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tool::html_character_reference(tool::wchars(c.text)), c.code_point)
        << std::string(c.text, c.text + tool::wchars(c.text).length);
  }
  EXPECT_EQ(tool::html_character_reference(tool::chars("quot")), 34u);
}

}  // namespace
