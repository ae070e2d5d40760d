/*
 * Runs html::markup::scanner over short markup and compares the tokens it delivers. A source holds
 * the bytes and the stream over them, the scanner pulls from that stream, and trace turns the
 * next_token calls into one string until the end token. Raw content is left to the caller: trace
 * itself switches to read_raw_text after the head of a script or style. Tests on offsets, pending
 * markers or huge token counts call next_token directly.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "base/utf.h"
#include "dom/markup/scanner.h"

using html::markup::scanner;

namespace {

std::string utf8(tool::wchars text) {
  std::string out;
  for (char16_t c : text) {
    // Units are converted one at a time and a lone surrogate has no UTF-8 form, so halves are
    // escaped: U+1F600 prints as two escapes.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
      out += buf;
    } else {
      tool::string s = tool::u8::from_utf16(tool::wchars(&c, 1));
      out.append(s.chars(), s.length());
    }
  }
  return out;
}

std::string name(tool::chars n) { return std::string(n.start, n.length); }

// Input in UTF-8 with its mark, on the heap at its exact size.
struct source {
  // Declared ahead of the stream because members are built in declaration order and the stream is
  // made over these bytes.
  std::vector<uint8_t> bytes;
  html::istream in;
  explicit source(const std::string& text)
      : bytes(make(text)), in(tool::bytes(bytes.data(), bytes.size()), "test.htm") {}
  static std::vector<uint8_t> make(const std::string& text) {
    std::vector<uint8_t> b(text.size() + 3);
    b[0] = 0xEF, b[1] = 0xBB, b[2] = 0xBF;
    std::copy(text.begin(), text.end(), b.begin() + 3);
    return b;
  }
};

// One word per token: <tag </tag > /> name="value" "text" <!--comment--> cdata(...) <?pi?>
// doctype(...) entity error. Raw-text elements (script, style) are read as the reader does.
std::string trace(scanner& s) {
  std::string out;
  std::string last_tag;
  // A scanner that stopped advancing would loop here for good; after 10000 tokens the trace ends
  // in dots instead and the comparison fails.
  for (int guard = 0; guard < 10000; ++guard) {
    int kind = s.next_token();
    std::string word;
    switch (kind) {
      case scanner::tk_end:
        return out;
      case scanner::tk_error:
        word = "error";
        break;
      case scanner::tk_tag_start:
        last_tag = name(s.tag_name());
        word = "<" + last_tag;
        break;
      case scanner::tk_tag_end:
        word = "</" + name(s.tag_name()) + ">";
        break;
      case scanner::tk_head_end:
        word = ">";
        break;
      case scanner::tk_empty_end:
        word = "/>";
        break;
      case scanner::tk_attribute:
        word = name(s.attribute_name()) + "=\"" + utf8(s.token_text()) + "\"";
        break;
      case scanner::tk_text:
        word = "\"" + utf8(s.token_text()) + "\"";
        break;
      case scanner::tk_comment:
        word = "<!--" + utf8(s.token_text()) + "-->";
        break;
      case scanner::tk_cdata:
        word = "cdata(" + utf8(s.token_text()) + ")";
        break;
      case scanner::tk_pi:
        word = "<?" + utf8(s.token_text()) + "?>";
        break;
      case scanner::tk_doctype:
        word = "doctype(" + utf8(s.token_text()) + ")";
        break;
      case scanner::tk_entity:
        word = "entity";
        break;
      default:
        word = "kind" + std::to_string(kind);
    }
    out += (out.empty() ? "" : " ") + word;
    // read_raw_text gets the end tag to look for and consumes it too, so no end-tag word follows
    // the raw one. If the input runs out first it answers tk_end and the trace stops.
    if (kind == scanner::tk_head_end && (last_tag == "script" || last_tag == "style")) {
      std::u16string end = u"</" + std::u16string(last_tag.begin(), last_tag.end()) + u">";
      int raw = s.read_raw_text(tool::wchars(end.data(), end.size()));
      out += raw == scanner::tk_cdata ? " raw(" + utf8(s.token_text()) + ")" : " raw-end";
      if (raw == scanner::tk_end) return out;
    }
  }
  return out + " ...";
}

std::string scan(const std::string& text) {
  source src(text);
  scanner s(src.in);
  return trace(s);
}

struct scan_case {
  const char* in;
  const char* tokens;
};

void run(const std::vector<scan_case>& cases) {
  for (const scan_case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(scan(c.in), c.tokens);
  }
}

TEST(MarkupScanner, TagsAndAttributes) {
  // An unquoted value stops at a slash, and a slash without the closing bracket after it is an
  // error; the scan goes on, so y becomes an attribute. An opening bracket before a space, a digit
  // or the end of input is a text of its own.
  run({
      {"<p>x</p>", "<p > \"x\" </p>"},
      {"<a href=\"u\" title='t' n=v flag>", "<a href=\"u\" title=\"t\" n=\"v\" flag=\"\" >"},
      {"<a b = \"c\" d>", "<a b=\"c\" d=\"\" >"},
      {"<a b=>", "<a b=\"\" >"},
      {"<a =v>", "<a =\"v\" >"},
      {"<br/>", "<br />"},
      {"<br/x>", "<br error x=\"\" >"},
      {"<a href=x/y>", "<a href=\"x\" error y=\"\" >"},
      {"<a <b>", "<a error b=\"\" >"},
      {"<a|b c>", "<a type=\"b\" c=\"\" >"},
      {"<my-tag:x_1>", "<my-tag:x_1 >"},
      {"</>", "</>"},
      {"</p >", "error \">\""},
      {"< b>", "\"<\" \" b>\""},
      {"<1>", "\"<\" \"1>\""},
      {"a<", "\"a\" \"<\""},
      {"<!foo bar>", "<!foo bar=\"\" >"},
      {"<!ENTITY sig 'best regards'>", "<!ENTITY sig=\"\" 'best=\"\" regards'=\"\" >"},
  });
}

TEST(MarkupScanner, AttributeShorthands) {
  // A hash gives id, a dot class, a bar or exclamation mark type, and parentheses name. Two dots
  // give two class attributes, not a merged one. Nested parentheses are balanced, so a(b)c stays
  // one name.
  run({
      {"<div #main .a.b |checkbox>", "<div id=\"main\" class=\"a\" class=\"b\" type=\"checkbox\" >"},
      {"<input!radio#r>", "<input type=\"radio\" id=\"r\" >"},
      {"<div a.b>", "<div a=\"\" class=\"b\" >"},
      {"<input(user)>", "<input name=\"user\" >"},
      {"<(total)>", "<output name=\"total\" >"},
      {"<(a(b)c)>", "<output name=\"a(b)c\" >"},
      {"<div #a&amp;b>", "<div id=\"a&b\" >"},
      {"<div #>", "<div id=\"\" >"},
      {"<(x", "<output"},
  });
}

TEST(MarkupScanner, DirectivesCommentsAndDeclarations) {
  // A construct cut off by the end of input gives no token, not even an error. The space after
  // doctype belongs to its text.
  run({
      {"<!doctype html>", "doctype( html)"},
      {"<!DOCTYPE html>", "doctype( html)"},
      {"<!-- c -->x", "<!-- c --> \"x\""},
      {"<!---->", "<!---->"},
      {"<!-- a -- b -->", "<!-- a -- b -->"},
      {"<![CDATA[x<y]]>", "cdata(x<y)"},
      {"<?xml version='1.0'?>", "<?xml version='1.0'?>"},
      {"<!-- open", ""},
      {"<!DOCTYPE html", ""},
      {"<?pi", ""},
  });
}

TEST(MarkupScanner, CharacterReferences) {
  // Reference names are case-sensitive, so AMP stays as written. 150 is hex 96, a dash in
  // windows-1252, and gives U+2013. The character that breaks off a reference is copied as text:
  // in the title case the quote after y does not close the value, which runs on to the next quote.
  run({
      {"&#x1F600;", "\"\\uD83D\\uDE00\""},
      {"a &amp; b", "\"a & b\""},
      {"a &amp b", "\"a &amp b\""},
      {"x &amp<br>y", "\"x &amp<br>y\""},
      {"&unknown;", "\"&unknown;\""},
      {"&#65;&#x42;&lt;&apos;", "\"AB<'\""},
      {"&#150;", "\"\u2013\""},
      {"&#0;", "\"&#0;\""},
      {"&AMP;", "\"&AMP;\""},
      {"&;", "\"?\""},
      {"&amp", "\"\""},
      {"<a title='x&y'>z'>", "<a title=\"x&y'>z\" >"},
      {"<a t=x&y z>", "<a t=\"x&y z\" >"},
      {"<a t=&lt;>", "<a t=\"<\" >"},
      {"&\u0161mp;", "\"&\u0161mp;\""},
  });
}

TEST(MarkupScanner, ReferencesWithoutTheirSemicolonStayAsWritten) {
  std::string name(600, 'a');
  EXPECT_EQ(scan("&" + name + ";"), "\"&" + name + ";\"");
  EXPECT_EQ(scan("&" + name + " x"), "\"&" + name + " x\"");
}

TEST(MarkupScanner, RawText) {
  // A CDATA wrapper is stripped, and inside it the end tag is plain text. Outside it the end tag
  // matches in any case.
  run({
      {"<script>if (a<b) x();</script>after", "<script > raw(if (a<b) x();) \"after\""},
      {"<script><![CDATA[ if (a < b) x(); ]]></script>", "<script > raw( if (a < b) x(); )"},
      {"<script><![CDATA[</script>]]></script>", "<script > raw(</script>)"},
      {"<style>p{}</STYLE>", "<style > raw(p{})"},
      {"<script>unterminated", "<script > raw-end"},
  });
}

TEST(MarkupScanner, EntityDefinitionsGoToTheDefiner) {
  std::map<std::string, std::u16string> defined;
  // The value arrives with its references already resolved: amp has become an ampersand.
  auto definer = [&](tool::chars n, tool::wchars v) { defined[name(n)] = std::u16string(v.start, v.length); };
  auto resolver = [&](tool::chars n, tool::stream_o<char16_t>& sink) {
    auto it = defined.find(name(n));
    if (it == defined.end()) return false;
    sink.write(it->second.data(), it->second.size());
    return true;
  };
  const scan_case cases[] = {
      {"<!ENTITY sig 'best &amp; regards'>&sig;", "entity \"best & regards\""},
      {"<!entity  xx\t\"v\" >&xx;&yy;", "entity \"v&yy;\""},
      {"<!ENTITY >", "\"<!ENTITY >\""},
      {"<!ENTITY x y>", "\"<!ENTITY xy\" \">\""},
      {"<!ENTITY x 'a>b'>", "\"<!ENTITY x 'a>\" \"b'>\""},
      {"<!ENTITY x 'v' y>", "\"<!ENTITY x vy\" \">\""},
      {"<!ENTITY x 'v", ""},
  };
  for (const scan_case& c : cases) {
    SCOPED_TRACE(c.in);
    // definer and resolver share this map by reference; left filled, a name from one case would
    // resolve in the next.
    defined.clear();
    source src(c.in);
    scanner s(src.in, resolver, definer);
    EXPECT_EQ(trace(s), c.tokens);
  }
}

TEST(MarkupScanner, TheResolverGetsUnknownNamesInUtf8) {
  std::vector<std::string> asked;
  auto resolver = [&](tool::chars n, tool::stream_o<char16_t>& sink) {
    asked.push_back(name(n));
    // Written before the answer is known, so a refused name shows as R followed by the reference
    // itself. The built-in lt does not reach the resolver.
    sink.put(u'R');
    return n == tool::chars("known");
  };
  source src("&known; &lt; &\u00E9t\u00E9; <a v='&known;'>");
  scanner s(src.in, resolver);
  // A resolver that answers false may have written already; the name follows what it wrote.
  EXPECT_EQ(trace(s), "\"R < R&\u00E9t\u00E9; \" <a v=\"R\" >");
  EXPECT_EQ(asked, (std::vector<std::string>{"known", "\u00E9t\u00E9", "known"}));
}

TEST(MarkupScanner, LongNamesKeepTheirFirst255Bytes) {
  std::string tag(300, 't'), attribute(300, 'a');
  source src("<" + tag + " " + attribute + "=v>");
  scanner s(src.in);
  ASSERT_EQ(s.next_token(), scanner::tk_tag_start);
  EXPECT_EQ(name(s.tag_name()), tag.substr(0, 255));
  // The kept name has a zero right after its 255 bytes, so its start pointer also works as a C
  // string.
  EXPECT_EQ(s.tag_name().start[255], 0);
  ASSERT_EQ(s.next_token(), scanner::tk_attribute);
  EXPECT_EQ(name(s.attribute_name()), attribute.substr(0, 255));
  EXPECT_EQ(utf8(s.token_text()), "v");

  // Non-ASCII names stay whole characters, never a cut one.
  std::string wide;
  // Two bytes per letter: 127 letters fill 254, and the next would need bytes 255 and 256. It is
  // dropped whole, and the x after it does not move up into the free byte.
  for (int i = 0; i < 200; ++i) wide += "\u00E9";
  source src2("<div " + wide + "x>");
  scanner s2(src2.in);
  s2.next_token();
  ASSERT_EQ(s2.next_token(), scanner::tk_attribute);
  EXPECT_EQ(name(s2.attribute_name()), wide.substr(0, 254));
}

TEST(MarkupScanner, NonAsciiNamesDoNotAliasAsciiOnes) {
  // U+016F has the low byte 6F, the letter o. Narrowing units to bytes would turn the first name
  // into onclick.
  run({
      {"<div \u016Fnclick=x>", "<div \u016Fnclick=\"x\" >"},
      {"<\u0434\u043E\u043C>", "<\u0434\u043E\u043C >"},
      {"<div a\U0001F600=1>", "<div a\U0001F600=\"1\" >"},
  });
}

TEST(MarkupScanner, OverlongShorthandsAreErrors) {
  std::string value(300, 'v');
  EXPECT_EQ(scan("<i #" + value.substr(0, 255) + ">"), "<i id=\"" + value.substr(0, 255) + "\" >");
  // A shorthand value of 255 bytes fits; a longer one is an error, where a plain name is cut. The
  // comparison covers nine characters, up to the error word.
  EXPECT_EQ(scan("<i #" + value + ">").substr(0, 9), "<i error ");
  EXPECT_EQ(scan("<i (" + value.substr(0, 255) + ")>"), "<i name=\"" + value.substr(0, 255) + "\" >");
  EXPECT_EQ(scan("<i (" + value + ")>").substr(0, 9), "<i error ");
}

TEST(MarkupScanner, HugeAttributeCountsStream) {
  std::string text = "<div";
  for (int i = 0; i < 100000; ++i) text += " a" + std::to_string(i) + "=" + std::to_string(i);
  text += ">";
  source src(text);
  scanner s(src.in);
  ASSERT_EQ(s.next_token(), scanner::tk_tag_start);
  // Counted here because trace gives up after 10000 tokens.
  int attributes = 0, kind;
  while ((kind = s.next_token()) == scanner::tk_attribute) ++attributes;
  EXPECT_EQ(attributes, 100000);
  EXPECT_EQ(kind, scanner::tk_head_end);
  EXPECT_EQ(name(s.attribute_name()), "");
}

TEST(MarkupScanner, AZeroByteIsAReplacementCharacter) {
  // The length is given because a string built from the bare literal would stop at the zero.
  source src(std::string("a\0<b>c", 6));
  scanner s(src.in);
  EXPECT_EQ(trace(s), "\"a\xEF\xBF\xBD\" <b > \"c\"");
  EXPECT_EQ(s.next_token(), scanner::tk_end);
}

TEST(MarkupScanner, SelectionMarkersAreRecordedNotDelivered) {
  source src("a\u0086b\u0087c<p \u0086x=\u0087y>\u0086");
  scanner s(src.in);
  ASSERT_EQ(s.next_token(), scanner::tk_text);
  EXPECT_EQ(utf8(s.token_text()), "abc");
  // U+0086 marks the start and U+0087 the end. Offsets count delivered units, so in a, marker, b,
  // marker, c they are 1 and 2.
  EXPECT_EQ(s.start_marker_offset, 1);
  EXPECT_EQ(s.end_marker_offset, 2);
  EXPECT_FALSE(s.start_marker_pending);
  EXPECT_EQ(s.next_token(), scanner::tk_tag_start);
  ASSERT_EQ(s.next_token(), scanner::tk_attribute);
  EXPECT_EQ(utf8(s.token_text()), "y");
  // Inside tags they stay pending for whoever consumes the element.
  EXPECT_TRUE(s.start_marker_pending);
  EXPECT_TRUE(s.end_marker_pending);
  // The consumer lowers the flags itself; without this the last check could pass on a stale one.
  s.start_marker_pending = s.end_marker_pending = false;
  EXPECT_EQ(s.next_token(), scanner::tk_head_end);
  EXPECT_EQ(s.next_token(), scanner::tk_end);
  // No text follows this marker to give it an offset, so the end token comes with it still
  // pending.
  EXPECT_TRUE(s.start_marker_pending);
}

TEST(MarkupScanner, MarkersBeforeATagAreRecordedAtTheEndOfTheText) {
  source src("ab\u0087<b>");
  scanner s(src.in);
  ASSERT_EQ(s.next_token(), scanner::tk_text);
  EXPECT_EQ(s.end_marker_offset, 2);
  EXPECT_EQ(s.start_marker_offset, scanner::no_offset);
}

TEST(MarkupScanner, TheStartHookSeesEveryTagAndAttribute) {
  source src("<a b c>t</a>");
  scanner s(src.in);
  int starts = 0;
  s.token_start_hook = [&](int32_t v) {
    EXPECT_EQ(v, -1);
    ++starts;
  };
  trace(s);
  EXPECT_EQ(starts, 5);  // <a, b, c, ">" and </a
}

}  // namespace
