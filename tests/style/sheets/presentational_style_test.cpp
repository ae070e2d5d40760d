// Styling from attributes: what each attribute adds to the element's computed style, and that
// style sheet rules still win over it.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "base/utf.h"
#include "base/value_text.h"
#include "dom/document.h"
#include "dom/tag_table.h"
#include "style/cascade/style.h"
#include "style/sheets/document_sheets.h"
#include "style/sheets/element_cascade.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/tag_defaults.h"
#include "style/values/property_values.h"
#include "style_fixtures.h"
#include "support/fake_style_values.h"

namespace {

using namespace style_test;

class Presentational : public ::testing::Test {
 protected:
  // The tag defaults and the property values belong to the whole process, so every test installs
  // the real ones here and TearDown puts the fake values back and drops the defaults. A test added
  // to this fixture can rely on real parsing and printing of values.
  void SetUp() override {
    html::build_tag_default_styles();
    html::install_property_values();
  }
  void TearDown() override {
    html::install_style_values(&installed_fake_values());
    html::tag::process_table().release_defaults();
  }
  // Builds a new document from the markup, collects its STYLE elements, resolves the element with
  // id x and prints one property of the result. The texts "no element" and "no style" let a broken
  // row fail with a readable message where a null pointer would end the run.
  std::string read(const char* markup, const char* property) {
    doc = make_document(markup);
    html::as_document(doc)->style_store = new html::doc_style_bag();
    html::add_style_elements(html::as_document(doc));
    html::element* e = by_id(doc, "x");
    if (!e) return "no element";
    // No view is passed, so the style is computed without anything to repaint or queue.
    html::style* s = html::as_style_record(html::resolve_element_style(e, nullptr, nullptr, true, false));
    if (!s) return "no style";
    tool::value v = s->get_property_by_name(tool::chars(property, std::strlen(property)));
    return v.is_undefined() ? "undefined" : std::string(tool::to_string(v).c_str());
  }
  // Held by the fixture so that the raw element and style pointers in read stay valid while they
  // are used; the next read replaces the document.
  tool::handle<html::element> doc;
};

TEST_F(Presentational, AttributesBecomeDeclarations) {
  // Some rows set the attribute on one element and read another: border and cellpadding sit on
  // TABLE but show on the TD. The same text can differ by tag, as width=50% gives 0.5* on TABLE
  // and 50% on IMG. For USE, a fill on the referenced RECT wins over the one on USE, which counts
  // only when the RECT has none, and a missing target leaves fill undefined.
  struct row {
    const char* markup;
    const char* property;
    const char* expected;
  } rows[] = {
      {"<p id=x align=right>a</p>", "text-align", "right"},
      {"<table border><tr><td id=x>a</td></tr></table>", "border-left-width", "1dip"},
      {"<table border><tr><td id=x>a</td></tr></table>", "border-top-style", "solid"},
      {"<table border=0><tr><td id=x>a</td></tr></table>", "border-top-width", "0dip"},
      {"<table id=x width=50%><tr><td>a</td></tr></table>", "width", "0.5*"},
      {"<table id=x width=0><tr><td>a</td></tr></table>", "width", "auto"},  // the tag default stays
      {"<table cellpadding=4><tr><td id=x>a</td></tr></table>", "padding-left", "4dip"},
      {"<table><tr><td id=x nowrap>a</td></tr></table>", "white-space", "nowrap"},
      {"<table><tr><td id=x nowrap=false>a</td></tr></table>", "white-space", "undefined"},
      {"<table><tr><td id=x bgcolor=red valign=middle>a</td></tr></table>", "background-color",
       "rgb(255,0,0)"},
      {"<table><tr><td id=x valign=middle>a</td></tr></table>", "vertical-align", "middle"},
      {"<img id=x width=50% height=20>", "width", "50%"},
      {"<img id=x width=50% height=20>", "height", "20dip"},
      {"<img id=x align=left>", "float", "left"},
      {"<ul><li><ul id=x><li>a</li></ul></li></ul>", "list-style-type", "circle"},
      {"<ul><li><ul><li><ul id=x><li>a</li></ul></li></ul></li></ul>", "list-style-type", "square"},
      {"<ul><li><ul id=x><li>a</li></ul></li></ul>", "margin-top", "0dip"},
      {"<ol id=x type=A><li>a</li></ol>", "list-style-type", "upper-alpha"},
      {"<ol id=x type=a><li>a</li></ol>", "list-style-type", "lower-alpha"},
      {"<font id=x face=Arial color=blue>a</font>", "font-family", "Arial"},
      {"<p id=x dir=rtl>a</p>", "direction", "rtl"},
      {"<svg><rect id=x fill=red stroke-width=2 /></svg>", "fill", "rgb(255,0,0)"},
      {"<svg><rect id=r fill=red /><use id=x xlink:href='#r' /></svg>", "fill", "rgb(255,0,0)"},
      {"<svg><rect id=r fill=red /><use id=x xlink:href='#r' fill=blue /></svg>", "fill", "rgb(255,0,0)"},
      {"<svg><rect id=r /><use id=x xlink:href='#r' fill=blue /></svg>", "fill", "rgb(0,0,255)"},
      {"<svg><use id=x xlink:href='#gone' fill=blue /></svg>", "fill", "undefined"},
      {"<style>td { background-color: blue }</style><table><tr><td id=x bgcolor=red>a</td></tr></table>",
       "background-color", "rgb(0,0,255)"},
  };
  for (const row& r : rows)
    EXPECT_EQ(read(r.markup, r.property), r.expected) << r.markup << " " << r.property;
}

// A FONT size reads as the CSS size it stands for; out-of-range numbers are held to the scale.
TEST_F(Presentational, FontSizes) {
  // A plain number names a step of the scale, so 99 ends at the same size as 7 and 0 at the same
  // size as 1. A signed number is relative to the parent, and -2 equals one "smaller", not two.
  struct row {
    const char* size;
    const char* css;
  } rows[] = {
      {"1", "xx-small"},  {"2", "x-small"},  {"4", "medium"},  {"7", "xx-large"},
      {"99", "xx-large"}, {"0", "xx-small"}, {"+1", "larger"}, {"-2", "smaller"},
  };
  for (const row& r : rows) {
    // Both forms sit in the same DIV, so relative sizes start from the same parent size and no
    // pixel numbers need to be written here.
    std::string font = std::string("<div><font id=x size=") + r.size + ">a</font></div>";
    std::string css = std::string("<div><font id=x style='font-size: ") + r.css + "'>a</font></div>";
    EXPECT_EQ(read(font.c_str(), "font-size"), read(css.c_str(), "font-size")) << r.size;
  }
  // A size that is not a number adds nothing, so the element reads as if the attribute were
  // absent.
  EXPECT_EQ(read("<div><font id=x size=big>a</font></div>", "font-size"),
            read("<div><font id=x>a</font></div>", "font-size"));
}

}  // namespace
