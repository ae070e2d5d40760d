// The engine's converters behind the cascade: declarations written into a computed style and read
// back, shorthands spread over their sides, and variables that refer to themselves.
#include <gtest/gtest.h>
#include <string>
#include "base/utf.h"
#include "base/value_text.h"
#include "dom/css_property.h"
#include "dom/document.h"
#include "dom/ports/application.h"
#include "dom/tag_table.h"
#include "style/cascade/style.h"
#include "style/sheets/element_cascade.h"
#include "style/sheets/inline_style.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/tag_defaults.h"
#include "style/values/element_context.h"
#include "style/values/gradient_values.h"
#include "style/values/property_values.h"
#include "style_fixtures.h"
#include "support/fake_style_resources.h"
#include "support/fake_style_values.h"

namespace {

using namespace style_test;

// Runs declarations through the real converters and the whole path from markup to computed style.
// The helper applied builds a document and resolves one element, and read turns a property of the
// result into text for comparison.
class PropertyValues : public ::testing::Test {
 protected:
  // Both steps must precede the first resolve: the tag defaults supply values such as the block
  // display of a paragraph, and the converters do the reading of the declarations.
  void SetUp() override {
    html::build_tag_default_styles();
    html::install_property_values();
  }
  // The installed converters and the tag defaults outlive a single test, so the fakes go back in
  // and the defaults are released for whatever runs next in the process.
  void TearDown() override {
    html::install_style_values(&installed_fake_values());
    html::tag::process_table().release_defaults();
  }

  // The computed style of an element whose style attribute holds the declarations.
  html::style applied(const char* declarations) {
    // The declarations land inside a double-quoted attribute, so they must not contain double
    // quotes themselves.
    std::string markup = std::string("<div><p id=x style=\"") + declarations + "\">a</p></div>";
    // The document is kept in the fixture so that a test can still look up its element after this
    // returns. Each call replaces the one before.
    doc = make_document(markup.c_str());
    // The document gets its own style bag before the element is resolved, so no styles carry over
    // from an earlier call.
    html::as_document(doc)->style_store = new html::doc_style_bag();
    html::element* e = by_id(doc, "x");
    html::style* s = html::as_style_record(html::resolve_element_style(e, nullptr, nullptr, true, false));
    // The caller gets a copy, independent of the document. If no style record comes out, a default
    // style is returned, and its unset fields read as undefined.
    return s ? html::style(*s) : html::style();
  }
  // An unset property becomes the word undefined, so that tables can expect it like other text.
  // The property name must be null-terminated, as its length is measured here.
  static std::string read(const html::style& s, const char* property) {
    tool::value v = s.get_property_by_name(tool::chars(property, std::strlen(property)));
    if (v.is_undefined()) return "undefined";
    return std::string(tool::to_string(v).c_str());
  }

  tool::handle<html::element> doc;
};

TEST_F(PropertyValues, DeclarationsReadBack) {
  // The expected text is the computed form, which may differ from the input: 12px reads back as
  // 9pt (12 x 72 / 96), a line height of 1.5 as 150%, and bold as 700. A refused value leaves what
  // was there before, so the unknown display word still reads block from the paragraph's defaults,
  // and five margins set none of the sides.
  struct row {
    const char* declarations;
    const char* property;
    const char* expected;
  } rows[] = {
      {"display: block", "display", "block"},
      {"display: inline-block", "display", "inline-block"},
      {"display: frobnicate", "display", "block"},
      {"visibility: hidden", "visibility", "hidden"},
      {"position: absolute", "position", "absolute"},
      {"white-space: nowrap", "white-space", "nowrap"},
      {"text-align: right", "text-align", "right"},
      {"width: 10px", "width", "10px"},
      {"height: 50%", "height", "50%"},
      {"min-width: 3em", "min-width", "3em"},
      {"margin: 1px 2px 3px", "margin-top", "1px"},
      {"margin: 1px 2px 3px", "margin-right", "2px"},
      {"margin: 1px 2px 3px", "margin-bottom", "3px"},
      {"margin: 1px 2px 3px", "margin-left", "2px"},
      {"margin: 1px 2px 3px 4px 5px", "margin-left", "undefined"},
      {"padding: 7px", "padding-bottom", "7px"},
      {"border-width: 1px 2px", "border-left-width", "2px"},
      {"border: 2px solid red", "border-bottom-style", "solid"},
      {"border: 2px solid red", "border-top-width", "2px"},
      {"border-style: dashed", "border-right-style", "dashed"},
      {"line-height: 1.5", "line-height", "150%"},
      {"font-weight: bold", "font-weight", "700"},
      {"font-style: italic", "font-style", "italic"},
      {"font-family: Arial", "font-family", "Arial"},
      {"font: 12px/1.5 Arial", "font-size", "9pt"},
      {"font: 12px/1.5 Arial", "line-height", "150%"},
      {"font: 12px/1.5 Arial", "font-family", "Arial"},
      {"z-index: 3", "z-index", "3"},
      {"z-index: -100", "z-index", "-100"},
      {"z-index: +7", "z-index", "7"},
      // Beyond 32 bits a z-index saturates instead of wrapping to the other end, and the lowest
      // values stay clear of the field's unset and defined-zero codes.
      {"z-index: -2147483649", "z-index", "-2147483646"},
      {"z-index: -2147483648", "z-index", "-2147483646"},
      {"z-index: -2147483647", "z-index", "-2147483646"},
      {"z-index: -2147483646", "z-index", "-2147483646"},
      {"z-index: 2147483648", "z-index", "2147483647"},
      {"z-index: 2147483647", "z-index", "2147483647"},
      {"overflow: hidden", "overflow-y", "hidden"},
      {"no-such-property: 1px", "width", "undefined"},
      {"width: red", "width", "undefined"},
      {"--w: 12px; width: var(--w)", "width", "12px"},
      {"width: var(--missing, 4px)", "width", "4px"},
      {"--w: 12px", "--w", "12px"},
      {"--w: 12px", "-w", "12px"},
      {"", "no-such-property", "undefined"},
  };
  for (const row& r : rows) {
    // Every row resolves a new document, so no declaration can affect the next row.
    html::style s = applied(r.declarations);
    EXPECT_EQ(read(s, r.property), r.expected) << r.declarations << " -> " << r.property;
  }
}

TEST_F(PropertyValues, ColoursAndTheFourColourGradient) {
  // Four colours make a gradient only when they pair up along an edge. The plain background colour
  // is still set, to the first of them.
  html::style s = applied("color: red; background-color: red red blue blue");
  EXPECT_EQ(s.color, tool::color::rgb(255, 0, 0).v);
  EXPECT_EQ(s.background_color, tool::color::rgb(255, 0, 0).v);
  EXPECT_TRUE(s.background_gradient) << "red red blue blue pairs up top to bottom";
  html::style none = applied("background-color: red blue red blue");
  // No gradient can show up as a null handle or as the shared null gradient, and both count as
  // absent.
  EXPECT_FALSE(none.background_gradient && none.background_gradient != html::shared_null_gradient());
  html::style sides = applied("border-color: red blue");
  // The first colour goes to top and bottom, the second to left and right. Index 1 is the top side
  // and index 0 the left.
  EXPECT_EQ(sides.border_color[1], tool::color::rgb(255, 0, 0).v);
  EXPECT_EQ(sides.border_color[0], tool::color::rgb(0, 0, 255).v);
}

// A word that names no colour is refused: the declaration leaves what the earlier ones set.
TEST_F(PropertyValues, InvalidColoursAreRefused) {
  // Each row pairs a style containing a refused declaration with the same style lacking it, and
  // both must read the same. The two border rows check one side from each colour, so a shorthand
  // with a single bad word must set neither, not even the side whose colour is good.
  struct row {
    const char* with_bad_value;
    const char* without;
    const char* property;
  } rows[] = {
      {"color: red; color: nope", "color: red", "color"},
      {"color: red; color: 12px", "color: red", "color"},
      {"background-color: blue; background-color: nope", "background-color: blue", "background-color"},
      {"background-color: red red blue blue; background-color: red nope blue blue",
       "background-color: red red blue blue", "background-color"},
      {"border-color: red; border-color: nope blue", "border-color: red", "border-top-color"},
      {"border-color: red; border-color: nope blue", "border-color: red", "border-left-color"},
      {"outline-color: green; outline-color: nope", "outline-color: green", "outline-color"},
      {"fill: red; fill: nope", "fill: red", "fill"},
      {"color: red; color: var(--missing, nope)", "color: red", "color"},
  };
  for (const row& r : rows) {
    std::string bad = read(applied(r.with_bad_value), r.property);
    EXPECT_EQ(bad, read(applied(r.without), r.property)) << r.with_bad_value;
    // Without this check, two unset properties would compare equal and the row would prove
    // nothing.
    EXPECT_NE(bad, "undefined") << r.with_bad_value;
  }
  // What still is accepted: keywords that stand for colours, and a reference to a paint server.
  EXPECT_NE(applied("color: red; color: inherit").color, tool::color::rgb(255, 0, 0).v);
  // The keyword none is stored as a colour of its own, distinct from the null value of an unset
  // field.
  EXPECT_NE(applied("border-color: none").border_color[1], tool::color::null_value);
  // The reference is kept without its leading hash sign.
  EXPECT_EQ(applied("fill: url(#grad)").fill_ref, tool::string("grad"));
}

// Images read back as the URL they were given, and apply again to the same record.
TEST_F(PropertyValues, ImagesReadBackAsTheirUrl) {
  // Must stay in scope for the whole test, since both the first and the repeated declaration load
  // their images through it.
  test_support::scoped_style_resources resources;
  struct row {
    const char* declarations;
    const char* property;
    const char* expected;
  } rows[] = {
      {"background-image: url(a.png)", "background-image", "file://a.png"},
      {"list-style-image: url(dot.png#x)", "list-style-image", "file://dot.png#x"},
      {"foreground-image: url(f.png)", "foreground-image", "file://f.png"},
      {"background-image: none", "background-image", "undefined"},
  };
  for (const row& r : rows) {
    html::style s = applied(r.declarations);
    tool::value v = s.get_property_by_name(tool::chars(r.property, std::strlen(r.property)));
    std::string text =
        v.is_undefined() ? "undefined" : std::string(tool::ustring_to_utf8(v.get_chars()).c_str());
    EXPECT_EQ(text, r.expected) << r.declarations;
    // A value of none leaves nothing to apply a second time.
    if (v.is_undefined()) continue;
    EXPECT_EQ(v.units(), uint32_t(tool::string_kind::url)) << r.declarations;
    // The URL is absolute by now, so applying it again must return it unchanged and not resolve it
    // a second time. The fragment after the hash sign has to survive both passes.
    std::string again = std::string(r.property) + ": url(" + text + ")";
    html::style t = applied(again.c_str());
    EXPECT_EQ(t.get_property_by_name(tool::chars(r.property, std::strlen(r.property))), v) << again;
  }
}

// The platform's fonts stand in for the family and size a "font" value leaves open.
class system_fonts : public html::application_port {
 public:
  tool::bytes builtin_resource(tool::chars) override { return {}; }
  bool get_system_font(const std::u16string& name, std::u16string& face, int& size, int& weight,
                       bool& italic) override {
    // Queries are recorded so that a test can tell whether the shorthand asked the platform at
    // all, and how often.
    asked.push_back(name);
    // Any name other than system-caption gets the message font, so a fallback query with an
    // unexpected name still succeeds.
    face = name == u"system-caption" ? u"Caption Face" : u"Message Face";
    size = name == u"system-caption" ? 13 : 11;
    weight = name == u"system-caption" ? 700 : 400;
    italic = name == u"system-caption";
    return true;
  }
  std::vector<std::u16string> asked;
};

TEST_F(PropertyValues, SystemFontsInTheFontShorthand) {
  // The handle keeps the port alive and gives access to its list of queries; the previous port is
  // remembered because installation is process-wide.
  tool::handle<system_fonts> fonts = new system_fonts();
  html::application_port* previous = html::application_port::current();
  html::application_port::install(fonts);
  struct row {
    const char* declarations;
    const char* family;
    const char* size;
    const char* weight;
    const char* style;
    // The platform is asked once if family or size is left open, and not at all when both are
    // given. Sizes from the port are dips, turned into points: 13 x 72 / 96 = 9.75. Values in the
    // declaration win, so 20px keeps its own 15pt and borrows only the family. The port's weight
    // and style are used only for the named system font; elsewhere they stay unset.
    int queries;
  } rows[] = {
      {"font: system-caption", "Caption Face", "9.75pt", "700", "italic", 1},  // 13dip
      {"font: bold", "Message Face", "8.25pt", "700", "undefined", 1},         // 11dip
      {"font: 12px Arial", "Arial", "9pt", "undefined", "undefined", 0},
      {"font: 20px", "Message Face", "15pt", "undefined", "undefined", 1},
  };
  for (const row& r : rows) {
    // Cleared for each row, so that the count below covers that row alone.
    fonts->asked.clear();
    html::style s = applied(r.declarations);
    EXPECT_EQ(read(s, "font-family"), r.family) << r.declarations;
    EXPECT_EQ(read(s, "font-size"), r.size) << r.declarations;
    EXPECT_EQ(read(s, "font-weight"), r.weight) << r.declarations;
    EXPECT_EQ(read(s, "font-style"), r.style) << r.declarations;
    EXPECT_EQ(int(fonts->asked.size()), r.queries) << r.declarations;
  }
  // The checks above are EXPECT, which carries on after a failure, so this line is still reached.
  // An ASSERT in the loop could return early and leave the test's port installed for later tests.
  html::application_port::install(previous);
}

// A variable defined through itself, directly or through another, must end (as undefined) rather
// than expand for ever.
TEST_F(PropertyValues, CyclicVariablesAreInvalid) {
  // The cycles are one, two and three variables long. The last one also has a 3px fallback, which
  // must not be used: a fallback serves a variable that is missing, and here the variable exists
  // but has no valid value.
  const char* cases[] = {
      "--a: var(--a); width: var(--a)",
      "--a: var(--b); --b: var(--a); width: var(--a)",
      "--a: var(--b); --b: var(--c); --c: var(--a); width: var(--b, 3px)",
  };
  for (const char* c : cases) {
    html::style s = applied(c);
    // Reaching this line already shows that the expansion ended; the width must then be unset and
    // not hold a partly expanded value.
    EXPECT_TRUE(s.width.is_undefined()) << c;
  }
}

// Every readable value applies again to the same field.
TEST_F(PropertyValues, ReadValuesApplyAgain) {
  // Sets a wide range of properties at once, so that the loop below has a value to read for many
  // different converters.
  html::style s = applied(
      "display: block; width: 10px; margin: 2em 3px; color: #123456; opacity: 0.5; text-align: center; "
      "font-weight: 600; z-index: 4; line-height: 120%; white-space: pre; border: 1px dotted blue; "
      "position: relative; left: 3px; top: 4%; visibility: hidden; overflow-x: hidden; min-height: 2px; "
      "max-width: 50%; padding: 1px 2px 3px 4px; background-color: #0f0; text-indent: 1em; "
      "letter-spacing: 2px; font-style: italic; border-radius: 3px; outline: 2px solid red; "
      "box-sizing: border-box; vertical-align: middle; list-style-type: decimal; fill-opacity: 0.25; "
      "stroke-width: 2; animation-duration: 2s; animation-iteration-count: infinite; hit-margin: 1px; "
      "behavior: button; role: note; font-family: Arial, serif; clear: both; text-decoration-line: "
      "underline");
  html::style again;
  // The context refers to the element left by the call above, so it must be built before applied
  // runs again and replaces the document.
  html::element_context ctx(nullptr, by_id(doc, "x"));
  int read_back = 0;
  // Walks all property ids instead of a list of names, so a newly added property is covered as
  // soon as the declarations give it a value.
  for (int id = 0; id < html::css_property::PROP_TOTAL; ++id) {
    tool::value v = html::get_style_property(s, id);
    if (v.is_undefined()) continue;
    ++read_back;
    // The converter takes a list of values, so the single value is presented as a list of one. The
    // slice points at v and is valid only within this pass.
    tool::slice<tool::value> list(&v, 1);
    if (v.is_array() && id == html::css_property::PROP_HIT_MARGIN) {
      // read left, top, right, bottom; applied top, right, bottom, left
      tool::slice<tool::value> sides = v.get_array()->items();
      // The array holds left first, so it is turned by one place: top, right and bottom move to
      // the front and left goes last.
      tool::value order[4] = {sides[1], sides[2], sides[3], sides[0]};
      html::apply_style_property(ctx, again, id, tool::slice<tool::value>(order, 4), nullptr);
    } else {
      html::apply_style_property(ctx, again, id, list, nullptr);
    }
    // Compared as text, so a mismatch shows both values in readable form, with the property's name
    // from the message.
    EXPECT_EQ(std::string(tool::to_string(html::get_style_property(again, id)).c_str()),
              std::string(tool::to_string(v).c_str()))
        << html::css_property::name(id).c_str();
  }
  // Guards against an empty success: if reading returned undefined for every id, the loop would
  // check nothing and still pass.
  EXPECT_GT(read_back, 40);
  // Compares the stored field directly, besides the text form checked in the loop.
  EXPECT_EQ(again.opacity, s.opacity);
  // Several line words combine in one field, so underline and overline together give 3, while none
  // gives 0. These calls come last because each replaces the document that the context above was
  // built from.
  EXPECT_EQ(applied("text-decoration-line: underline overline").text_decoration_line, 3);
  EXPECT_EQ(applied("text-decoration-line: none").text_decoration_line, 0);
}

}  // namespace
