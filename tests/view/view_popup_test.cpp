// Popups shown from the view: the window asked for, where it goes, the states and attributes of
// the popup and its anchor, the events, and the rules that close popups.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/symbol_table.h"
#include "dom/element_state.h"
#include "view/event.h"
#include "support/dom_fakes.h"
#include "view_fixture.h"

namespace view_test {
namespace {

using namespace html::state_bits;

std::string popup_narrow(const tool::ustring& s) {
  std::string r;
  for (char16_t c : s()) r += char(c);
  return r;
}

// A view that logs the popup events it sees, with the id of their target.
class popup_logging_view : public html::host_view {
 public:
  explicit popup_logging_view(std::vector<std::string>& log) : log_(log) {}
  bool on_event(html::view*, html::element*, html::event_behavior* e) override {
    std::string name = popup_narrow(e->full_name());
    if (name.rfind("popup", 0) == 0 && !e->is_sinking()) {
      tool::ustring id;
      if (e->target) e->target->attributes.get(tool::intern_symbol("id"), id);
      log_.push_back(name + " " + popup_narrow(id));
    }
    return false;
  }

 private:
  std::vector<std::string>& log_;
};

class PopupTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    replace_view(new popup_logging_view(log));
    window.view = view->window();
    window.origin = {10, 20};
    load_laid_out(
        "<html style='margin:0'><body style='margin:0'>"
        "<div id=anchor style='width:100px;height:20px'></div>"
        "<div id=field tabindex=0 style='width:100px;height:20px'></div>"
        "<div id=menu style='width:80px;height:30px'><div id=item tabindex=0 style='width:80px;height:10px'></div></div>"
        "<div id=sub style='width:60px;height:40px'></div>"
        "</body></html>",
        400, 300);
  }
  void TearDown() override {
    window.view = nullptr;
    ViewTest::TearDown();
  }
  std::string attribute(html::element* el, const char* name) {
    tool::ustring v;
    el->attributes.get(tool::intern_symbol(name), v);
    return popup_narrow(v);
  }

  std::vector<std::string> log;
};

TEST_F(PopupTest, ShowingOpensAPlacedWindowAndMarksBothElements) {
  html::element *menu = by_id("menu"), *anchor = by_id("anchor");
  ASSERT_TRUE(view->show_popup(menu, anchor, 2, 2, nullptr, 1));
  ASSERT_EQ(window.popups.size(), 1u);
  EXPECT_EQ(window.popups[0].el, menu);
  EXPECT_EQ(window.popups[0].kind, 1);
  // Below the anchor's box, which is at the view's origin on the screen.
  gool::rect r = window.popups[0].screen;
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.width(), 80);
  EXPECT_EQ(r.height(), 30);
  EXPECT_TRUE(menu->state & POPUP);
  EXPECT_TRUE(anchor->state & OWNS_POPUP);
  EXPECT_TRUE(view->is_shown_popup(menu));
  EXPECT_EQ(view->find_popup_owner(menu), anchor);
  EXPECT_EQ(view->find_popup_of_owner(anchor), menu);
  // Hit tests and input find the element where its window is.
  EXPECT_EQ(menu->border_box(view.ptr(), 4).origin(), (gool::point{0, 20}));
  EXPECT_EQ(attribute(menu, "hpos"), "at-left");
  EXPECT_EQ(attribute(menu, "vpos"), "at-bottom");
  EXPECT_EQ(attribute(menu, "popup-attachment"), "bottom-left");
  // "popupready" comes after the call returned.
  EXPECT_EQ(log, std::vector<std::string>{"popuprequest menu"});
  pump();
  EXPECT_EQ(log, (std::vector<std::string>{"popuprequest menu", "popupready menu"}));

  // Shown again: the window moves, no second one opens, no second request.
  window.origin = {110, 20};
  log.clear();
  ASSERT_TRUE(view->show_popup(menu, anchor, 2, 2, nullptr, 1));
  ASSERT_EQ(window.popups.size(), 1u);
  EXPECT_EQ(window.popups[0].screen.left, 110);
  pump();
  EXPECT_TRUE(log.empty());
}

TEST_F(PopupTest, ClosingClosesTheAnchoredPopupsFirstAndClearsTheStates) {
  html::element *menu = by_id("menu"), *anchor = by_id("anchor"), *sub = by_id("sub"), *item = by_id("item");
  ASSERT_TRUE(view->show_popup(menu, anchor, 2, 2, nullptr, 1));
  // The submenu's anchor is inside the menu: the menu stays open.
  ASSERT_TRUE(view->show_popup(sub, item, 2, 22, nullptr, 1));
  EXPECT_EQ(window.popups.size(), 2u);
  pump();
  log.clear();
  EXPECT_TRUE(view->close_popup(menu, false));
  EXPECT_EQ(window.closed_popups, (std::vector<html::element*>{sub, menu}));
  EXPECT_TRUE(window.popups.empty());
  EXPECT_FALSE(menu->state & POPUP);
  EXPECT_FALSE(sub->state & POPUP);
  EXPECT_FALSE(anchor->state & OWNS_POPUP);
  EXPECT_FALSE(item->state & OWNS_POPUP);
  EXPECT_TRUE(view->popups().is_empty());
  EXPECT_EQ(log, (std::vector<std::string>{"popupdismissing sub", "popupdismissed item",
                                           "popupdismissing menu", "popupdismissed anchor"}));
  EXPECT_FALSE(view->close_popup(nullptr, false));
}

TEST_F(PopupTest, OutsideActivityAndRemovedElementsClosePopups) {
  html::element *menu = by_id("menu"), *anchor = by_id("anchor"), *item = by_id("item");
  struct row {
    const char* what;
    std::function<void()> act;
    bool stays;
  };
  const row rows[] = {
      {"activity inside", [&] { view->close_popups_outside(item); }, true},
      {"activity outside", [&] { view->close_popups_outside(by_id("field")); }, false},
      {"the anchor goes", [&] { view->on_element_removed(anchor); }, false},
      {"the popup goes", [&] { view->on_element_removed(menu); }, false},
      {"the document's popups", [&] { view->close_document_popups(); }, false},
      {"another element goes", [&] { view->on_element_removed(by_id("field")); }, true},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(view->show_popup(menu, anchor, 2, 2, nullptr, 1)) << r.what;
    r.act();
    EXPECT_EQ(view->is_shown_popup(menu), r.stays) << r.what;
    EXPECT_EQ(window.popups.size(), r.stays ? 1u : 0u) << r.what;
    view->close_popup(menu, false);
  }
}

TEST_F(PopupTest, FocusGoesBackOnlyWhenAsked) {
  html::element *menu = by_id("menu"), *anchor = by_id("anchor"), *field = by_id("field"),
                *item = by_id("item");
  keep_fixture_styles();  // focus changes restyle
  for (bool back : {true, false}) {
    view->set_focus(field);
    pump();  // focus changes wait for elements the view has not laid out
    ASSERT_TRUE(view->show_popup(menu, anchor, 2, 2, nullptr, 1));
    view->set_focus(item);
    pump();
    view->close_popup(menu, back);
    pump();
    EXPECT_EQ(view->focus_element(), back ? field : item) << back;
  }
}

TEST_F(PopupTest, RefusedWindowsAndBadRequests) {
  html::element *menu = by_id("menu"), *anchor = by_id("anchor"), *item = by_id("item");
  window.accept_popups = false;
  EXPECT_FALSE(view->show_popup(menu, anchor, 2, 2, nullptr, 1));
  EXPECT_FALSE(menu->state & POPUP);
  EXPECT_FALSE(anchor->state & OWNS_POPUP);
  EXPECT_TRUE(view->popups().is_empty());
  window.accept_popups = true;
  // An anchor inside the popup, or no popup at all.
  EXPECT_FALSE(view->show_popup(menu, item, 2, 2, nullptr, 1));
  EXPECT_FALSE(view->show_popup(nullptr, anchor, 2, 2, nullptr, 1));
  EXPECT_TRUE(window.popups.empty());
  // A point instead of an anchor: the top-left corner at the point (view coordinates).
  gool::point at{50, 60};
  ASSERT_TRUE(view->show_popup(menu, nullptr, 2, 0xF0007, &at, 1));
  ASSERT_EQ(window.popups.size(), 1u);
  EXPECT_EQ(window.popups[0].screen.left, 60);
  EXPECT_EQ(window.popups[0].screen.top, 80);
  // The window closes on its own (its owner went): the view forgets the popup.
  window.close_popup_window(menu);
  EXPECT_FALSE(view->is_shown_popup(menu));
  EXPECT_FALSE(menu->state & POPUP);
}

}  // namespace
}  // namespace view_test
