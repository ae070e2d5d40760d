// What the view asks of the controls attached to elements: drawing each layer (a control that
// draws a layer suppresses the element's own), hearing of size changes once layout found them, and
// the highlighter the view attaches to one element at a time.
#include <string>
#include <vector>

#include "dom/css_property.h"
#include "dom/layout_data.h"
#include "dom/tag_table.h"
#include "dom/ports/control.h"
#include "support/recording_graphics.h"
#include "view/highlighter_ctl.h"
#include "view_fixture.h"

namespace view_test {
namespace {

using strings = std::vector<std::string>;

// Records the layers it is asked to draw and the size notices it hears; draws the layers listed in
// `takes` itself.
class recording_ctl : public html::ctl {
 public:
  explicit recording_ctl(std::string takes = "") : takes(std::move(takes)) { subscription_mask = ~0u; }
  bool draw_background(html::view*, html::element*, gool::graphics*, gool::point) override { return note("background"); }
  bool draw_content(html::view*, html::element*, gool::graphics*, gool::point) override { return note("content"); }
  bool draw_foreground(html::view*, html::element*, gool::graphics*, gool::point) override { return note("foreground"); }
  bool draw_outline(html::view*, html::element*, gool::graphics*, gool::point) override { return note("outline"); }
  bool draw_extra(html::view*, html::element*, gool::graphics*, gool::point) override { return note("extra"); }
  void on_size(html::view*, html::element* el) override { sizes.push_back(el->layout->box_width); }
  bool note(const char* layer) {
    layers.push_back(layer);
    return takes.find(layer) != std::string::npos;
  }
  std::string takes;
  strings layers;
  std::vector<int32_t> sizes;
};

class ControlHooks : public ViewTest {
 protected:
  void draw() {
    g = new test_support::recording_graphics();
    view->draw(g.ptr(), nullptr, true);
  }
  size_t fills() {
    size_t n = 0;
    for (auto& line : g->log)
      if (line.rfind("fill_rect_color", 0) == 0) ++n;
    return n;
  }
  // Lays the document out again in a viewport of the width.
  void relayout(int32_t width) {
    for (html::element* e = by_id("a"); e; e = e->parent_element()) e->drop_layout(view);
    doc->fit_into(view, {width, 100}, {width, 100});
  }
  tool::handle<test_support::recording_graphics> g;
};

TEST_F(ControlHooks, ControlsDrawTheLayersInOrder) {
  load_laid_out("<html><body><div id=a style='width:50px;height:20px;background:red'>x</div></body></html>", 200, 100);
  html::element* a = by_id("a");
  tool::handle<recording_ctl> first(new recording_ctl()), second(new recording_ctl());
  ASSERT_TRUE(a->attach_behavior(view, first));
  ASSERT_TRUE(a->attach_behavior(view, second));
  draw();
  size_t with_background = fills();
  EXPECT_EQ(first->layers, (strings{"background", "content", "foreground", "outline", "extra"}));
  EXPECT_EQ(second->layers, first->layers) << "every control of the chain is asked";
  // The first control that draws a layer ends it: the element's red background is not painted.
  first->takes = "background";
  first->layers.clear();
  second->layers.clear();
  draw();
  EXPECT_EQ(fills(), with_background - 1);
  EXPECT_EQ(second->layers, (strings{"content", "foreground", "outline", "extra"}));
}

TEST_F(ControlHooks, SizeChangesReachSizeControlsOnce) {
  load_laid_out("<html><body><div id=a style='height:20px'></div></body></html>", 200, 100);
  html::element* a = by_id("a");
  tool::handle<recording_ctl> c(new recording_ctl());
  ASSERT_TRUE(a->attach_behavior(view, c));
  pump();
  c->sizes.clear();
  // Two layouts at new widths before the notice runs: one notice, with the last size.
  relayout(300);
  relayout(400);
  pump();
  EXPECT_EQ(c->sizes, std::vector<int32_t>{400});
  relayout(400);
  pump();
  EXPECT_EQ(c->sizes.size(), 1u) << "no notice without a change";
  // A control that did not ask for size changes hears nothing.
  tool::handle<recording_ctl> deaf(new recording_ctl());
  deaf->subscription_mask &= ~uint32_t(html::HANDLE_SIZE);
  ASSERT_TRUE(a->attach_behavior(view, deaf));
  relayout(250);
  pump();
  EXPECT_TRUE(deaf->sizes.empty());
  EXPECT_EQ(c->sizes, (std::vector<int32_t>{400, 250}));
}

// The size notice marks the element's generated boxes as to be placed again; an element whose size
// stayed keeps them placed.
TEST_F(ControlHooks, ASizeChangeAsksForTheGeneratedBoxesAgain) {
  load_laid_out("<html><body><div id=a style='height:20px'></div><div id=b style='width:50px;height:20px'></div></body></html>",
                200, 100);
  html::element* a = by_id("a");
  html::element* b = by_id("b");
  a->flags2 |= html::element_flags::LAYOUT_PENDING;
  b->flags2 |= html::element_flags::LAYOUT_PENDING;
  doc->fit_into(view, {300, 100}, {300, 100});
  EXPECT_EQ(a->layout->box_width, 300);
  EXPECT_EQ(a->flags2 & html::element_flags::LAYOUT_PENDING, 0u);
  EXPECT_EQ(b->flags2 & html::element_flags::LAYOUT_PENDING, html::element_flags::LAYOUT_PENDING);
}

TEST_F(ControlHooks, TheHighlighterMarksOneElement) {
  load_laid_out("<html><body><div id=a style='height:20px'></div><div id=b style='height:20px'></div></body></html>", 200, 100);
  html::element *a = by_id("a"), *b = by_id("b");
  EXPECT_TRUE(view->highlight(a));
  EXPECT_EQ(view->highlighted_element().ptr(), a);
  EXPECT_TRUE(view->highlight(b));
  EXPECT_EQ(view->highlighted_element().ptr(), b);
  EXPECT_EQ(a->find_behavior(tool::chars("highlighter")), nullptr) << "the first one lost it";
  ASSERT_NE(b->find_behavior(tool::chars("highlighter")), nullptr);
  // An element of another view, or none, leaves nothing highlighted.
  tool::handle<html::element> stranger(new html::element(html::TAG_DIV));
  EXPECT_FALSE(view->highlight(stranger));
  EXPECT_FALSE(view->highlighted_element());
  EXPECT_EQ(b->find_behavior(tool::chars("highlighter")), nullptr);
  EXPECT_TRUE(view->highlight(a));
  EXPECT_FALSE(view->highlight(nullptr));
  EXPECT_FALSE(view->highlighted_element());
}

}  // namespace
}  // namespace view_test
