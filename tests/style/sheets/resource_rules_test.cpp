// The at-rules that bring in resources: "font-face" installs fonts in the application, "image-map"
// defines maps in the document. What they take in and what they report.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include "style_fixtures.h"
#include "support/dom_fakes.h"
#include "base/utf.h"
#include "dom/document.h"
#include "dom/image_map.h"
#include "dom/tag_table.h"
#include "dom/ports/request.h"
#include "graphics/graphics.h"
#include "graphics/path.h"
#include "graphics/ports/application.h"
#include "graphics/ports/application_fonts.h"
#include "style/sheets/css_parser.h"
#include "style/sheets/sheet_dump.h"
#include "style/sheets/style_bag.h"

namespace {

using namespace style_test;

// Records the faces installed; bytes that do not start with "FONT" are no font.
class recording_fonts : public gool::application, public gool::application_fonts {
 public:
  // Nothing is drawn in these tests, so the drawing calls answer null or false and add_memory_font
  // is the one that does real work.
  tool::handle<gool::path> create_path() override { return nullptr; }
  tool::handle<gool::graphics> surface_for(gool::bitmap*, gool::argb, bool) override { return nullptr; }
  tool::handle<gool::font> create_font(const tool::ustring&, float, int32_t, bool, int32_t) override {
    return nullptr;
  }
  void drop_fonts() override {}
  tool::ustring resolve_font_family(const tool::ustring& f) override { return f; }
  // A false result is what turns into the "failed to install font" message. The bytes of text.ttf
  // begin with "<htm", so they are refused here although the download itself succeeded.
  bool add_memory_font(const tool::ustring& family, int32_t weight, bool italic, tool::bytes data) override {
    // The copy is bounded by the length because the data carries no terminator. Data shorter than
    // four bytes also compares unequal to "FONT" and is refused.
    std::string bytes(reinterpret_cast<const char*>(data.start), data.length);
    if (bytes.compare(0, 4, "FONT") != 0) return false;
    // One line per face, such as "X 700 italic FONT-x", so a comparison with the expected text
    // checks family, weight, slant, data and the number of installs together.
    installed += tool::ustring_to_utf8(family()).c_str() + std::string(" ") + std::to_string(weight) +
                 (italic ? " italic" : "") + " " + bytes + "\n";
    return true;
  }
  bool fallback_font(tool::handle<gool::font>&, const tool::ustring&, gool::font*, const tool::ustring&, int,
                     uint32_t) override {
    return false;
  }
  bool realize_font(gool::font*) override { return false; }
  // Grows with each accepted face until the test clears it, which has to happen before every row.
  std::string installed;
};

// Serves font files by URL; unknown URLs fail.
class font_view : public dom_test::fake_view {
 public:
  // Answers at once, inside the call. The result is true even for an unknown URL, since the
  // request was handled; the failure travels through complete(false). On success the data is set
  // before complete, so that whoever is notified finds it there.
  bool request(html::request* rq) override {
    auto it = files.find(rq->url().c_str());
    if (it == files.end()) {
      rq->complete(false);
      return true;
    }
    rq->data = tool::bytes(reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size());
    rq->complete(true);
    return true;
  }
  // Keys are full URLs, because a name such as icons.ttf in a rule is resolved against the sheet's
  // own URL first. The empty file completes with success but holds no bytes, and is reported as
  // not available just like a missing one.
  std::map<std::string, std::string> files = {{"file:///t/icons.ttf", "FONT-icons"},
                                              {"file:///t/x.ttf", "FONT-x"},
                                              {"file:///t/empty.ttf", ""},
                                              {"file:///t/text.ttf", "<html>not a font</html>"}};
};

// One sheet text with the exact install record and the exact log it must give. An empty string
// means that nothing was installed or nothing was reported.
struct face_row {
  const char* text;
  const char* installed;
  const char* messages;
};

const face_row face_rows[] = {
    {"@font-face { font-family: Icons; src: url(icons.ttf); }", "Icons 400 FONT-icons\n", ""},
    {"@font-face { font-family: 'X'; src: 'x.ttf'; font-weight: bold; font-style: italic }",
     "X 700 italic FONT-x\n", ""},
    {"@font-face { font-family: X; src: url(x.ttf); font-style: NORMAL; font-display: swap }", "X 400 FONT-x\n", ""},
    {"@font-face { font-family: X; src: url(x.ttf); font-style: oblique; font-weight: 300 }",
     "X 300 italic FONT-x\n", ""},
    {"@font-face { font-family: Icons; }", "",
     "in @font-face statement, declaration is not complete at (file:///t/main.css(1))\n"},
    {"@font-face { src: url(icons.ttf) }", "",
     "in @font-face statement, declaration is not complete at (file:///t/main.css(1))\n"},
    {"@font-face { font-family: X; src: url(x.ttf); font-style: slanted }", "",
     "in @font-face statement at (file:///t/main.css(1))\n"},
    {"@font-face { font-family: X; src: url(x.ttf) format('truetype') }", "",
     "in @font-face statement at (file:///t/main.css(1))\n"},
    {"@font-face { font-family: Open Sans; src: url(x.ttf) }", "",
     "in @font-face statement at (file:///t/main.css(1))\n"},
    {"@font-face font-family: X;", "", "in @font-face statement at (file:///t/main.css(1))\n"},
    {"@font-face { font-family: X;\n src: url(missing.ttf);\n}", "",
     "in @font-face statement font resource, file:///t/missing.ttf is not available at (file:///t/main.css(3))\n"},
    {"@font-face { font-family: X; src: url(empty.ttf) }", "",
     "in @font-face statement font resource, file:///t/empty.ttf is not available at (file:///t/main.css(1))\n"},
    {"@font-face { font-family: X; src: url(text.ttf) }", "",
     "in @font-face statement, failed to install font at (file:///t/main.css(1))\n"},
};

// One application, view and document serve all the rows, so what a row leaves behind must be
// cleared before the next one is judged.
TEST(FontFace, InstallsFacesAndReportsBadBlocks) {
  recording_fonts fonts;
  // The process now points at a local object, so it has to be uninstalled before this function
  // returns.
  gool::install_application(&fonts);
  font_view view;
  tool::handle<html::document> doc(new html::document(tool::chars("file:///t/index.html"), html::TAG_HTML));
  doc->style_store = new html::doc_style_bag();
  doc->set_view(&view);
  debug_capture log;
  for (const face_row& row : face_rows) {
    fonts.installed.clear();
    log.text.clear();
    tool::ustring w = tool::utf8_to_ustring(tool::chars(row.text));
    // A rule after the at-rule shows that the reader leaves the parser where it can go on.
    tool::ustring text = w + tool::ustring(u"\na { color: red }");
    html::css_parser p(tool::string("7"), text(), doc, tool::string("file:///t/main.css"), 1);
    p.parse_style_sheet(tool::wchars(), false, nullptr);
    // Both texts are compared whole, so an extra install or an unexpected message fails the row as
    // well.
    EXPECT_EQ(fonts.installed, row.installed) << row.text;
    EXPECT_EQ(log.text, row.messages) << row.text;
    EXPECT_NE(std::string(html::dump_style_bag(*html::css_parser::document_bag(doc)).c_str()).find("rule \"a\""),
              std::string::npos)
        << row.text;
    // Without this the "a" rule of one row would still be in the bag and satisfy the search made
    // for the next row.
    html::css_parser::document_bag(doc)->clear();
  }
  // The view and the fonts are locals, so the document and the process let go of them before they
  // are destroyed.
  doc->set_view(nullptr);
  gool::install_application(nullptr);
}

// The maps of the document, one line each: name, grid, sources and cells in the order entered.
std::string dump_maps(html::document* d) {
  std::string out;
  d->image_maps.each([&](const tool::ustring& name, const tool::handle<html::image_map>& held) {
    // Only grid maps have columns, sources and cells to print; a map of another kind is left out
    // of the dump.
    const html::image_map_grid* m = dynamic_cast<const html::image_map_grid*>(held.ptr());
    if (!m) return;
    out += tool::ustring_to_utf8(name()).c_str() + std::string(" ") + std::to_string(m->columns) + "x" +
           std::to_string(m->rows);
    // Sources come out by rising resolution, not as written: "a.png 2, b.png 1" prints b.png@1
    // before a.png@2. A source without a resolution shows the largest 32-bit signed number and so
    // stands last.
    for (const html::image_map_grid::source& s : m->sources)
      out += std::string(" ") + s.rec->url.c_str() + "@" + std::to_string(s.resolution);
    // Rectangles are left, top, right, bottom in units of grid cells, with right and bottom
    // exclusive. The cell with no name spans the whole grid, as in =0,0,4,2 for four columns and
    // two rows.
    m->cells.each([&](const tool::ustring& cell, const gool::rect& r) {
      out += " " + std::string(tool::ustring_to_utf8(cell()).c_str()) + "=" + std::to_string(r.left) + "," +
             std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
    });
    out += "\n";
  });
  return out;
}

// A sheet text, the dump_maps result and the log expected for it. A rule that fails defines no
// map, so its maps text is empty.
struct map_row {
  const char* text;
  const char* maps;
  const char* messages;
};

// Items fill the grid from the left: in a 4 by 2 grid open takes 0,0,1,1 and close 1,0,2,1. A
// number after a name gives the position counted from one, so 'x y' 3 lands at 2,0,3,1. In a grid
// of two cells position 3 does not exist, and the whole map is refused. Without cells the grid is
// 1 by 1.
const map_row map_rows[] = {
    {"@image-map icons { src: url(icons.png); cells: 4 2; items: open, close; }",
     "icons 4x2 file:///t/icons.png@2147483647 open=0,0,1,1 close=1,0,2,1 =0,0,4,2\n", ""},
    {"@image-map m { src: url(a.png) 2, url(b.png) 1; mode: fast }",
     "m 1x1 file:///t/b.png@1 file:///t/a.png@2 =0,0,1,1\n", ""},
    {"@image-map m { src: 2 url(b.png), url(c.png); src: url(d.png) }",
     "m 1x1 file:///t/b.png@2 file:///t/c.png@2147483647 file:///t/d.png@2147483647 =0,0,1,1\n", ""},
    {"@image-map m { src: url(a.png); cells: 4 }", "", "in @image-map statement at (file:///t/main.css(1))\n"},
    {"@image-map m { src: url(a.png) url(b.png), url(c.png) }", "",
     "in @image-map statement at (file:///t/main.css(1))\n"},
    {"@image-map { src: url(a.png) }", "", "in @image-map statement at (file:///t/main.css(1))\n"},
    {"@image-map m { cells: 2 2 }", "",
     "in @image-map statement, declaration is not complete at (file:///t/main.css(1))\n"},
    // item names are names, even where a value would be a colour or a keyword
    {"@image-map m { src: url(a.png); cells: 3 1; items: red, none, 'x y' 3; }",
     "m 3x1 file:///t/a.png@2147483647 red=0,0,1,1 none=1,0,2,1 x y=2,0,3,1 =0,0,3,1\n", ""},
    {"@image-map m { src: url(a.png); cells: 2 1; items: a 3, b; }", "",
     "in @image-map statement, failed to parse items at (file:///t/main.css(1))\n"},
};

// No view and no application are set up: the rule records the image URLs, and the test reads them
// back without loading a picture.
TEST(ImageMapRule, DefinesMapsAndReportsBadRules) {
  debug_capture log;
  for (const map_row& row : map_rows) {
    // Each row gets its own document, so maps and rules cannot carry over and no clearing is
    // needed.
    tool::handle<html::document> doc(new html::document(tool::chars("file:///t/index.html"), html::TAG_HTML));
    doc->style_store = new html::doc_style_bag();
    log.text.clear();
    tool::ustring text = tool::utf8_to_ustring(tool::chars(row.text)) + tool::ustring(u"\na { color: red }");
    html::css_parser p(tool::string("7"), text(), doc, tool::string("file:///t/main.css"), 1);
    p.parse_style_sheet(tool::wchars(), false, nullptr);
    EXPECT_EQ(dump_maps(doc), row.maps) << row.text;
    EXPECT_EQ(log.text, row.messages) << row.text;
    // The plain rule after the at-rule must be in the bag even when the at-rule failed, which
    // shows that the parser found the end of the bad block.
    EXPECT_NE(std::string(html::dump_style_bag(*html::css_parser::document_bag(doc)).c_str()).find("rule \"a\""),
              std::string::npos)
        << row.text;
  }
}

}  // namespace
