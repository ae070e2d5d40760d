// Element state changes: exclusive pairs, restyles only where matched rules follow the changed
// bits, "current" among siblings, disabling with its notification of the subtree, the controls'
// say over "checked"; and the element walkers with their filters.
#include <algorithm>
#include <string>
#include <vector>

#include "dom/attribute_names.h"
#include "dom/element_state.h"
#include "dom/tag_table.h"
#include "view/element_state_change.h"
#include "view/element_walker.h"
#include "layout_fixture.h"
#include "view_fixture.h"

namespace view_test {
namespace {

using namespace html::state_bits;

// Narrows the id one UTF-16 unit at a time, so only ASCII ids come back intact; the markup here
// uses no others.
std::string id_of(html::element* el) {
  tool::ustring id = el->attributes.find(html::ATTR_ID);
  return std::string(id().start, id().start + id.length());
}

// Logs "id:code/reason" for the behavior events its element receives; may take state requests.
class state_ctl : public html::ctl {
 public:
  explicit state_ctl(std::vector<std::string>& log) : log_(log) {}
  // Returns false so that logging an event never takes it, and the elements after this one still
  // get it.
  bool on_event(html::view*, html::element* el, html::event_behavior* e) override {
    log_.push_back(id_of(el) + ":" + std::to_string(e->code) + "/" + std::to_string(e->reason()));
    return false;
  }
  // Logs the element the request is about, not the one that owns the control: the control on
  // "list" writes "request x1 set". Returning true takes the request over, and since bits and the
  // element stay untouched here, the state is not changed.
  bool on_state_request(html::view*, html::element* el, uint64_t& bits, bool set) override {
    if (!takes_checked || !(bits & CHECKED)) return false;
    log_.push_back("request " + id_of(el) + (set ? " set" : " clear"));
    return true;
  }
  bool on_exchange(html::view*, html::element*, html::event_exchange*) override { return takes_exchange; }
  bool takes_checked = false;
  bool takes_exchange = false;

 private:
  // Shared by the controls of all elements of a test, so the order of its lines is the order of
  // delivery across elements.
  std::vector<std::string>& log_;
};

class ElementStateTest : public ViewTest {
 protected:
  // The open p tags close each other, which makes x1, x2 and x3 siblings. Body has a tabindex but
  // no control, so it can take the focus without showing up in the log.
  void SetUp() override {
    ViewTest::SetUp();
    load(
        "<html><body tabindex=0><div id=list><p id=x1 tabindex=0><p id=x2><p id=x3></div>"
        "<div id=box><div id=inner><span id=deep tabindex=0></span></div><div id=inner2></div></div></body></html>");
    for (const char* id : {"list", "x1", "x2", "x3", "box", "inner", "deep", "inner2"}) {
      tool::handle<state_ctl> c(new state_ctl(log));
      by_id(id)->behaviors = c.ptr();
    }
  }
  // A running total over the view's life: tests read it before and after a call and compare the
  // difference.
  uint64_t restyles() { return view->updates().counts.restyles; }
  void show_with_fixture_styles() {
    doc->used_style = doc->computed_style = layout_fixture::style_for(html::TAG_HTML, u"");
    layout_fixture::apply_styles(doc);
  }
  std::vector<std::string> log;
};

TEST_F(ElementStateTest, SettingRestylesOnlyWhatFollowsTheChangedBits) {
  struct row {
    const char* what;
    // depends_on goes into used_states, the bits that the element's matched rules look at; before
    // is written straight into the state word.
    html::element_state before, depends_on, set;
    html::element_state after;
    uint64_t restyles;
  } rows[] = {
      {"rules follow hover", 0, HOVER, HOVER, HOVER, 1},
      {"rules follow nothing", 0, 0, HOVER, HOVER, 0},
      {"rules follow another state", 0, FOCUS, HOVER, HOVER, 0},
      {"one requested bit already set stops the request", HOVER, HOVER, HOVER | HOVER_TOP, HOVER, 0},
      {"checked drops unchecked; rules on unchecked see it", UNCHECKED, UNCHECKED, CHECKED, CHECKED, 1},
      {"expanded drops collapsed", COLLAPSED, 0, EXPANDED, EXPANDED, 0},
  };
  // Each row reuses x2, so both words are overwritten first and nothing carries over from the row
  // before.
  for (const row& r : rows) {
    html::element* el = by_id("x2");
    el->state = r.before;
    el->used_states = r.depends_on;
    uint64_t before = restyles();
    // The call reports true even for the row that changes nothing, HOVER | HOVER_TOP asked of an
    // element that has HOVER already. Its result therefore can't tell whether the state changed.
    EXPECT_TRUE(html::set_element_state(view, el, r.set)) << r.what;
    EXPECT_EQ(el->state & html::CHANGEABLE_STATES, r.after) << r.what;
    // In the "checked" row the request names only CHECKED, yet UNCHECKED is dropped along with it.
    // The rules follow UNCHECKED, so the restyle comes from the bit the caller never named.
    EXPECT_EQ(restyles() - before, r.restyles) << r.what;
  }
}

TEST_F(ElementStateTest, ClearingKeepsThePairsApart) {
  struct row {
    const char* what;
    html::element_state before, clear, after;
  } rows[] = {
      {"cleared expanded sets collapsed", EXPANDED, EXPANDED, COLLAPSED},
      {"cleared collapsed sets expanded", COLLAPSED, COLLAPSED, EXPANDED},
      {"both named: neither", EXPANDED, EXPANDED | COLLAPSED, 0},
      {"a bit that is not set: nothing", HOVER, ACTIVE, HOVER},
      {"several at once", HOVER | ACTIVE | HOVER_LEFT, HOVER | ACTIVE | HOVER_LEFT, 0},
  };
  // The same table must hold for an element outside the document: keeping the pairs apart does not
  // depend on the element having siblings or a parent.
  for (bool attached : {true, false}) {
    for (const row& r : rows) {
      // The handle owns the new element in the detached case and frees it at the end of the turn.
      tool::handle<html::element> el(attached ? by_id("x3") : new html::element(html::TAG_DIV));
      el->state = r.before;
      html::clear_element_state(view, el, r.clear);
      EXPECT_EQ(el->state & html::CHANGEABLE_STATES, r.after) << r.what << (attached ? "" : " (detached)");
    }
  }
  // Only the rules that follow a cleared bit restyle.
  html::element* el = by_id("x3");
  // Assigns the whole word, which also drops what the last row of the table left on x3.
  el->state = HOVER | ACTIVE;
  el->used_states = ACTIVE;
  uint64_t before = restyles();
  html::clear_element_state(view, el, HOVER);
  EXPECT_EQ(restyles(), before);
  html::clear_element_state(view, el, ACTIVE);
  // Counted over both calls: clearing HOVER added 0 and clearing ACTIVE added 1.
  EXPECT_EQ(restyles(), before + 1);
}

TEST_F(ElementStateTest, CurrentIsExclusiveAmongSiblingsAndAnnounced) {
  // Written past the setter so that two siblings are current at once, one before x2 and one after
  // it. Setting x2 must clear both, not just the first one it meets.
  by_id("x1")->state |= CURRENT;
  by_id("x3")->state |= CURRENT;
  html::set_element_state(view, by_id("x2"), CURRENT);
  EXPECT_FALSE(by_id("x1")->state & CURRENT);
  EXPECT_TRUE(by_id("x2")->state & CURRENT);
  EXPECT_FALSE(by_id("x3")->state & CURRENT);
  // Emptied after the state change and before the pump, so a line found below proves that the
  // announcement is posted and not sent from within the setter.
  log.clear();
  pump();
  EXPECT_NE(std::find(log.begin(), log.end(), "x2:29/0"), log.end());
}

TEST_F(ElementStateTest, DisablingMovesTheFocusOutAndTellsTheSubtreeInOrder) {
  show_with_fixture_styles();  // shown, so that it can take the focus
  view->set_focus(by_id("deep"));
  pump();  // not laid out yet: the focus moves from the posted calls
  log.clear();
  // The focused element is two levels below the disabled one; disabling an ancestor is enough to
  // cost it the focus.
  html::set_element_state(view, by_id("box"), DISABLED);
  EXPECT_EQ(view->focus_element(), by_id("deep"));  // later, from the pump
  pump();
  // Body is the ancestor of box that has a tabindex. The focus goes there and not to x1, which
  // could take it too but lies in another branch.
  EXPECT_EQ(view->focus_element(), view->document()->find_by_tag(html::TAG_BODY, false, true));
  // Box comes first and its descendants follow in document order. The part after the slash is the
  // reason: 1 when disabled, 0 when enabled again.
  std::vector<std::string> expected{"box:18/1", "inner:18/1", "deep:18/1", "inner2:18/1"};
  EXPECT_EQ(log, expected);
  log.clear();
  html::clear_element_state(view, by_id("box"), DISABLED);
  pump();
  expected = {"box:18/0", "inner:18/0", "deep:18/0", "inner2:18/0"};
  EXPECT_EQ(log, expected);
}

TEST_F(ElementStateTest, OutsideEntriesRouteFocusAndLetControlsTakeChecked) {
  html::element* x1 = by_id("x1");
  show_with_fixture_styles();  // shown, so that it can take the focus
  // Asking for FOCUS does not just set the bit: the request goes through the view, which is why
  // the pump must run before the focus is checked.
  EXPECT_TRUE(html::set_state_flags(x1, FOCUS, view));
  pump();  // not laid out yet: the focus moves from the posted calls
  EXPECT_EQ(view->focus_element(), x1);
  EXPECT_TRUE(x1->state & FOCUS);  // through the view's focus change and its focus event
  // A control of an ancestor takes "checked" over; other states never ask it.
  static_cast<state_ctl*>(by_id("list")->behaviors.ptr())->takes_checked = true;
  log.clear();
  // True means the request was dealt with, not that the bit is set: the control on the parent
  // "list" took it and left the word alone.
  EXPECT_TRUE(html::set_state_flags(x1, CHECKED, view));
  EXPECT_FALSE(x1->state & CHECKED);
  EXPECT_TRUE(html::set_state_flags(x1, EXPANDED, view));
  EXPECT_TRUE(x1->state & EXPANDED);
  std::vector<std::string> expected{"request x1 set"};
  EXPECT_EQ(log, expected);
  // Without a view only the word changes.
  EXPECT_FALSE(html::set_state_flags(x1, CHECKED, nullptr));
  EXPECT_TRUE(x1->state & CHECKED);
}

TEST_F(ElementStateTest, DragOverFollowsTheTakenEnterUntilLeaveOrCancel) {
  html::element* el = by_id("inner");
  // Makes a new record for each offer, so nothing an earlier delivery wrote into one reaches the
  // next.
  auto offer = [&](uint32_t code) {
    tool::handle<html::event_exchange> e(new html::event_exchange(el, code, 0, nullptr, {0, 0}, nullptr));
    return view->offer_exchange(el, e);
  };
  EXPECT_FALSE(offer(0));  // nobody takes the enter: no drag-over
  EXPECT_FALSE(el->state & DRAG_OVER);
  static_cast<state_ctl*>(el->behaviors.ptr())->takes_exchange = true;
  // The control takes this one as well, so the result is true, yet the bit stays clear because of
  // the phase.
  EXPECT_TRUE(offer(html::SINKING | 0));
  EXPECT_FALSE(el->state & DRAG_OVER);  // only the bubbling enter counts
  struct row {
    uint32_t code;
    bool over_after;
  } rows[] = {{0, true}, {1, false}, {0, true}, {6, false}, {0, true}, {html::SINKING | 1, false}};
  // The rows depend on their order: each enter sets the bit again so that the code after it has
  // something to clear. 0 sets, 1 clears, 0 sets, 6 clears, 0 sets, and SINKING | 1 clears, so the
  // end counts while sinking although the enter does not.
  for (const row& r : rows) {
    offer(r.code);
    EXPECT_EQ((el->state & DRAG_OVER) != 0, r.over_after) << r.code;
  }
}

TEST_F(ElementStateTest, WalkersVisitInDocumentOrderWithTheirFilters) {
  auto walk = [&](html::element_walker w) {
    std::string out;
    for (tool::handle<html::element> e; w.next(e);) out += (out.empty() ? "" : " ") + id_of(e);
    return out;
  };
  auto is = [](const char* id) { return [id](html::host_view*, html::element* e) { return id_of(e) == id; }; };
  auto is_not = [](const char* id) {
    return [id](html::host_view*, html::element* e) { return id_of(e) != id; };
  };
  html::element* box = by_id("box");
  struct row {
    const char* what;
    // After the root come a filter that must return true for an element to be yielded, a filter
    // that cuts off the whole subtree when it returns true, and a flag that keeps the walk out of
    // the children of yielded elements. An empty {} filters nothing.
    html::element_walker walker;
    const char* order;
  } rows[] = {
      {"all descendants, never the root", html::element_walker(view, box), "inner deep inner2"},
      {"pruned: the subtree goes", html::element_walker(view, box, {}, is("inner")), "inner2"},
      {"rejected: its children stay", html::element_walker(view, box, is_not("inner")), "deep inner2"},
      {"skip children of yielded ones", html::element_walker(view, box, {}, {}, true), "inner inner2"},
      {"skip children, the rejected still opened", html::element_walker(view, box, is_not("inner"), {}, true),
       "deep inner2"},
      {"a leaf yields nothing", html::element_walker(view, by_id("deep")), ""},
  };
  for (row& r : rows) EXPECT_EQ(walk(r.walker), r.order) << r.what;
  // The mirrored order and the edges of the subtree.
  std::string back;
  // Not the plain reverse of document order, which would be "inner2 deep inner": siblings run
  // backwards, but a parent still comes before its children.
  for (html::element* e = box->last_element_child(); e; e = html::previous_in_subtree(e, box))
    back += id_of(e) + " ";
  EXPECT_EQ(back, "inner2 inner deep ");
  EXPECT_EQ(by_id("inner2")->next_after_subtree(box), nullptr);
  // "list" comes before box in the document, but the search ends at the given root and does not
  // step out to it.
  EXPECT_EQ(html::previous_after_subtree(by_id("inner"), box), nullptr);
}

TEST_F(ElementStateTest, CaptionRoleCountsUnlessAMouseControlComesFirst) {
  html::element* box = by_id("box");
  box->attributes.set(html::ATTR_ROLE, tool::ustring(u"window-caption"));
  // Without mouse events in their masks, the controls on the way from deep up to box do not hide
  // its caption role.
  by_id("inner")->behaviors->subscription_mask = html::HANDLE_BEHAVIOR_EVENT;
  by_id("deep")->behaviors->subscription_mask = html::HANDLE_BEHAVIOR_EVENT;
  EXPECT_TRUE(html::is_window_caption(by_id("deep")));
  // Now inner, met before box on the way up, wants the mouse itself, so deep no longer counts as
  // caption.
  by_id("inner")->behaviors->subscription_mask = html::HANDLE_MOUSE;
  EXPECT_FALSE(html::is_window_caption(by_id("deep")));
  EXPECT_FALSE(html::is_window_caption(by_id("x1")));
}

}  // namespace
}  // namespace view_test
