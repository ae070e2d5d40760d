#include <gtest/gtest.h>
#include <string>
#include "base/utf.h"
#include "base/xjson_lexer.h"

namespace {

using namespace tool::xjson;

// The tokens of a text written as "code:text" items separated by spaces; single characters as
// themselves.
std::string tokens_of(const char16_t* text) {
  lexer lx{tool::wchars(text)};
  std::string out;
  for (int guard = 0; guard < 64; ++guard) {
    int t = lx.next();
    if (!out.empty()) out += ' ';
    if (t == token_end) return out + "end";
    if (t < 256) {
      out += char(t);
      continue;
    }
    out += std::to_string(t) + ":" + tool::u8::from_utf16(lx.text()).c_str();
  }
  return out + "...";
}

TEST(XjsonLexer, Tokens) {
  struct {
    const char16_t* text;
    const char* tokens;
  } cases[] = {
      {u"", "end"},
      {u"  {a:1}", "{ 261:a : 256:1 } end"},
      {u"\"a\\tb\\u0041\\/\\\\\" 'x\"y\\''", "260:a\tbA/\\ 260:x\"y' end"},
      // escapes that stand for nothing and cut-off strings are bad strings (read leniently)
      {u"\"a\\q\"", "263:aq end"},
      {u"\"\\u00\"", "263:00 end"},  // too short for \u: the u is dropped
      {u"\"\\uqqqq\"", "263:qqqq end"},
      {u"\"\\u0041", "263:A end"},  // four digits are enough, but the quote is missing
      {u"\"open", "263:open end"},  // unterminated string runs to the end
      {u"#abc #", "259:abc 259: end"},
      {u"( a (b) \\) c  )", "260:a (b) ) c end"},
      {u"(  ", "end"},
      {u"10px 5n -3 +2.5e3 1.2.3 7e", "257:10px 257:5n 256:-3 256:+2.5e3 256:1.2 . 256:3 257:7e end"},
      {u"0x1Fg 0xg", "256:0x1F 261:g 257:0xg end"},
      {u"2021-05-06T10:00:00Z, 0d2021-05-06", "258:2021-05-06T10:00:00Z , 258:2021-05-06 end"},
      {u"0999-01-01", "256:0999 256:-01 256:-01 end"},  // a leading 0 is not a year
      {u"- + -x", "- + - 261:x end"},
      {u"a // line\nb /* block */ c /* open", "261:a 261:b 261:c end"},
      {u"/ x-y_z _1", "/ 261:x-y_z 261:_1 end"},
      {u"\u0101 \u00e9", "262: \xe9 end"},  // beyond Latin-1 is no token code
  };
  for (const auto& c : cases) EXPECT_EQ(tokens_of(c.text), c.tokens) << tool::u8::from_utf16(c.text).c_str();
}

TEST(XjsonLexer, PushedBackTokenKeepsItsText) {
  lexer lx{tool::wchars(u"\"a\\nb\" 1")};
  ASSERT_EQ(lx.next(), token_string);
  lx.push_back(token_string);
  ASSERT_EQ(lx.next(), token_string);
  EXPECT_EQ(lx.text(), tool::wchars(u"a\nb"));
  EXPECT_EQ(lx.next(), token_number);
}

}  // namespace
