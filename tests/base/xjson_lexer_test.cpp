#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "base/utf.h"
#include "base/xjson_lexer.h"

namespace {

using namespace tool::xjson;

// The tokens of a text written as "code:text" items separated by spaces; single characters as
// themselves. The text is read from a block of exactly its length, so ASan sees any read past its end.
std::string tokens_of(std::u16string_view source) {
  std::unique_ptr<char16_t[]> copy(new char16_t[source.size() + 1]);
  std::copy(source.begin(), source.end(), copy.get());
  lexer lx{tool::wchars(copy.get(), source.size())};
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

struct token_case {
  const char16_t* text;
  const char* tokens;
};

void expect_tokens(std::initializer_list<token_case> cases) {
  for (const auto& c : cases) EXPECT_EQ(tokens_of(c.text), c.tokens) << tool::u8::from_utf16(c.text).c_str();
}

TEST(XjsonLexer, Tokens) {
  expect_tokens({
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
  });
}

// Strings, numbers and names are scanned in blocks of characters: the character that ends each run
// falls at every place around the block edges, and every text also stops right there (cut off).
TEST(XjsonLexer, RunsEndingAtEveryPlace) {
  struct row {
    std::u16string text;
    std::string tokens;
  };
  std::vector<row> rows;
  for (size_t n = 0; n <= 34; ++n) {
    std::u16string a(n, u'a');
    std::string a8(n, 'a');
    std::u16string d(n + 1, u'7');
    std::string d8(n + 1, '7');
    rows.push_back({u"\"" + a + u"\",", "260:" + a8 + " , end"});
    rows.push_back({u"'" + a + u"\"'", "260:" + a8 + "\" end"});  // the other quote is text
    rows.push_back({u"\"" + a + u"'\"", "260:" + a8 + "' end"});
    rows.push_back({u"\"" + a + u"\\nb\"", "260:" + a8 + "\nb end"});  // backslash at n
    rows.push_back({u"\"x\\t" + a + u"\"", "260:x\t" + a8 + " end"});  // escape first, then the run
    rows.push_back({u"\"" + a, "263:" + a8 + " end"});                 // no closing quote
    rows.push_back({u"'" + a + u"\\", "263:" + a8 + " end"});          // cut off after a backslash
    rows.push_back({u"\"\\n" + a, "263:\n" + a8 + " end"});
    rows.push_back({d + u",", "256:" + d8 + " , end"});
    rows.push_back({d, "256:" + d8 + " end"});
    rows.push_back({u"-" + d + u"." + d + u"e" + d + u"px", "257:-" + d8 + "." + d8 + "e" + d8 + "px end"});
    rows.push_back({u"0." + d, "256:0." + d8 + " end"});
    rows.push_back({u"t" + a + u"-_9:", "261:t" + a8 + "-_9 : end"});
    rows.push_back({u"t" + a, "261:t" + a8 + " end"});
    rows.push_back({u"_" + a + u"\u00e9", "261:_" + a8 + " \xe9 end"});
    rows.push_back({std::u16string(n, u' ') + u"\t\r\n,", ", end"});
  }
  for (const auto& r : rows)
    EXPECT_EQ(tokens_of(r.text), r.tokens)
        << tool::u8::from_utf16(tool::wchars(r.text.data(), r.text.size())).c_str();
}

// A year of four digits and a dash starts a date only when the month and day are all there.
TEST(XjsonLexer, DatesAndNearDates) {
  expect_tokens({
      {u"2021-05-06", "258:2021-05-06 end"},
      {u"2021-05-06,", "258:2021-05-06 , end"},
      {u"2021-05-0", "256:2021 256:-05 256:-0 end"},  // one short, at the very end of the text
      {u"2021-05-0x", "256:2021 256:-05 257:-0x end"},
      {u"2021-5-06Z", "256:2021 256:-5 257:-06Z end"},
      {u"20210-05-06", "256:20210 256:-05 256:-06 end"},
      {u"-2021-05-06", "256:-2021 256:-05 256:-06 end"},
      {u"2021-05-06T10:00:00.5Z", "258:2021-05-06T10:00:00 . 257:5Z end"},
      {u"0D2021-05-06 0d1", "258:2021-05-06 258:1 end"},
      {u"0X1f 0x", "256:0X1f 257:0x end"},
      {u"1E5 1e+ 1e-2x 2.e3", "256:1E5 257:1e + 257:1e-2x 256:2.e3 end"},
  });
}

// A token handed back comes first, punctuation too (which is answered without the call).
TEST(XjsonLexer, PushedBackTokenKeepsItsText) {
  lexer lx{tool::wchars(u"\"a\\nb\" 1,[")};
  ASSERT_EQ(lx.next(), token_string);
  lx.push_back(token_string);
  ASSERT_EQ(lx.next(), token_string);
  EXPECT_EQ(lx.text(), tool::wchars(u"a\nb"));
  EXPECT_EQ(lx.next(), token_number);
  lx.push_back(token_number);
  EXPECT_EQ(lx.next(), token_number);
  EXPECT_EQ(lx.text(), tool::wchars(u"1"));
  EXPECT_EQ(lx.next(), ',');
  lx.push_back(',');
  EXPECT_EQ(lx.next(), ',');
  EXPECT_EQ(lx.next(), '[');
  EXPECT_EQ(lx.next(), token_end);
}

}  // namespace
