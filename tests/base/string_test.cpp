/*
 * Checks the reference-counted strings and the slice functions that work beside them. Copies share
 * one block until a holder changes, so many tests make a copy, change one side and then look at
 * both. Empty and permanent strings have blocks of their own kind, which shares_block_with makes
 * visible. The later tests cover comparison, wildcards, tokens, lines and trimming; the token,
 * line and chunk readers move through a slice as they are called.
 */
#include <gtest/gtest.h>
#include "base/string.h"
#include "base/utf.h"

using tool::string;
using tool::ustring;
using tool::wchars;

// The half is added to the length needed and not to the old capacity: the seventh character gives
// 7 + 3 = 10, where growing the old 6 by half would give 9.
TEST(String, GrowthIsExactFromEmptyThenHalfAgain) {
  string s;
  EXPECT_EQ(s.capacity(), 0u);
  s.append("abc");
  EXPECT_EQ(s.capacity(), 3u);  // exact from the empty block
  s.append("d");
  EXPECT_EQ(s.capacity(), 6u);  // 4 + 4/2
  s.append("ef");
  EXPECT_EQ(s.capacity(), 6u);  // fits
  s.append("g");
  EXPECT_EQ(s.capacity(), 10u);  // 7 + 7/2
  EXPECT_EQ(s, "abcdefg");
  EXPECT_EQ(s.c_str()[s.length()], 0);
}

TEST(String, AllEmptyStringsShareOneBlock) {
  string a, b("");
  string c("x");
  c.clear();
  EXPECT_TRUE(a.shares_block_with(b));
  EXPECT_TRUE(a.shares_block_with(c));
  ustring w1, w2(u"");
  EXPECT_TRUE(w1.shares_block_with(w2));
  string d("abc");
  // Assigning an empty slice drops the string's own block and goes back to the shared one.
  d.assign(tool::chars());
  EXPECT_TRUE(d.shares_block_with(a));
  EXPECT_STREQ(a.c_str(), "");
}

TEST(String, CopyOnWriteLeavesOtherHolderUnchanged) {
  string a("hello");
  string b = a;
  EXPECT_TRUE(a.shares_block_with(b));
  b.append(" world");
  EXPECT_EQ(a, "hello");
  EXPECT_EQ(b, "hello world");

  ustring u(u"MiXeD");
  ustring v = u;
  // Changing case in place needs a private block first, otherwise u would turn to lower case as
  // well.
  v.to_lower();
  EXPECT_EQ(u, u"MiXeD");
  EXPECT_EQ(v, u"mixed");
  ustring w = u;
  // The result is the number of characters replaced.
  EXPECT_EQ(w.replace_char(u'X', u'Y'), 1);
  EXPECT_EQ(u, u"MiXeD");
  EXPECT_EQ(w, u"MiYeD");
}

// Permanent strings are shared for good: every holder sees the same block, and changing a holder
// copies first, from any holder, however many copies came and went.
TEST(String, PermanentStringsAreSharedAndCopiedOnWrite) {
  static const ustring kept = ustring::make_permanent(tool::wchars(u"name"));  // as the tables that keep them
  EXPECT_TRUE(kept.is_permanent());
  EXPECT_TRUE(kept.is_shared());
  {
    ustring a = kept, b = kept;
    EXPECT_TRUE(a.shares_block_with(kept));
  }
  ustring c = kept;
  c.append(u"s");
  EXPECT_FALSE(c.is_permanent());
  EXPECT_EQ(c, u"names");
  EXPECT_EQ(kept, u"name");
  ustring d = kept;
  // make_unique reports whether it got a private block, and the test cannot go on without one.
  ASSERT_TRUE(d.make_unique());
  EXPECT_FALSE(d.shares_block_with(kept));
  ustring e = kept;
  // Shortening counts as a change too: cutting the shared block would shorten the kept string for
  // all holders.
  e.set_length(2);
  EXPECT_EQ(e, u"na");
  EXPECT_EQ(kept, u"name");
  // An empty text needs no permanent block, as the shared empty one serves.
  EXPECT_TRUE(ustring::make_permanent(tool::wchars()).shares_block_with(ustring()));
}

TEST(String, SetLengthZeroOnSharedStringLeavesOthers) {
  string a("shared");
  string b = a;
  // Returns false for length 0, where the string is left with no characters to write to.
  EXPECT_FALSE(b.set_length(0));
  EXPECT_TRUE(b.is_empty());
  EXPECT_EQ(a, "shared");
}

TEST(String, SelfAssignmentAndSlicesOfSelf) {
  string a("abcdef");
  const string& alias = a;
  a = alias;
  EXPECT_EQ(a, "abcdef");
  // The slice points into the string being assigned, so the characters must be moved before
  // anything is freed or overwritten. Positions 2 to 5, the end excluded, give "cde".
  a = a(2, 5);  // moves in place
  EXPECT_EQ(a, "cde");
  string b("xyz");
  string c = b;
  b = b(1);  // shared: rebuilt from the slice, c untouched
  EXPECT_EQ(b, "yz");
  EXPECT_EQ(c, "xyz");
  string d("ab");
  // The argument points into d's own block, which may be replaced while growing; its characters
  // have to stay readable until they are copied.
  d.append(d());  // appending itself survives the reallocation
  EXPECT_EQ(d, "abab");
  // Inserting "ab" at 1 splits "abab" into "a" and "bab". The source lies in the same block and
  // may shift when room is made.
  d.insert(1, d(0, 2));
  EXPECT_EQ(d, "aabbab");
}

TEST(String, InsertAndConcatenate) {
  ustring s(u"world");
  s.insert(0, u"hello ");
  EXPECT_EQ(s, u"hello world");
  // A negative position counts from the end: 11 - 5 = 6, just before "world". Positions outside
  // the text are clamped to the nearest end, as the next two inserts show.
  s.insert(-5, u"big ");
  EXPECT_EQ(s, u"hello big world");
  s.insert(-100, u">");
  EXPECT_EQ(s, u">hello big world");
  s.insert(1000, u"<");
  EXPECT_EQ(s, u">hello big world<");

  string a("left");
  string e;
  string r = a + e;
  EXPECT_TRUE(r.shares_block_with(a));  // an empty side gives the other side's block
  r = e + a;
  EXPECT_TRUE(r.shares_block_with(a));
  EXPECT_EQ(a + string("-right"), "left-right");
  EXPECT_EQ((a + "!").length(), 5u);
}

TEST(String, CaseInsensitiveComparisonFoldsAscii) {
  EXPECT_TRUE(tool::eq_ci(wchars(u"Content-Type"), wchars(u"content-TYPE")));
  EXPECT_FALSE(tool::eq_ci(wchars(u"abc"), wchars(u"abd")));
  EXPECT_FALSE(tool::eq_ci(wchars(u"abc"), wchars(u"abcd")));
  EXPECT_TRUE(wchars::eq_ci_z(wchars(u"ABC"), u"abc"));
  // A match needs the slice and the terminated text to end together, so a shorter one on either
  // side fails.
  EXPECT_FALSE(wchars::eq_ci_z(wchars(u"AB"), u"abc"));
  EXPECT_FALSE(wchars::eq_ci_z(wchars(u"ABC"), u"ab"));
  EXPECT_TRUE(tool::eq_ci(tool::chars("GET"), tool::chars("get")));
  // By plain character codes "B" (66) comes before "a" (97); folding case reverses the order.
  EXPECT_LT(tool::compare_ci(wchars(u"apple"), wchars(u"Banana")), 0);
}

TEST(String, CompareOnIgnoreCase) {
  EXPECT_EQ(tool::compare_on_ignore_case("ON"), 0);
  EXPECT_EQ(tool::compare_on_ignore_case("on"), 0);
  EXPECT_NE(tool::compare_on_ignore_case("off"), 0);
  EXPECT_NE(tool::compare_on_ignore_case(nullptr), 0);
}

TEST(String, LikeWildcards) {
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    bool match;
  } cases[] = {
      {u"abc", u"a*", true},     {u"abc", u"*c", true},
      {u"abc", u"a?c", true},    {u"abc", u"[a-c]bc", true},
      {u"abc", u"[^x]bc", true}, {u"abc", u"a\\bc", true},
      {u"abc", u"ab", false},    {u"a1", u"a#", true},
      {u"ab", u"a#", false},     {u"", u"", true},
      {u"a", u"", false},        {u"", u"*", true},
      {u"abc", u"*", true},      {u"abc", u"***", true},
      {u"abcbc", u"*bc", true},  {u"aXbXc", u"a*b*c", true},
      {u"abd", u"a*c", false},   {u"-x", u"[-]x", true},
      {u"[x", u"[]x", false},    {u"[]x", u"[]x", true},
      {u"b", u"[c-a]", false},   {u"]", u"[\\]]", true},
      {u"q", u"[^a-p]", true},   {u"c", u"[^a-p]", false},
      {u"Abc", u"abc", false},   {u"mississippi", u"*sip*", true},
  };
  // like returns 0 for a match, as comparison functions do, while the member function used below
  // returns true. The backslash makes the next character literal, # stands for a digit, a backward
  // range such as [c-a] matches nothing, and [] stands for itself.
  for (const Case& c : cases) {
    EXPECT_EQ(tool::like(wchars(c.text), wchars(c.pattern)) == 0, c.match)
        << tool::u8::from_utf16(wchars(c.text)).c_str() << " ~ "
        << tool::u8::from_utf16(wchars(c.pattern)).c_str();
  }
  EXPECT_TRUE(string("data.bin").like("*.bin"));
  EXPECT_FALSE(string("data.bin").like("*.txt"));
  // Here the backslash is an ordinary character; with escapes the same pattern would look for
  // "ac".
  EXPECT_EQ(tool::like_noescape(wchars(u"a\\c"), wchars(u"a\\c")), 0);
}

TEST(String, Tokens) {
  auto collect = [](const char16_t* text) {
    std::vector<std::u16string> out;
    tool::tokens t{wchars(text), wchars(u",")};
    wchars tok;
    while (t.next(tok)) out.emplace_back(tok.start, tok.length);
    return out;
  };
  // Empty tokens at the front and in the middle are kept, but a closing separator adds none, so
  // "a," gives one token.
  EXPECT_EQ(collect(u"a,,b"), (std::vector<std::u16string>{u"a", u"", u"b"}));
  EXPECT_EQ(collect(u"a,"), (std::vector<std::u16string>{u"a"}));
  EXPECT_EQ(collect(u",a"), (std::vector<std::u16string>{u"", u"a"}));
  EXPECT_TRUE(collect(u"").empty());
}

TEST(String, NarrowCaseAndBoundedCopy) {
  string s("MiXed 1");
  string t = s;
  t.to_upper();
  EXPECT_EQ(t, "MIXED 1");
  EXPECT_EQ(s, "MiXed 1");

  char buf[256];
  tool::copy_z256(buf, nullptr);
  EXPECT_STREQ(buf, "");
  // The copy stops at 255 characters to leave the last of the 256 bytes for the terminator.
  std::string longer(300, 'x');
  tool::copy_z256(buf, longer.c_str());
  EXPECT_EQ(std::strlen(buf), 255u);
}

TEST(String, LinesChunksAndTrim) {
  wchars text(u"one\r\ntwo\rthree\nlast");
  bool term = false;
  // A carriage return with a line feed counts as one break, and either alone counts too. The flag
  // tells whether a break ended the line, which is false for the last one.
  EXPECT_EQ(tool::next_line(text, &term), wchars(u"one"));
  EXPECT_TRUE(term);
  EXPECT_EQ(tool::next_line(text), wchars(u"two"));
  EXPECT_EQ(tool::next_line(text), wchars(u"three"));
  EXPECT_EQ(tool::next_line(text, &term), wchars(u"last"));
  EXPECT_FALSE(term);
  EXPECT_TRUE(text.empty());

  wchars chunky(u".ab.cd.ef");
  // The chunk runs through the last dot and leaves the unfinished "ef" in the slice.
  EXPECT_EQ(tool::next_chunk(chunky), wchars(u".ab.cd."));
  EXPECT_EQ(chunky, wchars(u"ef"));

  // Trimming also takes the wide ideographic space U+3000, while the blank between the words
  // stays.
  EXPECT_EQ(tool::trim(wchars(u" \t x y \u3000")), wchars(u"x y"));
  EXPECT_EQ(tool::trim(tool::chars("  z\n")), tool::chars("z"));
}
