/*
 * Feeds small byte arrays through html::istream and compares the UTF-16 units, code page and line
 * number that come out. The table tests build a fresh stream per case and read with get_char until
 * it answers 0. The decoding is settled by the first bytes, by set_code_page or, failing both, by
 * the ANSI code page. Later tests step through the stream by hand to see how push_include and
 * rewind change its source, line and code page.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dom/markup/istream.h"
#include "sys/fail.h"
#include "sys/kernel/error.h"

namespace {

// Bytes on the heap at their exact size, so that reading past the end is caught.
template <size_t N>
std::vector<uint8_t> bytes(const char (&s)[N]) {
  // N counts the literal's closing zero, so N - 1 drops it. Zeros inside the literal stay, because
  // the size comes from the array type: \0a\0b gives four bytes.
  return std::vector<uint8_t>(s, s + N - 1);
}

tool::bytes view(const std::vector<uint8_t>& v) { return tool::bytes(v.data(), v.size()); }

// Every unit up to the first 0.
std::u16string read_all(html::istream& in) {
  // Stopping at 0 loses no text: a zero byte or unit in the input is delivered as U+FFFD, which
  // leaves 0 to stand for the end.
  std::u16string out;
  while (char16_t c = in.get_char()) out += c;
  return out;
}

struct decode_case {
  const char* name;
  std::vector<uint8_t> in;
  std::u16string out;
  uint32_t code_page;
};

TEST(InputStream, ChoosesTheDecodingFromTheFirstBytes) {
  // Marks are split from the text after them because a hex escape takes in all hex digits that
  // follow: \xBFa would be one escape. Without a mark the code page stays 0, and reading C3 A9 as
  // U+00E9 then requires that the ANSI code page of the test process is UTF-8.
  const decode_case cases[] = {
      {"UTF-8 mark",
       bytes("\xEF\xBB\xBF"
             "a\xC3\xA9"),
       u"a\u00E9", 65001},
      {"UTF-16 little-endian mark",
       bytes("\xFF\xFE"
             "a\0\xE9\0"),
       u"a\u00E9", 65002},
      {"UTF-16 big-endian mark", bytes("\xFE\xFF\0a\0\xE9"), u"a\u00E9", 1201},
      {"zero byte first reads as big-endian", bytes("\0a\0b"), u"ab", 1201},
      {"no mark: the ANSI code page", bytes("a\xC3\xA9"), u"a\u00E9", 0},
      {"a mark alone", bytes("\xEF\xBB\xBF"), u"", 65001},
      {"empty input", bytes(""), u"", 0},
      {"one byte", bytes("x"), u"x", 0},
  };
  for (const decode_case& c : cases) {
    SCOPED_TRACE(c.name);
    html::istream in(view(c.in), "doc.htm");
    EXPECT_EQ(in.code_page(), c.code_page);
    EXPECT_EQ(read_all(in), c.out);
    EXPECT_EQ(in.get_char(), 0) << "the end repeats";
  }
}

TEST(InputStream, DecodesBrokenAndTruncatedSequencesWithoutLosingWhatFollows) {
  // A cut UTF-8 sequence yields one question mark for all its bytes, and the character that broke
  // it is kept: E2 82 7A reads as ?z. U+1F600 comes out as two units: 1F600 less 10000 is F600,
  // which splits into D800 + 3D and DC00 + 200.
  const decode_case cases[] = {
      {"UTF-8 cut at the end",
       bytes("\xEF\xBB\xBF"
             "a\xE2\x82"),
       u"a?", 65001},
      {"UTF-8 stray continuation",
       bytes("\xEF\xBB\xBF"
             "\x80z"),
       u"?z", 65001},
      {"UTF-8 cut before ASCII",
       bytes("\xEF\xBB\xBF"
             "\xE2\x82z"),
       u"?z", 65001},
      {"UTF-8 four bytes",
       bytes("\xEF\xBB\xBF"
             "\xF0\x9F\x98\x80"),
       u"\U0001F600", 65001},
      {"UTF-16 odd last byte",
       bytes("\xFF\xFE"
             "a\0b"),
       u"a", 65002},
      {"UTF-16 pair",
       bytes("\xFF\xFE"
             "\x3D\xD8\x00\xDE"),
       u"\U0001F600", 65002},
      {"UTF-16 high half at the end",
       bytes("\xFF\xFE"
             "a\0\x3D\xD8"),
       u"a", 65002},
      {"UTF-16 high half before a letter",
       bytes("\xFF\xFE"
             "\x3D\xD8"
             "a\0"),
       u"\xD83D"
       "a",
       65002},
      {"UTF-16 big-endian pair",
       bytes("\xFE\xFF"
             "\xD8\x3D\xDE\x00"),
       u"\U0001F600", 1201},
      // The ANSI code page decodes through the conversion calls: bytes that do not convert read
      // as their own values, one at a time, and never take the characters after them along.
      {"ANSI cut at the end", bytes("a\xE2\x82"), u"a\u00E2\u0082", 0},
      {"ANSI cut before ASCII",
       bytes("\xE2\x82"
             "ab"),
       u"\u00E2\u0082"
       "ab",
       0},
      {"ANSI four bytes", bytes("\xF0\x9F\x98\x80!"), u"\U0001F600!", 0},
      {"ANSI replacement character as such",
       bytes("\xEF\xBF\xBD"
             "a"),
       u"\uFFFD"
       "a",
       0},
      // a zero byte would end the input for the scanner: it reads as the replacement character
      {"a zero byte reads as U+FFFD",
       bytes("\xEF\xBB\xBF"
             "a\0b"),
       u"a\uFFFDb", 65001},
      {"a zero UTF-16 unit too",
       bytes("\xFF\xFE"
             "a\0\0\0b\0"),
       u"a\uFFFDb", 65002},
      {"and in the ANSI code page", bytes("a\0b"), u"a\uFFFDb", 0},
  };
  for (const decode_case& c : cases) {
    SCOPED_TRACE(c.name);
    html::istream in(view(c.in), "doc.htm");
    EXPECT_EQ(read_all(in), c.out);
  }
}

struct charset_case {
  const char* charset;
  std::vector<uint8_t> in;
  std::u16string out;
  uint32_t code_page;
};

TEST(InputStream, CharsetNamesChooseTheCodePage) {
  // The same three letters are CF F0 E8 in windows-1251 and F0 D2 C9 in KOI8-R, so a wrong page
  // shows in the text too. An unknown name leaves the code page at 0, as system does.
  const charset_case cases[] = {
      {"windows-1251", bytes("\xCF\xF0\xE8 1"), u"\u041F\u0440\u0438 1", 1251},
      {"KOI8-R", bytes("\xF0\xD2\xC9"), u"\u041F\u0440\u0438", 20866},
      {"shift_jis",
       bytes("\x93\xFA\x96\x7B"
             "a"),
       u"\u65E5\u672C"
       "a",
       932},
      {"shift_jis", bytes("a\x93"), u"a\u0093", 932},  // a lead byte at the very end
      {"utf-8", bytes("\xC3\xA9"), u"\u00E9", 65001},
      {"utf-16le", bytes("a\0"), u"a", 1200},
      {"system", bytes("\xC3\xA9"), u"\u00E9", 0},
      {"no-such-charset", bytes("\xC3\xA9"), u"\u00E9", 0},
  };
  for (const charset_case& c : cases) {
    SCOPED_TRACE(c.charset);
    html::istream in(view(c.in), "doc.htm");
    in.set_code_page(c.charset);
    EXPECT_EQ(in.code_page(), c.code_page);
    EXPECT_EQ(read_all(in), c.out);
  }
}

TEST(InputStream, TheFirstCodePageChoiceWins) {
  auto data = bytes("\xCF\xF0\xE8");
  html::istream in(view(data), "doc.htm");
  in.set_code_page("system");  // leaves the choice open
  in.set_code_page("windows-1251");
  in.set_code_page("utf-8");
  EXPECT_EQ(in.code_page(), 1251u);
  EXPECT_EQ(read_all(in), u"\u041F\u0440\u0438");

  // A leading mark counts as the first choice: had windows-1251 been accepted here, C3 A9 would
  // have read as two characters.
  auto marked = bytes("\xEF\xBB\xBF\xC3\xA9");
  html::istream utf8(view(marked), "doc.htm");
  utf8.set_code_page("windows-1251");
  EXPECT_EQ(read_all(utf8), u"\u00E9");
}

TEST(InputStream, FailedConversionsFallBackToByteValues) {
  auto data = bytes(
      "\x93\xFA"
      "a");
  {
    html::istream in(view(data), "doc.htm");
    in.set_code_page("shift_jis");
    // Converted normally, 93 FA is the single character U+65E5. When the conversion is refused the
    // two bytes read as U+0093 and U+00FA, and the letter after them survives.
    sys::fail_next("MultiByteToWideChar", ERROR_INVALID_PARAMETER, 2);
    EXPECT_EQ(read_all(in),
              u"\u0093\u00FA"
              "a");
  }
  // Without the code page's facts the multi-byte decoder serves a single-byte page as well.
  auto cyrillic = bytes("\xCF\xF0\xE8");
  sys::fail_next("GetCPInfo", ERROR_INVALID_PARAMETER);
  html::istream in(view(cyrillic), "doc.htm");
  in.set_code_page("windows-1251");
  EXPECT_EQ(read_all(in), u"\u041F\u0440\u0438");
  sys::fail_clear();
}

struct line_case {
  const char* name;
  std::vector<uint8_t> in;
  std::u16string out;
  // Line number once the whole input is read. It starts at 1 and grows with each LF delivered, so
  // CR CR LF ends on 2.
  int32_t line;
};

TEST(InputStream, FoldsLineBreaksAndCountsLines) {
  // Whether a CR is dropped depends on what comes after it, so that has to be known before the CR
  // is delivered. The end of input, a surrogate pair, another CR and a zero byte must come through
  // that look ahead intact.
  const line_case cases[] = {
      {"CR LF is one LF", bytes("a\r\nb"), u"a\nb", 2},
      {"lone CR stays and counts nothing", bytes("a\rb"), u"a\rb", 1},
      {"CR at the very end", bytes("a\r"), u"a\r", 1},
      {"CR before a pair", bytes("\xEF\xBB\xBF\r\xF0\x9F\x98\x80"), u"\r\U0001F600", 1},
      {"CR CR LF", bytes("\r\r\n"), u"\r\n", 2},
      {"LF CR", bytes("\n\r"), u"\n\r", 2},
      {"UTF-16 CR LF", bytes("\xFF\xFE\r\0\n\0x\0"), u"\nx", 2},
      {"CR before a zero byte", bytes("a\r\0b"), u"a\r\uFFFDb", 1},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.name);
    html::istream in(view(c.in), "doc.htm");
    EXPECT_EQ(read_all(in), c.out);
    EXPECT_EQ(in.line(), c.line);
  }
}

TEST(InputStream, LongRunsOfCarriageReturnsReadOneByOne) {
  // 200,000 CRs and one LF are 200,001 bytes. The last CR folds into the LF, which leaves 200,000
  // units. A reader that nested one call per CR could exhaust the stack here.
  std::vector<uint8_t> data(200000, '\r');
  data.push_back('\n');
  html::istream in(view(data), "doc.htm");
  std::u16string out = read_all(in);
  EXPECT_EQ(out.size(), data.size() - 1);
  EXPECT_EQ(out.back(), u'\n');
  EXPECT_EQ(in.line(), 2);
}

TEST(InputStream, IncludedBytesAreReadInPlaceThenTheIncluderResumes) {
  auto main = bytes("a\nb<x>c");
  html::istream in(view(main), "doc.htm");
  EXPECT_EQ(in.get_char(), u'a');
  EXPECT_EQ(in.get_char(), u'\n');
  EXPECT_EQ(in.get_char(), u'b');
  EXPECT_EQ(in.line(), 2);
  auto part = bytes("1\n2");
  in.push_include("doc.htm", "part.htm", view(part));
  EXPECT_EQ(in.url(), "part.htm");
  EXPECT_EQ(in.include_depth(), 1);
  EXPECT_EQ(in.line(), 1);
  EXPECT_EQ(in.get_char(), u'1');
  EXPECT_EQ(in.get_char(), u'\n');
  EXPECT_EQ(in.line(), 2);
  EXPECT_EQ(in.get_char(), u'2');
  // The end of the included bytes is not reported as 0: the same call goes on with the includer,
  // whose line is still 2 because the newline in part.htm was counted apart.
  EXPECT_EQ(in.get_char(), u'<');
  EXPECT_EQ(in.url(), "doc.htm");
  EXPECT_EQ(in.line(), 2);
  EXPECT_EQ(in.include_depth(), 0);
  EXPECT_EQ(read_all(in), u"x>c");
}

TEST(InputStream, IncludesKeepTheirOwnMarksAndInheritTheCodePageOtherwise) {
  auto main = bytes(
      "\xEF\xBB\xBF"
      "\xC3\xA9|\xC3\xA9");
  html::istream in(view(main), "doc.htm");
  EXPECT_EQ(in.get_char(), u'\u00E9');
  in.push_include("doc.htm", "wide.htm", view(bytes("\xFF\xFE\xE9\0")));
  EXPECT_EQ(in.code_page(), 65002u);
  EXPECT_EQ(read_all(in), u"\u00E9|\u00E9");

  auto cyrillic = bytes("\xCF|");
  html::istream narrow(view(cyrillic), "doc.htm");
  narrow.set_code_page("windows-1251");
  // Without a mark the include takes over 1251, so F0 reads as U+0440. It is pushed before any
  // reading, hence its letter precedes the CF of the main source.
  narrow.push_include("doc.htm", "part.htm", view(bytes("\xF0")));
  EXPECT_EQ(narrow.code_page(), 1251u);
  EXPECT_EQ(read_all(narrow), u"\u0440\u041F|");
}

TEST(InputStream, CyclicIncludesShowAnErrorInstead) {
  auto main = bytes("");
  html::istream in(view(main), "a.htm");
  in.push_include("a.htm", "a.htm", view(bytes("never")));
  EXPECT_EQ(read_all(in), u"<p style='color:red'>ERROR: cyclic INCLUDE of url a.htm</p>");

  // The source being read is not compared: B in B reads twice before the error shows.
  html::istream nested(view(main), "a.htm");
  auto b = bytes("b");
  nested.push_include("a.htm", "b.htm", view(b));
  nested.push_include("a.htm", "b.htm", view(b));
  EXPECT_EQ(nested.include_depth(), 2);
  // The third push finds b.htm open below the source being read, so error markup replaces its
  // bytes. The markup is read first, then one b from each of the two open sources.
  nested.push_include("a.htm", "b.htm", view(b));
  EXPECT_EQ(read_all(nested), u"<p style='color:red'>ERROR: cyclic INCLUDE of url b.htm</p>bb");
}

TEST(InputStream, RewindGoesBackToTheFirstByte) {
  auto main = bytes(
      "\xFF\xFE"
      "a\0\n\0b\0");
  html::istream in(view(main), "doc.htm");
  EXPECT_EQ(in.get_char(), u'a');
  in.push_include("doc.htm", "part.htm",
                  view(bytes("\xEF\xBB\xBF"
                             "x\xF0\x9F\x98\x80")));
  EXPECT_EQ(in.get_char(), u'x');
  EXPECT_EQ(in.get_char(), 0xD83D);  // its low half is pending when the stream rewinds
  // Drops the include together with the pending half; left behind, DE00 would come out ahead of
  // the first a.
  in.rewind();
  EXPECT_EQ(in.include_depth(), 0);
  EXPECT_EQ(in.line(), 1);
  EXPECT_EQ(in.code_page(), 65002u);
  EXPECT_EQ(read_all(in), u"a\nb");
}

TEST(InputStream, KeepsWhatItReadWhenAsked) {
  auto data = bytes("a\r\nb\xC3\xA9");
  html::istream kept(view(data), "doc.htm", true);
  read_all(kept);
  // What is kept is the decoded text with line breaks folded, not the bytes: six bytes in, four
  // units out.
  EXPECT_EQ(std::u16string(kept.kept().start, kept.kept().length), u"a\nb\u00E9");
  html::istream plain(view(data), "doc.htm");
  read_all(plain);
  EXPECT_TRUE(plain.kept().empty());
}

}  // namespace
