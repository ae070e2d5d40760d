// The print view: while a page's band is drawn it leaves out the lines of text that are not wholly
// inside the band or belong to another page, and the elements placed on pages it is not drawing;
// its repaints and posted work go to the view that owns it.
#include "paint/element_painter.h"
#include "paint/ports/glyph_painter.h"
#include "support/fake_text_analysis.h"
#include "support/recording_graphics.h"
#include "view/print_view.h"
#include "view_fixture.h"

namespace view_test {
namespace {

class band_glyph_log : public html::glyph_painter {
 public:
  void draw_glyphs(gool::graphics* g, const html::glyph_span& s, gool::pointf at, gool::argb) override {
    static_cast<test_support::recording_graphics*>(g)->log.push_back(
        test_support::fmt("glyphs(%u,%g)", s.count, at.y));
  }
};

class PrintViewTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    test_support::install_fake_text_analysis();
    html::install_glyph_painter(&glyphs_);
    // The view that owns the print view has no window of its own here.
    host = new html::host_view();
    print = new html::print_view(host.ptr());
    replace_view(print.ptr());
  }
  void TearDown() override {
    html::install_glyph_painter(nullptr);
    host->on_destroy();
    ViewTest::TearDown();
  }
  std::string painted_glyphs() {
    tool::handle<test_support::recording_graphics> g(new test_support::recording_graphics());
    html::element_draw(doc, print.ptr(), g, gool::point(0, 0), false);
    std::string out;
    for (const std::string& line : g->log)
      if (line.rfind("glyphs", 0) == 0) out += line + " ";
    return out;
  }
  band_glyph_log glyphs_;
  tool::handle<html::host_view> host;
  tool::handle<html::print_view> print;
};

TEST_F(PrintViewTest, ABandDrawsOnlyTheLinesWhollyInsideIt) {
  // Three lines of two glyphs, 20 pixels each: baselines at 15, 35 and 55.
  load_laid_out("<div style='font-size:20px;width:30px'>aa bb cc</div>", 200, 200);
  struct row {
    const char* what;
    bool band;
    int32_t top, bottom;
    const char* drawn;
  } rows[] = {
      {"outside band mode everything is drawn", false, 0, 0, "glyphs(2,15) glyphs(2,35) glyphs(2,55) "},
      {"the line crossing the band's bottom is left off", true, 0, 45, "glyphs(2,15) glyphs(2,35) "},
      {"the line crossing the band's top is left off", true, 30, 60, "glyphs(2,55) "},
      {"a band that fits the lines exactly keeps them", true, 20, 60, "glyphs(2,35) glyphs(2,55) "},
  };
  for (const row& r : rows) {
    if (r.band) {
      html::print_view::band_scope band(print.ptr(), r.top, r.bottom);
      EXPECT_EQ(painted_glyphs(), r.drawn) << r.what;
    } else {
      EXPECT_EQ(painted_glyphs(), r.drawn) << r.what;
    }
  }
  EXPECT_FALSE(print->band_mode);
}

TEST_F(PrintViewTest, LinesAndElementsOfOtherPagesAreLeftOut) {
  load_laid_out("<div id=paged style='width:10px;height:10px'></div><div id=free style='height:10px'></div>", 100,
                100);
  html::element* paged = by_id("paged");
  html::element* unpaged = by_id("free");
  paged->layout->first_page = 2;
  paged->layout->last_page = 4;
  tool::handle<test_support::recording_graphics> g(new test_support::recording_graphics());
  for (int page = 1; page <= 5; ++page) {
    print->current_page = page;
    EXPECT_EQ(print->skip_element(g, paged), page == 1 || page == 5) << page;
    EXPECT_FALSE(print->skip_element(g, unpaged)) << page;
    // A line marked for page 3 is drawn only while page 3 is; unmarked lines always.
    html::print_view::band_scope band(print.ptr(), 0, 100);
    EXPECT_EQ(print->draws_text_line(3, 10, 20), page == 3) << page;
    EXPECT_TRUE(print->draws_text_line(0, 10, 20)) << page;
  }
  // The plain view never leaves a paged element out.
  EXPECT_FALSE(host->skip_element(g, paged));
  EXPECT_TRUE(print->is_print_view());
  EXPECT_FALSE(host->is_print_view());
}

TEST_F(PrintViewTest, RepaintsAndPostedWorkGoThroughTheHost) {
  load_laid_out("<div id=a style='height:10px'></div>", 100, 100);
  bool ran = false;
  print->post_functor(
      [&ran] {
        ran = true;
        return true;
      },
      false);
  EXPECT_FALSE(ran);
  host->call_in_view_scope();
  EXPECT_TRUE(ran);
  EXPECT_EQ(print->client_size(), gool::size(0, 0));
  print->page_element = by_id("a");
  EXPECT_EQ(print->client_size(), gool::size(100, 10));
  // A print view without a host keeps its repaints and posted work to itself.
  tool::handle<html::print_view> alone(new html::print_view(nullptr));
  EXPECT_EQ(alone->host(), nullptr);
  alone->refresh(nullptr);
  alone->on_destroy();
}

}  // namespace
}  // namespace view_test
