// Text layouts of script drawing made through the view: laid out in its document on the first
// read, with line metrics, redrawn in a colour; made without a view they read as empty.
#include <gtest/gtest.h>
#include "dom/tag_table.h"
#include "fake_text_analysis.h"
#include "layout/ports/text_analysis.h"
#include "layout_fixture.h"
#include "paint/script_text_layout.h"
#include "style/cascade/style.h"
#include "support/recording_graphics.h"
#include "view_fixture.h"

namespace view_test {

class ScriptTextLayout : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    test_support::install_fake_text_analysis();
  }
  void TearDown() override {
    html::tflow::install_text_analysis(nullptr);
    ViewTest::TearDown();
  }
};

TEST_F(ScriptTextLayout, LaysOutInTheViewsDocument) {
  load_laid_out("<body></body>", 300, 200);
  tool::handle<gool::text_layout> t = view->create_text_layout(tool::wchars(u"ab cd"));
  auto* layout = tool::type_cast<html::script_text_layout>(t.ptr());
  ASSERT_TRUE(layout);
  tool::handle<html::style_port> s = layout_fixture::style_for(html::TAG_TEXT, u"font-size:20px");
  layout->set_styles(tool::type_cast<html::style>(s.ptr()));
  t->set_width(30);
  ASSERT_TRUE(t->ensure_layout());
  EXPECT_EQ(t->line_count(), 2);  // "ab " and "cd": 10px a character
  gool::text_line_metrics second = t->line_metrics(1);
  EXPECT_EQ(second.top, 20.f);
  EXPECT_EQ(second.height, 20.f);
  EXPECT_EQ(second.baseline, 35.f);
  EXPECT_EQ(second.first_char, 3);
  EXPECT_EQ(second.char_count, 2);
  EXPECT_EQ(t->first_baseline(), 15.f);
  EXPECT_EQ(t->layout_metric(), 40.f);
  for (int32_t out_of_range : {-1, 2}) {
    gool::text_line_metrics none = t->line_metrics(out_of_range);
    EXPECT_EQ(none.top + none.baseline + none.height, 0.f);
    EXPECT_EQ(none.char_count + none.first_char, 0);
  }
  // Without a width the text takes its longest line.
  t->set_text(tool::wchars(u"xyz"));
  layout->set_width(float(0x7FFFFFFF));
  EXPECT_EQ(t->line_count(), 1);

  // Drawing in a colour makes it the text's colour; 0 keeps it.
  tool::handle<test_support::recording_graphics> g(new test_support::recording_graphics());
  g->draw_text_layout(t, gool::pointf(5.7f, 3.2f), gool::argb(0x11, 0x22, 0x33));
  auto* flow = tool::type_cast<html::tflow::text_flow>(layout->text_element()->layout.ptr());
  ASSERT_TRUE(flow);
  EXPECT_EQ(flow->default_color, tool::color::rgb(0x11, 0x22, 0x33).v);
  layout->draw(g, gool::pointf(0, 0), 0);
  EXPECT_EQ(flow->default_color, tool::color::rgb(0x11, 0x22, 0x33).v);
}

TEST_F(ScriptTextLayout, WithoutAViewItReadsAsEmpty) {
  tool::handle<gool::text_layout> t = html::make_text_layout(tool::wchars(u"hello"));
  EXPECT_FALSE(t->ensure_layout());
  EXPECT_EQ(t->box_size().x + t->box_size().y, 0.f);
  EXPECT_EQ(t->line_count(), 0);
  EXPECT_EQ(t->first_baseline(), 0.f);
  EXPECT_EQ(t->line_metrics(-1).height, 0.f);
  tool::handle<test_support::recording_graphics> g(new test_support::recording_graphics());
  size_t before = g->log.size();
  g->draw_text_layout(t, gool::pointf(0, 0), gool::argb(255, 0, 0));
  EXPECT_EQ(g->log.size(), before + 1);  // the call itself, and nothing drawn
}

}  // namespace view_test
