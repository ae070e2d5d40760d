// An element's computed style from its tag defaults, the master sheet, the document's STYLE
// elements, its style attribute and its runtime styles: which source wins, what the per-tag
// adjustments change, and when siblings share a record.
#include <gtest/gtest.h>
#include <cstring>
#include "base/color.h"
#include "base/utf.h"
#include "dom/data_holders.h"
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/tag_table.h"
#include "style/sheets/document_sheets.h"
#include "style/sheets/element_cascade.h"
#include "style/sheets/master_style.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/style_prop_list.h"
#include "style/sheets/tag_defaults.h"
#include "style_fixtures.h"
#include "support/fake_style_values.h"

namespace {

using namespace style_test;

// Gives a colour as the packed number that the colour fields of a style are compared with.
uint64_t rgb(uint8_t r, uint8_t g, uint8_t b) { return tool::color::rgb(r, g, b).v; }
const uint64_t RED = rgb(255, 0, 0), BLUE = rgb(0, 0, 255), GREEN = rgb(0, 128, 0);

// Tag defaults and the master sheet belong to the process and not to a document. They are built
// before and released after each test, so the rules of one test cannot reach the next.
class ElementCascade : public ::testing::Test {
 protected:
  void SetUp() override { html::build_tag_default_styles(); }
  void TearDown() override {
    html::release_master_style_sheet();
    html::tag::process_table().release_defaults();
  }
  // Has to be called before the element is resolved. Passing "" installs an empty master sheet.
  void master(const char* css) {
    html::set_master_style_sheet(tool::bytes(reinterpret_cast<const uint8_t*>(css), std::strlen(css)), false);
  }
  // Parses the markup, reads its STYLE elements and answers the computed style of the element #x.
  html::style* style_of(const char* markup, const char* id = "x") {
    // The document is kept in the fixture because the answer is a bare pointer to a record reached
    // through it. The next call replaces the document, so finish with one result before asking for
    // another.
    doc = document(markup);
    // Sheets in the markup count only once they are read into the bag, so this comes before
    // resolving.
    html::add_style_elements(html::as_document(doc));
    return resolve(by_id(doc, id));
  }
  // A fixture document with a style bag of the engine's own.
  tool::handle<html::element> document(const char* markup) {
    tool::handle<html::element> d = make_document(markup);
    // Done before any STYLE element is read, so that the rules go into this bag.
    html::as_document(d)->style_store = new html::doc_style_bag();
    return d;
  }
  html::style* resolve(html::element* e) {
    // An id that is not in the markup ends up as a null style, which the callers catch with
    // ASSERT_TRUE.
    if (!e) return nullptr;
    return html::as_style_record(html::resolve_element_style(e, nullptr, nullptr, true, false));
  }
  tool::handle<html::element> doc;
};

TEST_F(ElementCascade, TagDefaults) {
  html::style* input = style_of("<input id=x>");
  ASSERT_TRUE(input);
  EXPECT_EQ(input->rect_style::display, html::DISPLAY_INLINE_BLOCK);
  // A width given by a keyword has the keyword unit and carries the code of the keyword as its
  // number.
  EXPECT_EQ(input->width.unit(), tool::keyword);
  EXPECT_EQ(input->width.number(), int32_t(tool::length_keyword::min_content)) << "the tag's own width wins";
  html::style* popup = style_of("<popup id=x></popup>");
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->rect_style::display, html::DISPLAY_NONE);
  html::style* li = style_of("<ul><li id=x>a</li></ul>");
  ASSERT_TRUE(li);
  EXPECT_EQ(li->rect_style::display, html::DISPLAY_LIST_ITEM);
  html::style* mark = style_of("<p><mark id=x>m</mark></p>");
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->background_color, rgb(252, 252, 147));
}

TEST_F(ElementCascade, ATagOfTheDocumentTakesTheUnknownTagDefaults) {
  html::style* custom = style_of("<p><widgetx id=x>a</widgetx></p>");
  ASSERT_TRUE(custom);
  // Tag number 0 stands for the unknown tag. A number outside the table gives the same bag, as
  // TagDefaultsRebuildFresh checks.
  tool::handle<html::style_prop_bag> unknown = html::tag_defaults_of(0);
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(html::is_set(custom->rect_style::display));
}

TEST_F(ElementCascade, TagDefaultsRebuildFresh) {
  // The handle keeps the old bag alive during the rebuild. Without it the new bag might be given
  // the same address, and comparing the pointers would prove nothing.
  tool::handle<html::style_prop_bag> before = html::tag_defaults_of(html::TAG_P);
  html::build_tag_default_styles();
  tool::handle<html::style_prop_bag> after = html::tag_defaults_of(html::TAG_P);
  ASSERT_TRUE(before && after);
  EXPECT_NE(before.ptr(), after.ptr());
  auto* a = static_cast<html::style_prop_list*>(before.ptr());
  auto* b = static_cast<html::style_prop_list*>(after.ptr());
  // The rebuilt list must have the same length; a longer one would mean that the defaults were
  // added twice.
  EXPECT_EQ(a->declarations.length(), b->declarations.length());
  EXPECT_EQ(html::tag_defaults_of(0xFFFFFFFFu).ptr(), html::tag_defaults_of(0).ptr());
}

struct winner_row {
  const char* what;
  const char* master;
  const char* markup;
  uint64_t colour;
};

// Joins the fixture with the table of rows, so each row runs as a test of its own with freshly
// built defaults.
class CascadeWinner : public ElementCascade, public ::testing::WithParamInterface<winner_row> {};

TEST_P(CascadeWinner, Colour) {
  const winner_row& r = GetParam();
  master(r.master);
  html::style* s = style_of(r.markup);
  ASSERT_TRUE(s) << r.what;
  EXPECT_EQ(s->color, r.colour) << r.what;
}

// Taken together the rows give this order, weakest first: master sheet, document, style attribute,
// then the important declarations of the master sheet, of the document and of the style attribute.
// Specificity counts only within one source: "p#x" in the master sheet loses to a plain "p" in the
// document. An inherited colour is used when no rule names one for the element.
const winner_row winner_rows[] = {
    {"master rule alone", "p { color: #f00 }", "<p id=x>a</p>", RED},
    {"document rule beats a master rule of equal specificity", "p { color: #f00 }",
     "<style>p { color: #00f }</style><p id=x>a</p>", BLUE},
    {"the master sheet comes first whatever its specificity", "p#x { color: #f00 }",
     "<style>p { color: #00f }</style><p id=x>a</p>", BLUE},
    {"style attribute beats the document", "",
     "<style>p { color: #00f }</style><p id=x style='color:#f00'>a</p>", RED},
    {"master important beats a normal style attribute", "p { color: #f00 !important }",
     "<p id=x style='color:#00f'>a</p>", RED},
    {"document important beats master important", "p { color: #f00 !important }",
     "<style>p { color: #00f !important }</style><p id=x>a</p>", BLUE},
    {"important style attribute beats document important", "",
     "<style>p { color: #00f !important }</style><p id=x style='color:#f00 !important'>a</p>", RED},
    {"later STYLE element wins at equal specificity", "",
     "<style>p { color: #00f }</style><style>p { color: #f00 }</style><p id=x>a</p>", RED},
    {"colour inherited from the parent", "",
     "<style>div { color: #008000 }</style><div><span id=x>a</span></div>", GREEN},
    {"media that does not hold reads nothing", "",
     "<style>p { color: #00f }</style><style media='false'>p { color: #f00 }</style><p id=x>a</p>", BLUE},
};

INSTANTIATE_TEST_SUITE_P(Rows, CascadeWinner, ::testing::ValuesIn(winner_rows));

// Keys are handed out in document order, and this makes the later of two equal rules win. The key
// stays on the element, where sequential_id reads it.
TEST_F(ElementCascade, StyleElementsGetKeysInOrder) {
  doc = document("<style id=a>p{color:#f00}</style><style id=b>p{color:#00f}</style><p>a</p>");
  html::add_style_elements(html::as_document(doc));
  EXPECT_EQ(std::string(tool::ustring_to_utf8(html::sequential_id(*by_id(doc, "a"))()).c_str()), "A");
  EXPECT_EQ(std::string(tool::ustring_to_utf8(html::sequential_id(*by_id(doc, "b"))()).c_str()), "B");
  EXPECT_FALSE(html::add_style_element(html::as_document(doc), by_id(doc, "a")))
      << "a sheet already read is not read again";
}

// Case does not matter, so "EN" is found in "de;en". Blanks do matter: "de, en" splits into "de"
// and " en", and the second part does not equal "en", so the sheet is left out.
TEST_F(ElementCascade, ForlangListsAreSplitAtSemicolonsAndCommasWithoutTrimming) {
  html::style* s = style_of("<html lang=EN><style forlang='de;en'>p{color:#f00}</style><p id=x>a</p></html>");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->color, RED);
  // Started only for the second half, so the text searched below comes from the sheet that is
  // refused.
  debug_capture out;
  s = style_of("<html lang=en><style forlang='de, en'>p{color:#f00}</style><p id=x>a</p></html>");
  ASSERT_TRUE(s);
  EXPECT_NE(s->color, RED);
  EXPECT_NE(out.text.find("language en mismatch de, en"), std::string::npos) << out.text;
}

TEST_F(ElementCascade, DisabledLinkLoadsNothing) {
  doc = document("<link id=l rel=stylesheet href='halvir:none.css' disabled><p>a</p>");
  EXPECT_FALSE(html::add_style_element(html::as_document(doc), by_id(doc, "l")));
}

// The second and third item are compared here. Sharing means one pointer for both, so anything
// written to a shared record would show on each of them.
TEST_F(ElementCascade, IdenticalSiblingsShareOneRecordUntilOneGetsAnInlineStyle) {
  doc = document("<ul><li id=a>x</li><li>y</li><li>z</li></ul>");
  html::element* a = by_id(doc, "a");
  html::element* second = a->next_element_sibling();
  ASSERT_TRUE(second);
  html::element* third = second->next_element_sibling();
  resolve(a);
  html::style* s2 = resolve(second);
  html::style* s3 = resolve(third);
  EXPECT_EQ(s2, s3);
  // Drops the record from the first pass, so that the next resolve has to find a style for the
  // element anew.
  third->computed_style = html::null_style();
  third->used_style = html::null_style();
  third->attributes.set(html::ATTR_STYLE, tool::ustring(u"color:#f00"));
  // The attribute is written straight into the list, so the test raises the flag itself to say
  // that an inline style is there.
  third->flags |= html::element_flags::INLINE_STYLE_SET;
  s3 = resolve(third);
  ASSERT_TRUE(s3);
  EXPECT_NE(s2, s3);
  // A record shaped by one element's own style is marked private and must not be given to its
  // siblings.
  EXPECT_TRUE(s3->is_private);
}

// Three colours compete: blue from an important rule, green from the style attribute and red at
// run time. Blue wins, and the record is private although the runtime colour had no effect on the
// value.
TEST_F(ElementCascade, RuntimeStylesComeLastAndArePrivate) {
  doc = document("<style>p { color: #00f !important }</style><p id=x style='color:#008000'>a</p>");
  html::add_style_elements(html::as_document(doc));
  html::element* p = by_id(doc, "x");
  tool::handle<html::style_prop_map> runtime = new html::style_prop_map();
  runtime->add(P_COLOR, colour(uint32_t(RED)), 0);
  p->runtime_styles = runtime.ptr();
  html::style* s = resolve(p);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->color, BLUE) << "a normal runtime style loses to an important rule";
  EXPECT_TRUE(s->is_private);
}

TEST_F(ElementCascade, UnboundElementAnswersTheNullStyle) {
  doc = document("<p id=x>a</p>");
  html::element* p = by_id(doc, "x");
  p->flags |= html::element_flags::UNBOUND;
  // The answer is the shared null style and not a null pointer, so callers have to test it with
  // is_null_style.
  EXPECT_TRUE(html::is_null_style(html::resolve_element_style(p, nullptr, nullptr, true, false)));
}

// The declarations of ::before and ::after must not leak into the element's own style. All that
// the element learns is that such rules exist, by one flag for each.
TEST_F(ElementCascade, GeneratedBoxRulesOnlyMarkTheElement) {
  master("");
  html::style* s = style_of("<style>p::before { color: #f00 } p::after { color: #f00 }</style><p id=x>a</p>");
  ASSERT_TRUE(s);
  EXPECT_NE(s->color, RED);
  EXPECT_EQ(s->flags & (html::STYLE_HAS_BEFORE | html::STYLE_HAS_AFTER),
            html::STYLE_HAS_BEFORE | html::STYLE_HAS_AFTER);
}

// A block display on a table tag turns into the matching table part. Any other display is kept, as
// the inline TD shows, and so is a block on a tag outside tables, as with DIV.
struct adjust_row {
  uint32_t tag;
  int32_t display_in, display_out;
};

class AdjustStyle : public ::testing::TestWithParam<adjust_row> {};

TEST_P(AdjustStyle, BlockBecomesTheTablePart) {
  // The element stands alone, with no document or parent. The adjustment is called directly, so no
  // sheet or tag default takes part.
  tool::handle<html::element> e = new html::element(GetParam().tag);
  html::style s;
  s.rect_style::display = GetParam().display_in;
  html::adjust_style(e, nullptr, nullptr, s);
  EXPECT_EQ(s.rect_style::display, GetParam().display_out);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AdjustStyle,
    ::testing::Values(adjust_row{html::TAG_TABLE, html::DISPLAY_BLOCK, html::DISPLAY_TABLE},
                      adjust_row{html::TAG_TD, html::DISPLAY_BLOCK, html::DISPLAY_TABLE_CELL},
                      adjust_row{html::TAG_TBODY, html::DISPLAY_BLOCK, html::DISPLAY_ROW_GROUP},
                      adjust_row{html::TAG_TR, html::DISPLAY_BLOCK, html::DISPLAY_TABLE_ROW},
                      adjust_row{html::TAG_TD, html::DISPLAY_INLINE, html::DISPLAY_INLINE},
                      adjust_row{html::TAG_DIV, html::DISPLAY_BLOCK, html::DISPLAY_BLOCK}));

// Three separate records, each for one kind of tag, so that an adjustment in one part cannot
// influence the next.
TEST(AdjustStyleOther, TbodyOverflowAutoMarginsRtlListsCollapsedSpacing) {
  tool::handle<html::element> tbody = new html::element(html::TAG_TBODY);
  html::style s;
  s.overflow_x = html::OVERFLOW_SCROLL;
  s.margin[0] = html::length_triple::of(tool::keyword, int32_t(tool::length_keyword::automatic));
  s.border_collapse = 1;
  html::adjust_style(tbody, nullptr, nullptr, s);
  // Scrolling is taken back to -1 on a table body, and the automatic margin becomes a flexible
  // length. With collapsed borders the spacing is set in ppx units.
  EXPECT_EQ(s.overflow_x, -1);
  EXPECT_EQ(s.margin[0].unit(), tool::flex);
  EXPECT_EQ(s.margin[0].number(), 10);
  EXPECT_EQ(s.border_spacing_x.unit(), tool::ppx);

  tool::handle<html::element> ul = new html::element(html::TAG_UL);
  html::style l;
  // With direction 1 the padding of a list moves from side 0 to side 2, and side 0 is left
  // undefined.
  l.direction = 1;
  l.padding[0] = html::length_triple::make(2, tool::em);
  html::adjust_style(ul, nullptr, nullptr, l);
  EXPECT_TRUE(l.padding[0].is_undefined());
  EXPECT_EQ(l.padding[2].unit(), tool::em);

  tool::handle<html::element> root = new html::element(html::TAG_HTML);
  // Nothing is set here: the root element gets automatic overflow on both axes from an untouched
  // record.
  html::style h;
  html::adjust_style(root, nullptr, nullptr, h);
  EXPECT_EQ(h.overflow_x, html::OVERFLOW_AUTO);
  EXPECT_EQ(h.overflow_y, html::OVERFLOW_AUTO);
}

}  // namespace

namespace {

// A "styleset" attribute binds the element and its descendants to a set of the document's sheet:
// "#name" puts the set's rules before the document's, "#name!" after them.
TEST_F(ElementCascade, StyleSetAttributeBindsTheSubtree) {
  struct row {
    const char* styleset;
    const char* id;
    uint64_t colour;
  } rows[] = {
      {"#panel", "in", BLUE},     // the document rule comes later and wins
      {"#panel!", "in", RED},     // the set comes after the document
      {"#panel!", "out", BLUE},   // only the bound subtree
      {"#missing!", "in", BLUE},  // a set the document lacks applies nothing
      {"#!panel", "in", BLUE},    // the marker ends the name: this names the set "!panel"
      {"panel", "in", BLUE},      // no "#": no binding
  };
  for (const row& r : rows) {
    // The set stands before the document rule in the same sheet, and both have the same
    // specificity. The colour therefore depends only on where the binding places the set.
    std::string markup = std::string("<style>@set panel { p { color: red } } p { color: blue }</style>") +
                         "<div styleset='" + r.styleset + "'><p id=in>a</p></div><p id=out>b</p>";
    debug_capture log;
    html::style* s = style_of(markup.c_str(), r.id);
    // A binding that names nothing must still leave the element with a style of its own.
    ASSERT_TRUE(s) << r.styleset;
    EXPECT_EQ(s->color, r.colour) << r.styleset << " " << r.id;
  }
}

// Every set bound around an element applies, the innermost first, each matched with the element
// that carries it as the scope (":root" is that element, "> x" its children); sets of the master
// sheet are found too.
TEST_F(ElementCascade, StyleSetsApplyWithTheirOwnScopes) {
  // Kept in the master sheet to show that a name missing from the document's sets is looked up
  // there as well.
  master("@set boxes { :root { width: 7px } div { background-color: blue } }");
  doc = document(
      "<style>"
      "@set outer { :root { color: red } p { color: green } > #i { width: 3px } b { background-color: red } }"
      "@set inner { :root { color: blue } p { width: 5px } }"
      "</style>"
      "<div id=o styleset='#outer'>"
      "  <div id=i styleset='#inner'><p id=p>a<b id=b>b</b></p></div>"
      "  <div id=m styleset='#boxes'><div id=mc></div></div>"
      "</div>"
      "<p id=out>c</p>");
  html::add_style_elements(html::as_document(doc));
  // The colour and the width of one element may come from different sets. For "p" the outer set
  // gives green and the inner one 5px; "b" inherits the green and takes its red background from
  // the outer set, two bindings up.
  struct row {
    const char* id;
    const char* what;
    uint64_t colour, background;
    int width;  // px; -1 not given
  } rows[] = {
      {"o", ":root of the outer set", RED, 0, -1},
      {"i", ":root of the inner set; \"> #i\" of the outer one", BLUE, 0, 3},
      {"p", "both sets inside the inner one, the outer after the inner", GREEN, 0, 5},
      {"b", "the outer set at every depth", GREEN, RED, -1},
      {"out", "nothing outside the bound elements", 0, 0, -1},
      {"m", "a set of the master sheet, by its :root rule", RED, 0, 7},
      {"mc", "a set of the master sheet, inside", RED, BLUE, -1},
  };
  for (const row& r : rows) {
    html::style* s = resolve(by_id(doc, r.id));
    ASSERT_TRUE(s) << r.id;
    // A colour of 0 means that no exact value is expected, only that the red of the outer set did
    // not get through. A background of 0 is not checked at all.
    if (r.colour) EXPECT_EQ(s->color, r.colour) << r.id << ": " << r.what;
    if (!r.colour) EXPECT_NE(s->color, RED) << r.id << ": " << r.what;
    if (r.background) EXPECT_EQ(s->background_color, r.background) << r.id << ": " << r.what;
    if (r.width >= 0) {
      EXPECT_EQ(s->width.unit(), tool::px) << r.id << ": " << r.what;
      // Lengths are held in thousandths, so a width of 7px is the number 7000.
      EXPECT_EQ(s->width.number(), r.width * 1000) << r.id << ": " << r.what;
    } else {
      // Width is not inherited, so "b" has none although the "p" around it is 5px wide.
      EXPECT_TRUE(s->width.is_undefined()) << r.id << ": " << r.what;
    }
  }
}

}  // namespace
