/*
 * Checks the xjson reader and writer against each other and against fixed texts. Reader tests feed
 * text to parse and compare the value's script literal, its typed fields or the error message with
 * its line and position. Writer tests pass values to to_text or an emitter, in strict JSON or as a
 * script literal, and compare exact text, including sizes that outgrow buffers. Further tests send
 * the output back through parse, where script literals must keep kinds and numbers exact. Strict
 * JSON is also judged by Python when it is installed, and by JSONTestSuite files when their folder
 * is configured.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>
#include "base/asset.h"
#include "base/datetime.h"
#include "base/utf.h"
#include "base/value.h"
#include "base/xjson.h"

namespace {

using tool::ustring;
using tool::value;
using tool::wchars;
namespace xjson = tool::xjson;

// The copy goes through c_str, so it ends at the first NUL character in the text.
std::string utf8(wchars text) { return tool::u8::from_utf16(text).c_str(); }
// The script form keeps marks that strict JSON lacks, such as the n of a big int, the 0d of a date
// and bare names, so it shows which kind was read.
std::string script_text(const value& v) { return utf8(xjson::to_text(v, xjson::script_literal)()); }
std::string json_text(const value& v) { return utf8(xjson::to_text(v, xjson::json)()); }

// What the reader makes of a text, written back as a script literal (which keeps every kind).
std::string read(const char16_t* text) {
  ustring error;
  // A handler that is called makes the result "error: ...", so one expected string per row covers
  // success and failure alike. The message arrives as a view and is copied into error to outlast
  // the call.
  value v = xjson::parse(wchars(text), false, [&](wchars m) { error = ustring(m); });
  return error.is_empty() ? script_text(v) : "error: " + utf8(error());
}

// A blank joins values more tightly than a comma: "[1 2, 3]" is [[1,2],3], and "1px solid red"
// becomes one list. A comma at the front leaves an undefined item, one at the end adds nothing. In
// a map a semicolon separates entries as a comma does.
TEST(XjsonRead, Values) {
  struct {
    const char16_t* text;
    // Expected maps put each entry on a new line after CR LF, with one tab per level and a tab
    // before the colon. An array counts as a level, so keys of a map inside one start after two
    // tabs.
    const char* literal;
  } cases[] = {
      {u"[1 2, 3]", "[[1,2],3]"},
      {u"[1,]", "[1]"},
      {u"[,1]", "[undefined,1]"},
      {u"[", "error: JSON parsing error in line 0 at 1 position"},  // cut off
      {u"{a:1 , b:'x'}", "{\r\n\ta\t:1,\r\n\tb\t:\"x\"}"},
      {u"{a:1; b:2;}", "{\r\n\ta\t:1,\r\n\tb\t:2}"},
      {u"{a:1, a:2}", "{\r\n\ta\t:2}"},    // a later key replaces the earlier value
      {u"{a:1, 'a':2}", "{\r\n\ta\t:2}"},  // names and quoted keys are the same key
      {u"{a:1,b:2,c:3,d:4,e:5,f:6,a:7}",
       "{\r\n\ta\t:7,\r\n\tb\t:2,\r\n\tc\t:3,\r\n\td\t:4,\r\n\te\t:5,\r\n\tf\t:6}"},
      {u"{border: 1px solid red}", "{\r\n\tborder\t:[1px,solid,red]}"},
      {u"{\"k\": {\"n\": [true, false, null]}}", "{\r\n\t\"k\"\t:{\r\n\t\t\"n\"\t:[true,false,null]}}"},
      {u"[undefined, single, 'a\\u00e9\\n']", "[undefined,single,\"a\u00e9\\n\"]"},
      {u"(a (b) c ) trailing text is ignored", "\"a (b) c\""},
      {u"/* c */ // line\n [1 /* in */, 2] // end", "[1,2]"},
      {u"[10px, 5n, 1.5, -3, 2e3, 1.]", "[10px,5n,1.5,-3,2000.0,1.0]"},
      {u"[2147483647, -2147483648]", "[2147483647,-2147483648]"},
      // Integers beyond 32 bits become floats, never wrapped ints.
      {u"[2147483648, 4000000000, 4294967295, -2147483649]",
       "[2147483648.0,4000000000.0,4294967295.0,-2147483649.0]"},
      {u"0x1F", "31"},
      // records whose keys repeat, change kind, change order or repeat within one record
      {u"[{a:1,b:2},{\"a\":3,\"b\":4},{b:5,a:6},{a:7,a:8},{a:9,b:0}]",
       "[{\r\n\t\ta\t:1,\r\n\t\tb\t:2},{\r\n\t\t\"a\"\t:3,\r\n\t\t\"b\"\t:4},{\r\n\t\tb\t:5,\r\n\t\ta\t:6},"
       "{\r\n\t\ta\t:8},{\r\n\t\ta\t:9,\r\n\t\tb\t:0}]"},
  };
  // A repeated key keeps the spelling and place of its first use: {a:1, 'a':2} is written back
  // with a bare a and the value 2.
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.literal) << utf8(c.text);
}

// Texts that begin like the common forms (plain numbers, literal names, the keys of the record
// before) but go on as something else.
TEST(XjsonRead, NearTheCommonForms) {
  struct {
    const char16_t* text;
    const char* literal;
  } cases[] = {
      {u"[2024-01-05, 12-3, 1.5-2]", "[0d2024-01-05,[12,-3],[1.5,-2]]"},
      {u"[10px, -0.0, 9007199254740993, 1.25e2, -12.5e-1]", "[10px,-0.0,9007199254740992.0,125.0,-1.25]"},
      {u"[123456789012345678901, 0x1F]", "[123456789012345683968.0,31]"},
      {u"[5., -]", "error: JSON parsing error in line 0 at 6 position"},
      {u"[-x]", "error: JSON parsing error in line 0 at 2 position"},
      {u"[truex, nullable, false_, true]", "[truex,nullable,false_,true]"},
      {u"[{\"a\":1},{\"ab\":2},{\"a\" :3, \"b\":4}]",
       "[{\r\n\t\t\"a\"\t:1},{\r\n\t\t\"ab\"\t:2},{\r\n\t\t\"a\"\t:3,\r\n\t\t\"b\"\t:4}]"},
      {u"[{\"a\\\"b\":1},{\"a\\\"b\":2},{\"a\\\\\":3},{\"a\\\\\":4}]",
       "[{\r\n\t\t\"a\\\"b\"\t:1},{\r\n\t\t\"a\\\"b\"\t:2},{\r\n\t\t\"a\\\\\"\t:3},{\r\n\t\t\"a\\\\\"\t:4}]"},
      {u"[{\"k\":1},{\"k\\u0041\":2}]", "[{\r\n\t\t\"k\"\t:1},{\r\n\t\t\"kA\"\t:2}]"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.literal) << utf8(c.text);
}

TEST(XjsonRead, TypedTokens) {
  value wide = xjson::parse(wchars(u"99999999999999999999"));
  // Twenty digits exceed 64 bits, so the number falls back to a float near 1e20 instead of
  // wrapping.
  ASSERT_TRUE(wide.is_float());
  EXPECT_DOUBLE_EQ(wide.get_double(), 1e20);

  value c3 = xjson::parse(wchars(u"#abc"));
  ASSERT_TRUE(c3.is_color());
  // Each digit of the short form is doubled, giving AA, BB and CC, and the first pair lands in the
  // lowest byte. A fourth pair goes to the top byte, as the next check shows.
  EXPECT_EQ(c3.color(), 0x00CCBBAAu);
  EXPECT_EQ(xjson::parse(wchars(u"#11223344")).color(), 0x44332211u);
  // Five digits match no colour form. The result is plain undefined and not an error: without a
  // handler an error would have come back as an error string.
  EXPECT_TRUE(xjson::parse(wchars(u"#12345")).is_undefined());

  value d = xjson::parse(wchars(u"2021-05-06T10:00:00Z"));
  ASSERT_TRUE(d.is_date());
  // The units differ by what the text contained: 0x17 for this date with time and Z, 1 for the
  // bare date below.
  EXPECT_EQ(d.units(), 0x17u);
  tool::datetime day;
  unsigned flags;
  // The ticks that parse_iso stores in day are the reference for the 0d form, so the prefix must
  // not shift the date.
  ASSERT_TRUE(tool::datetime::parse_iso(wchars(u"2021-05-06"), day, flags));
  value d0 = xjson::parse(wchars(u"0d2021-05-06"));
  EXPECT_EQ(d0.units(), 1u);
  EXPECT_EQ(d0.date_ticks(), day.ticks);

  value px = xjson::parse(wchars(u"10px"));
  ASSERT_TRUE(px.is_length());
  EXPECT_EQ(px.units(), uint32_t(tool::length_unit::px));
  EXPECT_EQ(px.thousandths(), 10000);

  value name = xjson::parse(wchars(u"single"));
  // A bare word and a quoted one differ in string kind, which decides how they are written later,
  // yet they compare equal.
  EXPECT_EQ(name.units(), uint32_t(tool::string_kind::plain_narrow));
  value quoted = xjson::parse(wchars(u"'single'"));
  EXPECT_EQ(quoted.units(), uint32_t(tool::string_kind::plain));
  EXPECT_EQ(quoted, name);
}

TEST(XjsonRead, ItemsOnly) {
  for (const char16_t* text : {u"a:1, b:[2]", u"a:1; b:[2]}", u"a:1, b:[2],"}) {
    // With true as second argument the text is the inside of a map, without its opening brace. A
    // closing brace or a last comma is accepted at the end.
    value v = xjson::parse(wchars(text), true);
    ASSERT_TRUE(v.is_map()) << utf8(text);
    EXPECT_EQ(script_text(v), "{\r\n\ta\t:1,\r\n\tb\t:[2]}") << utf8(text);
  }
}

// Maps past the size that records have, with a repeated key and positional entries: the repeat
// keeps its first place and takes the last value; positional entries keep theirs.
TEST(XjsonRead, RepeatedKeysInLargeMaps) {
  std::u16string text = u"{";
  std::string expected = "{";
  for (int i = 0; i < 20; ++i) {
    std::string k = "k" + std::to_string(i);
    // Values are single digits, i % 10, so one character spells each of them. Entry 3 gets 99,
    // which the k3:5 appended after the loop has to replace.
    text += std::u16string(k.begin(), k.end()) + u":" +
            (i == 3 ? u"99" : std::u16string(1, char16_t(u'0' + i % 10))) + u",";
    // The expected text has 5 in k3's original place, between k2 and k4, and no entry at the end
    // for the repeat.
    expected += std::string(i ? "," : "") + "\r\n\t" + k + "\t:" + std::to_string(i == 3 ? 5 : i % 10);
  }
  text += u"k3:5}";
  EXPECT_EQ(read(text.c_str()), expected + "}");

  value v = xjson::parse(wchars(u"{a:1, undefined:2, b:3, undefined:4}"));
  // The two undefined keys do not replace one another, so all four entries remain, and looking up
  // b still finds its value.
  ASSERT_EQ(v.size(), 4);
  EXPECT_EQ(v.get_item("b").get_int(), 3);

  // keys are shared across documents
  value x = xjson::parse(wchars(u"{\"shared-key\":1}")), y = xjson::parse(wchars(u"{\"shared-key\":2}"));
  // Two separate parses must yield the same string block for an equal key, not just equal
  // characters. A map's entries are reached through get_function()->args.
  EXPECT_TRUE(x.get_function()->args.key(0).get_string().shares_block_with(
      y.get_function()->args.key(0).get_string()));
}

// Lines count from 0, and the position is the number of characters used up in that line, the
// offending token included. In "{a:1 b:2}" the value is the list "1 b", so the second colon is
// what fails, at position 7.
TEST(XjsonRead, Errors) {
  struct {
    const char16_t* text;
    const char* message;
  } cases[] = {
      {u"", "JSON parsing error in line 0 at 0 position"},
      {u"{a:1 b:2}", "JSON parsing error in line 0 at 7 position"},
      {u"{\n  \"a\": [1,\n   2", "JSON parsing error in line 2 at 4 position"},  // truncated
      {u"{\"a\":1", "JSON parsing error in line 0 at 6 position"},
      {u"{\"a\"", "JSON parsing error in line 0 at 4 position"},
      {u"[1,", "JSON parsing error in line 0 at 3 position"},
      {u"[1 2", "JSON parsing error in line 0 at 4 position"},
      {u"}", "JSON parsing error in line 0 at 1 position"},
      {u"[1 : 2]", "JSON parsing error in line 0 at 4 position"},
      {u"\u00e9", "JSON parsing error in line 0 at 1 position"},
      {u"{a:1}", nullptr},
  };
  for (const auto& c : cases) {
    std::string got;
    value v = xjson::parse(wchars(c.text), false, [&](wchars m) { got = utf8(m); });
    // A null message marks the row that must succeed. It skips the rest of the loop, where a
    // failure is expected.
    if (!c.message) {
      EXPECT_EQ(got, "") << utf8(c.text);
      continue;
    }
    EXPECT_EQ(got, c.message) << utf8(c.text);
    EXPECT_TRUE(v.is_undefined());
    // Without a handler the message comes back as an error string.
    value e = xjson::parse(wchars(c.text));
    EXPECT_TRUE(e.is_error_string());
    EXPECT_EQ(utf8(e.get_chars()), c.message);
  }
}

TEST(XjsonRead, NestingIsBounded) {
  // Builds the levels by plain repetition. An empty close leaves the text cut off, which the "[{"
  // row uses: the depth error has to come before the end of the text is reached.
  auto nested = [](int levels, const std::u16string& open, const std::u16string& close) {
    std::u16string s;
    for (int i = 0; i < levels; ++i) s += open;
    s += u"1";
    for (int i = 0; i < levels; ++i) s += close;
    return s;
  };
  // The last permitted depth must still read; one level more is the first row below.
  std::u16string deepest = nested(xjson::max_depth, u"[", u"]");
  EXPECT_TRUE(xjson::parse(wchars(deepest.data(), deepest.size())).is_array());

  // The error stands at the bracket that goes too deep. With a limit of 512, that is character 513
  // for "[" and 512 * 3 + 1 = 1537 for "{a:". In "[{" arrays and maps share one count, so it is
  // 513 again. The 100000 levels show that reading stops at the limit instead of recursing on.
  struct {
    std::u16string text;
    const char* message;
  } cases[] = {
      {nested(xjson::max_depth + 1, u"[", u"]"), "JSON nesting too deep in line 0 at 513 position"},
      {nested(100000, u"{a:", u"}"), "JSON nesting too deep in line 0 at 1537 position"},
      {nested(100000, u"[{", u""), "JSON nesting too deep in line 0 at 513 position"},
  };
  for (const auto& c : cases) {
    value v = xjson::parse(wchars(c.text.data(), c.text.size()));
    EXPECT_EQ(utf8(v.get_chars()), c.message);
  }
}

TEST(XjsonRead, Utf8Input) {
  // The position here counts the characters before the bad byte: {"a": " is seven characters long,
  // so \xff is reported at 7.
  struct {
    std::string text;
    const char* result;
  } cases[] = {
      {"{\"a\": \"\xc3\xa9\"}", "{\r\n\t\"a\"\t:\"\xc3\xa9\"}"},
      {"{\"a\": \"\xff\"}", "error: JSON text is not valid UTF-8 in line 0 at 7 position"},
      {"[1,\n\"\xc3", "error: JSON text is not valid UTF-8 in line 1 at 1 position"},   // truncated sequence
      {"\"\xc0\xaf\"", "error: JSON text is not valid UTF-8 in line 0 at 1 position"},  // overlong '/'
      {"\"\xed\xa0\x80\"", "error: JSON text is not valid UTF-8 in line 0 at 1 position"},  // encoded surrogate
  };
  for (const auto& c : cases) {
    std::string got;
    value v = xjson::parse(tool::chars(c.text.data(), c.text.size()), false,
                           [&](wchars m) { got = "error: " + utf8(m); });
    // No message means the text was accepted, so the value itself is compared.
    if (got.empty()) got = script_text(v);
    EXPECT_EQ(got, c.result);
  }
}

TEST(XjsonWrite, Maps) {
  value m;
  m.set_prop("a", value());
  m.set_prop("b", value(1));
  // JSON has no undefined, so the entry for a is dropped, together with its comma. The script form
  // keeps it.
  EXPECT_EQ(json_text(m), "{\r\n\t\"b\"\t:1}");
  EXPECT_EQ(script_text(m), "{\r\n\ta\t:undefined,\r\n\tb\t:1}");
  // The third argument leaves out the outer braces; the line breaks and the indent stay as they
  // are.
  EXPECT_EQ(utf8(xjson::to_text(m, xjson::json, true)()), "\r\n\t\"b\"\t:1");

  // Each level indents one tab deeper, however deep.
  std::u16string deep;
  for (int i = 0; i < 20; ++i) deep += u"{a:";
  deep += u"1" + std::u16string(20, u'}');
  std::string text = script_text(xjson::parse(wchars(deep.data(), deep.size())));
  // Twenty nested maps put the innermost key after exactly 20 tabs, and the next check rules out a
  // 21st anywhere.
  EXPECT_NE(text.find("\r\n" + std::string(20, '\t') + "a\t:1}"), std::string::npos);
  EXPECT_EQ(text.find(std::string(21, '\t')), std::string::npos);

  // Strict JSON keys are strings: other keys are written as their text, positions as numbers.
  value k;
  k.set_entry(value(7), value(true));
  k.set_entry(value(), value(2));
  // The undefined key belongs to the second entry, index 1, so its JSON key is "1". The int key 7
  // becomes "7".
  EXPECT_EQ(json_text(k), "{\r\n\t\"7\"\t:true,\r\n\t\"1\"\t:2}");
  EXPECT_EQ(script_text(k), "{\r\n\t7\t:true,\r\n\tundefined\t:2}");
}

TEST(XjsonWrite, Strings) {
  using tool::string_kind;
  // Holds a lone high half, a proper pair (U+1F600) and a lone low half. The closing 0 is needed
  // because value(lone) gets a pointer without a length.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0xD83D, 0xDE00, 0xDC00, 0};
  // A plain_narrow string is written bare in script form just when it would read back as a name:
  // empty text, a leading digit or dash, or a blank inside brings the quotes back. In the last row
  // the literal is split after \x80, or the b that follows would be taken as a further hex digit.
  struct {
    value v;
    const char* json;
    const char* script;
  } cases[] = {
      {value::make_string(wchars(u"abc"), string_kind::plain_narrow), "\"abc\"", "abc"},
      {value::make_string(wchars(u"abc"), string_kind::plain), "\"abc\"", "\"abc\""},
      {value::make_string(wchars(u""), string_kind::plain_narrow), "\"\"", "\"\""},
      {value::make_string(wchars(u"1a"), string_kind::plain_narrow), "\"1a\"", "\"1a\""},
      {value::make_string(wchars(u"-a"), string_kind::plain_narrow), "\"-a\"", "\"-a\""},
      {value::make_string(wchars(u"a b"), string_kind::plain_narrow), "\"a b\"", "\"a b\""},
      {value(u"q\"b\\s\b\t\n\f\r\x01\x1f\u00e9"), "\"q\\\"b\\\\s\\b\\t\\n\\f\\r\\u0001\\u001f\u00e9\"",
       "\"q\\\"b\\\\s\\b\\t\\n\\f\\r\\u0001\\u001f\u00e9\""},
      // A lone surrogate cannot be encoded: strict JSON escapes it, a pair stays as it is.
      {value(lone), "\"a\\ud800b\xf0\x9f\x98\x80\\udc00\"",
       "\"a\xed\xa0\x80"
       "b\xf0\x9f\x98\x80\xed\xb0\x80\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_text(c.v), c.json);
    EXPECT_EQ(script_text(c.v), c.script);
  }
}

// The writer sizes its output from an estimate: text far longer than estimated (escapes) and far
// shorter (one-digit numbers) must both come out whole and exact.
TEST(XjsonWrite, OutputBeyondAndBelowItsEstimate) {
  // The first item grows from 2 characters to 14, two quotes and two escapes of six; the second is
  // a single character. Over 5000 items any error in the estimate adds up.
  struct {
    value item;
    const char* text;
  } cases[] = {
      {value(u"\x01\x02"), "\"\\u0001\\u0002\""},
      {value(7), "7"},
  };
  for (const auto& c : cases) {
    value items;
    std::string expected = "[";
    for (int i = 0; i < 5000; ++i) {
      items.push(c.item);
      expected += i ? "," : "";
      expected += c.text;
    }
    expected += "]";
    ustring text = xjson::to_text(items);
    EXPECT_EQ(utf8(text()), expected);
    // The terminator must follow the last character directly, also when the text ended up shorter
    // than the space reserved for it.
    EXPECT_EQ(text.c_str()[text.length()], u'\0');
  }
}

// Text longer than the writer's buffers and its escaping slices, and many items filling them
// unevenly, comes out whole; a surrogate pair split between two slices stays a pair.
TEST(XjsonWrite, LongTextComesOutWhole) {
  struct row {
    std::u16string text;
    std::string json;
  };
  std::vector<row> rows;
  rows.push_back({std::u16string(40000, u'x'), '"' + std::string(40000, 'x') + '"'});
  // The expected text is left empty here and filled in by the loop below, as 20000 escapes of six
  // characters each.
  rows.push_back({std::u16string(20000, u'\x01'), ""});
  for (int i = 0; i < 20000; ++i) rows.back().json += "\\u0001";
  rows.back().json = '"' + rows.back().json + '"';
  // After 255 letters the halves of the pair sit at indexes 255 and 256. The next row ends after
  // the first half at the same index, and there it has to be escaped as a lone surrogate.
  rows.push_back({std::u16string(255, u'a') + u"\U0001F600" + std::u16string(300, u'b'),
                  '"' + std::string(255, 'a') + "\xf0\x9f\x98\x80" + std::string(300, 'b') + '"'});
  rows.push_back({std::u16string(255, u'a') + char16_t(0xD83D), '"' + std::string(255, 'a') + "\\ud83d\""});
  for (const row& r : rows) {
    std::string text = json_text(value(wchars(r.text.data(), r.text.size())));
    EXPECT_EQ(text.size(), r.json.size());
    // Compares with == inside EXPECT_TRUE, so a failure prints 80 characters and not tens of
    // thousands.
    EXPECT_TRUE(text == r.json) << text.substr(0, 80);
  }

  value items;
  std::string expected = "[";
  for (int i = 0; i < 3000; ++i) {
    // Lengths run from 0 to 96 and start over, so item ends drift across the buffer edges. The
    // newline makes each item need one escape.
    std::u16string item(size_t(i % 97), u'q');
    item += u'\n';
    items.push(value(wchars(item.data(), item.size())));
    expected += (i ? ",\"" : "\"") + std::string(size_t(i % 97), 'q') + "\\n\"";
  }
  EXPECT_TRUE(json_text(items) == expected + "]");
}

// Texts of several megabytes, far longer and far shorter than the sizes guessed for them before
// they are written, come out whole.
TEST(XjsonWrite, TextOfMegabytesComesOutWhole) {
  // An empty item stands for the number 7. The three outputs have about 3.0, 3.6 and 2.4 million
  // characters.
  struct row {
    std::u16string item;
    int count;
    std::string text;
  } rows[] = {
      {std::u16string(10000, u'x'), 300, '"' + std::string(10000, 'x') + '"'},
      {std::u16string(1000, u'\x1f'), 600, ""},
      {u"", 1200000, "7"},
  };
  for (int i = 0; i < 1000; ++i) rows[1].text += "\\u001f";
  rows[1].text = '"' + rows[1].text + '"';
  for (const row& r : rows) {
    value item = r.item.empty() ? value(7) : value(wchars(r.item.data(), r.item.size()));
    value items = value::make_array(r.count);
    for (int i = 0; i < r.count; ++i) items.set_item(i, item);
    ustring text = xjson::to_text(items);
    // Two brackets, then each item with a comma, less the comma the last one lacks. For "[7,7]"
    // that is 2 + 2 * 2 - 1 = 5.
    ASSERT_EQ(text.length(), 2 + size_t(r.count) * (r.text.size() + 1) - 1);
    EXPECT_EQ(text.c_str()[text.length()], u'\0');
    std::string expected = "[" + r.text;
    EXPECT_EQ(utf8(text(0, expected.size())), expected);
    // Items have equal length, so item i starts at 1 + i * stride and can be checked in place
    // without building the whole expected text.
    size_t stride = r.text.size() + 1;
    // One flag gathers the result, so the loops do not run a gtest check for millions of
    // characters.
    bool whole = true;
    for (int i = 0; i < r.count && whole; ++i) {
      const char16_t* at = text.c_str() + 1 + size_t(i) * stride;
      for (size_t k = 0; k < r.text.size(); ++k) whole = whole && at[k] == char16_t(r.text[k]);
      whole = whole && at[r.text.size()] == (i + 1 < r.count ? u',' : u']');
    }
    EXPECT_TRUE(whole) << r.count;
  }
}

// An emitter into a string: what was written before a flush stays, what comes after it is added,
// and the destructor hands over the rest. Into a stream, raw text longer than its buffer.
TEST(XjsonWrite, EmitterFlushesIntoStringAndStream) {
  const std::u16string long_text(5000, u'y');
  // The old content must vanish: the first flush leaves "1," alone, while later flushes append.
  ustring text(u"left over");
  {
    xjson::emitter writer(text, xjson::json);
    writer.emit(value(1));
    writer.put(u',');
    writer.flush();
    EXPECT_EQ(utf8(text()), "1,");
    writer.put(wchars(long_text.data(), long_text.size()));
    writer.emit(value(2.0));
    writer.flush();
    EXPECT_EQ(utf8(text()), "1," + std::string(5000, 'y') + "2.0");
    // Nothing flushes this bracket. It reaches text when the writer goes out of scope at the end
    // of the block.
    writer.put(u"]");
  }
  EXPECT_EQ(utf8(text()), "1," + std::string(5000, 'y') + "2.0]");
  EXPECT_EQ(text.c_str()[text.length()], u'\0');

  tool::array<char16_t> out;
  {
    // The stream is declared before the writer, so the writer is destroyed first and can still
    // hand over what it holds.
    tool::mem_stream_o<char16_t> stream(out);
    xjson::emitter writer(stream, xjson::json);
    writer.put(u'[');
    writer.put(wchars(long_text.data(), long_text.size()));
    writer.emit(value(u"a"));
    writer.put(u']');
  }
  EXPECT_EQ(utf8(out()), "[" + std::string(5000, 'y') + "\"a\"]");
}

TEST(XjsonWrite, NumbersAndDates) {
  value date = xjson::parse(wchars(u"2021-05-06"));
  // JSON has no NaN or infinity, so both become null. A big int gets its n in script form only,
  // and a date is quoted in JSON but prefixed with 0d in script. INT64_MIN has no positive
  // counterpart in 64 bits, so it must not be negated to print its digits.
  struct {
    value v;
    const char* json;
    const char* script;
  } cases[] = {
      {value(1.5), "1.5", "1.5"},
      {value(3.0), "3.0", "3.0"},
      {value::make_float(std::nan("")), "null", nullptr},
      {value::make_float(-HUGE_VAL), "null", nullptr},
      {value::make_big_int(-5), "-5", "-5n"},
      {value::make_big_int(INT64_MIN), "-9223372036854775808", "-9223372036854775808n"},
      {date, "\"2021-05-06\"", "0d2021-05-06"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_text(c.v), c.json);
    // Rows with a null script text leave that form unchecked.
    if (c.script) {
      EXPECT_EQ(script_text(c.v), c.script);
    }
  }
}

TEST(XjsonWrite, ScriptLiteralReadsBack) {
  // Mixes kinds that strict JSON would flatten or drop: a bare name, lengths, a big int, a date
  // and an undefined entry, plus a key that needs quotes and a string with an escape.
  const char16_t* text =
      u"{name:box, size:[10px, 0.5em], n:12n, at:0d2021-05-06, when:undefined, "
      u"\"odd key\":\"x\\ty\"}";
  value v = xjson::parse(wchars(text));
  ASSERT_TRUE(v.is_map());
  ustring again = xjson::to_text(v, xjson::script_literal);
  // Compares values rather than texts, so the result does not depend on how the source was laid
  // out.
  EXPECT_EQ(xjson::parse(again()), v) << utf8(again());
}

// Fakes of the kinds that live outside the base library.
class fake_object : public tool::object_proxy {
 public:
  // Gives the writer a plain value in place of the object. Setting a property turns out into a
  // map, so the output contains "from" with "script".
  bool isolate(value& out) override {
    out.set_prop("from", value(u"script"));
    return true;
  }
};
class fake_native : public tool::object {};
class fake_asset : public halvir::om::asset<fake_asset> {};
// Just number 1 has a name. every_kind also makes an enum with number 9, to cover one without an
// entry.
const tool::enum_descriptor::entry fruit_entries[] = {{1, u"apple"}};
const tool::enum_descriptor fruit = {fruit_entries, 1};

// One value of every kind, as an array and as a map.
value every_kind() {
  auto* f = new tool::function_value(ustring(u"rgb"));
  // The undefined key makes 1 a positional argument, next to the named x.
  f->args[value()] = value(1);
  f->args[value(u"x")] = value::make_length(2, tool::length_unit::px);
  const uint8_t raw[] = {1, 2};
  value items[] = {
      value(),
      value::make_null(),
      value(true),
      value(-7),
      value(0.25),
      value(u"text \"quoted\"\n"),
      xjson::parse(wchars(u"2021-05-06T10:00:00Z")),
      value::make_big_int(1LL << 40),
      value::make_length(12.5, tool::length_unit::px),
      xjson::parse(wchars(u"[1, [2]]")),
      xjson::parse(wchars(u"{a:1, b:{c:2}}")),
      value::make_function(f),
      value::make_bytes(tool::bytes(raw, 2)),
      value::make_object(new fake_object),
      value::make_native(new fake_native),
      value::make_resource(new tool::resource),
      value::make_range(1, 5),
      value::make_duration(1.5),
      value::make_angle(0.5, 1),
      value::color_from_argb(0x80102030),
      value::make_enum(&fruit, 1),
      value::make_asset(new fake_asset),
      value::make_keyword(tool::length_keyword::automatic),
      value::make_float(std::nan("")),
      value::make_float(HUGE_VAL),
      value::make_enum(&fruit, 9),
  };
  value all = value::make_array(tool::slice<value>(items, sizeof(items) / sizeof(items[0])));
  value map;
  // Int keys make strict JSON turn them into strings, and the undefined key added next makes it
  // fall back on the entry's position.
  for (int i = 0; i < int(sizeof(items) / sizeof(items[0])); ++i) map.set_entry(value(i), items[i]);
  map.set_entry(value(), value(u"positional"));
  // Holds the same items again as an array, which ScriptLiteralOfEveryKindReadsBack fetches under
  // this key.
  map.set_entry(value(u"all"), all);
  return map;
}

// Feeds the texts to Python's JSON reader, made strict about NaN and Infinity too, in one run
// (starting Python is slow); "1" or "0" per text.
std::string python_verdicts(const std::vector<std::string>& texts) {
  // mkstemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char path[] = "/tmp/xjson_strict_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "";
  std::string all;
  // Each text ends with a NUL, so the split in Python yields one empty piece at the end, which
  // [:-1] drops. A raw NUL inside a text would cut it in two and shift the verdicts.
  for (const std::string& t : texts) all += t + '\0';
  bool written = write(fd, all.data(), all.size()) == ssize_t(all.size());
  close(fd);
  std::string verdicts;
  // json.loads calls parse_constant for NaN and the infinities, which it would otherwise accept.
  // Failed decoding and failed parsing both raise kinds of ValueError, so either one prints 0.
  std::string command =
      "python3 -c \"import json,sys\n"
      "def strict(c): raise ValueError(c)\n"
      "for t in sys.stdin.buffer.read().split(b'\\0')[:-1]:\n"
      "  try: json.loads(t.decode('utf-8'), parse_constant=strict); print(1, end='')\n"
      "  except ValueError: print(0, end='')\n"
      "\" < " +
      std::string(path);
  // After an incomplete write Python is not started. The verdicts then stay empty, and the
  // caller's comparison fails instead of passing on half the input.
  if (FILE* p = written ? popen(command.c_str(), "r") : nullptr) {
    char buffer[64];
    while (size_t n = fread(buffer, 1, sizeof(buffer), p)) verdicts.append(buffer, n);
    pclose(p);
  }
  unlink(path);
  return verdicts;
}

TEST(XjsonWrite, StrictJsonOfEveryKind) {
  value all = every_kind();
  std::string text = json_text(all);
  // Items without a text form are null, so no item is ever left empty.
  EXPECT_EQ(text.find(",,"), std::string::npos);
  EXPECT_EQ(text.find("[,"), std::string::npos);
  EXPECT_EQ(text.find(",]"), std::string::npos);
  // Kinds unknown to JSON are written as strings: a length with its unit, an enum by its entry's
  // name.
  EXPECT_NE(text.find("\"12.5px\""), std::string::npos);
  EXPECT_NE(text.find("\"apple\""), std::string::npos);
  EXPECT_NE(text.find("\"from\"\t:\"script\""), std::string::npos);

  // Strict JSON reads back through our own reader as well.
  value back = xjson::parse(tool::chars(text.data(), text.size()));
  EXPECT_TRUE(back.is_map()) << text;

  // The skip comes after the checks that need no Python, so those run on any machine.
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is absent";
  // The last two show that the check itself is strict.
  EXPECT_EQ(python_verdicts({text, "[1,,2]", "[NaN]"}), "100") << text;
}

}  // namespace

namespace {

TEST(XjsonWrite, ScriptLiteralOfEveryKindReadsBack) {
  // Takes the array alone, so that items can be matched by index after reading back.
  value all = every_kind().get_item(value(u"all"));
  std::string text = script_text(all);
  // every item writes something: no empty item such as "[1,,2]"
  EXPECT_EQ(text.find(",,"), std::string::npos) << text;
  EXPECT_EQ(text.find(",]"), std::string::npos) << text;
  value back = xjson::parse(tool::chars(text.data(), text.size()));
  ASSERT_TRUE(back.is_array()) << text;
  // An equal count shows that no item vanished or was read as two.
  ASSERT_EQ(back.size(), all.size()) << text;
  // durations, angles and finite floats come back as they were (NaN and infinity are null)
  for (int i = 0; i < all.size(); ++i) {
    value item = all.get_item(i);
    // Just these kinds are compared by value; for the rest it is enough that something readable
    // was written in their place.
    if (item.is_duration() || item.is_angle() || (item.is_float() && std::isfinite(item.get_double()))) {
      EXPECT_TRUE(back.get_item(i) == item) << i << " in " << text;
    }
  }
}

TEST(XjsonWrite, DurationsAndAnglesReadBackExactly) {
  // The second argument selects the unit that is written, while the amount stays in seconds or
  // radians. 0.25 with unit 1 is written as 250ms, so writing and reading both convert, and the
  // rounding of the two steps must cancel out.
  const value cases[] = {
      value::make_duration(0.1234567891234),
      value::make_duration(0.25, 1),
      value::make_duration(1e-9, 1),
      value::make_angle(0.1),
      value::make_angle(0.5, 1),
      value::make_angle(1.2345678901, 2),
      value::make_angle(3.14159265358979, 3),
  };
  for (const value& v : cases) {
    std::string text = script_text(v);
    value back = xjson::parse(tool::chars(text.data(), text.size()));
    EXPECT_EQ(back.type(), v.type()) << text;
    // Compared without tolerance: the text needs enough digits to give back the very same double.
    EXPECT_EQ(back.get_double(), v.get_double()) << text;
  }
  EXPECT_EQ(script_text(value::make_duration(0.25, 1)), "250ms");
  EXPECT_EQ(script_text(value::make_duration(1.5)), "1.5s");
}

TEST(XjsonWrite, FloatsReadBackExactly) {
  struct {
    // Texts are as short as an exact return allows, 0.1 and not 0.1000...01. Whole numbers keep a
    // ".0", as in 123456789012.0, so that they read back as floats.
    double d;
    const char* text;
  } cases[] = {
      {0.1234567, "0.1234567"},
      {1e-7, "1e-07"},
      {3.141592653589793, "3.141592653589793"},
      {0.1, "0.1"},
      {-0.0, "-0.0"},
      {1e21, "1e+21"},
      {123456789012.0, "123456789012.0"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {5e-324, "5e-324"},
  };
  for (const auto& c : cases) {
    for (int mode : {xjson::json, xjson::script_literal}) {
      std::string text = utf8(xjson::to_text(value(c.d), mode)());
      EXPECT_EQ(text, c.text) << c.d;
      value back = xjson::parse(tool::chars(text.data(), text.size()));
      ASSERT_TRUE(back.is_float()) << text;
      // -0.0 and 0.0 compare equal, so the sign needs a check of its own.
      EXPECT_EQ(std::signbit(back.get_double()), std::signbit(c.d)) << text;
      EXPECT_EQ(back.get_double(), c.d) << text;
    }
  }
  value list = xjson::parse(wchars(u"[0.1234567,1e-7,3.141592653589793]"));
  EXPECT_EQ(json_text(list), "[0.1234567,1e-07,3.141592653589793]");
}

TEST(XjsonRead, NumbersAreCorrectlyRounded) {
  // Covers the ends of the double range: the largest value, the smallest normal one and the
  // smallest above zero. Beyond them 1e400 becomes infinity and 1e-400 becomes 0, without an
  // error.
  struct {
    const char16_t* text;
    double d;
  } cases[] = {
      {u"1.7976931348623157e308", 1.7976931348623157e308},
      {u"2.2250738585072014e-308", 2.2250738585072014e-308},
      {u"4.9e-324", 4.9e-324},
      {u"1e308", 1e308},
      {u"1e-78", 1e-78},
      {u"0.30000000000000004", 0.30000000000000004},
      {u"9007199254740993", 9007199254740992.0},  // halfway: to the even neighbour
      {u"-0.000000000000000000000000000000000000000000000000000000000000000000000000000001", -1e-78},
      {u"1e400", HUGE_VAL},
      {u"-1e400", -HUGE_VAL},
      {u"1e-400", 0.0},
  };
  for (const auto& c : cases) {
    value v = xjson::parse(wchars(c.text));
    ASSERT_TRUE(v.is_float()) << utf8(c.text);
    EXPECT_EQ(v.get_double(), c.d) << utf8(c.text);
  }
}

TEST(XjsonRead, InputThatWouldChangeDataIsAnError) {
  // The lexer reads such strings and units leniently and marks them, but parse has to refuse them
  // rather than drop characters. The position is that of the end of the whole token: "[5foo]"
  // fails at 5, after the last o.
  struct {
    const char16_t* text;
    const char* message;
  } cases[] = {
      {u"[5foo]", "JSON parsing error in line 0 at 5 position"},
      {u"[0.3e]", "JSON parsing error in line 0 at 5 position"},
      {u"[1ea]", "JSON parsing error in line 0 at 4 position"},
      {u"[\"\\x41\"]", "JSON parsing error in line 0 at 7 position"},
      {u"[\"\\u00A\"]", "JSON parsing error in line 0 at 8 position"},
      {u"[\"\\uqqqq\"]", "JSON parsing error in line 0 at 9 position"},
      {u"\"abc", "JSON parsing error in line 0 at 4 position"},
      {u"\"", "JSON parsing error in line 0 at 1 position"},
      {u"[", "JSON parsing error in line 0 at 1 position"},
      {u"\n[0x", "JSON parsing error in line 1 at 3 position"},
  };
  for (const auto& c : cases) {
    std::string got;
    value v = xjson::parse(wchars(c.text), false, [&](wchars m) { got = utf8(m); });
    EXPECT_EQ(got, c.message) << utf8(c.text);
    EXPECT_TRUE(v.is_undefined()) << utf8(c.text);
  }
  // the extensions keep working: hexadecimal numbers, units, the escapes JSON has
  EXPECT_EQ(read(u"[0x10, 0xFFFFFFFF, 2em, \"\\/\\\"\\u0041\"]"), "[16,4294967295.0,2em,\"/\\\"A\"]");
}

TEST(XjsonWrite, NestingBeyondTheLimitIsAnError) {
  // a value that holds itself through its payload, put there behind the value API's back
  value a = value::make_array(0);
  // The pushed value refers to the same payload as a, so the array contains itself and descending
  // into it never ends.
  a.get_array()->items.push(a);
  std::string error;
  ustring text = xjson::to_text(a, xjson::json, false, [&](wchars m) { error = utf8(m); });
  // On this error the result is empty and not a text cut off at the limit.
  EXPECT_TRUE(text.is_empty());
  EXPECT_EQ(error, "JSON nesting too deep");
  EXPECT_TRUE(xjson::to_text(a, xjson::script_literal).is_empty());
  // comparing and hashing stop at the limit too
  value b = value::make_array(0);
  b.get_array()->items.push(b);
  // a and b have the same endless shape but separate payloads, so the comparison gives up at the
  // limit and answers false. a compared with itself must still be true.
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a == a);
  // The hash itself does not matter, just that the call returns.
  a.hash();
  a.get_array()->items.clear();  // break the cycles, or they would never be freed
  b.get_array()->items.clear();

  // a value just at the limit still writes
  value deep = value::make_array(0);
  // The empty array is the first level and the loop adds max_depth - 1 more. Each level writes one
  // opening and one closing bracket, hence 2 * max_depth characters.
  for (int i = 1; i < xjson::max_depth; ++i) deep = value::make_array(tool::slice<value>(&deep, 1));
  EXPECT_EQ(json_text(deep).size(), size_t(2 * xjson::max_depth));
  // One further level crosses the limit. No handler is given, so the empty text is the one sign of
  // failure.
  deep = value::make_array(tool::slice<value>(&deep, 1));
  EXPECT_TRUE(xjson::to_text(deep, xjson::json).is_empty());
}

#ifdef HALVIR_JSON_TEST_SUITE
// Reads in binary mode, so line ends and UTF-8 bytes arrive unchanged. A file that cannot be
// opened gives an empty text, which parse then reports as an error.
std::string file_text(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, f)) out.append(buffer, n);
    std::fclose(f);
  }
  return out;
}

// JSONTestSuite's files that every parser must accept: each reads without error, and its strict
// output reads back as the same value.
TEST(XjsonRead, JsonTestSuiteAcceptedFiles) {
  std::filesystem::path folder = std::filesystem::path(HALVIR_JSON_TEST_SUITE) / "test_parsing";
  std::error_code ec;
  // Without the folder the test is skipped. The error_code overload keeps a failed lookup from
  // throwing.
  if (!std::filesystem::is_directory(folder, ec)) GTEST_SKIP() << "JSONTestSuite is not at " << folder;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string file = entry.path().filename().string();
    // rfind from position 0 can match just at the start, so this keeps names with the prefix "y_".
    if (file.rfind("y_", 0) != 0) continue;
    ++files;
    std::string text = file_text(entry.path().string());
    std::string error;
    // Both parses of a file report into the same string, which starts empty for each file. The
    // second check therefore also prints the strict text that could not be read.
    auto on_error = [&](wchars m) { error = utf8(m); };
    value v = xjson::parse(tool::chars(text.data(), text.size()), false, on_error);
    EXPECT_EQ(error, "") << file;
    std::string strict = json_text(v);
    value back = xjson::parse(tool::chars(strict.data(), strict.size()), false, on_error);
    EXPECT_EQ(error, "") << file << ": " << strict;
    EXPECT_TRUE(back == v) << file << ": " << strict;
  }
  // Guards against a folder that exists but is empty or incomplete, where the loop would pass
  // without testing anything.
  EXPECT_GT(files, 90);
}
#endif

}  // namespace
