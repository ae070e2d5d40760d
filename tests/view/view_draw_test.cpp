// Drawing and sizing a view: the first draw shows the view, overlays of other views are dropped,
// the client size reaches the media variables, and dragging an edge keeps the aspect ratio.
#include <cmath>
#include <limits>

#include "dom/tag_table.h"
#include "paint/element_painter.h"
#include "style/cascade/style.h"
#include "support/recording_graphics.h"
#include "view_fixture.h"

namespace view_test {
namespace {

// A view with an aspect ratio and a count of its shown-state changes.
class sized_view : public html::host_view {
 public:
  // Read from a field rather than fixed, so a test can give the same view another ratio for each
  // row.
  float aspect_ratio() override { return ratio; }
  void on_shown_state_changed(bool) override { ++shown_changes; }
  // What the surface tells the painting of an element with a host-drawn background.
  bool draw_background_hook(html::element*, gool::graphics* g, gool::point) override {
    // Without a resolution source seen_dpi keeps its earlier value, so a missing source shows up
    // as a failed comparison in the test and not as a crash.
    if (g->resolution_source) seen_dpi = g->resolution_source->resolution();
    seen_document = g->current_document;
    return false;
  }
  // Infinity means no ratio to keep: with it on_sizing returns false and leaves the rectangle as
  // it was, as the last row of the edge test checks.
  float ratio = std::numeric_limits<float>::infinity();
  int shown_changes = 0;
  gool::size seen_dpi{0, 0};
  html::element* seen_document = nullptr;
};

class ViewDrawTest : public ViewTest {
 protected:
  // The base makes the fake window and a plain view, which is then swapped before load, because
  // load parses into and sets the document on whatever view is current. The plain pointer sized
  // only gives access to the derived fields; the view handle is what holds the object.
  void SetUp() override {
    ViewTest::SetUp();
    sized = new sized_view();
    replace_view(sized);
    load("<html><body><div id=a>x</div></body></html>");
  }
  sized_view* sized = nullptr;
};

TEST_F(ViewDrawTest, FirstDrawShowsTheViewOnceAndDropsForeignOverlays) {
  tool::handle<test_support::recording_graphics> g(new test_support::recording_graphics());
  tool::handle<html::host_view> other(new html::host_view());
  tool::handle<html::element> foreign(new html::element(html::TAG_DIV));
  // One overlay belongs to no document of this view and the other is an element of its document.
  // Only the second may be left after drawing.
  view->overlays().push(tool::handle<html::element>(foreign.ptr()));
  view->overlays().push(tool::handle<html::element>(by_id("a")));
  view->invalidate({1, 1, 5, 5});
  view->draw(g.ptr(), nullptr, true);
  // The second draw finds the view already shown, so the count of shown-state changes must stay at
  // 1.
  view->draw(g.ptr(), nullptr, true);
  EXPECT_EQ(sized->shown_changes, 1);
  EXPECT_EQ(view->shown_state(), 1);
  EXPECT_TRUE(view->dirty_area().empty());
  ASSERT_EQ(view->overlays().length(), 1);
  EXPECT_EQ(view->overlays()[0].ptr(), by_id("a"));
  // Without a surface nothing is drawn, and the dirty area is emptied all the same.
  view->invalidate({1, 1, 5, 5});
  view->draw(nullptr, nullptr, true);
  EXPECT_TRUE(view->dirty_area().empty());
}

TEST_F(ViewDrawTest, SurfaceTakesTheViewsResolutionWhileItDraws) {
  load_laid_out(
      "<html style='margin:0'><body style='margin:0'><div id=a style='width:10px;height:10px'></div>"
      "</body></html>",
      100, 100);
  // The checks below read what draw_background_hook stored, so the element has to be one whose
  // background the host draws. Its fixed size of 10 x 10 gives it a box to paint.
  by_id("a")->flags |= html::FLAG_HOST_BACKGROUND;
  view->window()->set_resolution({144, 144});
  tool::handle<test_support::recording_graphics> g(new test_support::recording_graphics());
  view->draw(g.ptr(), nullptr, false);
  EXPECT_EQ(sized->seen_dpi, gool::size(144, 144));
  EXPECT_EQ(sized->seen_document, doc.ptr());
  EXPECT_EQ(g->resolution_source, nullptr);  // restored afterwards
  EXPECT_EQ(g->current_document, nullptr);
}

TEST_F(ViewDrawTest, WindowPaintsThroughTheView) {
  tool::handle<test_support::recording_graphics> g(new test_support::recording_graphics());
  // Leaves work in the queue on purpose, so that the empty queue after the draw proves that
  // painting ran it.
  view->queue_element_update(by_id("a"), html::UPDATE_RELAYOUT);
  view->window()->draw(g.ptr(), {0, 0, 10, 10});
  EXPECT_EQ(sized->shown_changes, 1);
  EXPECT_TRUE(view->updates().is_empty());  // the update pass ran before painting
  view->window()->surface_lost();
}

TEST_F(ViewDrawTest, ClientSizeReachesMediaVariablesUnlessEmpty) {
  view->window()->set_resolution({192, 192});
  struct row {
    int w, h;
    int32_t media_w, media_h;  // device-independent pixels
  } rows[] = {{400, 300, 200, 150}, {0, 300, 200, 150}, {640, 0, 200, 150}, {800, 600, 400, 300}};
  // All rows share one view, so their order matters. At 192 dpi two pixels make one
  // device-independent pixel: 400 x 300 becomes 200 x 150. The next two rows have an empty side
  // and must leave 200 x 150 in place, although client_size does take the new numbers; 640 x 0
  // does not even update the width.
  for (const row& r : rows) {
    view->on_size(r.w, r.h);
    EXPECT_EQ(view->client_size(), gool::size(r.w, r.h));
    const html::media_variables& vars = view->media_vars();
    tool::value w, h;
    ASSERT_TRUE(vars.find(tool::ustring(u"width"), w));
    ASSERT_TRUE(vars.find(tool::ustring(u"height"), h));
    // Lengths are held in thousandths, so 200 pixels are compared as 200000.
    EXPECT_EQ(w, tool::value::make_thousandths(r.media_w * 1000, tool::px)) << r.w;
    EXPECT_EQ(h, tool::value::make_thousandths(r.media_h * 1000, tool::px)) << r.h;
  }
}

TEST_F(ViewDrawTest, DraggingAnEdgeKeepsTheAspectRatio) {
  // With ratio 2, edges 2 and 8 keep the height: 100 high needs 200 wide, and the 50 missing from
  // 150 are split, 25 to the left and 25 to the right. Edge 6 keeps the width: 300 wide needs 150
  // high, 25 more at the top and at the bottom. Edge 3 grows whichever side is short, to the right
  // or downwards, and edge 7 grows upwards, to a top of -50. A ratio of 0.1 changes nothing.
  struct row {
    float ratio;
    int edge;
    gool::rect in;
    bool changed;
    gool::rect out;
  } rows[] = {
      {2.0f, 2, {0, 0, 150, 100}, true, {-25, 0, 175, 100}},
      {2.0f, 8, {0, 0, 150, 100}, true, {-25, 0, 175, 100}},
      {2.0f, 6, {0, 0, 300, 100}, true, {0, -25, 300, 125}},
      {2.0f, 3, {0, 0, 300, 100}, true, {0, 0, 300, 150}},
      {2.0f, 3, {0, 0, 100, 100}, true, {0, 0, 200, 100}},
      {2.0f, 7, {0, 0, 300, 100}, true, {0, -50, 300, 100}},
      {0.1f, 2, {0, 0, 150, 100}, false, {0, 0, 150, 100}},
      {std::numeric_limits<float>::infinity(), 2, {0, 0, 150, 100}, false, {0, 0, 150, 100}},
  };
  for (const row& r : rows) {
    sized->ratio = r.ratio;
    // on_sizing writes its result into the rectangle it is given, so each row works on a copy.
    gool::rect rc = r.in;
    EXPECT_EQ(view->on_sizing(r.edge, rc), r.changed) << r.ratio << " edge " << r.edge;
    EXPECT_EQ(rc.left, r.out.left);
    EXPECT_EQ(rc.top, r.out.top);
    EXPECT_EQ(rc.right, r.out.right);
    EXPECT_EQ(rc.bottom, r.out.bottom);
  }
}

TEST_F(ViewDrawTest, DefaultStyleFollowsTheViewDirection) {
  struct row {
    int32_t direction;
    bool rtl;
  } rows[] = {{255, false}, {0, false}, {1, true}};
  for (const row& r : rows) {
    // Each row needs a new view, since the default style is made once and would keep the direction
    // of the first row. The direction 255 must give the same result as 0.
    tool::handle<html::host_view> v(new html::host_view());
    html::view_params p;
    p.direction = r.direction;
    v->init(p);
    auto* s = tool::type_cast<html::style>(v->default_style());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->direction == 1, r.rtl);
    EXPECT_EQ(s->font_family, tool::ustring(u"Verdana"));
    EXPECT_EQ(v->default_style(), s);  // made once
  }
}

}  // namespace
}  // namespace view_test

namespace view_test {
namespace {

TEST_F(ViewDrawTest, PopupElementWithoutLayoutDrawsNothing) {
  tool::handle<test_support::recording_graphics> g(new test_support::recording_graphics());
  tool::handle<html::element> loose(new html::element(html::TAG_DIV));
  // The context carries a width, so the refusal below comes from the missing layout and not from a
  // lack of popup data.
  loose->airborn = new html::airborn_ctx();
  loose->airborn->width = 120;  // not applied: there is no box to size
  EXPECT_FALSE(view->window()->draw_popup_element(g.ptr(), loose.ptr()));
  EXPECT_FALSE(view->window()->draw_popup_element(g.ptr(), nullptr));
  EXPECT_TRUE(g->log.empty());
}

}  // namespace
}  // namespace view_test
