#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sys/fail.h"
#include "sys/kernel/error.h"
#include "sys/nls/codepage.h"

namespace {

// Byte strings may hold NULs, so their length comes from the literal.
template <size_t N>
std::string bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}
template <size_t N>
std::u16string units(const char16_t (&s)[N]) {
  return std::u16string(s, N - 1);
}

struct converted {
  std::u16string wide;
  std::string narrow;
  BOOL used_default = FALSE;
  DWORD error = ERROR_SUCCESS;
};

// Asks for the size, then converts into exactly that much; both calls must agree.
converted decode(UINT cp, DWORD flags, const std::string& in) {
  converted r;
  SetLastError(ERROR_SUCCESS);
  int n = MultiByteToWideChar(cp, flags, in.data(), static_cast<int>(in.size()), nullptr, 0);
  if (n == 0) {
    r.error = GetLastError();
    return r;
  }
  r.wide.assign(n, u'\0');
  EXPECT_EQ(n, MultiByteToWideChar(cp, flags, in.data(), static_cast<int>(in.size()), r.wide.data(), n));
  return r;
}

bool takes_default_char(UINT cp) { return cp != CP_UTF8 && cp != CP_ACP && cp != CP_UTF7; }

converted encode(UINT cp, DWORD flags, const std::u16string& in, const char* default_char = nullptr) {
  converted r;
  BOOL* used = takes_default_char(cp) ? &r.used_default : nullptr;
  SetLastError(ERROR_SUCCESS);
  int n =
      WideCharToMultiByte(cp, flags, in.data(), static_cast<int>(in.size()), nullptr, 0, default_char, used);
  if (n == 0) {
    r.error = GetLastError();
    return r;
  }
  r.narrow.assign(n, '\0');
  EXPECT_EQ(n, WideCharToMultiByte(cp, flags, in.data(), static_cast<int>(in.size()), r.narrow.data(), n,
                                   default_char, used));
  return r;
}

struct decode_case {
  const char* name;
  UINT cp;
  DWORD flags;
  std::string in;
  std::u16string out;
  DWORD error;
};

TEST(MultiByteToWideChar, ConvertsAndRejects) {
  const DWORD strict = MB_ERR_INVALID_CHARS;
  const decode_case cases[] = {
      {"ascii", CP_UTF8, 0, bytes("abc"), units(u"abc"), 0},
      {"two, three and four bytes", CP_UTF8, 0, bytes("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
       units(u"\u00E9\u20AC\U0001F600"), 0},
      {"highest code point", CP_UTF8, strict, bytes("\xF4\x8F\xBF\xBF"), units(u"\U0010FFFF"), 0},
      {"explicit length keeps NULs", CP_UTF8, 0, bytes("a\0b"), units(u"a\0b"), 0},
      {"stray continuation byte", CP_UTF8, 0, bytes("a\x80z"), units(u"a\uFFFDz"), 0},
      {"stray continuation byte, strict", CP_UTF8, strict, bytes("a\x80z"), {}, ERROR_NO_UNICODE_TRANSLATION},
      {"overlong two bytes", CP_UTF8, 0, bytes("\xC0\xAF"), units(u"\uFFFD\uFFFD"), 0},
      {"overlong three bytes", CP_UTF8, 0, bytes("\xE0\x80\xAF"), units(u"\uFFFD\uFFFD\uFFFD"), 0},
      {"overlong, strict", CP_UTF8, strict, bytes("\xE0\x80\xAF"), {}, ERROR_NO_UNICODE_TRANSLATION},
      {"encoded surrogate", CP_UTF8, 0, bytes("\xED\xA0\x80"), units(u"\uFFFD\uFFFD\uFFFD"), 0},
      {"encoded surrogate, strict", CP_UTF8, strict, bytes("\xED\xA0\x80"), {}, ERROR_NO_UNICODE_TRANSLATION},
      {"above U+10FFFF", CP_UTF8, 0, bytes("\xF4\x90\x80\x80"), units(u"\uFFFD\uFFFD\uFFFD\uFFFD"), 0},
      {"above U+10FFFF, strict", CP_UTF8, strict, bytes("\xF5\x80\x80\x80"), {}, ERROR_NO_UNICODE_TRANSLATION},
      {"truncated sequence is one replacement", CP_UTF8, 0, bytes("\xF0\x9F\x98z"), units(u"\uFFFDz"), 0},
      {"truncated at the end, strict", CP_UTF8, strict, bytes("a\xE2\x82"), {}, ERROR_NO_UNICODE_TRANSLATION},
      {"ANSI code page is UTF-8", CP_ACP, 0, bytes("\xC3\xA9"), units(u"\u00E9"), 0},
      {"thread code page is UTF-8", CP_THREAD_ACP, 0, bytes("\xC3\xA9"), units(u"\u00E9"), 0},
      {"OEM code page is UTF-8", CP_OEMCP, 0, bytes("\xC3\xA9"), units(u"\u00E9"), 0},
      {"UTF-8 takes only the strict flag", CP_UTF8, MB_PRECOMPOSED, bytes("a"), {}, ERROR_INVALID_FLAGS},
      {"windows-1252", 1252, 0, bytes("\x80\x93\xE9"), units(u"\u20AC\u201C\u00E9"), 0},
      {"windows-1252 undefined byte is a C1 control", 1252, strict, bytes("\x81\x9D"), units(u"\u0081\u009D"),
       0},
      {"ISO-8859-5", 28595, 0, bytes("\xB0\xD0\xF0"), units(u"\u0410\u0430\u2116"), 0},
      {"Shift-JIS", 932, 0, bytes("\x93\xFA\x96\x7B\xB1"), units(u"\u65E5\u672C\uFF71"), 0},
      {"Shift-JIS lone lead byte", 932, 0, bytes("a\x93"), units(u"a\uFFFD"), 0},
      {"Shift-JIS lone lead byte, strict", 932, strict, bytes("a\x93"), {}, ERROR_NO_UNICODE_TRANSLATION},
      {"ISO-2022-JP", 50220, 0, bytes("a\x1B$B\x46\x7C\x1B(Bb"), units(u"a\u65E5b"), 0},
      {"ISO-2022-JP takes no flags", 50220, strict, bytes("a"), {}, ERROR_INVALID_FLAGS},
      {"UTF-16LE", 1200, 0, bytes("A\0\x3D\xD8\x00\xDE"), units(u"A\U0001F600"), 0},
      {"precomposed and composite together", 1252, MB_PRECOMPOSED | MB_COMPOSITE, bytes("a"), {}, ERROR_INVALID_FLAGS},
      {"unknown code page", 12345, 0, bytes("a"), {}, ERROR_INVALID_PARAMETER},
      {"the Symbol code page", CP_SYMBOL, 0, bytes("a"), {}, ERROR_INVALID_PARAMETER},
  };
  for (const decode_case& c : cases) {
    SCOPED_TRACE(c.name);
    converted r = decode(c.cp, c.flags, c.in);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.wide, c.out);
  }
}

struct encode_case {
  const char* name;
  UINT cp;
  DWORD flags;
  std::u16string in;
  std::string out;
  BOOL used_default;
  DWORD error;
};

TEST(WideCharToMultiByte, ConvertsAndRejects) {
  const DWORD strict = WC_ERR_INVALID_CHARS;
  const encode_case cases[] = {
      {"UTF-8 up to four bytes", CP_UTF8, 0, units(u"a\u00E9\u20AC\U0001F600"),
       bytes("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), FALSE, 0},
      {"UTF-8 lone high surrogate", CP_UTF8, 0, units(u"a\xD800z"), bytes("a\xEF\xBF\xBDz"), FALSE, 0},
      {"UTF-8 reversed pair", CP_UTF8, 0, units(u"\xDE00\xD83D"), bytes("\xEF\xBF\xBD\xEF\xBF\xBD"), FALSE, 0},
      {"UTF-8 lone low surrogate, strict", CP_UTF8, strict, units(u"\xDC00"), {}, FALSE, ERROR_NO_UNICODE_TRANSLATION},
      {"UTF-8 takes only the strict flag", CP_UTF8, WC_COMPOSITECHECK, units(u"a"), {}, FALSE, ERROR_INVALID_FLAGS},
      {"ANSI code page is UTF-8", CP_ACP, 0, units(u"\u00E9"), bytes("\xC3\xA9"), FALSE, 0},
      {"windows-1252", 1252, 0, units(u"\u20AC\u00E9"), bytes("\x80\xE9"), FALSE, 0},
      {"windows-1252 unmappable", 1252, 0, units(u"\u20AC\u65E5"), bytes("\x80?"), TRUE, 0},
      {"windows-1252 C1 control", 1252, 0, units(u"\u0081"), bytes("\x81"), FALSE, 0},
      {"windows-1252 lone surrogate", 1252, 0, units(u"a\xD800"), bytes("a?"), TRUE, 0},
      {"windows-1252 pair is one default", 1252, 0, units(u"\U0001F600"), bytes("?"), TRUE, 0},
      {"windows-1252 rejects the strict flag", 1252, strict, units(u"a"), {}, FALSE, ERROR_INVALID_FLAGS},
      {"ISO-8859-5", 28595, 0, units(u"\u0416\u0436"), bytes("\xB6\xD6"), FALSE, 0},
      {"Shift-JIS", 932, 0, units(u"\u65E5\u672C\uFF71"), bytes("\x93\xFA\x96\x7B\xB1"), FALSE, 0},
      {"ISO-2022-JP", 50220, 0, units(u"a\u65E5b"), bytes("a\x1B$B\x46\x7C\x1B(Bb"), FALSE, 0},
      // The default character must be written in the ASCII state, not inside the kanji run.
      {"ISO-2022-JP unmappable after kanji", 50220, 0, units(u"\u65E5\u0E01"), bytes("\x1B$B\x46\x7C\x1B(B?"),
       TRUE, 0},
      {"GB18030 lone surrogate, strict", 54936, strict, units(u"\xD800"), {}, FALSE, ERROR_NO_UNICODE_TRANSLATION},
      {"UTF-16BE", 1201, 0, units(u"A\U0001F600"), bytes("\0A\xD8\x3D\xDE\x00"), FALSE, 0},
      {"unknown code page", 12345, 0, units(u"a"), {}, FALSE, ERROR_INVALID_PARAMETER},
  };
  for (const encode_case& c : cases) {
    SCOPED_TRACE(c.name);
    converted r = encode(c.cp, c.flags, c.in);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.narrow, c.out);
    EXPECT_EQ(r.used_default, c.used_default);
  }
}

TEST(WideCharToMultiByte, UsesTheGivenDefaultCharacter) {
  converted r = encode(1252, 0, u"a\u65E5", "*");
  EXPECT_EQ(r.narrow, "a*");
  EXPECT_TRUE(r.used_default);
}

TEST(WideCharToMultiByte, UTF8TakesNoDefaultCharacter) {
  char out[8];
  BOOL used;
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, 8, "?", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, 8, nullptr, &used));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Buffer rules are the same whichever way a code page converts, so they run on both paths.
const UINT k_buffer_code_pages[] = {CP_UTF8, 1252, 932};

TEST(MultiByteToWideChar, ZeroTerminatedSourceCountsTheTerminator) {
  for (UINT cp : k_buffer_code_pages) {
    SCOPED_TRACE(cp);
    char16_t out[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
    EXPECT_EQ(3, MultiByteToWideChar(cp, 0, "ab", -1, nullptr, 0));
    ASSERT_EQ(3, MultiByteToWideChar(cp, 0, "ab", -1, out, 6));
    EXPECT_EQ(std::u16string(out, 4), units(u"ab\0#"));
  }
}

TEST(WideCharToMultiByte, ZeroTerminatedSourceCountsTheTerminator) {
  for (UINT cp : k_buffer_code_pages) {
    SCOPED_TRACE(cp);
    char out[6] = {'#', '#', '#', '#', '#', '#'};
    EXPECT_EQ(3, WideCharToMultiByte(cp, 0, u"ab", -1, nullptr, 0, nullptr, nullptr));
    ASSERT_EQ(3, WideCharToMultiByte(cp, 0, u"ab", -1, out, 6, nullptr, nullptr));
    EXPECT_EQ(std::string(out, 4), bytes("ab\0#"));
  }
}

TEST(MultiByteToWideChar, TooSmallBufferFailsWithoutOverrun) {
  for (UINT cp : k_buffer_code_pages) {
    SCOPED_TRACE(cp);
    char16_t out[4] = {u'#', u'#', u'#', u'#'};
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(0, MultiByteToWideChar(cp, 0, "abcd", 4, out, 3));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(out[3], u'#');
    EXPECT_EQ(4, MultiByteToWideChar(cp, 0, "abcd", 4, out, 4));
  }
}

TEST(WideCharToMultiByte, TooSmallBufferFailsWithoutOverrun) {
  for (UINT cp : k_buffer_code_pages) {
    SCOPED_TRACE(cp);
    char out[4] = {'#', '#', '#', '#'};
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(0, WideCharToMultiByte(cp, 0, u"abcd", 4, out, 3, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(out[3], '#');
    EXPECT_EQ(4, WideCharToMultiByte(cp, 0, u"abcd", 4, out, 4, nullptr, nullptr));
  }
}

TEST(MultiByteToWideChar, RejectsBadArguments) {
  char text[] = "abc";
  char16_t out[4];
  struct {
    const char* name;
    const char* src;
    int src_length;
    char16_t* dst;
    int dst_length;
  } cases[] = {
      {"null source", nullptr, 3, out, 4},
      {"empty source", text, 0, out, 4},
      {"length below -1", text, -2, out, 4},
      {"negative destination size", text, 3, out, -1},
      {"null destination with a size", text, 3, nullptr, 4},
      {"source is destination", text, 3, reinterpret_cast<char16_t*>(text), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, c.src, c.src_length, c.dst, c.dst_length));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(CodePages, RoundTripThroughIconv) {
  const struct {
    UINT cp;
    std::u16string text;
  } cases[] = {
      {1250, u"\u017Elu\u0165ou\u010Dk\u00FD"},
      {1251, u"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {1252, u"Gr\u00FC\u00DFe \u20AC"},
      {28595, u"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {20866, u"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {437, u"\u00E9\u2591"},
      {10000, u"\u00E9\u2122"},
      {932, u"\u65E5\u672C\u8A9E\uFF76\uFF85"},
      {936, u"\u4E2D\u6587"},
      {949, u"\uD55C\uAD6D\uC5B4"},
      {950, u"\u7E41\u9AD4"},
      {51932, u"\u65E5\u672C"},
      {54936, u"\u4E2D\U0001F600"},
      {1200, u"A\U0001F600"},
      {12000, u"A\U0001F600"},
      {CP_UTF7, u"a\u20AC+b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_TRUE(IsValidCodePage(c.cp));
    converted narrow = encode(c.cp, 0, c.text);
    ASSERT_EQ(narrow.error, ERROR_SUCCESS);
    EXPECT_FALSE(narrow.used_default);
    converted wide = decode(c.cp, 0, narrow.narrow);
    EXPECT_EQ(wide.error, ERROR_SUCCESS);
    EXPECT_EQ(wide.wide, c.text);
  }
}

TEST(CodePages, ValidCodePages) {
  const struct {
    UINT cp;
    BOOL valid;
  } cases[] = {
      {CP_UTF8, TRUE}, {1252, TRUE},   {932, TRUE},    {28605, TRUE},      {CP_UTF7, TRUE},
      {CP_ACP, FALSE}, {12345, FALSE}, {28602, FALSE}, {CP_SYMBOL, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(IsValidCodePage(c.cp), c.valid);
  }
  EXPECT_EQ(GetACP(), CP_UTF8);
}

TEST(CodePages, ReusedConverterStartsInTheInitialState) {
  // The first input ends inside a kanji run; the next must not be read in that state.
  EXPECT_EQ(decode(50220, 0, bytes("\x1B$B\x46\x7C")).wide, units(u"\u65E5"));
  EXPECT_EQ(decode(50220, 0, bytes("F|")).wide, units(u"F|"));
}

TEST(CodePages, ConvertersAreNotSharedBetweenThreads) {
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &mismatches] {
      for (int i = 0; i < 500; ++i) {
        if (decode(932, 0, bytes("\x93\xFA\x96\x7B")).wide != units(u"\u65E5\u672C")) ++mismatches[t];
        if (encode(932, 0, units(u"\u65E5\u672C")).narrow != bytes("\x93\xFA\x96\x7B")) ++mismatches[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

struct cpinfo_case {
  UINT cp;
  UINT max_char_size;
  BYTE default_char;
  std::vector<BYTE> lead_bytes;  // ranges as the call lists them, without the closing 0 pair
};

TEST(GetCPInfo, ReportsCharacterSizesAndLeadBytes) {
  const cpinfo_case cases[] = {
      {1252, 1, '?', {}},
      {1251, 1, '?', {}},
      {37, 1, 0x6F, {}},  // EBCDIC's question mark
      {932, 2, '?', {0x81, 0x9F, 0xE0, 0xFC}},
      {54936, 4, '?', {0x81, 0xFE}},
      {50220, 5, '?', {}},
      {CP_UTF8, 4, '?', {}},
      {CP_ACP, 4, '?', {}},
      {CP_UTF7, 5, '?', {}},
      {1201, 2, '?', {}},
  };
  for (const cpinfo_case& c : cases) {
    SCOPED_TRACE(c.cp);
    CPINFO info;
    ASSERT_TRUE(GetCPInfo(c.cp, &info));
    EXPECT_EQ(info.MaxCharSize, c.max_char_size);
    EXPECT_EQ(info.DefaultChar[0], c.default_char);
    std::vector<BYTE> lead;
    for (size_t i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i]; i += 2) {
      lead.push_back(info.LeadByte[i]);
      lead.push_back(info.LeadByte[i + 1]);
    }
    EXPECT_EQ(lead, c.lead_bytes);
  }
}

TEST(GetCPInfo, FailsForUnknownCodePagesAndOnRequest) {
  CPINFO info;
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(GetCPInfo(12345, &info));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GetCPInfo(1252, nullptr));
  sys::fail_next("GetCPInfo", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(GetCPInfo(1252, &info));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_TRUE(GetCPInfo(1252, &info));
}

}  // namespace
