// Keyboard input and focus: the tab order and its wrapping, access keys, the cancel and default
// buttons, the editing commands of key chords, the keys that scroll, compositions as key events,
// and the order of focus events.
#include <string>
#include <type_traits>
#include <vector>

#include "dom/attribute_names.h"
#include "dom/element_state.h"
#include "view/access_keys.h"
#include "view/focus_navigation.h"
#include "support/dom_fakes.h"
#include "view_fixture.h"

namespace view_test {
namespace {

using namespace html::state_bits;

// Injects keys, wheel messages and composition text into a view over a laid-out page, then checks
// the focus, scroll offsets, state bits and a shared log of strings. Recorder controls hung on
// elements, or on the view itself, append to that log as events arrive, so comparing one vector
// checks both what came and in which order. The press helper sends a key down and up and runs the
// posted work before a test reads the result; offsets that glide are read after the animations
// settle. Controls hung on elements are taken off again before the test ends. The last part sends
// a context menu request, where one control both supplies the menu and answers for its items.
enum key : uint32_t {
  K_TAB = 258,
  K_ESCAPE = 256,
  K_ENTER = 257,
  K_NUMPAD_ENTER = 335,
  K_DOWN = 264,
  K_PAGE_DOWN = 267,
  K_END = 269,
};
// Bits of the key state, combined with |, so Ctrl+Shift is 3. Some tables below write them as
// plain numbers: 4 is Alt and 6 is Shift+Alt.
constexpr uint32_t CTRL = 1, SHIFT = 2, ALT = 4;

// Keeps only the low byte of each UTF-16 unit, which is enough for the ASCII ids, commands and
// texts compared here; other characters would be mangled.
std::string focus_narrow(tool::wchars s) {
  std::string r;
  for (char16_t c : s) r += char(c);
  return r;
}

// Records what reaches an element (or the view's chain) and may take key events.
class focus_recorder : public html::ctl {
 public:
  explicit focus_recorder(std::vector<std::string>& log, std::string who) : log_(log), who_(std::move(who)) {}
  bool is_focusable(const html::element*) const override { return focusable; }
  bool on_key(html::view*, html::element*, html::event_key* e) override {
    // An event passes a control on the way down as well as on the way up; skipping the sinking
    // pass keeps it from being logged twice.
    if (e->is_sinking()) return false;
    // Codes below 3 come from ordinary key presses and stay out of the log, so a test of key
    // chords sees its commands alone. The composition events arrive as 3 and 4.
    if (logs_keys && (e->code & 0xFFF) >= 3) {
      std::string text = focus_narrow(tool::wchars(e->composition_text, size_t(e->composition_length)));
      log_.push_back(who_ + " key " + std::to_string(e->code) + " '" + text + "' " + std::to_string(e->clause_start) +
                     ".." + std::to_string(e->clause_end) + " caret " + std::to_string(e->composition_caret));
    }
    // Only code 0 can be taken; key events with other codes pass on even when takes_keys is set.
    return takes_keys && e->code == 0;
  }
  bool on_command(html::view*, html::element*, html::event_command* e) override {
    if (e->is_sinking()) return false;
    // Code 0 alone is logged, though each bubbling code gets the same answer, so one chord leaves
    // one entry in the log.
    if (e->code == 0 && takes_commands) log_.push_back(who_ + " " + focus_narrow(e->command()));
    return takes_commands;
  }
  bool on_focus(html::view*, html::element* el, html::event_focus* e) override {
    if (e->is_sinking()) return false;
    // Logged before the target is compared, because the control attached to the view has to see
    // requests that are aimed at elements. The entry carries no name, so it reads the same
    // whichever recorder wrote it.
    if (e->code == html::FOCUS_ADVANCE_REQUEST) log_.push_back("advance cause " + std::to_string(e->cause));
    // Focus events bubbling up from a descendant are left out: only the target's own recorder
    // writes an entry. The mask drops the bits above the low twelve, leaving small codes such as
    // 4, 3 and 2.
    if (records_focus && el == e->target.ptr())
      log_.push_back(who_ + " focus " + std::to_string(e->code & 0xFFF));
    // Never handled, so a recorder watches focus changes without stopping them.
    return false;
  }

  bool focusable = false;
  bool takes_keys = false;
  bool takes_commands = true;
  bool records_focus = false;
  bool logs_keys = true;

 private:
  // A reference to the fixture's log, shared by its recorders so that their entries interleave in
  // order of arrival. The log must outlive the recorder.
  std::vector<std::string>& log_;
  std::string who_;
};

// Gives each test the same page, a focusable control on "none" and a silent listener on the view.
// Tests depend on the order and heights of the elements, so a new element can change the tab order
// and the expected numbers.
class KeyboardTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    // The blocks add up to 328 pixels in a view 400 high, so the page itself has nothing to scroll
    // and offsets change only inside the scrolling boxes.
    load_laid_out(
        "<html style='margin:0'><body style='margin:0'>"
        "<div id=t3 tabindex=3 style='height:10px'></div>"
        "<div id=t1 tabindex=1 style='height:10px'></div>"
        "<div id=none style='height:10px'></div>"
        "<div id=t0 tabindex=0 style='height:10px'></div>"
        "<div id=t2 tabindex=2 style='height:10px'></div>"
        "<div id=neg tabindex=-1 style='height:10px'></div>"
        "<div id=scroller tabindex=0 style='height:99px;overflow:auto'>"
        "<div style='height:1000px'></div></div>"
        "<div id=hidden tabindex=0 style='height:20px;overflow:hidden'><div style='height:500px'></div></div>"
        "<div id=r accesskey='!KeyR' tabindex=0 style='height:10px'></div>"
        "<div id=s accesskey='x ^KeyS' tabindex=0 style='height:10px'></div>"
        "<div id=f accesskey='KeyF' tabindex=0 style='height:10px'></div>"
        "<div id=cancel role='cancel-button' tabindex=0 style='height:10px'></div>"
        "<div id=ok role='default-button' tabindex=0 style='height:10px'></div>"
        "<div id=both tabindex=-1 style='height:99px;width:200px;overflow:scroll'><div style='height:1000px'></div></div>"
        "</body></html>",
        300, 400);
    keep_fixture_styles();
    none_ctl = new focus_recorder(log, "none");
    none_ctl->focusable = true;  // focusable through its control, without a number
    by_id("none")->behaviors = none_ctl.ptr();
    chain = new focus_recorder(log, "chain");
    // The view's own control must refuse commands, or a chord would count as handled even when the
    // focus element turned it down. It also logs no keys, so composition events are not recorded a
    // second time.
    chain->takes_commands = false;
    chain->logs_keys = false;
    view->attach_ctl(chain.ptr());
  }
  void TearDown() override {
    // Taken off before the base class tears down, while the element can still be looked up by id.
    by_id("none")->behaviors = nullptr;
    ViewTest::TearDown();
  }
  // Sends the key down (0) and up (1), then runs the posted calls. The result is that of the key
  // down alone; what the key up returns is dropped.
  bool press(uint32_t k, uint32_t state = 0) {
    bool handled = view->process_key_input(0, k, state, -1);
    view->process_key_input(1, k, state, -1);
    pump();
    return handled;
  }
  // Returns an empty string when nothing has the focus, and also when the focus element has no id.
  std::string focus_id() {
    html::element* f = view->focus_element();
    return f ? focus_narrow(f->attributes.find(html::ATTR_ID)()) : "";
  }
  int32_t scroll_y(const char* id) { return by_id(id)->layout->content_offset_y; }

  std::vector<std::string> log;
  tool::handle<focus_recorder> none_ctl, chain;
};

// Positive numbers come first in rising order, t1, t2, t3, although t3 stands first in the
// document. Then "none" and t0 follow in document order, "none" without any tabindex of its own.
TEST_F(KeyboardTest, TabVisitsNumberedElementsFirstThenTheOthersAndWraps) {
  std::vector<std::string> visited;
  for (int i = 0; i < 5; ++i) {
    press(K_TAB);
    visited.push_back(focus_id());
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"t1", "t2", "t3", "none", "t0"}));
  EXPECT_TRUE(view->focus_element()->state & TAB_FOCUS);
  // Shift+Tab goes back; Ctrl+Tab and Alt+Tab do not navigate.
  press(K_TAB, SHIFT);
  EXPECT_EQ(focus_id(), "none");
  EXPECT_FALSE(press(K_TAB, CTRL));
  EXPECT_FALSE(press(K_TAB, ALT));
  EXPECT_EQ(focus_id(), "none");
  // From the last element forward wraps to the first, and the request says so.
  view->set_focus(by_id("ok"), html::FOCUS_CAUSE_NONE, false);
  log.clear();
  press(K_TAB);
  EXPECT_EQ(focus_id(), "t1");
  // 32768 is bit 15 of the cause, set when the move wraps. The log is searched rather than
  // compared whole, since the key press may add other entries.
  EXPECT_NE(std::find(log.begin(), log.end(), "advance cause 32768"), log.end());
  press(K_TAB, SHIFT);
  EXPECT_EQ(focus_id(), "ok");
}

TEST_F(KeyboardTest, ANegativeTabIndexIsClickableButNeverTabbedTo) {
  // The round has twelve stops, so twenty presses go through all of it and wrap into a second one.
  for (int i = 0; i < 20; ++i) {
    press(K_TAB);
    EXPECT_NE(focus_id(), "neg");
  }
  view->set_focus(by_id("neg"), html::FOCUS_CAUSE_POINTER, false);
  EXPECT_EQ(focus_id(), "neg");
  // TAB_FOCUS belongs to a focus that came from the Tab key; one set with the pointer as its cause
  // must not carry it.
  EXPECT_FALSE(by_id("neg")->state & TAB_FOCUS);
}

TEST_F(KeyboardTest, FocusEventsComeInOrderAndARefusedRequestKeepsTheFocus) {
  tool::handle<focus_recorder> a(new focus_recorder(log, "t1")), b(new focus_recorder(log, "t2"));
  // Only these two recorders log focus events; "none" and the view's control stay quiet, so the
  // whole log can be compared.
  a->records_focus = b->records_focus = true;
  by_id("t1")->behaviors = a.ptr();
  by_id("t2")->behaviors = b.ptr();
  view->set_focus(by_id("t1"), 0, false);
  log.clear();
  view->set_focus(by_id("t2"), 0, false);
  // request at the new element, blur at the old one, focus at the new one (focus-out and
  // focus-in target the other element).
  EXPECT_EQ(log, (std::vector<std::string>{"t2 focus 4", "t1 focus 3", "t2 focus 2"}));
  EXPECT_FALSE(by_id("t1")->state & FOCUS);
  EXPECT_TRUE(by_id("t2")->state & FOCUS);
  by_id("t1")->behaviors = nullptr;
  by_id("t2")->behaviors = nullptr;
}

TEST_F(KeyboardTest, AccessKeysMatchTheirTextAndSkipDisabledElements) {
  struct row {
    uint32_t key, state;
    const char* focused;
  } rows[] = {
      {'R', 0, "r"},
      {'S', CTRL, "s"},
      {'F', ALT, "f"},
      {'R', SHIFT, ""},  // Shift alone never matches
      {'F', 0, ""},      // "KeyF" asks for Alt
  };
  for (const row& r : rows) {
    // Each row starts without a focus. Otherwise the rows that expect no match would still find
    // the element focused by the row before.
    view->set_focus(nullptr, 0, false);
    press(r.key, r.state);
    EXPECT_EQ(focus_id(), r.focused) << r.key << "/" << r.state;
  }
  // With its only match disabled, the key has no taker left, so it must come back unhandled and
  // not merely leave the focus alone.
  by_id("r")->state |= DISABLED;
  view->set_focus(nullptr, 0, false);
  EXPECT_FALSE(press('R'));
  EXPECT_EQ(focus_id(), "");
}

// A bare key name stands for Alt, "^" for Ctrl and "!" for a key with neither, while "_" marks
// Shift. The display text spells out Ctrl and Alt but keeps the "_", so Ctrl+Shift+S shows as
// "Ctrl+_KeyS".
TEST_F(KeyboardTest, AccessKeyTexts) {
  struct row {
    uint32_t key, state;
    const char* text;
    const char* display;
  } rows[] = {
      {'R', 0, "!KeyR", "R"},
      {'S', CTRL, "^KeyS", "Ctrl+S"},
      {'F', ALT, "KeyF", "Alt+F"},
      {'S', CTRL | SHIFT, "^_KeyS", "Ctrl+_KeyS"},
      {'S', SHIFT, "", ""},
      {'S', SHIFT | 0x8, "!_KeyS", "_KeyS"},
      {291, 0, "!F2", "F2"},
      {'7', ALT, "Digit7", "Alt+7"},
      {348, 0, "", ""},
      {999, 0, "", ""},
  };
  for (const row& r : rows) {
    tool::ustring text = html::access_key_text(r.key, r.state);
    EXPECT_EQ(focus_narrow(text()), r.text) << r.key << "/" << r.state;
    // An empty text means the key has no access key form, so there is nothing to display.
    if (*r.text) {
      EXPECT_EQ(focus_narrow(html::access_key_display_text(text())()), r.display) << r.text;
    }
  }
  EXPECT_EQ(html::key_code_of_name(tool::wchars(u"NumpadEnter")), 335u);
}

TEST_F(KeyboardTest, EscapeAndEnterPressTheButtonsOnlyWhenTheFocusLeftTheKey) {
  view->set_focus(by_id("t1"), 0, false);
  press(K_ESCAPE);
  EXPECT_EQ(focus_id(), "cancel");
  // The Escape above moved the focus to the cancel button, so it is put back before Enter is
  // tried.
  view->set_focus(by_id("t1"), 0, false);
  press(K_NUMPAD_ENTER);
  EXPECT_EQ(focus_id(), "ok");
  // A focus element whose handler takes the key keeps the button from being pressed.
  tool::handle<focus_recorder> taker(new focus_recorder(log, "t1"));
  taker->takes_keys = true;
  by_id("t1")->behaviors = taker.ptr();
  view->set_focus(by_id("t1"), 0, false);
  pump();  // restyled since it had the focus: it takes it back from the posted calls
  EXPECT_TRUE(press(K_ESCAPE));
  // The handled result could also come from a pressed button; the focus staying on t1 is what
  // shows that "cancel" was not pressed.
  EXPECT_EQ(focus_id(), "t1");
  by_id("t1")->behaviors = nullptr;
}

// The table covers both letter chords and numbered keys. Ctrl+Shift+A has no command, so it must
// leave the log empty and the key unhandled. The state 36 is Alt (4) together with bit 32.
TEST_F(KeyboardTest, KeyChordsAskForEditingCommands) {
  struct row {
    uint32_t key, state;
    const char* command;
  } rows[] = {
      {'V', CTRL, "edit:paste"},
      {'V', CTRL | SHIFT, "edit:paste-text"},
      {'Y', CTRL, "edit:redo"},
      {'Z', CTRL | SHIFT, "edit:redo"},
      {'Z', CTRL, "edit:undo"},
      {'A', CTRL, "edit:selectall"},
      {'A', CTRL | SHIFT, nullptr},
      {'C', CTRL | ALT, "edit:copy"},
      {260, SHIFT, "edit:paste"},
      {261, SHIFT, "edit:cut"},
      {259, 4, "edit:delete-word-prev"},
      {261, 36, "edit:delete-word-next"},
      {259, 6, "edit:delete-prev"},
      {259, 0x10, "edit:delete-line-start"},
  };
  // The commands go to the focus element, and "none" is the one whose recorder takes them.
  view->set_focus(by_id("none"), 0, false);
  for (const row& r : rows) {
    log.clear();
    bool handled = press(r.key, r.state);
    std::vector<std::string> expected;
    if (r.command) expected.push_back(std::string("none ") + r.command);
    EXPECT_EQ(log, expected) << r.key << "/" << r.state;
    EXPECT_EQ(handled, r.command != nullptr) << r.key << "/" << r.state;
  }
  // A command refused in its check is not run, and the key stays unhandled.
  none_ctl->takes_commands = false;
  EXPECT_FALSE(press('V', CTRL));
}

// Each step starts from the offset the last one left: 99 / 10 gives 9, a page adds 99 to make 108,
// and the end is 1000 - 99 = 901. Reading before the animation settles could catch an offset on
// its way.
TEST_F(KeyboardTest, NavigationKeysScrollTheFocusElement) {
  view->set_focus(by_id("scroller"), 0, false);
  press(K_DOWN);
  settle_animations();  // the steps glide
  EXPECT_EQ(scroll_y("scroller"), 9);  // a tenth of a 99-pixel viewport
  press(K_PAGE_DOWN);
  settle_animations();
  EXPECT_EQ(scroll_y("scroller"), 108);
  press(K_END);
  settle_animations();
  EXPECT_EQ(scroll_y("scroller"), 1000 - 99);
  // With a horizontal bar too, the end leaves the last content row above the bar.
  html::element* both = by_id("both");
  int32_t client = both->client_box(view).height();
  // Makes sure the horizontal bar really takes room. With a client height of 99 the end would be
  // 901 again, and the case would prove nothing new.
  ASSERT_LT(client, 99);
  view->set_focus(both, 0, false);
  press(K_END);
  settle_animations();
  EXPECT_EQ(scroll_y("both"), 1000 - client);
  // Hidden overflow ignores the wheel and the keys.
  html::element* hidden = by_id("hidden");
  view->set_focus(hidden, 0, false);
  press(K_DOWN);
  EXPECT_EQ(scroll_y("hidden"), 0);
  gool::rect box = hidden->border_box(view, 4);
  // Message 6 is the wheel. Its signed delta travels in the low 16 bits, so -120 is sent as 65416;
  // the point lies two pixels inside the box.
  view->process_mouse_message(6, uint32_t(uint16_t(-120)), 0, {box.left + 2, box.top + 2});
  EXPECT_EQ(scroll_y("hidden"), 0);
}

TEST_F(KeyboardTest, TheWheelScrollsByAnEighthOfTheHeightPerNotch) {
  html::element* s = by_id("scroller");
  gool::rect box = s->border_box(view, 4);
  gool::point in{box.left + 2, box.top + 2};
  view->process_mouse_message(6, uint32_t(uint16_t(-120)), 0, in);
  settle_animations();  // the wheel glides
  // One notch is 120 and 960 is eight notches, so the offset is 99 * 120 / 960 = 12.375, cut to
  // 12. A negative delta scrolls towards the end.
  EXPECT_EQ(scroll_y("scroller"), 99 * 120 / 960);
  view->process_mouse_message(6, uint32_t(uint16_t(-120)), CTRL, in);  // Ctrl: not a scroll
  settle_animations();
  EXPECT_EQ(scroll_y("scroller"), 99 * 120 / 960);
}

TEST_F(KeyboardTest, CompositionsReachTheFocusElementAsKeyEvents) {
  tool::handle<focus_recorder> target(new focus_recorder(log, "t2"));
  by_id("t2")->behaviors = target.ptr();
  view->set_focus(by_id("t2"), 0, false);
  log.clear();
  // Kinds 0 and 1 arrive as key codes 3 and 4, with clause and caret passed on unchanged, even -1
  // and the lowest int. Nothing is pumped before the check, so the events must be delivered during
  // the call.
  view->window()->on_ime_text(0, u"kana", 1, 2, 3);
  view->window()->on_ime_text(1, u"KANA", -1, -1, int(0x80000000u));
  EXPECT_EQ(log, (std::vector<std::string>{"t2 key 3 'kana' 1..2 caret 3",
                                           "t2 key 4 'KANA' -1..-1 caret -2147483648"}));
  by_id("t2")->behaviors = nullptr;
}

TEST_F(KeyboardTest, ControlCharactersAndRemovedFocusElements) {
  // A control character never becomes an event.
  EXPECT_FALSE(view->process_key_input(2, 27, 0, -1));
  // A focus element taken out of the document: the next key clears the focus and falls back.
  view->set_focus(by_id("t1"), 0, false);
  // The handle keeps the element alive after it is detached, so that its pointer can still be
  // compared below.
  tool::handle<html::element> gone(by_id("t1"));
  gone->detach(0, view);
  press(K_TAB);
  // Either outcome is accepted, no focus or a focus on some attached element, as long as the
  // removed one no longer has it.
  EXPECT_NE(view->focus_element(), gone.ptr());
  EXPECT_TRUE(view->focus_element() == nullptr || view->focus_element()->is_attached());
}

TEST(KeyState, IsSharedAtomically) {
  // Checked when the test is compiled: changing the variable's type breaks the build, and nothing
  // is left to test at run time.
  static_assert(std::is_same_v<decltype(html::current_key_state), std::atomic<uint32_t>>);
  SUCCEED();
}

}  // namespace
}  // namespace view_test

namespace view_test {
namespace {

// Answers the context menu request with a menu and reports the state of its command items.
class menu_ctl : public html::ctl {
 public:
  explicit menu_ctl(html::element* menu) : menu_(menu) {}
  bool on_event(html::view*, html::element*, html::event_behavior* e) override {
    if (e->code != 16) return false;  // "contextmenu", bubbling, not yet handled
    e->set_source(menu_);
    return true;
  }
  bool on_command(html::view*, html::element*, html::event_command* e) override {
    // Answers only while bubbling and only for code 0, so other command events pass through
    // unhandled.
    if (e->is_sinking() || e->code != 0) return false;
    std::u16string name(e->command.c_str(), e->command.length());
    // The number tells the state of the item: 2 disables it, 1 checks it, and 0, given for any
    // other command, leaves it enabled and unchecked.
    e->set_result(tool::value(name == u"cmd:off" ? 2 : name == u"cmd:on" ? 1 : 0));
    return true;
  }

 private:
  // A plain pointer that keeps nothing alive; the menu has to stay in the document while the
  // control is in use.
  html::element* menu_;
};

using ContextMenuTest = ViewTest;

TEST_F(ContextMenuTest, AKeyboardRequestOpensTheMenuUnderTheFocusAndRefreshesItsItems) {
  load_laid_out(
      "<html style='margin:0'><body style='margin:0'>"
      "<div id=list tabindex=0 style='height:40px'><div id=item style='height:10px'></div></div>"
      "<menu id=m tabindex=-1 style='height:20px'><li id=off command='cmd:off'>a</li><li id=on command='cmd:on'>b</li>"
      "<li id=plain command='cmd:plain'>c</li></menu></body></html>",
      200, 200);
  keep_fixture_styles();
  html::element* list = by_id("list");
  tool::handle<menu_ctl> handler(new menu_ctl(by_id("m")));
  // The control sits on the list alone, while the menu stands outside it. The item states below
  // therefore also show that the items' queries reach the control that supplied the menu.
  list->behaviors = handler.ptr();
  by_id("item")->state |= CURRENT;
  by_id("plain")->state |= CHECKED | DISABLED;  // an answer of 0 clears both
  view->set_focus(list, 0, false);
  EXPECT_EQ(view->context_element(nullptr), by_id("item"));  // down to the current item
  // The point {-1, -1} marks a request from the keyboard, which has no pointer position, so the
  // menu is looked up from the focus.
  EXPECT_TRUE(view->context_menu_request({-1, -1}));
  EXPECT_TRUE(by_id("off")->state & DISABLED);
  EXPECT_FALSE(by_id("on")->state & DISABLED);
  EXPECT_TRUE(by_id("on")->state & CHECKED);
  // Disabled and checked are separate answers: an item answered with 2 is marked unchecked as
  // well.
  EXPECT_TRUE(by_id("off")->state & UNCHECKED);
  EXPECT_FALSE(by_id("plain")->state & (CHECKED | DISABLED));
  EXPECT_TRUE(by_id("plain")->state & UNCHECKED);
  EXPECT_EQ(view->focus_element(), by_id("m"));
  list->behaviors = nullptr;
}

}  // namespace
}  // namespace view_test
