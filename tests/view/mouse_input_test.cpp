// Mouse input injected into a view over a small laid-out document: hover transitions with their
// enter/leave pairs, press and release with the click at the common ancestor, double and triple
// clicks, drag requests, the repeat and leave timers, the cursor, capture and the events root,
// and elements removed while their events run.
#include <map>
#include <string>

#include "dom/attribute_names.h"
#include "dom/element_state.h"
#include "dom/tag_table.h"
#include "fake_text_analysis.h"
#include "layout/ports/text_analysis.h"
#include "view/element_state_change.h"
#include "view/event_dispatch.h"
#include "view_fixture.h"

namespace view_test {
namespace {

using namespace html::state_bits;

// Cursors by element id, and whether the pointer is over the view's own window.
class mouse_view : public html::host_view {
 public:
  bool cursor_of(html::element* el, gool::point, int32_t& cursor) override {
    auto it = cursors.find(id_of(el));
    if (it == cursors.end()) return false;
    cursor = it->second;
    return true;
  }
  bool is_own_window_at(gool::point) override { return pointer_over_window; }

  static std::string id_of(html::element* el) {
    if (!el) return "-";
    tool::ustring id = el->attributes.find(html::ATTR_ID);
    return id.length() ? std::string(id().start, id().start + id.length()) : el->tag_name().c_str();
  }

  std::map<std::string, int32_t> cursors;
  bool pointer_over_window = true;
};

// Logs "name id" for the events an element sees while bubbling (moves, rechecks and previews
// left out) and answers the codes it is told to take.
class recorder : public html::ctl {
 public:
  recorder(std::string& log, std::string who) : log_(log), who_(std::move(who)) {}
  bool on_mouse(html::view*, html::element*, html::event_mouse* e) override {
    uint32_t type = e->type();
    if (e->is_sinking() || type == 2 || type == 0xFFE || type == 0xFFF) return false;
    if (!log_.empty()) log_ += ", ";
    log_ += name(type) + " " + who_;
    if (on_event) on_event(e);
    return takes.count(type) != 0;
  }
  static std::string name(uint32_t type) {
    switch (type) {
      case 0:
        return "enter";
      case 1:
        return "leave";
      case 3:
        return "up";
      case 4:
        return "down";
      case 5:
        return "dblclick";
      case 6:
        return "wheel";
      case 7:
        return "tick";
      case 8:
        return "idle";
      case 15:
        return "tripleclick";
      case 254:
        return "drag";
      case 255:
        return "click";
      default:
        return std::to_string(type);
    }
  }

  std::map<uint32_t, bool> takes;
  std::function<void(html::event_mouse*)> on_event;

 private:
  std::string& log_;
  std::string who_;
};

class MouseTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    mv = new mouse_view();
    replace_view(mv);
    window.size = {200, 200};
    load_laid_out(
        "<html style='margin:0'><body style='margin:0'>"
        "<div id=a style='width:100px;height:50px'>"
        "<div id=a1 style='width:40px;height:20px'></div><div id=a2 style='width:40px;height:20px'></div>"
        "</div><div id=b style='width:100px;height:50px'></div></body></html>",
        200, 200);
    for (const char* id : {"a", "a1", "a2", "b"}) watch(by_id(id), id);
  }
  recorder* watch(html::element* el, const char* who) {
    tool::handle<recorder> r(new recorder(log, who));
    r->next = el->behaviors;
    el->behaviors = r.ptr();
    recorders[who] = r.ptr();
    return r.ptr();
  }
  bool input(int type, uint32_t buttons, gool::point at) {
    return view->process_mouse_message(type, buttons, 0, at);
  }
  std::string take_log() {
    std::string s = log;
    log.clear();
    return s;
  }

  mouse_view* mv = nullptr;
  std::string log;
  std::map<std::string, recorder*> recorders;
};

constexpr int MOVE = 2, UP = 3, DOWN = 4, DCLICK = 5, WHEEL = 6;
constexpr gool::point IN_A1{5, 5}, IN_A2{5, 25}, IN_A{70, 10}, IN_B{5, 60};

TEST_F(MouseTest, HitTestFindsTheInnermostElement) {
  struct row {
    gool::point at;
    const char* id;
  } rows[] = {{IN_A1, "a1"}, {IN_A2, "a2"}, {IN_A, "a"}, {IN_B, "b"}, {{150, 10}, "body"}, {{150, 150}, "-"}};
  for (const row& r : rows) EXPECT_EQ(mouse_view::id_of(view->hit_test(r.at)), r.id) << r.id;
}

TEST_F(MouseTest, HoverMovesWithEnterAndLeavePairsUpToTheCommonAncestor) {
  struct row {
    gool::point to;
    const char* log;
  } rows[] = {
      {IN_A1, "enter a1, enter a"},  // first move: from nothing, the whole chain is entered
      {IN_A1, ""},
      {IN_A2, "leave a1, enter a2"},  // their common ancestor a sees nothing
      {IN_A, "leave a2"},
      {IN_B, "leave a, enter b"},
  };
  for (const row& r : rows) {
    input(MOVE, 0, r.to);
    EXPECT_EQ(take_log(), r.log) << r.to.x << "," << r.to.y;
  }
  EXPECT_EQ(view->hover_element(), by_id("b"));
  EXPECT_TRUE(by_id("b")->state & HOVER);
  EXPECT_FALSE(by_id("a")->state & HOVER);
  EXPECT_FALSE(by_id("a1")->state & HOVER);
}

TEST_F(MouseTest, ClickGoesToTheCommonAncestorOfPressAndRelease) {
  struct row {
    const char* what;
    gool::point down_at, up_at;
    uint32_t buttons;
    const char* up_taken_by;  // a recorder that handles the button up, or ""
    const char* click;        // who gets the click, or "" for none
  } rows[] = {
      {"same element", IN_A1, IN_A1, 1, "", "a1"},
      {"siblings: their parent", IN_A1, IN_A2, 1, "", "a"},
      {"across the tree: the body", IN_A1, IN_B, 1, "", "body"},
      {"right button: no click", IN_A1, IN_A1, 2, "", ""},
      {"handled button up: no click", IN_A1, IN_A1, 1, "a1", ""},
  };
  tool::handle<recorder> body(watch(view->document()->find_by_tag(html::TAG_BODY, false, true), "body"));
  for (const row& r : rows) {
    if (*r.up_taken_by) recorders[r.up_taken_by]->takes[3] = true;
    input(MOVE, 0, r.down_at);
    input(DOWN, r.buttons, r.down_at);
    input(MOVE, r.buttons, r.up_at);
    take_log();
    input(UP, r.buttons, r.up_at);
    std::string got = take_log();
    size_t k = got.find("click ");
    std::string click = k == std::string::npos ? "" : got.substr(k + 6, got.find(',', k) - k - 6);
    EXPECT_EQ(click, r.click) << r.what << ": " << got;
    EXPECT_EQ(view->pressed_element(), nullptr) << r.what;
    for (auto& [id, rec] : recorders) rec->takes.clear();
  }
}

TEST_F(MouseTest, PressSetsActiveUntilReleaseAndLeavingClearsHover) {
  html::element* a1 = by_id("a1");
  input(MOVE, 0, IN_A1);
  input(DOWN, 1, IN_A1);
  EXPECT_TRUE(a1->state & ACTIVE);
  EXPECT_TRUE(a1->state & html::PRESSED_STATE);
  EXPECT_TRUE(by_id("a")->state & ACTIVE);  // the whole path is active
  input(UP, 1, IN_A1);
  EXPECT_FALSE(a1->state & (ACTIVE | html::PRESSED_STATE));
  // A right press sets neither.
  input(DOWN, 2, IN_A1);
  EXPECT_FALSE(a1->state & (ACTIVE | html::PRESSED_STATE));
  input(UP, 2, IN_A1);
  take_log();
  // The leave poll finds another window under the pointer: the whole chain is left.
  mv->pointer_over_window = false;
  EXPECT_TRUE(view->on_mouse_timer(html::host_view::LEAVE_POLL_TIMER, 1));
  EXPECT_EQ(take_log(), "leave a1, leave a");
  EXPECT_EQ(view->hover_element(), nullptr);
  EXPECT_EQ(view->pointer_inside(), 0);
  EXPECT_FALSE(a1->state & HOVER);
  EXPECT_FALSE(by_id("a")->state & HOVER);
}

TEST_F(MouseTest, TripleClickFollowsADoubleClickCloseInTimeAndPlace) {
  struct row {
    const char* what;
    uint32_t wait_ms;
    gool::point third;
    bool triple_handled;
    const char* log;
  } rows[] = {
      {"in time and place", 100, IN_A1, false, "tripleclick a1, tripleclick a, down a1, down a"},
      {"a handled triple click is not a press", 100, IN_A1, true, "tripleclick a1, tripleclick a"},
      {"too late", 400, IN_A1, false, "down a1, down a"},
      {"too far", 100, {9, 5}, false, "down a1, down a"},
  };
  for (const row& r : rows) {
    recorders["a1"]->takes[15] = r.triple_handled;
    if (!r.triple_handled) recorders["a1"]->takes.erase(15);
    input(MOVE, 0, IN_A1);
    input(DOWN, 1, IN_A1);
    input(UP, 1, IN_A1);
    input(DCLICK, 1, IN_A1);
    input(UP, 1, IN_A1);
    clock.advance(r.wait_ms);
    take_log();
    input(MOVE, 0, r.third);
    input(DOWN, 1, r.third);
    EXPECT_EQ(take_log(), r.log) << r.what;
    input(UP, 1, r.third);
    clock.advance(1000);
  }
}

TEST_F(MouseTest, OneDragRequestOnceTheLeftButtonMovesBeyondThreePixels) {
  input(MOVE, 0, {10, 5});
  input(DOWN, 1, {10, 5});
  take_log();
  struct row {
    gool::point to;
    uint32_t buttons;
    const char* log;
  } rows[] = {
      {{13, 5}, 1, ""},  // three pixels: not yet
      {{14, 5}, 1, "drag a1, drag a"},
      {{30, 5}, 1, ""},  // once per press
  };
  for (const row& r : rows) {
    input(MOVE, r.buttons, r.to);
    EXPECT_EQ(take_log(), r.log) << r.to.x;
  }
  input(UP, 1, {30, 5});
  input(DOWN, 2, {30, 5});
  take_log();
  input(MOVE, 2, {38, 5});  // not the left button alone
  EXPECT_EQ(take_log(), "");
}

TEST_F(MouseTest, WheelDeltaAndButtonNumbers) {
  float delta = 0;
  uint32_t button = 0;
  recorders["a1"]->on_event = [&](html::event_mouse* e) {
    if (e->type() == 6) delta = e->wheel_delta();
    if (e->type() == 4) button = e->button();
  };
  input(MOVE, 0, IN_A1);
  input(WHEEL, 120, IN_A1);
  EXPECT_FLOAT_EQ(delta, 1.0f);
  EXPECT_EQ(view->last_mouse_buttons(), 0u);
  input(WHEEL, uint32_t(uint16_t(-240)), IN_A1);
  EXPECT_FLOAT_EQ(delta, -2.0f);
  input(DOWN, 0x4, IN_A1);
  EXPECT_EQ(button, 3u);
}

TEST_F(MouseTest, TicksRepeatWhileHandledAndTheIdleTickFollowsRest) {
  recorders["a1"]->takes[7] = true;
  input(MOVE, 0, IN_A1);
  input(DOWN, 1, IN_A1);
  take_log();
  EXPECT_TRUE(view->on_mouse_timer(html::host_view::FIRST_TICK_TIMER, 1));
  EXPECT_TRUE(view->on_mouse_timer(html::host_view::TICK_TIMER, 1));
  EXPECT_EQ(take_log(), "tick a1, tick a, tick a1, tick a");
  auto has_timer = [&](uint64_t key) {
    for (auto& t : view->timers())
      if (t->key == key && !t->for_element) return true;
    return false;
  };
  EXPECT_TRUE(has_timer(html::host_view::TICK_TIMER));
  input(UP, 1, IN_A1);
  EXPECT_FALSE(has_timer(html::host_view::TICK_TIMER));
  EXPECT_FALSE(has_timer(html::host_view::FIRST_TICK_TIMER));
  take_log();
  EXPECT_TRUE(view->on_mouse_timer(html::host_view::IDLE_TIMER, 1));
  EXPECT_EQ(take_log(), "idle a1, idle a");
  EXPECT_FALSE(view->on_mouse_timer(html::host_view::IDLE_TIMER, 2));  // other kinds are not ours
}

TEST_F(MouseTest, TheInnermostCursorWins) {
  struct row {
    std::map<std::string, int32_t> cursors;
    gool::point at;
    int32_t expected;
  } rows[] = {
      {{{"a", 3}, {"a1", 5}}, IN_A1, 5},
      {{{"a", 3}, {"a1", 5}}, IN_A2, 3},
      {{{"a1", 5}}, IN_B, 0},  // the arrow when nobody names one
  };
  for (const row& r : rows) {
    mv->cursors = r.cursors;
    input(MOVE, 0, r.at);
    EXPECT_EQ(view->window_cursor(), r.expected) << r.at.y;
  }
  // Wheel input leaves the cursor alone.
  mv->cursors = {{"b", 9}};
  input(WHEEL, 120, IN_B);
  EXPECT_EQ(view->window_cursor(), 0);
}

TEST_F(MouseTest, CaptureTakesEventsOutsideAndReleasesOnButtonUp) {
  html::element* a = by_id("a");
  input(MOVE, 0, IN_A1);
  take_log();
  // Not exclusive: inside the capture the element under the pointer, outside the capture itself.
  view->set_capture(a);
  EXPECT_EQ(view->hit_test(IN_B), a);
  input(MOVE, 0, IN_A2);
  EXPECT_EQ(take_log(), "leave a1, enter a2");
  input(MOVE, 0, IN_B);
  EXPECT_EQ(take_log(), "leave a2");  // b is not entered: the capture takes the pointer
  EXPECT_EQ(view->hover_element(), a);
  input(DOWN, 1, IN_B);
  EXPECT_EQ(take_log(), "down a");
  input(UP, 1, IN_B);
  EXPECT_EQ(view->capture(), nullptr);  // released by the button up
  input(MOVE, 0, IN_B);
  EXPECT_EQ(view->hover_element(), by_id("b"));
  take_log();
  // Exclusive: everything to the capture, even inside it; the element hovered before the capture
  // gets no leave.
  view->capture_strict(a);
  input(MOVE, 0, IN_A1);
  input(DOWN, 1, IN_A1);
  EXPECT_EQ(take_log(), "leave a, enter a, down a");
}

TEST_F(MouseTest, RemovedElementsAreDroppedCleanly) {
  html::element* a1 = by_id("a1");
  // The handler of the press removes its own element.
  recorders["a1"]->on_event = [&](html::event_mouse* e) {
    if (e->type() == 4) by_id("a")->remove_child(a1);
  };
  input(MOVE, 0, IN_A1);
  view->set_capture(a1);
  input(DOWN, 1, IN_A1);
  input(MOVE, 1, IN_A1);
  input(UP, 1, IN_A1);
  EXPECT_EQ(view->capture(), nullptr);
  EXPECT_EQ(view->pressed_element(), nullptr);
  // The parent of the removed element was hovered through it; moving away leaves it.
  input(MOVE, 0, IN_B);
  EXPECT_FALSE(by_id("a")->state & (HOVER | ACTIVE));
  EXPECT_EQ(view->hover_element(), by_id("b"));
  // A capture of an element that is gone is simply released.
  tool::handle<html::element> b(by_id("b"));
  view->set_capture(b);
  view->document()->find_by_tag(html::TAG_BODY, false, true)->remove_child(b);
  take_log();
  input(MOVE, 0, IN_A);
  EXPECT_EQ(view->capture(), nullptr);
  EXPECT_EQ(view->hover_element(), by_id("a"));
  view->popups().push(tool::weak_handle<html::element>(b.ptr()));
  view->hit_test(IN_A);
  EXPECT_TRUE(view->popups().is_empty());  // a popup that left the document leaves the list
}

TEST_F(MouseTest, EventsRootConfinesInteraction) {
  html::element* a = by_id("a");
  view->set_events_root(view->document());
  EXPECT_EQ(view->events_root(), nullptr);  // the document root itself means no confinement
  view->set_events_root(a);
  input(MOVE, 0, IN_B);
  input(DOWN, 1, IN_B);
  EXPECT_EQ(take_log(), "enter a, down a");
  input(UP, 1, IN_B);
  view->set_events_root(nullptr);
}

TEST_F(MouseTest, DisabledElementsPassEventsToTheirEnabledAncestor) {
  by_id("a")->state |= DISABLED;
  input(MOVE, 0, IN_A1);
  input(DOWN, 1, IN_A1);
  EXPECT_EQ(view->hover_element(), view->document()->find_by_tag(html::TAG_BODY, false, true));
  EXPECT_EQ(take_log(), "");
  EXPECT_FALSE(by_id("a1")->state & HOVER);
}

// The pointer over the text of an inline element in a line hovers that element.
class TextHoverTest : public ViewTest {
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

TEST_F(TextHoverTest, HoverReachesAnInlineElementOfALine) {
  window.size = {300, 100};
  load_laid_out(
      "<html style='margin:0'><body style='margin:0'>"
      "<p id=p style='margin:0;font-size:20px'>ab <a id=a>cd</a> ef</p></body></html>",
      300, 100);
  view->process_mouse_message(MOVE, 0, 0, gool::point(35, 10));  // over "c": 10px a character
  EXPECT_EQ(view->hover_element(), by_id("a"));
  EXPECT_TRUE(by_id("a")->state & HOVER);
  view->process_mouse_message(MOVE, 0, 0, gool::point(5, 10));  // over the paragraph's own text
  EXPECT_EQ(view->hover_element(), by_id("p"));
  EXPECT_FALSE(by_id("a")->state & HOVER);
}

}  // namespace
}  // namespace view_test
