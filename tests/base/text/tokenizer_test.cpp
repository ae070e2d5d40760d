#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/tokenizer.h"

namespace {

using tool::tokenizer;

// Every token of the input as "code:text", up to the end.
std::vector<std::string> tokens(const char16_t* input, bool dashes_in_names = false) {
  tokenizer::text_source src{tool::wchars(input)};
  tokenizer t(src, dashes_in_names);
  std::vector<std::string> out;
  for (int guard = 0; guard < 100; ++guard) {
    int32_t code = t.next_token();
    tool::wchars text = t.token_text();
    std::string s = std::to_string(code) + ":";
    for (char16_t c : text) s += c < 128 ? char(c) : '?';
    out.push_back(s);
    if (code == tokenizer::END) break;
  }
  return out;
}

using list = std::vector<std::string>;

TEST(Tokenizer, SplitsSource) {
  const struct {
    const char16_t* input;
    bool dashes;
    list expected;
  } cases[] = {
      {u"a-b", false, {"260:a", "262:-", "260:b", "0:"}},
      {u"a-b", true, {"260:a-b", "0:"}},
      {u"#a-b", false, {"260:#a-b", "0:"}},
      {u"12px", false, {"257:12px", "0:"}},
      {u"1.5e3", false, {"256:1.5e3", "0:"}},
      {u"1em", false, {"257:1em", "0:"}},
      {u"1e-3x", false, {"257:1e-3x", "0:"}},
      {u"1.2.3", false, {"256:1.2", "262:.", "256:3", "0:"}},
      {u"0x1F;", false, {"256:0x1F", "262:;", "0:"}},
      {u"'it\\'s'", false, {"259:it's", "0:"}},
      {u"\"a\\tb\\\\\"", false, {"259:a\tb\\", "0:"}},
      {u"\"abc\ndef", false, {"265:abc", "260:def", "0:"}},
      {u"\"open", false, {"259:open", "0:"}},
      {u"/* c */x", false, {"261:", "260:x", "0:"}},
      {u"a// c\nb", false, {"260:a", "261:", "260:b", "0:"}},
      {u"/* never closed", false, {"261:", "0:"}},
      {u"<=", false, {"60:", "262:=", "0:"}},
      {u"+=-", false, {"262:+=-", "0:"}},
      {u"a/b", false, {"260:a", "262:/", "260:b", "0:"}},
      {u"f(x, $y)", false, {"260:f", "263:", "260:x", "44:", "260:$y", "264:", "0:"}},
      {u"  \t\n ", false, {"0:"}},
      {u"@media _x1", false, {"260:@media", "260:_x1", "0:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::u16string(c.input).size());
    EXPECT_EQ(tokens(c.input, c.dashes), c.expected);
  }
}

// A source that fails after its text.
struct failing_source : tokenizer::source {
  explicit failing_source(const char16_t* t) : text(t) {}
  char16_t get() override { return *text ? *text++ : 0xFFFF; }
  const char16_t* text;
};

TEST(Tokenizer, ReportsSourceFailure) {
  failing_source src(u"a ");
  tokenizer t(src);
  EXPECT_EQ(t.next_token(), tokenizer::NAME);
  EXPECT_EQ(t.next_token(), tokenizer::SOURCE_FAILURE);
  EXPECT_TRUE(t.token_text().empty());
}

TEST(Tokenizer, FailureEndsStringsAndComments) {
  // A failing source keeps failing: strings and comments must stop at it, not spin.
  for (const char16_t* input : {u"'abc", u"/* abc", u"// abc", u"'a\\"}) {
    failing_source src(input);
    tokenizer t(src);
    int32_t code = t.next_token();
    EXPECT_TRUE(code == tokenizer::STRING || code == tokenizer::COMMENT) << code;
    EXPECT_EQ(t.next_token(), tokenizer::SOURCE_FAILURE);
  }
}

TEST(Tokenizer, CallsStartHookPerToken) {
  tokenizer::text_source src{tool::wchars(u" a  12 'x'")};
  tokenizer t(src);
  std::vector<size_t> starts;
  t.token_start = [&](int v) {
    EXPECT_EQ(v, -1);
    starts.push_back(src.pos);
  };
  while (t.next_token() != tokenizer::END) {
  }
  // The source is one character ahead when the hook runs (the first character is given back).
  EXPECT_EQ(starts, (std::vector<size_t>{2, 5, 8}));
}

TEST(Tokenizer, TextIsZeroTerminated) {
  tokenizer::text_source src{tool::wchars(u"name 42")};
  tokenizer t(src);
  t.next_token();
  tool::wchars text = t.token_text();
  ASSERT_EQ(text.length, 4u);
  EXPECT_EQ(text.start[4], 0);
  t.next_token();
  EXPECT_EQ(std::u16string(t.token_text().start), u"42");
}

}  // namespace
