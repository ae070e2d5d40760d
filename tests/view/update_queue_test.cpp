// Queued element updates merge into one pass per frame; event scopes apply them once, at the
// outermost close; update scopes report a series of child changes once.
#include "view_fixture.h"

namespace view_test {
namespace {

class UpdateQueueTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    load("<html><body><div id=a><div id=b><p id=c>x</p></div></div><p id=d>y</p></body></html>");
  }
  html::update_queue& q() { return view->updates(); }
};

TEST_F(UpdateQueueTest, OneEntryPerElementKeepsTheLargestKind) {
  struct row {
    std::vector<int> kinds;
    int32_t kept;
  } rows[] = {{{1, 4, 2}, 4}, {{3, 1}, 3}, {{5, 2}, 5}, {{0}, -1}, {{9}, 1}};
  for (const row& r : rows) {
    q().queue.clear();
    for (int k : r.kinds) view->queue_element_update(by_id("c"), k);
    if (r.kept < 0) {
      EXPECT_TRUE(q().queue.is_empty());
      continue;
    }
    ASSERT_EQ(q().queue.length(), 1);
    EXPECT_EQ(q().queue[0].kind, r.kept);
  }
}

TEST_F(UpdateQueueTest, QueuedRelayoutsMergeIntoOnePass) {
  auto before = q().counts;
  for (const char* id : {"c", "b", "a", "d", "c"})
    view->queue_element_update(by_id(id), html::UPDATE_RELAYOUT);
  EXPECT_GT(window.wakes.load(), 0);
  view->process_update_queue();
  EXPECT_EQ(q().counts.passes - before.passes, 1u);
  // Every walk ends at the document, which is measured once.
  EXPECT_EQ(q().counts.relayouts - before.relayouts, 1u);
  EXPECT_TRUE(q().is_empty());
}

TEST_F(UpdateQueueTest, RestylesOfOneSubtreeRunOnceFromTheOutermostElement) {
  auto before = q().counts;
  for (const char* id : {"c", "b", "a", "c"}) view->add_to_update_queue(by_id(id));
  pump();
  EXPECT_EQ(q().counts.restyles - before.restyles, 1u);
  pump();
  EXPECT_EQ(q().counts.restyles - before.restyles, 1u);
}

// The restyle drops the layout of what it restyles: the view repaints, which lays it out again,
// so that neither the window nor the hit tests of the next press keep to the old boxes.
TEST_F(UpdateQueueTest, ARestyleOfThePumpRepaintsTheView) {
  pump();
  int before = window.updates.load();
  view->add_to_update_queue(by_id("a"));
  pump();
  EXPECT_GT(window.updates.load(), before);
}

TEST_F(UpdateQueueTest, ElementsOutsideTheDocumentAreNotQueued) {
  tool::handle<html::element> loose(by_id("d"));
  loose->detach(0, nullptr);
  view->queue_element_update(loose.ptr(), html::UPDATE_RELAYOUT);
  view->queue_element_update(nullptr, html::UPDATE_RELAYOUT);
  EXPECT_TRUE(q().queue.is_empty());
}

TEST_F(UpdateQueueTest, EventScopesApplyUpdatesAtTheOutermostOrForcedClose) {
  struct row {
    bool inner_force;
    bool outer_no_flush;
    uint64_t passes_after_inner, passes_after_outer;
  } rows[] = {{false, false, 0, 1}, {true, false, 1, 2}, {false, true, 0, 0}};
  for (const row& r : rows) {
    uint64_t start = q().counts.passes;
    {
      html::host_view::event_scope outer(view.ptr(), nullptr, r.outer_no_flush, false);
      {
        html::host_view::event_scope inner(view.ptr(), nullptr, false, r.inner_force);
        view->queue_element_update(by_id("c"), html::UPDATE_MEASURE);
        EXPECT_EQ(html::host_view::current(), view.ptr());
      }
      EXPECT_EQ(q().counts.passes - start, r.passes_after_inner);
      if (r.inner_force) view->queue_element_update(by_id("c"), html::UPDATE_MEASURE);
    }
    EXPECT_EQ(q().counts.passes - start, r.passes_after_outer);
    q().queue.clear();
  }
  EXPECT_EQ(html::host_view::current(), nullptr);
}

TEST_F(UpdateQueueTest, UpdateScopesReportChildChangesOnceAtTheOutermost) {
  html::element* a = by_id("a");
  html::element* b = by_id("b");
  EXPECT_TRUE(view->push_update_scope(a));
  EXPECT_FALSE(view->push_update_scope(a));  // already on top: the caller does not pop
  EXPECT_FALSE(view->mark_update_scope(a, 1));
  EXPECT_TRUE(view->push_update_scope(b));
  EXPECT_TRUE(view->mark_update_scope(a, 1));  // not on top: the caller reports itself
  EXPECT_FALSE(view->mark_update_scope(b, 2));
  view->pop_update_scope();  // b, inside a scope with changes: it only drops its layout
  EXPECT_EQ(view->posted_count(), 0);
  EXPECT_TRUE(q().queue.is_empty());
  view->pop_update_scope();
  EXPECT_EQ(view->posted_count(), 1);  // one "contentchange" for a
  ASSERT_EQ(q().queue.length(), 1);
  EXPECT_EQ(q().queue[0].el.ptr(), a);
  EXPECT_EQ(q().queue[0].kind, html::UPDATE_RELAYOUT);
}

TEST_F(UpdateQueueTest, ScrollRequestsOfDeadElementsAreDropped) {
  {
    tool::handle<html::element> gone(by_id("d"));
    view->request_scroll(gone.ptr(), 1, 3);
    view->request_scroll(gone.ptr(), 0, 0);  // one entry per element
    ASSERT_EQ(q().scrolls.length(), 1);
    EXPECT_EQ(q().scrolls[0].kind, 0);
    EXPECT_EQ(q().scrolls[0].option, 0);
    gone->detach(0, nullptr);
  }
  window.invalidated.clear();
  view->process_update_queue();
  EXPECT_TRUE(q().scrolls.is_empty());
  EXPECT_TRUE(window.invalidated.empty());
}

}  // namespace
}  // namespace view_test
