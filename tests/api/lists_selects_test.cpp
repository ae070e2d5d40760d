// Lists as a window's user meets them: the master style sheet makes select elements lists,
// keys and the mouse move their current option, scripts read values and see "change".
#include <gtest/gtest.h>

#include <string>
#include "base/utf.h"
#include "controls/select_list.h"
#include "dom/element.h"
#include "dom/element_state.h"
#include "dom/layout_data.h"
#include "dom/scrollbar.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "host_document.h"
#include "sys/user/message.h"
#include "sys/user/window.h"
#include "sys/user/window_manager.h"
#include "view/event_dispatch.h"
#include "view/window_view.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"

namespace {

using namespace html::state_bits;
// The two kinds of event passed to process_key_input: key() sends KEY_DOWN with one of the key
// codes below, type() sends KEY_CHAR with a character.
constexpr uint32_t KEY_DOWN = html::window_view::KEY_DOWN, KEY_CHAR = html::window_view::KEY_CHAR;
// Key codes as process_key_input takes them, not the VK_ values that window messages carry. The
// key tables below print the number on failure, so a message ending in 264 means the DOWN step.
constexpr uint32_t HOME = 268, END = 269, UP = 265, DOWN = 264, RIGHT = 262, LEFT = 263, SPACE = 32, ENTER = 257,
                   ESCAPE = 256;

// The page that most tests here share. Its handlers append entries to the hidden #log, each ended
// by a semicolon, and the tests compare those strings exactly. A click entry gains " open" when
// #filemenu is in its popup state while the handler runs, which lets a test see whether the click
// came before the menu closed.
const char lists_page[] = R"(<html><head><style>
  body { margin: 0 } #log { display: none }
  select[size] { width: 120px; height: 80px }
  option { height: 16px; padding: 0 }
</style></head><body>
<ul class=menu-bar id=bar>
  <li id=file>File<menu id=filemenu><li id=new>New</li><li id=open>Open</li><li id=off disabled>Off</li><li id=exit>Exit</li></menu></li>
  <li id=help>Help</li>
</ul>
<select size=5 id=list>
  <option id=a1>Apple</option><option id=a2>Banana</option><option id=a3>Cherry</option><option id=a4>Date</option>
</select>
<select multiple size=5 id=multi>
  <option id=m1>A</option><option id=m2>B</option><option id=m3>C</option><option id=m4>D</option><option id=m5>E</option>
</select>
<select size=3 id=nums as=integer>
  <option id=n1 value="">none</option><option id=n2 value="7" selected>seven</option><option id=n3 key="k">keyed</option>
</select>
<select type=tree-checkmarks id=tree style="height:120px">
  <option id=node expanded><caption>Fruit</caption><option id=leaf1 checked>Apple</option><option id=leaf2>Pear</option></option>
  <option id=other>Other</option>
</select>
<div id=dd style="behavior:dropdown-select;width:140px"><option id=d1>One</option><option id=d2>Two</option><option id=d3>Three</option></div>
<select id=ms multiple type=dropdown><option id=s1 selected>Red</option><option id=s2 selected>Green</option><option id=s3 selected>Blue</option><option id=s4>Black</option></select>
<select id=tall size=20 style="behavior:dropdown-select"><option>a</option><option>b</option></select>
<ul id=acc tabindex=0 style="behavior:expandable-list">
  <li id=i1><caption id=c1>First</caption><p>one</p></li>
  <li id=i2 default><caption id=c2>Second</caption><p>two</p></li>
  <li id=i3 default><div class=caption id=c3>Third</div><p>three</p></li>
</ul>
<details id=det open=no><summary id=sum>More</summary><p>hidden</p></details>
<div id=log></div>
<script>
  const log = document.getElementById("log");
  for (const id of ["i1", "i2", "i3", "det"]) {
    const el = document.getElementById(id);
    el.addEventListener("expand", () => { log.textContent += "expand " + id + ";"; });
    el.addEventListener("collapse", () => { log.textContent += "collapse " + id + ";"; });
  }
  for (const id of ["new", "open", "exit", "help"]) {
    const el = document.getElementById(id);
    el.addEventListener("click", () => {
      log.textContent += "click " + id + (document.getElementById("filemenu").state.popup ? " open" : "") + ";";
    });
  }
  for (const id of ["list", "multi", "nums", "tree", "dd", "ms"]) {
    const el = document.getElementById(id);
    el.addEventListener("change", (e) => { log.textContent += "change " + id + ";"; });
  }
</script></body></html>)";

// Loads and draws the page that markup() returns, then offers focus, keys, clicks and read-backs
// to the tests. Its run() and logged() hide the base class's functions of the same names, and
// logged() here counts with its own field, seen, not with logged_length.
class ListsSelects : public test_api::HostDocument {
 protected:
  // The base makes the window first, since load() needs its handle. The final draw() also pumps
  // and lays out, so tests start with boxes to click on and with the first posted calls delivered.
  void SetUp() override {
    HostDocument::SetUp();
    load(markup());
    ASSERT_TRUE(draw());
  }
  // A derived fixture overrides this to use another page. SetUp() calls it on the finished object,
  // not from a constructor, so the override is the one that takes effect.
  virtual const char* markup() { return lists_page; }
  // Does not pump, unlike InputPage::run: state that changes at once can be checked directly after
  // it, but a test that depends on posted work, such as a popup opening, must call pump() itself.
  std::string run(const std::string& code) {
    html::element* d = v->document();
    auto* cx = d ? static_cast<qjs::context*>(static_cast<html::document*>(d)->script.ptr()) : nullptr;
    if (!cx) return "no context";
    JSValue r = JS_UNDEFINED;
    // The result belongs to this function whether or not the script threw, so both paths free it;
    // the text is copied into a std::string before the value goes.
    if (!cx->eval(tool::chars(code.c_str(), code.size()), tool::chars("check.js"), &r)) {
      JS_FreeValue(cx->ctx(), r);
      return "exception";
    }
    std::string text = qjs::value_to_string(cx->ctx(), r).c_str();
    JS_FreeValue(cx->ctx(), r);
    return text;
  }
  // key() and type() name no element, so a test puts the focus on the list it means before it
  // sends any.
  void focus(const char16_t* id) {
    ASSERT_TRUE(v->set_focus(by_id(id), 1, false));
    pump();
  }
  // The pump delivers what the key posted, so "change" entries are already in the log when this
  // returns. The state argument holds the modifier bits; the multiple-selection test passes 0x2
  // for Shift.
  void key(uint32_t k, uint32_t state = 0) {
    v->process_key_input(KEY_DOWN, k, state, -1);
    pump();
  }
  void type(char16_t c) {
    v->process_key_input(KEY_CHAR, c, 0, -1);
    pump();
  }
  // Draws first because the box comes from the last layout: a script or an opened menu may have
  // moved the element since then. A box from 0 to 120 across gives x = 60.
  gool::point centre(const char16_t* id) {
    draw();
    gool::rect r = box_of(id);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // A main-button click on the element with the modifier keys given as MK_ flags; the modifiers
  // are held by their own key events, as a user holds them.
  void click(const char16_t* id, uint32_t mk = 0) {
    gool::point p = centre(id);
    // One modifier at most is held: with both flags given, Shift wins. Zero means a plain click,
    // and then no key events are sent.
    UINT held = (mk & MK_SHIFT) ? VK_SHIFT : (mk & MK_CONTROL) ? VK_CONTROL : 0;
    UINT scan = held == VK_SHIFT ? 0x2A : 0x1D;
    if (held) {
      sys::user::input_key(held, scan, false, true);
      pump();
    }
    // The pointer is moved to the spot before the press, as a real one would be. The modifier
    // flags travel in the message as well as in the key events.
    SendMessageW(w, WM_MOUSEMOVE, mk, MAKELPARAM(p.x, p.y));
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON | mk, MAKELPARAM(p.x, p.y));
    SendMessageW(w, WM_LBUTTONUP, mk, MAKELPARAM(p.x, p.y));
    // The modifier comes up only after the button has, so press and release both happen while it
    // is held. Left down, it would turn the next plain click into an extending or toggling one.
    if (held) sys::user::input_key(held, scan, false, false);
    pump();
  }
  std::string value(const char* id) {
    return run(std::string("JSON.stringify(document.getElementById('") + id + "').value) ?? 'undefined'");
  }
  // The ids of the options of the list in the state, space-separated.
  std::string with_state(const char16_t* list, html::element_state bits) {
    std::string out;
    html::element* l = by_id(list);
    // Walks the whole subtree in document order, so options inside other options or inside a popup
    // are found too; the list itself is not tested. An option must have all the bits given:
    // CURRENT | CHECKED does not match one that is merely checked.
    for (html::element* e = l->next_in_subtree(l); e; e = e->next_in_subtree(l))
      if (e->tag == html::TAG_OPTION && (e->state & bits) == bits) {
        tool::ustring id = e->attributes.find(html::ATTR_ID);
        out += (out.empty() ? "" : " ") + std::string(tool::ustring_to_utf8(id()).c_str());
      }
    return out;
  }
  // Returns the part of the log past the first `seen` characters. After one "change list;" seen is
  // 12, and the next call starts at character 12.
  std::string logged() {
    html::element* l = by_id(u"log");
    std::string text = l ? tool::ustring_to_utf8(l->text_content()()).c_str() : "no log";
    // The min keeps substr within range if the text is ever shorter than what was already read;
    // the result is then empty instead of an exception.
    std::string fresh = text.substr(std::min(seen, text.size()));
    seen = text.size();
    return fresh;
  }
  // How much of the log this class's logged() has returned. It starts at zero for each test,
  // because gtest builds a new fixture object every time.
  size_t seen = 0;
};

// None of the three elements names a behavior in the page, so it has to come from the engine's own
// sheet, chosen by the size, multiple or type attributes. The tree is a multiple list by its type
// code, though its behavior has another name.
TEST_F(ListsSelects, MasterSheetGivesSelectElementsTheirLists) {
  struct {
    const char16_t* id;
    const char* behavior;
    int type_code;
  } cases[] = {
      {u"list", "select", html::CTL_SELECT_SINGLE},
      {u"multi", "select-multiple", html::CTL_SELECT_MULTIPLE},
      {u"tree", "tree-checkmarks", html::CTL_SELECT_MULTIPLE},
  };
  for (auto& c : cases) {
    html::ctl* ctl = by_id(c.id)->find_behavior(tool::chars(c.behavior));
    // An assertion, not an expectation, because the next line dereferences the pointer.
    ASSERT_NE(ctl, nullptr) << c.behavior;
    EXPECT_EQ(ctl->type_code(), c.type_code) << c.behavior;
  }
  EXPECT_EQ(value("list"), "undefined") << "no option is selected without the attribute";
  EXPECT_EQ(with_state(u"list", CURRENT), "");
  // The options object of a plain list is the select element itself, hence its own id.
  EXPECT_EQ(run("document.getElementById('list').select.options.id"), "list");
}

TEST_F(ListsSelects, KeysMoveAndSelectInAVerticalList) {
  focus(u"list");
  struct {
    uint32_t key;
    const char* selected;
  } steps[] = {{HOME, "a1"}, {END, "a4"}, {UP, "a3"}, {HOME, "a1"}, {DOWN, "a2"}};
  // The steps build on each other: UP gives a3 only because END has just selected a4. Every step
  // moves to a different option, so each must log exactly one change.
  for (auto& s : steps) {
    key(s.key);
    EXPECT_EQ(with_state(u"list", CURRENT | CHECKED), s.selected) << s.key;
    EXPECT_EQ(logged(), "change list;") << s.key;
  }
  EXPECT_EQ(value("list"), "\"Banana\"");
}

TEST_F(ListsSelects, ArrowUpWithoutCurrentSelectsTheLastOption) {
  focus(u"list");
  // Nothing is current in a freshly loaded list, so there is no option to move up from and the
  // search starts at the end.
  key(UP);
  EXPECT_EQ(with_state(u"list", CURRENT | CHECKED), "a4");
  EXPECT_EQ(logged(), "change list;");
}

TEST_F(ListsSelects, TypeAheadFindsTheNextInitialAndReselectsTheOnlyOne) {
  focus(u"list");
  // Letter case is ignored: the small c finds Cherry, and so does the capital below.
  type(u'c');
  EXPECT_EQ(with_state(u"list", CURRENT | CHECKED), "a3");
  EXPECT_EQ(logged(), "change list;");
  // Cherry is the only option beginning with C: typed again, it is selected again and reported.
  type(u'C');
  EXPECT_EQ(with_state(u"list", CURRENT | CHECKED), "a3");
  EXPECT_EQ(logged(), "change list;");
  type(u'z');
  EXPECT_EQ(logged(), "") << "no match changes nothing";
}

TEST_F(ListsSelects, MultipleSelectionWithShiftAndCtrl) {
  EXPECT_EQ(value("multi"), "undefined") << "nothing checked is undefined, not an empty array";
  // A plain click checks m1 and leaves the anchor there, so the Shift click on m4 takes in
  // everything from m1 to m4.
  click(u"m1");
  click(u"m4", MK_SHIFT);
  EXPECT_EQ(with_state(u"multi", CHECKED), "m1 m2 m3 m4");
  // Control toggles the one option and leaves the others alone. The anchor moves to m3 even though
  // the click has just unchecked it, and the keyboard step below starts from there.
  click(u"m3", MK_CONTROL);
  EXPECT_EQ(with_state(u"multi", CHECKED), "m1 m2 m4");
  EXPECT_EQ(with_state(u"multi", ANCHOR), "m3");
  // Values come in document order, not in the order of the clicks. These options have no value
  // attribute, so their text is used.
  EXPECT_EQ(value("multi"), "[\"A\",\"B\",\"D\"]");
  // Shift+ArrowDown extends from the anchor; a plain arrow selects only the new option.
  focus(u"multi");
  // The new range from the anchor m3 down to m4 replaces the old selection, which is why m1 and m2
  // drop out.
  key(DOWN, 0x2);
  EXPECT_EQ(with_state(u"multi", CHECKED), "m3 m4");
  // m4 is current after the previous step, so the plain arrow lands on m5.
  key(DOWN);
  EXPECT_EQ(with_state(u"multi", CHECKED), "m5");
  // Only the presence of a change entry is checked here, not how many the clicks and keys
  // produced.
  EXPECT_NE(logged().find("change multi;"), std::string::npos);
}

TEST_F(ListsSelects, OptionValuesFollowTheAsAttribute) {
  // The missing quotes show that the value is a number and not the text of the attribute.
  EXPECT_EQ(value("nums"), "7") << "selected at attach, converted to an integer";
  run("document.getElementById('nums').value = ''");
  EXPECT_EQ(with_state(u"nums", CHECKED), "n1");
  EXPECT_EQ(value("nums"), "\"\"") << "an empty value stays the empty string";
  run("document.getElementById('nums').value = 'k'");
  EXPECT_EQ(with_state(u"nums", CHECKED), "n3") << "the key attribute when there is no value";
  // Undefined takes the selection away altogether: the current mark goes as well as the checked
  // one.
  run("document.getElementById('nums').value = undefined");
  EXPECT_EQ(with_state(u"nums", CHECKED), "");
  EXPECT_EQ(with_state(u"nums", CURRENT), "");
  EXPECT_EQ(logged(), "") << "values set by script post nothing";
}

TEST_F(ListsSelects, TreeCheckmarksAreThreeState) {
  html::element* node = by_id(u"node");
  // A partly checked node carries INCOMPLETE together with UNCHECKED; it is not a third value that
  // replaces both.
  EXPECT_TRUE((node->state & INCOMPLETE) && (node->state & UNCHECKED)) << "one checked, one unchecked leaf";
  EXPECT_FALSE(node->state & CHECKED);
  focus(u"tree");
  ASSERT_TRUE(v->set_focus(by_id(u"tree"), 1, false));
  // Space on the node checks the whole subtree.
  auto* tree = static_cast<html::behavior::select_ctl*>(by_id(u"tree")->find_behavior(tool::chars("tree-checkmarks")));
  // The node is made current by a direct call, so that Space is the first thing in the test to
  // change any check mark.
  tree->set_current(v, by_id(u"tree"), node, 0, true);
  key(SPACE);
  EXPECT_EQ(with_state(u"tree", CHECKED), "node leaf1 leaf2");
  EXPECT_FALSE(node->state & INCOMPLETE);
  // Only the leaves give values: the node itself is checked, as the line above shows, yet "Fruit"
  // is not in the array.
  EXPECT_EQ(value("tree"), "[\"Apple\",\"Pear\"]");
  // With the whole subtree checked, Space clears it all, including leaf1, which the markup had
  // checked.
  key(SPACE);
  EXPECT_EQ(with_state(u"tree", CHECKED), "");
}

// Options removed while current or selected leave the list without them, and navigation goes on.
TEST_F(ListsSelects, RemovedOptionsAreForgotten) {
  focus(u"list");
  key(END);
  logged();
  // The option removed is both current and checked, as END has just selected it.
  run("document.getElementById('a4').remove()");
  pump();
  EXPECT_EQ(value("list"), "undefined");
  // With a4 gone nothing is current, so ArrowUp again takes the last option, which is now a3.
  key(UP);
  EXPECT_EQ(with_state(u"list", CURRENT | CHECKED), "a3");
  // The children are spread into an array first, since the collection is live and would shrink
  // under the loop as options leave.
  run("for (const o of [...document.getElementById('list').children]) o.remove()");
  pump();
  // On an empty list both a relative and an absolute move must find nothing to select.
  key(DOWN);
  key(HOME);
  EXPECT_EQ(value("list"), "undefined");
}

// The parts a bare element gets, keys in the open popup, Escape and Enter.
TEST_F(ListsSelects, DropDownBuildsItsPartsAndCommitsOnEnterOnly) {
  // The markup gives this div only its three options. The popup, the caption and the button, in
  // that order, are added by the behavior, and the pointers to them stay in use for the whole
  // test.
  html::element* dd = by_id(u"dd");
  ASSERT_NE(dd->find_behavior(tool::chars("dropdown-select")), nullptr);
  html::element* popup = dd->first_element_child();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->tag, uint32_t(html::TAG_POPUP));
  EXPECT_TRUE(popup->has_class(u"list"));
  EXPECT_EQ(by_id(u"d1")->parent_element(), popup) << "the options moved into the popup";
  html::element* caption = popup->next_element_sibling();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->tag, uint32_t(html::TAG_CAPTION));
  EXPECT_EQ(tool::ustring_to_utf8(caption->text_content()()), "One") << "the first option is shown";
  html::element* button = caption->next_element_sibling();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->attributes.find(html::ATTR_ROLE), tool::ustring(u"dropdown"));
  EXPECT_NE(popup->find_behavior(tool::chars("select")), nullptr);

  EXPECT_EQ(run("document.getElementById('dd').select.showPopup()"), "true");
  pump();
  ASSERT_TRUE(popup->state & POPUP);
  // The caption follows the current option while the list is open: two steps down from One show
  // Three, though nothing is committed yet.
  key(DOWN);
  key(DOWN);
  EXPECT_EQ(tool::ustring_to_utf8(caption->text_content()()), "Three");
  key(ESCAPE);
  EXPECT_FALSE(popup->state & POPUP);
  EXPECT_EQ(tool::ustring_to_utf8(caption->text_content()()), "One") << "Escape restores the opening option";
  EXPECT_EQ(logged(), "");

  // Opened a second time from One, since Escape put it back; a single step down therefore reaches
  // Two.
  run("document.getElementById('dd').select.showPopup()");
  pump();
  key(DOWN);
  key(ENTER);
  EXPECT_FALSE(popup->state & POPUP);
  EXPECT_EQ(tool::ustring_to_utf8(caption->text_content()()), "Two");
  EXPECT_EQ(logged(), "change dd;") << "one change, at the dismissal";
  EXPECT_EQ(value("dd"), "\"Two\"");
  EXPECT_EQ(run("document.getElementById('dd').select.hidePopup()"), "true") << "closed already: nothing changes";
  // The choice stays shown while the user works elsewhere: a menu opens and a leaf is clicked.
  click(u"file");
  // These keys go to the menu that the click has opened: the first DOWN makes its first item
  // current and ENTER picks it. The drop-down must not react to either.
  key(DOWN);
  key(ENTER);
  pump();
  draw();
  EXPECT_EQ(tool::ustring_to_utf8(caption->text_content()()), "Two");
}

// Selectors see a drop-down as collapsed while its popup is hidden and expanded while it is shown.
TEST_F(ListsSelects, DropDownIsExpandedWhileItsPopupIsShown) {
  // Each selector adds its own word, so one comparison checks both: if both matched the text would
  // be "expanded collapsed", and if neither did it would be empty. The trailing space in "expanded
  // " comes from the first half.
  const std::string query = "(document.querySelector('#dd:expanded') ? 'expanded ' : '') + "
                            "(document.querySelector('#dd:collapsed') ? 'collapsed' : '')";
  EXPECT_EQ(run(query), "collapsed");
  EXPECT_EQ(run("document.getElementById('dd').select.showPopup()"), "true");
  pump();
  EXPECT_EQ(run(query), "expanded ");
  key(ESCAPE);
  EXPECT_EQ(run(query), "collapsed");
}

// The open list is at least as wide as its drop-down (borders included), and wider when its
// options need it.
TEST_F(ListsSelects, DropDownListIsAtLeastAsWideAsTheDropDown) {
  struct row {
    const char* what;
    const char16_t* id;
    const char* script;  // run before the list opens
    int32_t wider_by;    // the list is at least this much wider than the drop-down
  } rows[] = {
      {"short options", u"dd", "", 0},
      {"a select with a border of its own", u"ms", "", 0},
      {"a bordered select of a set width", u"ms", "document.getElementById('ms').style.width = '160px'; true", 0},
      {"an option wider than the drop-down", u"dd",
       "document.getElementById('dd').append(<option>An option that is far wider than the box</option>); true", 60},
  };
  // The rows run in order on one page and their scripts last: the 160px width stays on ms, and the
  // long option stays in dd. The row that lengthens dd comes last, so it cannot widen the "short
  // options" case.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each script ends in true, so the comparison also catches one that threw. Rows without a
    // script leave the page as it is.
    if (*r.script) EXPECT_EQ(run(r.script), "true");
    pump();
    html::element* dd = by_id(r.id);
    std::string id = tool::ustring_to_utf8(tool::wchars(r.id, std::char_traits<char16_t>::length(r.id))).c_str();
    EXPECT_EQ(run("document.getElementById('" + id + "').select.showPopup()"), "true");
    pump();
    // The list is looked up through its owner, so the test does not depend on where each kind of
    // drop-down keeps its popup.
    html::element* popup = v->find_popup_of_owner(dd);
    ASSERT_NE(popup, nullptr);
    gool::rect list = popup->border_box(v, 4), box = dd->border_box(v, 4);
    EXPECT_GE(list.width(), box.width() + r.wider_by) << list.width() << " against " << box.width();
    // The list is closed before the next row, which may open the same drop-down again after
    // changing it.
    key(ESCAPE);
    pump();
  }
}

TEST_F(ListsSelects, MultiDropDownCountsTheOtherCheckedOptions) {
  html::element* ms = by_id(u"ms");
  html::element* counter = nullptr;
  for (html::element* c = ms->first_element_child(); c; c = c->next_element_sibling())
    if (c->tag == html::TAG_VAR) counter = c;
  ASSERT_NE(counter, nullptr);
  // Three options are checked in the markup; one is shown in the caption, which leaves 3 - 1 = 2
  // for the counter.
  EXPECT_EQ(std::string(tool::ustring_to_utf8(counter->text_content()()).c_str()), "+2");
  run("document.getElementById('ms').value = ['Green']");
  // With a single option checked there are no others to count, and the counter then holds one
  // space rather than an empty text.
  EXPECT_EQ(std::string(tool::ustring_to_utf8(counter->text_content()()).c_str()), " ");
  EXPECT_EQ(value("ms"), "[\"Green\"]");
}

// A list of twenty rows in a short window takes two fifths of the room the drop-down leaves.
TEST_F(ListsSelects, PopupListHeightIsCappedByTheRoomLeft) {
  html::element* tall = by_id(u"tall");
  html::element* popup = tall->first_element_child();
  ASSERT_NE(popup, nullptr);
  auto* list = dynamic_cast<html::behavior::select_ctl*>(popup->find_behavior(tool::chars("select")));
  ASSERT_NE(list, nullptr);
  int32_t h = 0;
  ASSERT_TRUE(list->intrinsic_height(v, popup, h));
  gool::rect box = tall->border_box(v, 3);
  int32_t p = box.bottom - box.top;
  // The room is the client height less the drop-down's own height p. In a window 600 high with p =
  // 20 the limit would be 2 * 580 / 5 = 232. The multiplication comes first so that integer
  // division loses as little as possible.
  int32_t limit = 2 * (v->client_size().height() - p) / 5;
  // The comparison below is meant for a limit larger than the drop-down itself; in a window too
  // short for that the test stops here.
  ASSERT_LT(p, limit);
  EXPECT_EQ(h, limit);
}

TEST_F(ListsSelects, ExpandableListSwitchesItemsByCaptionsAndKeys) {
  struct {
    const char* action;
    const char16_t* target;
    html::element_state i1, i2, i3;
    const char* log;
  } steps[] = {
      {"start", nullptr, COLLAPSED, EXPANDED, COLLAPSED, ""},  // only the first "default" opens
      {"click", u"c2", COLLAPSED, EXPANDED, COLLAPSED, ""},    // the open item's caption: nothing
      {"click", u"c3", COLLAPSED, COLLAPSED, EXPANDED, "collapse i2;expand i3;"},
      {"key", nullptr, COLLAPSED, COLLAPSED, EXPANDED, ""},    // ArrowDown on the last item
      {"up", nullptr, COLLAPSED, EXPANDED, COLLAPSED, "collapse i3;expand i2;"},
  };
  // Each step starts from the state the previous one left. "start" performs no action and checks
  // what the markup alone gives, where two items ask to be open.
  for (auto& s : steps) {
    if (std::string(s.action) == "click") click(s.target);
    if (std::string(s.action) == "key" || std::string(s.action) == "up") {
      focus(u"acc");
      v->process_key_input(KEY_DOWN, std::string(s.action) == "key" ? DOWN : UP, 0, -1);
      pump();
    }
    // Only these two bits are compared, so focus or hover states do not matter, while an item with
    // both or neither of them would still fail.
    const html::element_state mask = EXPANDED | COLLAPSED;
    EXPECT_EQ(by_id(u"i1")->state & mask, s.i1) << s.action;
    EXPECT_EQ(by_id(u"i2")->state & mask, s.i2) << s.action;
    EXPECT_EQ(by_id(u"i3")->state & mask, s.i3) << s.action;
    // The order counts: the old item reports its collapse before the new one reports its
    // expansion.
    EXPECT_EQ(logged(), s.log) << s.action;
  }
}

TEST_F(ListsSelects, DetailsFollowTheOpenAttributeAndSummaryClicks) {
  html::element* det = by_id(u"det");
  const html::element_state mask = EXPANDED | COLLAPSED;
  // The value of the attribute decides, not its mere presence as in standard HTML.
  EXPECT_EQ(det->state & mask, COLLAPSED) << "open=no";
  run("document.getElementById('det').setAttribute('open', 'yes')");
  // Nothing is pumped between the script and this check: the state follows the attribute at once.
  EXPECT_EQ(det->state & mask, EXPANDED);
  run("document.getElementById('det').removeAttribute('open')");
  EXPECT_EQ(det->state & mask, COLLAPSED);
  click(u"sum");
  EXPECT_EQ(det->state & mask, EXPANDED);
  click(u"sum");
  EXPECT_EQ(det->state & mask, COLLAPSED);
  // The page listens for both events on this element, so an empty log means that none was sent.
  EXPECT_EQ(logged(), "") << "details post no expand or collapse";
}

TEST_F(ListsSelects, MenuBarOpensItsMenuAndKeysWrapAround) {
  ASSERT_NE(by_id(u"bar")->find_behavior(tool::chars("menu-bar")), nullptr);
  html::element* filemenu = by_id(u"filemenu");
  ASSERT_NE(filemenu->find_behavior(tool::chars("menu")), nullptr);
  click(u"file");
  ASSERT_TRUE(filemenu->state & POPUP) << "the bar opens the item's menu on the next pump pass";
  EXPECT_TRUE(by_id(u"file")->attributes.exist(html::ATTR_POPUP) || !by_id(u"new")->attributes.exist(html::ATTR_POPUP));
  struct {
    uint32_t key;
    const char* current;
  } steps[] = {{DOWN, "new"}, {DOWN, "open"}, {DOWN, "exit"}, {DOWN, "new"}, {UP, "exit"}};
  // The third DOWN goes from Open to Exit, past the disabled Off. The fourth wraps from the last
  // item to the first, and UP wraps back the other way.
  for (auto& s : steps) {
    key(s.key);
    EXPECT_EQ(with_state(u"filemenu", CURRENT), "") << "options are not menu items";
    std::string cur;
    // The items are li elements, which with_state() does not count, so each id is checked here. If
    // none is current, cur stays empty and matches no step.
    for (const char16_t* id : {u"new", u"open", u"off", u"exit"})
      if (by_id(id)->state & CURRENT) cur = tool::ustring_to_utf8(tool::wchars(id, std::char_traits<char16_t>::length(id))).c_str();
    EXPECT_EQ(cur, s.current) << s.key;
  }
  key(ESCAPE);
  EXPECT_FALSE(filemenu->state & POPUP);
}

TEST_F(ListsSelects, LeafClickIsSentBeforeThePopupsClose) {
  click(u"file");
  ASSERT_TRUE(by_id(u"filemenu")->state & POPUP);
  gool::rect r = by_id(u"open")->border_box(v, 4);
  gool::point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // The popup is a window of its own: the item is pressed there.
  html::element* open = by_id(u"open");
  // The event is aimed at the item itself. A message to the main window, as click() sends it,
  // would be placed by that window's coordinates and not by the popup's.
  tool::handle<html::event_mouse> m(new html::event_mouse(open, {1, 1}, 1, 0));
  (void)p;
  // One event object serves all three dispatches, so its code and target are set again before
  // each.
  for (uint32_t code : {2u, 4u, 3u}) {
    m->code = code;
    m->target = open;
    html::dispatch_mouse_event(v, open, m);
  }
  pump();
  // The first "open" is the id of the item; the second is the mark the handler adds while the menu
  // has its popup state.
  EXPECT_EQ(logged(), "click open open;") << "the menu was still open when the click arrived";
  EXPECT_FALSE(by_id(u"filemenu")->state & POPUP) << "closed afterwards, by the posted call";
  // The entry for Help has no "open" after it, which confirms from the script's side that the menu
  // is closed.
  click(u"help");
  EXPECT_EQ(logged(), "click help;");
}

// The button finds its menu by the selector in its menu attribute; the menu is a sibling, not a
// child.
const char popup_page[] = R"(<html><body>
<button id=pm style="behavior:button popup-menu" menu="#pmenu">Actions</button>
<menu class=popup id=pmenu><li id=p1>One</li><li id=p2>Two</li></menu>
<div id=log></div>
</body></html>)";

// Reuses the fixture's helpers with popup_page. gtest runs only the tests written for this class,
// so the tests of ListsSelects are not repeated on this page.
class PopupMenus : public ListsSelects {
 protected:
  const char* markup() override { return popup_page; }
};

TEST_F(PopupMenus, NotReopenedByThePressThatDismissedIt) {
  html::element* pmenu = by_id(u"pmenu");
  ASSERT_NE(by_id(u"pm")->find_behavior(tool::chars("popup-menu")), nullptr);
  ASSERT_NE(by_id(u"pm")->find_behavior(tool::chars("button")), nullptr);
  click(u"pm");
  ASSERT_TRUE(pmenu->state & POPUP);
  EXPECT_TRUE(by_id(u"p1")->state & CURRENT) << "opened by a press, its first item is current";
  // This one click does two things: its press falls outside the open menu and dismisses it, and it
  // also lands on the button that opens the menu.
  click(u"pm");
  EXPECT_FALSE(pmenu->state & POPUP) << "the press that dismissed it does not open it again";
}

// Both boxes are 60px high and hold rows of 20px, so three rows fit. The line breaks between the
// items are deliberate: they make text nodes that must not be counted as items. The items handler
// supplies rows only for requests before the buffer and leaves the others unanswered.
const char vlist_page[] = R"(<html><head><style>
  body { margin: 0 } .vl { behavior: virtual-list; height: 60px; overflow: auto } .vl > div { height: 20px }
</style></head><body>
<div class=vl id=empty></div>
<div class=vl id=items><div>c</div>
<div>d</div>
<div>e</div>
<div>f</div>
</div>
<div id=log></div>
<script>
  const log = document.getElementById("log");
  document.getElementById("empty").addEventListener("contentrequired", (e) => {
    const d = e.data;
    log.textContent += "empty " + d.length + " " + d.start + " " + d.where + ";";
  });
  const items = document.getElementById("items");
  items.addEventListener("contentrequired", (e) => {
    const d = e.data;
    log.textContent += "items " + d.length + " " + d.start + " " + d.where + ";";
    if (d.where != -1) return;
    // Two items before the buffer, each followed by a text node, as markup has them.
    for (const t of ["b", "a"]) {
      const it = document.createElement("div");
      it.textContent = t;
      items.prepend(document.createTextNode("\n"));
      items.prepend(it);
    }
    e.data = {morebefore: 0, moreafter: -5};
    return true;
  });
</script></body></html>)";

class VirtualLists : public ListsSelects {
 protected:
  const char* markup() override { return vlist_page; }
};

TEST_F(VirtualLists, EmptyListAsksOnceForAWindowOfItems) {
  pump();
  // Both requests were made while the page was loaded and drawn. The first one asks for a whole
  // window of 160 items and has no start index; the later ones ask for half a window, 160 / 2 =
  // 80.
  EXPECT_EQ(logged(), "empty 160 undefined 1;items 160 undefined 1;");
  EXPECT_EQ(run("document.getElementById('empty').vlist.scrollBy(50)"), "false") << "nothing came: nothing moves";
  EXPECT_EQ(logged(), "empty 80 0 1;") << "scrolling past the end asks for a batch after the buffer";
  // Half of 21 is 10 in whole numbers. Navigating asks with where = 0 and the wanted position as
  // the start.
  EXPECT_EQ(run("const l = document.getElementById('empty').vlist; l.slidingWindowSize = 21; l.navigate('position', 5)"), "true");
  EXPECT_EQ(logged(), "empty 10 5 0;") << "a window of 21 asks for batches of 10";
  // The constant is called m because the run above has already declared l in the page's global
  // scope.
  EXPECT_EQ(run("const m = document.getElementById('empty').vlist; m.slidingWindowSize = -3; m.slidingWindowSize"), "160")
      << "a negative size restores the defaults";
  EXPECT_EQ(run("document.getElementById('empty').vlist.itemsTotal"), "0");
}

// Items fetched before the buffer push the last ones out; what they leave behind is counted in
// items, not in the text nodes between them.
TEST_F(VirtualLists, TrimmedTrailingItemsAreCountedAsItems) {
  pump();
  logged();
  // The buffer holds c, d, e and f, and the script now says that two items, 0 and 1, lie before
  // it.
  EXPECT_EQ(run("const l = document.getElementById('items').vlist; l.slidingWindowSize = 4; l.itemsBefore = 2; l.itemsBefore"), "2");
  EXPECT_EQ(run("document.getElementById('items').vlist.scrollBy(-20)"), "true");
  // Half of the window of 4 gives a length of 2. The start is 1, the index just before the buffer,
  // and -1 is the direction.
  EXPECT_EQ(logged(), "items 2 1 -1;");
  // The handler makes it six items, a to f; e and f are dropped to get back to four.
  EXPECT_EQ(run("document.getElementById('items').children.length"), "4");
  EXPECT_EQ(run("document.getElementById('items').firstElementChild.textContent"), "a");
  // The two come from the trimming alone: the handler's own answer of -5 does not count against
  // them.
  EXPECT_EQ(run("document.getElementById('items').vlist.itemsAfter"), "2") << "two items removed, not four nodes";
  EXPECT_EQ(run("document.getElementById('items').vlist.itemsBefore"), "0");
}

// A wheel turn down on a list at the end of its buffer glides on and asks for the items after it.
TEST_F(VirtualLists, WheelGlidesAndLoadsMore) {
  pump();
  logged();
  gool::point c = centre(u"items");
  POINT p{c.x, c.y};
  // A wheel message carries screen coordinates, while the mouse move carries client ones, so both
  // forms of the point are needed.
  ClientToScreen(w, &p);
  SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
  // The turn goes in the high word as a signed 16-bit number: -120 becomes 0xFF88 and the
  // parameter 0xFF880000. The cast through uint16_t keeps the sign bits from spreading further.
  for (int i = 0; i < 3; ++i) SendMessageW(w, WM_MOUSEWHEEL, WPARAM(uint32_t(uint16_t(int16_t(-120))) << 16), MAKELPARAM(p.x, p.y));
  // Steps the glide by hand with times ahead of the clock, so the test need not wait for it. It
  // ends when the animation does, or after 60 steps.
  for (int i = 0; i < 60 && v->has_animations(); ++i) {
    v->step_animations(v->clock_ms() + 16 * (i + 1));
    pump();
  }
  // Four items are loaded and none lie before them, so the next index is 4.
  EXPECT_NE(logged().find("items 80 4 1;"), std::string::npos) << "the next batch starts after the buffer";
  EXPECT_GT(by_id(u"items")->scroll_position().y, 0);
}

// Handlers answer by writing into the event's data, as script authors write: the object they read
// is the event's own, each time they read it.
const char answer_page[] = R"(<html><head><style>
  body { margin: 0 } #l { behavior: virtual-list; height: 60px; overflow: auto } #l > div { height: 20px }
</style></head><body>
<div id=l></div>
<div id=log></div>
<script>
  const l = document.getElementById("l");
  l.addEventListener("contentrequired", (e) => {
    document.getElementById("log").textContent += (e.data === e.data) + " " + (e.detail === e.data) + ";";
    e.data.morebefore = 3;
    e.data.moreafter = 7.9;
    for (let i = 0; i < 4; ++i) l.append(document.createElement("div"));
    return true;
  });
</script></body></html>)";

// The handler of this page changes fields of e.data, where the one in vlist_page assigns a new
// object.
class AnswersInPlace : public ListsSelects {
 protected:
  const char* markup() override { return answer_page; }
};

TEST_F(AnswersInPlace, WritesIntoTheEventDataReachTheList) {
  pump();
  // One entry means one request: the answer satisfied the list. The two words say that repeated
  // reads give the same object, and that detail is that object too.
  EXPECT_EQ(logged(), "true true;");
  // Counts are whole numbers: the 7.9 written by the handler arrives as 7. The name l is the page
  // script's own constant.
  EXPECT_EQ(run("l.vlist.itemsBefore + ' ' + l.vlist.itemsAfter"), "3 7");
}

// Answers of the wrong kinds and selectors that name nothing: the lists and buttons go on with
// nothing counted and nothing shown.
const char odd_answers_page[] = R"(<html><head><style>
  body { margin: 0 } .vl { behavior: virtual-list; height: 60px; overflow: auto } .vl > div { height: 20px }
</style></head><body>
<div class=vl id=text></div><div class=vl id=number></div><div class=vl id=fields></div>
<button id=nomenu style="behavior:button popup-menu" menu="#nothing-here">None</button>
<button id=badmenu style="behavior:button popup-menu" menu="[broken">Broken</button>
<div id=log></div>
<script>
  document.getElementById("text").addEventListener("contentrequired", (e) => { e.data = "nonsense"; return true; });
  document.getElementById("number").addEventListener("contentrequired", (e) => { e.data = 42; return true; });
  document.getElementById("fields").addEventListener("contentrequired", (e) => {
    e.data = {morebefore: "many", moreafter: null, start: {}};
    return true;
  });
</script></body></html>)";

// The handlers here return true, so the list takes the request as answered and has to cope with a
// string, a bare number, or fields that are not numbers.
class OddAnswers : public ListsSelects {
 protected:
  const char* markup() override { return odd_answers_page; }
};

TEST_F(OddAnswers, ListsAndMenusGoOnWithNothing) {
  pump();
  for (const char* id : {"text", "number", "fields"}) {
    std::string list = std::string("document.getElementById('") + id + "').vlist";
    EXPECT_EQ(run(list + ".itemsBefore + ' ' + " + list + ".itemsAfter + ' ' + " + list + ".itemsTotal"), "0 0 0") << id;
    EXPECT_EQ(run(list + ".scrollBy(40)"), "false") << id;
  }
  // The first button's selector is well formed but matches nothing; the second one's cannot be
  // parsed.
  for (const char16_t* id : {u"nomenu", u"badmenu"}) {
    click(id);
    EXPECT_FALSE(by_id(id)->state & POPUP);
  }
  EXPECT_EQ(run("document.querySelectorAll(':popup').length"), "0") << "no popup was opened";
}

// A list of a million rows of 20 px, made on demand: the handler answers every request with the
// rows asked for and the counts of those left before and after.
const char million_page[] = R"(<html><head><style>
  body { margin: 0 } #big { behavior: virtual-list; height: 100px; width: 200px; overflow: auto }
  #big > div { height: 20px }
</style></head><body>
<div id=big></div>
<div id=log></div>
<script>
  const TOTAL = 1000000;
  const log = document.getElementById("log");
  const big = document.getElementById("big");
  const row = (i) => { const r = document.createElement("div"); r.textContent = "row " + i; return r; };
  let scrolls = 0;
  big.addEventListener("scroll", () => ++scrolls);
  big.addEventListener("contentrequired", (e) => {
    const {length, start, where} = e.data;
    log.textContent += where + " " + start + ";";
    const first = big.firstElementChild ? +big.firstElementChild.textContent.slice(4) : 0;
    const last = big.lastElementChild ? +big.lastElementChild.textContent.slice(4) : -1;
    let from, to;
    if (where == 0) {
      from = start ?? 0; to = Math.min(TOTAL, from + length);
      big.innerHTML = "";
      for (let i = from; i < to; ++i) big.append(row(i));
    } else if (where == 1) {
      from = start ?? last + 1; to = Math.min(TOTAL, from + length);
      for (let i = from; i < to; ++i) big.append(row(i));
      from = first;
    } else {
      to = start === undefined ? TOTAL : start + 1; from = Math.max(0, to - length);
      if (big.firstElementChild) to = first;
      for (let i = to - 1; i >= from; --i) big.prepend(row(i));
      to = big.lastElementChild ? +big.lastElementChild.textContent.slice(4) + 1 : to;
    }
    e.data = {morebefore: from, moreafter: TOTAL - to};
    return true;
  });
</script></body></html>)";

class MillionRows : public ListsSelects {
 protected:
  const char* markup() override { return million_page; }
  // Null until the element has been laid out with a vertical bar. The bar belongs to the layout
  // data, so callers only look at it.
  const html::scrollbar* bar() {
    html::element* el = by_id(u"big");
    return el && el->layout ? el->layout->vertical_scrollbar.ptr() : nullptr;
  }
  // Presses the bar's slider and drags it by dy pixels.
  void drag_slider(int dy) {
    draw();
    const html::scrollbar* sb = bar();
    ASSERT_TRUE(sb);
    gool::rect box = box_of(u"big"), r = sb->get_rect();
    // The bar's rectangle is relative to the list's box, and the slider's offset to the start of
    // the bar. The sum lands on the middle of the thumb; a press elsewhere on the track would not
    // start a drag.
    int x = box.left + (r.left + r.right) / 2, y = box.top + r.top + sb->slider_offset + sb->slider_length / 2;
    SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    // The button flag stays set during the move, which makes it a drag. The distance may run far
    // past the 100px track, as the tests do to reach either end.
    SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + dy));
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y + dy));
    pump();
  }
};

// The bar measures the whole list, not the loaded rows: its thumb shows where the buffer lies.
TEST_F(MillionRows, TheBarSpansTheWholeList) {
  pump();
  logged();
  EXPECT_EQ(run("big.vlist.navigate(500000)"), "true");
  // The handler logs where and start: 0 asks for a fresh buffer, beginning at row 500000.
  EXPECT_EQ(logged(), "0 500000;");
  EXPECT_EQ(run("big.vlist.itemsTotal"), "1000000");
  draw();
  const html::scrollbar* sb = bar();
  ASSERT_TRUE(sb);
  EXPECT_EQ(sb->maximum - sb->minimum, 20000000) << "a million rows of 20 px";
  EXPECT_EQ(sb->page, 100);
  // 500000 rows of 20px lie above, which makes 10000000.
  EXPECT_EQ(sb->effective_position(), 10000000) << "row 500000 at the top";
  EXPECT_EQ(by_id(u"big")->scroll_position().y, 0) << "the content scrolls within the buffer only";
  // The counter is read before and after within one script, so earlier scrolls do not matter.
  EXPECT_EQ(run("const seen = scrolls; String(big.vlist.scrollBy(30)) + ' ' + (scrolls - seen)"), "true 1")
      << "scripts hear of the scroll";
  EXPECT_EQ(sb->effective_position(), 10000030);
  EXPECT_EQ(by_id(u"big")->scroll_position().y, 30);
  draw();
  EXPECT_EQ(sb->effective_position(), 10000030) << "layout leaves the list's bar alone";
  // The position is 10000030 of 20000000, about one half; the tolerance allows for the length of
  // the thumb and for rounding.
  EXPECT_NEAR(double(sb->slider_offset + sb->slider_length / 2) / sb->length(), 0.5, 0.1)
      << "the thumb sits in the middle of the track";
  // Counts set from script are shown in items until the next scroll.
  EXPECT_EQ(run("big.vlist.itemsAfter = 10; big.vlist.itemsAfter"), "10");
  // The unit is now items: 500000 before the buffer, the 80 loaded by one batch, and the 10 just
  // set after it.
  EXPECT_EQ(sb->maximum, 500000 + 80 + 10);
  // The view covers 30 to 130px of the buffer. Row 1 ends at 40 and row 6 starts at 120, so both
  // are cut, and rows 2 to 5, from 40 to 120, are whole.
  EXPECT_EQ(sb->page, 4) << "rows 2 to 5 of the buffer are wholly in view";
  // The first whole row is number 2 of the buffer, so 500000 + 2.
  EXPECT_EQ(sb->effective_position(), 500002);
}

// Dragging the thumb to the bottom pages the tail of the list in through the handler.
TEST_F(MillionRows, DraggingTheThumbToTheEndLoadsTheTail) {
  pump();
  logged();
  EXPECT_EQ(run("big.vlist.navigate(500000)"), "true");
  logged();
  drag_slider(1000);
  // The list is 100px high and shows 100 / 20 = 5 rows, so the last page starts at 1000000 - 5.
  // The jump replaces the buffer instead of loading the rows in between.
  EXPECT_EQ(logged(), "0 999995;") << "the rows of the last page are asked for";
  EXPECT_EQ(run("big.lastElementChild.textContent"), "row 999999");
  EXPECT_EQ(run("big.vlist.lastVisibleItemIndex"), "999999");
  const html::scrollbar* sb = bar();
  ASSERT_TRUE(sb);
  EXPECT_EQ(sb->effective_position(), sb->maximum - sb->page) << "the thumb stays at the end";
  // drag_slider() draws and reads the thumb's place again, so this press finds it at the bottom
  // where the first drag left it.
  drag_slider(-1000);
  EXPECT_EQ(logged(), "0 0;");
  EXPECT_EQ(run("big.vlist.firstVisibleItemIndex"), "0");
}

}  // namespace
