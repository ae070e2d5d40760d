#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/wide_scanf.h"

namespace {

// Writes every item as "kind:value", so a row shows what reached which operation.
struct recording_sink : tool::scanf_sink {
  std::vector<std::string> items;
  void put_chars(const char16_t* chars, size_t count) override {
    std::string s = "chars:";
    for (size_t i = 0; i < count; ++i) s += chars[i] < 128 ? char(chars[i]) : '?';
    items.push_back(s);
  }
  void put_double(double v) override { items.push_back("double:" + std::to_string(v)); }
  void put_float(float v) override { items.push_back("float:" + std::to_string(v)); }
  void put_long(int32_t v) override { items.push_back("long:" + std::to_string(v)); }
  void put_long_count(int32_t n) override { items.push_back("long_count:" + std::to_string(n)); }
  void put_int(int32_t v) override { items.push_back("int:" + std::to_string(v)); }
  void put_int_count(int32_t n) override { items.push_back("int_count:" + std::to_string(n)); }
  void put_short(int16_t v) override { items.push_back("short:" + std::to_string(v)); }
  void put_short_count(int16_t n) override { items.push_back("short_count:" + std::to_string(n)); }
};

using list = std::vector<std::string>;

TEST(WideScanf, Conversions) {
  const struct {
    const char16_t* format;
    const char16_t* input;
    int result;
    list items;
    char16_t pushed_back;
  } cases[] = {
      {u"%d %s", u"42 abc", 2, {"int:42", "chars:abc"}, 0},
      {u"%N", u"7", 1, {"int_count:7"}, 0},
      {u"%N", u"7.5", 1, {"float:7.500000"}, 0},
      {u"%lf", u"-1.25e2x", 1, {"double:-125.000000"}, u'x'},
      {u"%i", u"0x1F", 1, {"int:31"}, 0},
      {u"%i", u"017", 1, {"int:15"}, 0},
      {u"%i", u"-12", 1, {"int:-12"}, 0},
      {u"%x", u"0Xff", 1, {"int:255"}, 0},
      {u"%x", u"0xg", 1, {"int:0"}, u'g'},
      {u"%o%b", u"77 101", 2, {"int:63", "int:5"}, 0},
      {u"%u", u"-1", 1, {"int:-1"}, 0},
      {u"%hd%ld", u"70000 5", 2, {"short:4464", "long:5"}, 0},
      {u"%3d%d", u"12345", 2, {"int:123", "int:45"}, 0},
      {u"%[a-c]", u"abcd", 1, {"chars:abc"}, u'd'},
      {u"%[^,],%s", u"x y,z", 2, {"chars:x y", "chars:z"}, 0},
      {u"%[]a]", u"]a]b", 1, {"chars:]a]"}, u'b'},
      {u"%[a]", u"b", 0, {}, u'b'},
      {u"%[\u00e9]", u"\u00e9", 1, {"chars:?"}, 0},
      {u"%[^a]", u"\u4e00", 0, {}, u'\u4e00'},  // above 255: never a member, negated or not
      {u"%c%c", u" x", 2, {"chars: ", "chars:x"}, 0},
      {u"%3c", u"ab", 1, {"chars:ab"}, 0},
      {u"%2s%s", u"abcd", 2, {"chars:ab", "chars:cd"}, 0},
      {u"%d-%d", u"1-2", 2, {"int:1", "int:2"}, 0},
      {u"%d-%d", u"1+2", 1, {"int:1"}, u'+'},
      {u"%d%%", u"5%", 1, {"int:5"}, 0},
      {u"%*d %d", u"1 2", 1, {"int:2"}, 0},
      {u"%d%n %hn%ln", u"123  ", 1, {"int:123", "int_count:3", "short_count:5", "long_count:5"}, 0},
      {u"%d", u"abc", 0, {}, u'a'},
      {u"%d", u"", 0, {}, 0},
      {u"%s", u"   ", 0, {}, 0},
      {u"%f", u".", 0, {}, 0},
      {u"%d %q", u"1 2", 1, {"int:1"}, u'2'},     // unknown conversion
      {u"%d %[abc", u"1 a", 1, {"int:1"}, u'a'},  // unterminated set
      {u"%d %", u"1 2", 1, {"int:1"}, u'2'},
      {u"%d %5", u"1 2", 1, {"int:1"}, u'2'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::u16string(c.format).size() * 1000 + std::u16string(c.input).size());
    tool::scanf_text_source src{tool::wchars(c.input)};
    recording_sink sink;
    EXPECT_EQ(tool::wide_scanf(src, sink, c.format), c.result);
    EXPECT_EQ(sink.items, c.items);
    EXPECT_EQ(src.pushed_back, c.pushed_back);
  }
}

TEST(WideScanf, WidthsStayBounded) {
  // A width past the numeric limit reads at most 512 characters of a number.
  std::u16string digits(600, u'1');
  tool::scanf_text_source src{tool::wchars(digits.c_str(), digits.size())};
  recording_sink sink;
  EXPECT_EQ(tool::wide_scanf(src, sink, u"%99999999999d%n"), 1);
  ASSERT_EQ(sink.items.size(), 2u);
  EXPECT_EQ(sink.items[1], "int_count:512");
}

TEST(ParseSignedInt, ReadsAndAdvances) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
    const char* rest;
  } cases[] = {
      {"12,3", true, 12, ",3"}, {"-7 x", true, -7, " x"}, {"+ 5", true, 5, ""},
      {"-", false, 0, "-"},     {"x1", false, 0, "x1"},   {"", false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    tool::chars t(c.text);
    int32_t v = 0;
    EXPECT_EQ(tool::parse_signed_int(t, v), c.ok);
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(std::string(t.start, t.length), c.rest);
  }
}

}  // namespace
