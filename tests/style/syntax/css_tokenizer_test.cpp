/*
 * Checks the CSS tokenizer by running whole inputs through one of its readers and comparing the
 * tokens, written out as one string. check walks a table of cases, tokens reads each input up to
 * tk_end and renders what it gets, and read maps the reader enum to the tokenizer call, since the
 * same text splits differently in each. Tests of tokenizer state, such as the line count, unget
 * and the token buffer, drive a css_tokenizer directly.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>
#include "style/syntax/css_tokenizer.h"

using html::css_tokenizer;

namespace {

// The last three share next_selector_token and differ in its two flags: the first flag drops
// space, the second ends a name at a digit.
enum class reader { value, declaration, selector, selector_skipping_space, letters_only };

std::string kind_name(int kind) {
  switch (kind) {
    case css_tokenizer::tk_error:
      return "error";
    case css_tokenizer::tk_name:
      return "name";
    case css_tokenizer::tk_hash_name:
      return "hash";
    case css_tokenizer::tk_colon_name:
      return "colon";
    case css_tokenizer::tk_double_colon_name:
      return "dcolon";
    case css_tokenizer::tk_dot_name:
      return "dot";
    case css_tokenizer::tk_at_name:
      return "at";
    case css_tokenizer::tk_string:
      return "string";
    case css_tokenizer::tk_integer:
      return "integer";
    case css_tokenizer::tk_length:
      return "length";
    case css_tokenizer::tk_number:
      return "number";
    case css_tokenizer::tk_time:
      return "time";
    case css_tokenizer::tk_angle:
      return "angle";
    case css_tokenizer::tk_resolution:
      return "resolution";
    case css_tokenizer::tk_includes:
      return "includes";
    case css_tokenizer::tk_percent_match:
      return "percent";
    case css_tokenizer::tk_dash_match:
      return "dashmatch";
    case css_tokenizer::tk_prefix_match:
      return "prefix";
    case css_tokenizer::tk_suffix_match:
      return "suffix";
    case css_tokenizer::tk_substring_match:
      return "substring";
    case css_tokenizer::tk_equals:
      return "equals";
    case css_tokenizer::tk_url:
      return "url";
    case css_tokenizer::tk_calc:
      return "calc";
    case css_tokenizer::tk_function:
      return "function";
    case css_tokenizer::tk_colour:
      return "colour";
    case css_tokenizer::tk_selector:
      return "selector";
    case css_tokenizer::tk_important:
      return "important";
    case css_tokenizer::tk_variable:
      return "variable";
    case css_tokenizer::tk_attribute:
      return "attribute";
    // A kind with no name here still prints its number, so the failure text shows which one came.
    default:
      return "kind" + std::to_string(kind);
  }
}

// Token text with code units outside printable ASCII written as \u{XXXX}.
std::string printable(tool::wchars text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%04X}", unsigned(c));
      out += buf;
    }
  }
  return out;
}

int read(css_tokenizer& tz, reader r) {
  switch (r) {
    case reader::value:
      return tz.next_token();
    case reader::declaration:
      return tz.next_declaration_token();
    case reader::selector:
      return tz.next_selector_token(false, false);
    case reader::letters_only:
      return tz.next_selector_token(true, true);
    default:
      return tz.next_selector_token(true, false);
  }
}

// Reads the whole text and renders the tokens as "kind(text)" for named kinds and 'c' for
// characters. The text lives in a buffer of its exact size, so a read past its end trips ASan.
std::string tokens(std::u16string_view text, reader r = reader::value) {
  std::vector<char16_t> buffer(text.begin(), text.end());
  css_tokenizer tz(tool::wchars(buffer.data(), buffer.size()));
  std::string out;
  // A reader that stops moving would loop forever, so the count ends the test with a failure. An
  // input may therefore give at most 199 tokens before the end.
  for (int guard = 0; guard < 200; ++guard) {
    int kind = read(tz, r);
    // Checked after each token: pos may equal the end of the buffer but not pass it.
    EXPECT_GE(tz.src.pos, tz.src.begin);
    EXPECT_LE(tz.src.pos, tz.src.begin + buffer.size());
    if (kind == css_tokenizer::tk_end) {
      EXPECT_EQ(read(tz, r), css_tokenizer::tk_end);  // and again at the end
      return out;
    }
    if (!out.empty()) out += ' ';
    // Kinds 1 to 255 are the character itself. The operator branch relies on tk_includes to
    // tk_equals being one unbroken run in the enum with nothing but operators in it.
    if (kind > 0 && kind < 256)
      out += std::string("'") + char(kind) + "'";
    else if (kind == css_tokenizer::tk_error)
      out += "error";
    else if (kind >= css_tokenizer::tk_includes && kind <= css_tokenizer::tk_equals)
      out += kind_name(kind);  // operators leave the token text as it was
    else
      out += kind_name(kind) + "(" + printable(tz.token_text()) + ")";
  }
  ADD_FAILURE() << "no end of tokens";
  return out;
}

struct token_case {
  std::u16string_view input;
  const char* expected;
};

void check(const std::vector<token_case>& cases, reader r) {
  for (const token_case& c : cases)
    EXPECT_EQ(tokens(c.input, r), c.expected)
        << "input: " << printable(tool::wchars(c.input.data(), c.input.size()));
}

TEST(CssTokenizer, ValueReaderNumbersAndUnits) {
  // A number ends where it can no longer go on, so 1.2.3 splits into 1.2 and .3. An exponent needs
  // digits, which is why -.5e leaves e as a name, and 1e-3 stays an integer because it has no
  // decimal point. The unit px matches in lower case only: 10PX is an integer and a name. A sign
  // alone is an integer token, but two dashes start a name.
  check(
      {
          {u"12px/1.5", "length(12px) '/' number(1.5)"},
          {u"1.2.3", "number(1.2) number(.3)"},
          {u"-5px", "length(-5px)"},
          {u"-x", "integer(-) name(x)"},
          {u"--x", "name(--x)"},
          {u"+", "integer(+)"},
          {u"*", "length(*)"},
          {u"2*", "length(2*)"},
          {u"50%% 50%", "length(50%%) length(50%)"},
          {u"10pxa", "length(10px) name(a)"},
          {u"10PX", "integer(10) name(PX)"},
          {u"1e3px 1.5em 1e-3 2E+2", "length(1e3px) length(1.5em) integer(1e-3) integer(2E+2)"},
          {u"1dip 3ppx 2rem 1ex 2ch 1in 1cm 1mm 1pt 1pc",
           "length(1dip) length(3ppx) length(2rem) length(1ex) "
           "length(2ch) length(1in) length(1cm) length(1mm) "
           "length(1pt) length(1pc)"},
          {u"1vw 1vh 1vmin 1vmax 1fx 1pr 3#",
           "length(1vw) length(1vh) length(1vmin) length(1vmax) length(1fx) "
           "length(1pr) length(3#)"},
          {u"2s 150ms 90deg 10grad 1rad 1turn 96dpi",
           "time(2s) time(150ms) angle(90deg) angle(10grad) "
           "angle(1rad) angle(1turn) resolution(96dpi)"},
          {u".5 -.5e", "number(.5) number(-.5) name(e)"},
          {u".", "error"},
      },
      reader::value);
}

TEST(CssTokenizer, ValueReaderNamesColoursAndPunctuation) {
  // Colours take 3, 4, 6 or 8 digits, so #ff is an error. A dot stays inside a value name, as in
  // a.b-c_d, and a comment separates names even with no space around it. The word important must
  // follow its mark directly and in lower case; with a space between, the mark is an error and the
  // word a plain name.
  check(
      {
          {u"#fff #ffff #ffffff #ffffffff", "colour(#fff) colour(#ffff) colour(#ffffff) colour(#ffffffff)"},
          {u"#ff", "error"},
          {u"#123456789", "error integer(9)"},  // stops at the ninth digit
          {u"a/* x *//* y */b", "name(a) name(b)"},
          {u"a // rest\nb", "name(a) name(b)"},
          {u"a.b-c_d ~", "name(a.b-c_d) name(~)"},
          {u"!important", "important(important)"},
          {u"! important", "error name(important)"},
          {u"!IMPORTANT", "error"},
          {u"@media @1", "at(media) '@' integer(1)"},
          {u"),;{}", "')' ',' ';' '{' '}'"},
          {u"( : [ = < > $ % & ?", "error error error error error error error error error error"},
          {u"'a\"b' \"c'd\"", "string(a\"b) string(c'd)"},
      },
      reader::value);
}

TEST(CssTokenizer, ValueReaderFunctionsAndRawForms) {
  // An ordinary function gives its name and then its arguments as tokens, while url, calc and
  // selector hand over their content as raw text. calc counts nested brackets, but selector stops
  // at the first closing one, so selector(a(b)) has the text "a(b" and leaves a ')' to be read
  // next. After a quoted URL only space may come before the bracket; otherwise the result is an
  // error and reading goes on with x.
  check(
      {
          {u"rgb(1,2)", "function(rgb) integer(1) ',' integer(2) ')'"},
          {u"URL(x)", "function(URL) name(x) ')'"},
          {u"url( 'a b.png' )", "url(a b.png)"},
          {u"url(a b.png )", "url(a b.png )"},
          {u"url(a\\b\"c)", "url(a\\b\"c)"},  // unquoted URLs are taken verbatim
          {u"url('a' x)", "error name(x) ')'"},
          {u"calc(1px + (2px * 3))", "calc(1px + (2px * 3))"},
          {u"selector(a(b))", "selector(a(b) ')'"},
          {u"f()", "name(f) error ')'"},  // a "(" needs three characters to the end to open a function
      },
      reader::value);
}

TEST(CssTokenizer, Escapes) {
  // A hex escape takes at most six digits: x\1234567 reads 123456, which is beyond Unicode and
  // becomes U+FFFD, and leaves the 7 in the name. A space after the escape ends the name, so x\41
  // y is two tokens. For U+1F600, taking off 0x10000 leaves 0xF600, whose upper ten bits 0x3D give
  // D83D and lower ten bits 0x200 give DE00.
  check(
      {
          {u"x\\41y", "name(xAy)"},
          {u"x\\41 y", "name(xA) name(y)"},
          {u"a\\:b", "name(a:b)"},
          {u"\\31 0", "name(1) integer(0)"},
          {u"a\\9", "name(a\\u{0009})"},  // a one-digit escape keeps its value in names too
          {u"'\\n\\r\\t\\\\\\''", "string(\\u{000A}\\u{000D}\\u{0009}\\')"},
          // Code points beyond the 16-bit range become surrogate pairs; beyond Unicode U+FFFD.
          {u"\\1F600", "name(\\u{D83D}\\u{DE00})"},
          {u"'\\1F600'", "string(\\u{D83D}\\u{DE00})"},
          {u"\\10FFFF", "name(\\u{DBFF}\\u{DFFF})"},
          {u"\\110000", "name(\\u{FFFD})"},
          {u"x\\1234567", "name(x\\u{FFFD}7)"},
          {u"\\FFFF", "name(\\u{FFFF})"},
      },
      reader::value);
}

TEST(CssTokenizer, BadInputEndsCleanly) {
  // Unclosed url, calc and selector run to the end of the text and still give their token; the
  // last bracket in the expected string is added by tokens. An unclosed string is a single error
  // that takes the rest with it, and an unclosed comment gives just its '/'.
  check(
      {
          {u"'abc", "error"},
          {u"'abc\\", "error"},
          {u"/* open", "'/'"},
          {u"a /* open", "name(a) '/'"},
          {u"url(abc", "url(abc)"},
          {u"url('abc", "error"},
          {u"url(", "name(url) error"},
          {u"calc(1 + (2", "calc(1 + (2)"},
          {u"selector(ab", "selector(ab)"},
          {u"a\\", "name(a) error"},
          {u"\\", "error"},
          {u"#", "error"},
          {u"!", "error"},
          {u"@", "'@'"},
          {u"1e", "integer(1) name(e)"},
          {u"1e+", "integer(1) name(e) integer(+)"},
          {std::u16string_view(u"x\0y", 3), "name(x)"},  // NUL ends the text
      },
      reader::value);
  // Here the quote alone is the error and abc is then read as a name, where the value reader gives
  // up the whole rest.
  check({{u"'abc", "error name(abc)"}, {u"/* open", "'/'"}, {u"var(", "error"}, {u"a\\", "name(a) error"}},
        reader::declaration);
  // A colon needs a name after it in a selector, though the declaration reader takes it as a
  // character. "<!-" is one dash short of a comment marker and falls apart into single tokens.
  check(
      {{u"'abc", "error"}, {u"/* open", "'/'"}, {u":", "error"}, {u"::", "error"}, {u"<!-", "'<' error '-'"}},
      reader::selector);

  // A token of 100002 code units must come back whole, so the token text cannot be held to a small
  // fixed size.
  std::u16string huge(100000, u'9');
  huge += u"px";
  EXPECT_EQ(tokens(huge), "length(" + std::string(100000, '9') + "px)");
}

TEST(CssTokenizer, DeclarationReader) {
  // Two leading dashes make a variable and one an attribute, and the text leaves the dashes out,
  // so --gap and var(gap) both read as "gap". A name may contain an exclamation mark, as in
  // color!x, and a number is an error in this reader.
  check(
      {
          {u"a{ b:c; }", "name(a) '{' name(b) ':' name(c) ';' '}'"},
          {u"--gap: x", "variable(gap) ':' name(x)"},
          {u"-size: y", "attribute(size) ':' name(y)"},
          {u"var(gap) attr(size)", "variable(gap) attribute(size)"},
          {u"var(gap", "error"},
          {u"var() x", "error ')' name(x)"},
          {u"-- -", "variable() attribute()"},
          {u"@media @ (,/", "at(media) '@' '(' ',' '/'"},
          {u"color!x", "name(color!x)"},
          {u"3", "error"},
      },
      reader::declaration);
}

TEST(CssTokenizer, SelectorReader) {
  // Space is kept because it has meaning between selectors, but a run of it gives a single ' ',
  // and a comment gives none. An operator character is joined with a following equals sign and
  // stands alone without one; in the long row the two signs left after %= make one equals token. A
  // lone # or dot gives an empty name, while a lone colon before a digit is an error.
  check(
      {
          {u"a > b", "name(a) ' ' '>' ' ' name(b)"},
          {u"a\n\t b", "name(a) ' ' name(b)"},
          {u"[x~=y]", "'[' name(x) includes name(y) ']'"},
          {u"~=|=^=$=*=%===", "includes dashmatch prefix suffix substring percent equals"},
          {u"~|^$*%", "'~' '|' '^' '$' '*' '%'"},
          {u"::before:hover", "dcolon(before) colon(hover)"},
          {u":1", "error integer(1)"},
          {u"#id.cls#3", "hash(id) dot(cls) hash(3)"},
          {u"# .", "hash() ' ' dot()"},
          {u"a/*x*/b", "name(a) name(b)"},
          {u"-x <y", "'-' name(x) ' ' '<' name(y)"},
          {u"@x @", "at(x) ' ' '@'"},
          {u"'s' 12", "string(s) ' ' integer(12)"},
          {u"+,(){}", "'+' ',' '(' ')' '{' '}'"},
          {u"x\\:y", "name(x:y)"},
          {u"?", "error"},
      },
      reader::selector);
  // With the first flag set the markers <!-- and --> disappear along with the space, so only the
  // names are left.
  check(
      {
          {u"<!-- a -->", "name(a)"},
          {u"  a  b", "name(a) name(b)"},
      },
      reader::selector_skipping_space);
}

TEST(CssTokenizer, SelectorLettersOnlyReadsAnPlusB) {
  // The four parts of 2n+1 must come apart: n is no unit here, and the plus is a token of its own,
  // not the sign of the 1.
  std::u16string_view text = u"2n+1";
  css_tokenizer tz(tool::wchars(text.data(), text.size()));
  EXPECT_EQ(tz.next_selector_token(true, true), css_tokenizer::tk_integer);
  EXPECT_EQ(tz.token_text(), tool::wchars(u"2"));
  EXPECT_EQ(tz.next_selector_token(true, true), css_tokenizer::tk_name);
  EXPECT_EQ(tz.token_text(), tool::wchars(u"n"));
  EXPECT_EQ(tz.next_selector_token(true, true), '+');
  EXPECT_EQ(tz.next_selector_token(true, true), css_tokenizer::tk_integer);

  // Letters only: the digit ends the name; plain names would take it.
  std::u16string_view mixed = u"n2";
  css_tokenizer a(tool::wchars(mixed.data(), mixed.size())), b(tool::wchars(mixed.data(), mixed.size()));
  EXPECT_EQ(a.next_selector_token(false, true), css_tokenizer::tk_name);
  EXPECT_EQ(a.token_text(), tool::wchars(u"n"));
  EXPECT_EQ(b.next_selector_token(false, false), css_tokenizer::tk_name);
  EXPECT_EQ(b.token_text(), tool::wchars(u"n2"));
}

TEST(CssTokenizer, SelectorLettersOnlyAlwaysMovesOn) {
  // a character that starts no token is an error that consumes it, never an empty name in place
  EXPECT_EQ(tokens(u"n;2", reader::letters_only), "name(n) error integer(2)");
  EXPECT_EQ(tokens(u"odd;!?", reader::letters_only), "name(odd) error error error");
}

TEST(CssTokenizer, LineCounting) {
  struct line_case {
    std::u16string_view input;
    reader r;
    int lines;
  };
  // Breaks in skipped space and in comments count; those inside strings and raw function text do
  // not. The comment row has two breaks in the block and one that ends the // part, which makes 3.
  const line_case cases[] = {
      {u"a{\n b:c; }", reader::declaration, 1},
      {u"'a\nb'", reader::value, 0},  // strings do not count
      {u"url(a\nb) calc(1\n+2) selector(a\nb)", reader::value, 0},
      {u"url(\n'a')", reader::value, 1},  // space before a quoted URL is skipped and counted
      {u"/*\n\n*/ a // x\n b", reader::value, 3},
      {u"a\n\n b", reader::selector, 2},
      {u"x\\\ny", reader::value, 1},  // an escaped line break inside a name
  };
  for (const line_case& c : cases) {
    css_tokenizer tz(tool::wchars(c.input.data(), c.input.size()), "u.css", 10);
    // No limit on the count here, so each case must reach tk_end by itself.
    while (read(tz, c.r) != css_tokenizer::tk_end) {
    }
    EXPECT_EQ(tz.src.line, 10 + c.lines) << printable(tool::wchars(c.input.data(), c.input.size()));
  }
}

TEST(CssTokenizer, UngetReadsTheSameTokenAgain) {
  std::u16string_view text = u"a\n/*c\n*/ 'x\ny' b";
  css_tokenizer tz(tool::wchars(text.data(), text.size()));
  EXPECT_EQ(tz.next_token(), css_tokenizer::tk_name);
  EXPECT_EQ(tz.next_token(), css_tokenizer::tk_string);
  int line = tz.src.line;
  tz.unget_token();
  EXPECT_EQ(tz.src.line, 3);
  EXPECT_EQ(tz.next_token(), css_tokenizer::tk_string);
  EXPECT_EQ(tz.token_text(), tool::wchars(u"x\ny"));
  EXPECT_EQ(tz.src.line, line);
  EXPECT_EQ(tz.next_token(), css_tokenizer::tk_name);
}

TEST(CssTokenizer, ScanUntil) {
  std::u16string_view text = u"screen and\n(x) { a } ; tail";
  css_tokenizer tz(tool::wchars(text.data(), text.size()));
  // The stop character is left out of the result but consumed: the next token is the name a, not
  // '{'. The break inside the scanned text does count, which puts the line at 2.
  EXPECT_EQ(tz.scan_until(u"{"), tool::wchars(u"screen and\n(x) "));
  EXPECT_EQ(tz.src.line, 2);
  EXPECT_EQ(tz.next_declaration_token(), css_tokenizer::tk_name);
  // The argument is a set, and whichever of its characters comes first ends the scan; here that is
  // '}'.
  EXPECT_EQ(tz.scan_until(u";}"), tool::wchars(u" "));
  EXPECT_EQ(tz.scan_until(u"\n{"), tool::wchars());  // none found: empty, at the end
  EXPECT_EQ(tz.src.pos, tz.src.end);
  EXPECT_EQ(tz.next_token(), css_tokenizer::tk_end);
}

TEST(CssTokenizer, TokenTextIsZeroTerminated) {
  std::u16string_view text = u"abcdef gh";
  css_tokenizer tz(tool::wchars(text.data(), text.size()));
  tz.next_token();
  tz.next_token();  // a shorter token in the same buffer
  tool::wchars t = tz.token_text();
  EXPECT_EQ(t, tool::wchars(u"gh"));
  // The longer token left its c at index 2, so the zero has to be written again for "gh".
  EXPECT_EQ(t.start[t.length], 0);
  EXPECT_EQ(tz.next_token(), css_tokenizer::tk_end);
  EXPECT_EQ(tz.token_text(), tool::wchars(u"gh"));  // kept at the end
}

TEST(CssTokenizer, UnicodeLettersStartNames) {
  // Letters are judged one code unit at a time, so U+1F600 written directly gives two errors,
  // although the escape \1F600 can put it into a name.
  check(
      {
          {u"caf\u00E9 \u0436\u0443\u043A \u6F22\u5B57",
           "name(caf\\u{00E9}) name(\\u{0436}\\u{0443}\\u{043A}) "
           "name(\\u{6F22}\\u{5B57})"},
          {u"a\u00A0b\u3000c", "name(a) name(b) name(c)"},  // Unicode spaces separate
          {u"\u00D7", "error"},                             // a symbol starts nothing
          {u"\U0001F600", "error error"},                   // surrogate halves are no letters
      },
      reader::value);
}

}  // namespace
