/*
 * Pins down the printf-like formatter of base/format.h for narrow and UTF-16 text. The helpers nf
 * and wf pass their variadic arguments to format_all, which formats the same input three ways and
 * compares texts and counts, so a row that checks one string covers the string, buffer and stream
 * paths. NF rows are evaluated while their array is built and compared in a loop afterwards.
 * Further tests cover what that agreement can't show: short buffers, streams that refuse
 * characters and the helpers of the string classes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include "base/format.h"
#include "base/string.h"

namespace {

// A stream that accepts a fixed number of characters and refuses the rest.
template <typename T>
struct capped_stream : tool::stream_o<T> {
  std::basic_string<T> got;
  size_t room;
  explicit capped_stream(size_t r) : room(r) {}
  using tool::stream_o<T>::write;
  bool write(const T* items, size_t count) override {
    // Characters are taken one at a time, so a refused call still leaves its accepted prefix in
    // got: with room 3, one write of "ab-42" keeps "ab-" and returns false.
    for (size_t i = 0; i < count; ++i) {
      if (got.size() == room) return false;
      got.push_back(items[i]);
    }
    return true;
  }
};

// Formats through format_args, a roomy buffer and a stream, which must all agree.
template <typename C>
std::basic_string<C> format_all(const C* fmt, va_list args) {
  va_list a1, a2;
  // A va_list can't be walked twice, so the two later passes get their own copies, made before
  // format_args uses up args.
  va_copy(a1, args);
  va_copy(a2, args);
  auto s = tool::string_t<C, std::conditional_t<sizeof(C) == 1, char16_t, char>>::format_args(fmt, args);
  std::basic_string<C> text(s.c_str(), s.length());
  // The spare characters leave room for the terminator, and the '#' fill makes a missing one show
  // up as extra text in the comparison below.
  std::basic_string<C> buffer(text.size() + 8, C('#'));
  size_t n = tool::format_engine(buffer.data(), buffer.size(), fmt, a1);
  capped_stream<C> stream(SIZE_MAX);
  size_t m = tool::format_engine(stream, fmt, a2);
  va_end(a1);
  va_end(a2);
  // These checks run inside nf and wf, before the row's own comparison, so a disagreement between
  // the three ways is reported without the row's call text.
  EXPECT_EQ(n, text.size()) << "buffer count";
  EXPECT_EQ(std::basic_string<C>(buffer.c_str()), text) << "buffer text";
  EXPECT_EQ(m, text.size()) << "stream count";
  EXPECT_EQ(stream.got, text) << "stream text";
  return text;
}

std::string nf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = format_all(fmt, args);
  va_end(args);
  return s;
}

std::u16string wf(const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::u16string s = format_all(fmt, args);
  va_end(args);
  return s;
}

struct narrow_case {
  std::string got;
  const char* want;
  const char* call;
};
// The stringised arguments name the failing row, since all rows of a table share one EXPECT line.
#define NF(want, ...) \
  narrow_case { nf(__VA_ARGS__), want, #__VA_ARGS__ }

// %hu keeps the low 16 bits: 70000 - 65536 = 4464. A precision pads with zeros to its digit count
// and the width then pads with spaces, so "%8.5d" of 42 is three spaces and 00042. A negative
// width passed through '*' means left-justified. The 'l' rows expect a long of 64 bits.
TEST(Format, Integers) {
  const narrow_case cases[] = {
      NF("-0042", "%05d", -42),
      NF("42   |", "%-5d|", 42),
      NF("+0", "%+d", 0),
      NF(" 5", "% d", 5),
      NF("  -42", "%5d", -42),
      NF("00042", "%.5d", 42),
      NF("   00042", "%8.5d", 42),
      NF("ff FF 10", "%x %X %o", 255, 255, 8),
      NF("4294967295", "%u", -1),
      NF("4464", "%hu", 70000),
      NF("-9223372036854775807", "%lld", -9223372036854775807LL),
      NF("-9223372036854775808", "%lld", INT64_MIN),
      NF("18446744073709551615", "%llu", UINT64_MAX),
      NF("1777777777777777777777", "%llo", UINT64_MAX),
      NF("-7", "%ld", -7L),
      // 'l' reads a long at its full width
      NF("-9223372036854775807", "%ld", -9223372036854775807L),
      NF("18446744073709551615", "%lu", ~0UL),
      NF("4294967296 1", "%lu %d", 4294967296UL, 1),
      NF("1234abcd", "%p", reinterpret_cast<void*>(uintptr_t(0x1234abcd))),
      NF("   42", "%*d", 5, 42),
      NF("42   |", "%*d|", -5, 42),
      NF("A%", "%c%%", 'A'),
  };
  for (const narrow_case& c : cases) EXPECT_EQ(c.got, c.want) << c.call;
}

// A width alone never cuts text: "%2s" prints all of "abcdef". A negative precision passed through
// '*' counts as none. In a narrow format %S and %C take UTF-16 and write UTF-8, so U+00E9 becomes
// the two bytes C3 A9.
TEST(Format, Strings) {
  // Has no terminator, so it may be read only as far as the precision allows; looking for the end
  // of the text first would run past the array.
  const char unterminated[3] = {'a', 'b', 'c'};
  const narrow_case cases[] = {
      NF("<NULL>", "%s", static_cast<const char*>(nullptr)),
      NF("    <NULL>", "%10s", static_cast<const char*>(nullptr)),
      NF("  abc", "%5s", "abc"),
      NF("abc  |", "%-5s|", "abc"),
      NF("ab", "%.2s", "abcdef"),
      NF("abcde", "%5.2s", "abcdef"),  // a width above the precision is the budget
      NF("    a", "%5.2s", "a"),
      NF("abcdef", "%2s", "abcdef"),
      NF("ab", "%.*s", 2, "abcdef"),
      NF("abc", "%.*s", -1, "abc"),
      NF("abc", "%.*s", 3, unterminated),
      NF("h\xC3\xA9", "%S", u"h\u00E9"),
      NF("<NULL>", "%S", static_cast<const char16_t*>(nullptr)),
      NF("A\xC3\xA9", "%C%C", u'A', u'\u00E9'),
  };
  for (const narrow_case& c : cases) EXPECT_EQ(c.got, c.want) << c.call;
}

TEST(Format, FloatingPointIsFixedNotation) {
  const narrow_case cases[] = {
      NF("1.5", "%g", 1.5),
      NF("2", "%g", 2.0),
      NF("100", "%G", 100.0),
      NF("1234.500000", "%e", 1234.5),
      NF("3", "%.0f", 2.5),  // half up
      NF("1", "%.0f", 0.5),
      NF("0.13", "%.2f", 0.125),
      NF("1.00", "%.2f", 1.005),  // the binary value lies below the half
      NF("-1.500000", "%f", -1.5),
      NF("+1.0", "%+.1f", 1.0),
      NF("-0003.14", "%08.2f", -3.14159),
      NF("3.14    |", "%-8.2f|", 3.14159),
      NF(" 10.0", "%5.1f", 9.96),
      NF("0.5000000000000000", "%.20f", 0.5),
      NF("10000000000.000000", "%f", 1e10),
      NF("1180591620717411303424", "%.0f", std::ldexp(1.0, 70)),
      NF("0", "%g", 1e-10),
      NF("2.25", "%Lg", static_cast<long double>(2.25)),
      NF("#NAN #INF -#INF", "%f %f %f", NAN, INFINITY, -INFINITY),
  };
  for (const narrow_case& c : cases) EXPECT_EQ(c.got, c.want) << c.call;
}

// A specification cut off by the end of the format prints nothing, and the text before it stays.
// Rows that pair an odd conversion with a real one check that no argument was used up: in "%y%d"
// the 3 must still reach %d.
TEST(Format, MalformedFormats) {
  const narrow_case cases[] = {
      NF("abc", "abc%"),
      NF("", "%-"),
      NF("", "%5"),
      NF("", "%.*"),
      NF("3", "%y%d", 3),   // unknown conversion: no output, no argument
      NF("7", "%wd%d", 7),  // 'w' skips the next character
      NF("", "%w"),
      NF("b", "%wab"),
      NF("abcdx", "ab%ncd%s", "x"),  // %n writes nothing and takes no argument
      NF("abc", "%.999999999999s", "abc"),
  };
  for (const narrow_case& c : cases) EXPECT_EQ(c.got, c.want) << c.call;
  EXPECT_EQ(nf(static_cast<const char*>(nullptr)), "");
}

// These sizes overflow or sit at the edge of an int. INT32_MIN is the awkward one: a negative
// width is made positive, and its positive value doesn't fit in 32 bits.
TEST(Format, HugeFieldsAreCapped) {
  const size_t cap = size_t(tool::format_max_field);
  EXPECT_EQ(nf("%99999999999999999999d", 1).size(), cap);
  EXPECT_EQ(nf("%.2147483647d", 1).size(), cap);
  EXPECT_EQ(nf("%*d", INT32_MIN, 1).size(), cap);
  EXPECT_EQ(wf(u"%*s", INT32_MAX, u"x").size(), cap);
  char16_t small[4];
  // The result is the length of the capped field, not the three spaces that fit beside the
  // terminator.
  EXPECT_EQ(tool::format_fixed(small, 4, u"%99999d", 5), cap);
  EXPECT_EQ(std::u16string(small), u"   ");
}

// The roles swap in a wide format: %s and %c take UTF-16, %S and %C take narrow text. The bytes C3
// A9 decode to one character, but a single 0xE9 is not complete UTF-8 and prints as '?'.
TEST(Format, WideFormats) {
  const char unterminated[3] = {'a', 'b', 'c'};
  EXPECT_EQ(wf(u"%s|%S|%c|%C|%C", u"abc", "h\xC3\xA9", 0x263A, 'A', 0xE9), u"abc|h\u00E9|\u263A|A|?");
  EXPECT_EQ(wf(u"%05d %.2f %x", -42, 1.0, 255), u"-0042 1.00 ff");
  EXPECT_EQ(wf(u"%s %5.2S", static_cast<const char16_t*>(nullptr), "abcdef"), u"<NULL> abcde");
  EXPECT_EQ(wf(u"%.*S", 3, unterminated), u"abc");
}

// The results are 1301, 600, 700 and 5002 characters long and get their length in turn from
// arguments, from literal text, from padding and from a wide argument.
TEST(Format, LongOutputSpillsIntoTheHeap) {
  std::string a(1000, 'a'), b(300, 'b');
  std::string literal(600, 'z');
  EXPECT_EQ(nf("%s-%s", a.c_str(), b.c_str()), a + "-" + b);
  // The text serves as the format itself, which works because it holds no percent sign.
  EXPECT_EQ(nf(literal.c_str()), literal);
  EXPECT_EQ(nf("%700d", 1), std::string(699, ' ') + "1");
  std::u16string w(5000, u'w');
  EXPECT_EQ(wf(u"<%s>", w.c_str()), u"<" + w + u">");
}

// As with snprintf, the result is the full length, while at most limit - 1 characters and a
// terminator are stored: limit 4 with "abcdef" returns 6 and stores "abc". The '#' fill shows that
// nothing is written at index limit.
TEST(Format, BufferLimits) {
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  // All calls share one buffer, so a check can also see what the previous call left there; the
  // limit 0 case depends on that.
  auto narrow = [&](size_t limit, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    size_t n = tool::format_engine(buffer, limit, fmt, args);
    va_end(args);
    return n;
  };
  EXPECT_EQ(narrow(4, "%s", "abcdef"), 6u);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(buffer[4], '#');
  EXPECT_EQ(narrow(4, "%2s", "a"), 2u);
  EXPECT_STREQ(buffer, " a");
  EXPECT_EQ(narrow(5, "%-9d|", 1), 10u);
  EXPECT_STREQ(buffer, "1   ");
  EXPECT_EQ(buffer[5], '#');
  EXPECT_EQ(narrow(0, "abc"), 3u);  // limit 0 only measures
  EXPECT_STREQ(buffer, "1   ");

  char16_t wide[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(tool::format_fixed(wide, 3, u"%d", 12345), 5u);
  EXPECT_EQ(std::u16string(wide), u"12");
  EXPECT_EQ(wide[3], u'#');

  char fixed[1024];
  std::string long_text(2000, 'x');
  // This overload takes the size from the array. It keeps 1022 characters of 1024, one fewer than
  // the limit - 1 that the calls above store, and still returns the full 2000.
  EXPECT_EQ(tool::format_fixed(fixed, "%s", long_text.c_str()), 2000u);
  EXPECT_EQ(std::strlen(fixed), 1022u);
}

// The count means something else than for a buffer: it is what the stream took, so "ab-42" into
// room for 3 gives 3 and not 5.
TEST(Format, StreamsCountOnlyAcceptedCharacters) {
  auto to_stream = [](tool::stream_o<char>& out, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    size_t n = tool::format_engine(out, fmt, args);
    va_end(args);
    return n;
  };
  capped_stream<char> capped(3);
  EXPECT_EQ(to_stream(capped, "%s-%d", "ab", 42), 3u);
  EXPECT_EQ(capped.got, "ab-");

  tool::array<uint8_t> bytes;
  tool::mem_stream_o<uint8_t> out(bytes);
  auto to_bytes = [&](const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    size_t n = tool::format_engine(out, fmt, args);
    va_end(args);
    return n;
  };
  EXPECT_EQ(to_bytes("%03u", 7u), 3u);
  // The result is read from bytes, the array behind out, by its length, because no terminator is
  // part of it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.head()), size_t(bytes.length())), "007");
}

TEST(Format, StringFormatHelpers) {
  EXPECT_EQ(tool::string::format("%s=%d", "k", 5), "k=5");
  EXPECT_EQ(tool::ustring::format(u"%s=%d", u"k", 5), u"k=5");
  EXPECT_TRUE(tool::string::format("%s", "").is_empty());
}

}  // namespace
