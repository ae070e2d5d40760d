// Buttons, check boxes, radios, switches and labels: pointer and key sequences and the events they
// post (code/reason target), the initial check states read from the attributes, the three-state
// cycle, radio groups, the switch taking its state on press, labels acting for their targets, and
// values set and read.
#include "controls_fixture.h"
#include "base/value_text.h"
#include "controls/buttons.h"
#include "controls/control_support.h"

namespace controls_test {
namespace {

using namespace html::state_bits;
using strings = std::vector<std::string>;
// The tests expect this bit from a press until the release, whether or not a click follows. It is
// separate from ACTIVE, which the tests check by its own name.
constexpr html::element_state PRESSED = html::element_state(1) << 26;

// These are the codes passed to mouse(), and the next enum holds those for key(). Both start at 0,
// so KEY_DOWN given to mouse() would act as ENTER without a compile error.
enum : uint32_t { ENTER = 0, LEAVE = 1, MOVE = 2, UP = 3, DOWN = 4 };
enum : uint32_t { KEY_DOWN = 0, KEY_UP = 1 };

class Buttons : public ControlsTest {};

// take() returns the events posted since the last call and empties the list, so each check sees
// its own sequence only. Here code 1 is the press and code 0 the click, so "1/0 b" alone means a
// press that never became a click.
TEST_F(Buttons, PointerClicksOnlyWhenReleasedOverThePressedButton) {
  html::element* b = make(html::TAG_BUTTON, "button", {{"id", u"b"}});
  b->state |= HOVER;  // the view's enter
  v->under_pointer = b;
  EXPECT_TRUE(mouse(b, DOWN));
  EXPECT_TRUE(has(b, PRESSED));
  v->under_pointer = body;
  // The move still goes to b, although the view now reports body under the pointer. The button
  // compares the two and drops HOVER, and the later release looks at that instead of at who
  // received the event.
  mouse(b, MOVE);
  EXPECT_FALSE(has(b, HOVER));
  mouse(b, UP);
  EXPECT_EQ(v->take(), (strings{"1/0 b"})) << "moved off: no click";
  EXPECT_FALSE(has(b, PRESSED));

  v->under_pointer = b;
  b->state |= HOVER;
  mouse(b, DOWN);
  v->under_pointer = body;
  mouse(b, MOVE);
  v->under_pointer = b;
  mouse(b, MOVE);
  EXPECT_TRUE(has(b, HOVER | ACTIVE));
  mouse(b, UP);
  EXPECT_EQ(v->take(), (strings{"1/0 b", "0/1 b"})) << "back on: one click, reason 1";
  // Other buttons do nothing; a leave ends the press.
  mouse(b, DOWN, 2);
  EXPECT_TRUE(v->take().empty());
  mouse(b, DOWN);
  // under_pointer is still b here, so the missing click comes from the leave alone and not from
  // the pointer's position.
  mouse(b, LEAVE);
  mouse(b, UP);
  EXPECT_EQ(v->take(), (strings{"1/0 b"}));
}

// A script component's element waits for its mount while a button control comes and goes on it:
// the button's mark and the wait are separate, and neither changes the other.
TEST_F(Buttons, ActiveMarkLeavesAWaitingMountAlone) {
  // Each row sets the mount flag or not, then attaches and detaches as told. active_after must
  // follow the attach and detach columns only, and the flag must come out as mount_pending put it
  // in.
  struct row {
    const char* name;
    bool mount_pending;
    bool attach;
    bool detach;
    bool active_after;
  } rows[] = {
      {"waiting, no button", true, false, false, false},
      {"waiting, button attached", true, true, false, true},
      {"waiting, button attached and detached", true, true, true, false},
      {"not waiting, button attached and detached", false, true, true, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    html::element* el = make(html::TAG_WIDGET, nullptr);
    if (r.mount_pending) el->flags2 |= html::element_flags::MOUNT_PENDING;
    if (r.attach) ASSERT_TRUE(el->attach_behavior_by_name(v, tool::chars("button")));
    if (r.detach) el->detach_all_behaviors(v);
    EXPECT_EQ(html::is_active_control(el), r.active_after);
    EXPECT_EQ((el->flags2 & html::element_flags::MOUNT_PENDING) != 0, r.mount_pending);
  }
}

// Every accepted key down posts a press, but the first key is the one remembered. With space then
// enter down, releasing space (32) clicks, while releasing enter (257) posts nothing.
TEST_F(Buttons, KeysPressAndClickOnTheRememberedKey) {
  html::element* b = make(html::TAG_BUTTON, "button", {{"id", u"b"}});
  struct step {
    uint32_t code, key, modifiers;
  };
  // Modifier 0x1 makes the button ignore the key both down and up, so nothing is posted. Modifier
  // 0x20 makes no difference.
  struct {
    const char* name;
    std::vector<step> steps;
    strings posted;
  } cases[] = {
      {"space, enter down, space up", {{KEY_DOWN, 32, 0}, {KEY_DOWN, 257, 0}, {KEY_UP, 32, 0}},
       {"1/1 b", "1/1 b", "0/1 b"}},
      {"enter released first gives nothing", {{KEY_DOWN, 32, 0}, {KEY_DOWN, 257, 0}, {KEY_UP, 257, 0}},
       {"1/1 b", "1/1 b"}},
      {"ctrl+space", {{KEY_DOWN, 32, 0x1}, {KEY_UP, 32, 0x1}}, {}},
      {"keypad enter", {{KEY_DOWN, 335, 0}, {KEY_UP, 335, 0}}, {"1/1 b", "0/1 b"}},
      {"extended space", {{KEY_DOWN, 32, 0x20}, {KEY_UP, 32, 0x20}}, {"1/1 b", "0/1 b"}},
  };
  for (auto& c : cases) {
    // All cases share one button, and a case that ends without a click may leave its press open.
    // Clearing the bit lets the next case begin unpressed.
    b->state &= ~PRESSED;
    for (const step& s : c.steps) key(b, s.code, s.key, s.modifiers);
    EXPECT_EQ(v->take(), c.posted) << c.name;
  }
  // A "clickable" takes no focus and clicks with reason 0; access keys click with reason 2.
  html::element* k = make(html::TAG_DIV, "clickable", {{"id", u"k"}});
  mouse(k, DOWN);
  mouse(k, UP);
  // The access key comes as a behavior event with code 146, handed straight to the button. It
  // clicks without a press, so "0/2 b" has no "1/..." before it.
  tool::handle<html::event_behavior> access(new html::event_behavior(b, b, 146, 0));
  b->behaviors->on_event(v, b, access);
  EXPECT_EQ(v->take(), (strings{"0/0 k", "0/2 b"}));
  EXPECT_FALSE(k->behaviors->is_focusable(k));
  EXPECT_TRUE(b->behaviors->is_focusable(b));
}

// Without "mixed", an empty value or a trimmed "true" checks the box, "false" unchecks it and
// other text sets no bit. With "mixed", "false" sets no bit either, and "undefined" or "null"
// gives UNCHECKED and EMPTY together.
TEST_F(Buttons, CheckBoxesTakeTheirFirstStateFromTheAttributes) {
  struct {
    const char16_t* checked;  // null: no attribute
    bool mixed;
    html::element_state expected;
  } cases[] = {
      {u"", false, CHECKED},          {u" true ", false, CHECKED},   {u"false", false, UNCHECKED},
      {u"undefined", false, 0},       {u"null", false, 0},           {u"maybe", false, 0},
      {u"", true, CHECKED},           {u"false", true, 0},           {u"undefined", true, UNCHECKED | EMPTY},
      {u"null", true, UNCHECKED | EMPTY}, {nullptr, true, 0},        {nullptr, false, 0},
  };
  for (auto& c : cases) {
    // The element is built by hand so that its attributes are in place before the behavior is
    // attached, because the first state is read at that point.
    html::element* el = new html::element(html::TAG_INPUT);
    if (c.checked) el->attributes.set(html::ATTR_CHECKED, tool::ustring(c.checked));
    if (c.mixed) el->attributes.set(tool::intern_symbol("mixed"), tool::ustring());
    body->append_child(el, nullptr);
    el->attach_behavior_by_name(v, tool::chars("check"));
    EXPECT_EQ(el->state & (CHECKED | UNCHECKED | EMPTY), c.expected)
        << (c.checked ? tool::ustring_to_utf8(c.checked).c_str() : "(none)") << (c.mixed ? " mixed" : "");
  }
}

TEST_F(Buttons, ClicksCycleTheCheckStates) {
  // "false" together with "mixed" starts with none of the three bits set. The first click treats
  // that like unchecked and goes to EMPTY, then come CHECKED, UNCHECKED and EMPTY again.
  html::element* three = make(html::TAG_INPUT, "check", {{"id", u"c"}, {"checked", u"false"}, {"mixed", u""}});
  // The cast is unchecked, so it holds only while the checkbox is the first behavior on the
  // element.
  auto* box = static_cast<html::behavior::checkbox*>(three->behaviors.ptr());
  std::vector<html::element_state> seen;
  for (int i = 0; i < 4; ++i) {
    box->click(v, three, three, false);
    seen.push_back(three->state & (CHECKED | UNCHECKED | EMPTY));
  }
  EXPECT_EQ(seen, (std::vector<html::element_state>{EMPTY, CHECKED, UNCHECKED, EMPTY}));
  strings posted = v->take();
  // Four clicks post two events each, the state change (code 2) before the click (code 0). The
  // assert stops the test before a short list is indexed.
  ASSERT_EQ(posted.size(), 8u);
  EXPECT_EQ(posted[0], "2/1 c");
  EXPECT_EQ(posted[1], "0/1 c");

  html::element* two = make(html::TAG_INPUT, "check", {{"id", u"t"}});
  three->state |= EMPTY;
  // Without "mixed" the box has two states only. Passing true as the last argument gives reason 0
  // where false gave reason 1.
  static_cast<html::behavior::checkbox*>(two->behaviors.ptr())->click(v, two, two, true);
  EXPECT_TRUE(has(two, CHECKED));
  static_cast<html::behavior::checkbox*>(two->behaviors.ptr())->click(v, two, two, true);
  EXPECT_TRUE(has(two, UNCHECKED));
  EXPECT_EQ(v->take(), (strings{"2/0 t", "0/0 t", "2/0 t", "0/0 t"}));
}

// A checked box reads as its "value" attribute converted by "as", so "42" comes back as the
// integer 42. Unchecked reads as undefined and EMPTY as null.
TEST_F(Buttons, CheckBoxValues) {
  html::element* c = make(html::TAG_INPUT, "check", {{"value", u"42"}, {"as", u"integer"}, {"mixed", u""}});
  tool::value out;
  c->behaviors->set_value(v, c, tool::value(true));
  c->behaviors->get_value(v, c, out);
  EXPECT_TRUE(out.is_int() && out.get_int() == 42);
  c->behaviors->set_value(v, c, tool::value(false));
  c->behaviors->get_value(v, c, out);
  EXPECT_TRUE(out.is_undefined()) << "unchecked with a value attribute";
  c->behaviors->set_value(v, c, tool::value::make_null());
  c->behaviors->get_value(v, c, out);
  EXPECT_TRUE(out.is_null() && has(c, EMPTY));
  // A string only changes the "value" attribute.
  html::element_state before = c->state;
  c->behaviors->set_value(v, c, tool::value(tool::ustring(u"x")));
  EXPECT_EQ(c->state, before);
  EXPECT_EQ(c->attributes.find(html::ATTR_VALUE), tool::ustring(u"x"));
  bool empty = false;
  // The null set earlier still holds the box in EMPTY, so it counts as empty even though its
  // "value" is now "x".
  EXPECT_TRUE(c->behaviors->is_empty(c, empty) && empty);
}

TEST_F(Buttons, RadioGroupsFollowNameOrTagAndBehavior) {
  html::element* a = make(html::TAG_INPUT, "radio", {{"id", u"a"}, {"name", u"g"}, {"checked", u""}});
  html::element* box = make(html::TAG_DIV, nullptr);
  html::element* b = make(html::TAG_INPUT, "radio", {{"id", u"b"}, {"name", u"g"}}, box);
  html::element* s = make(html::TAG_INPUT, "switch", {{"id", u"s"}, {"name", u"g"}, {"checked", u""}});
  EXPECT_TRUE(has(a, CHECKED));
  // b sits inside a nested div and a directly under the default parent, so only the shared name
  // "g" can link them.
  static_cast<html::behavior::radio*>(b->behaviors.ptr())->click(v, b, b, false);
  EXPECT_TRUE(has(b, CHECKED));
  EXPECT_TRUE(has(a, UNCHECKED)) << "same name anywhere in the document";
  EXPECT_TRUE(has(s, CHECKED)) << "a switch is not in a radio's group";
  EXPECT_EQ(v->take(), (strings{"2/1 b", "0/1 b"}));
  // Clicking a checked radio only clicks.
  static_cast<html::behavior::radio*>(b->behaviors.ptr())->click(v, b, b, false);
  // The state does not change, so no code 2 event comes before the click.
  EXPECT_EQ(v->take(), (strings{"0/1 b"}));

  // Without a name: the same tag under the same parent, nested ones included.
  html::element* list = make(html::TAG_DIV, nullptr);
  html::element* x = make(html::TAG_LI, "radio", {{"id", u"x"}, {"checked", u""}}, list);
  html::element* inner = make(html::TAG_DIV, nullptr, {}, list);
  html::element* y = make(html::TAG_LI, "radio", {{"id", u"y"}, {"checked", u""}}, inner);
  html::element* z = make(html::TAG_LI, "radio", {{"id", u"z"}}, list);
  // Setting the value clears the rest of the group just as a click does. From z it reaches x
  // beside it and y one div deeper, since all three are of the same tag under list.
  static_cast<html::behavior::radio*>(z->behaviors.ptr())->set_value(v, z, tool::value(true));
  EXPECT_TRUE(has(z, CHECKED));
  EXPECT_TRUE(has(x, UNCHECKED));
  EXPECT_TRUE(has(y, UNCHECKED));
  EXPECT_TRUE(has(b, CHECKED)) << "other groups stay";
}

TEST_F(Buttons, SwitchesTakeTheirStateOnPress) {
  html::element* s = make(html::TAG_INPUT, "switch", {{"id", u"s"}});
  key(s, KEY_DOWN, 32);
  EXPECT_TRUE(has(s, CHECKED));
  // The press is posted first and the state change follows while the key is still down, unlike a
  // check box, which changes on its click.
  EXPECT_EQ(v->take(), (strings{"1/1 s", "2/1 s"}));
  key(s, KEY_UP, 32);
  EXPECT_EQ(v->take(), (strings{"0/1 s"})) << "no second state change on release";
  tool::value out;
  s->behaviors->get_value(v, s, out);
  // With no "value" attribute, the switch reads as a plain boolean.
  EXPECT_TRUE(out.get_bool());
}

TEST_F(Buttons, LabelsActForTheirTargets) {
  html::element* box = make(html::TAG_INPUT, "check", {{"id", u"box"}});
  html::element* lbl = make(html::TAG_LABEL, "label", {{"for", u"box"}, {"id", u"l"}});
  // The label's own HOVER is set before the enter is sent, as in the button test, and the label
  // then passes the hover on to its target.
  lbl->state |= HOVER;
  mouse(lbl, ENTER);
  EXPECT_TRUE(has(box, HOVER));
  EXPECT_TRUE(mouse(lbl, DOWN));
  EXPECT_TRUE(has(box, ACTIVE));
  EXPECT_TRUE(mouse(lbl, UP));
  EXPECT_FALSE(has(box, ACTIVE));
  EXPECT_TRUE(has(box, CHECKED)) << "the target's control got the click";
  // Only the box posts, with reason 1 as for a direct click. The label adds no event of its own,
  // and no press event appears.
  EXPECT_EQ(v->take(), (strings{"2/1 box", "0/1 box"}));
  // A child with a real control is the target without "for".
  html::element* wrap = make(html::TAG_LABEL, "label", {{"id", u"w"}});
  html::element* inner = make(html::TAG_INPUT, "radio", {{"id", u"r"}}, wrap);
  EXPECT_EQ(html::behavior::label::target_of(wrap), inner);
  // "for" naming nothing, and no child with a control: the label ignores the input.
  html::element* lost = make(html::TAG_LABEL, "label", {{"for", u"nothing"}});
  html::element* plain = make(html::TAG_LABEL, "label");
  // The span has no behavior, so it cannot serve as the target.
  make(html::TAG_SPAN, nullptr, {}, plain);
  for (html::element* e : {lost, plain}) {
    // False tells the caller that the label did not handle the event.
    EXPECT_FALSE(mouse(e, DOWN));
    EXPECT_FALSE(mouse(e, UP));
  }
  EXPECT_TRUE(v->take().empty());
}

TEST_F(Buttons, InputButtonsShowTheirValueOnce) {
  html::element* in = make(html::TAG_INPUT, "button", {{"value", u"Go"}});
  // Attaching the button gives the empty input a child that shows the "value" text.
  ASSERT_NE(in->first_element_child(), nullptr);
  EXPECT_EQ(in->text_content(), tool::ustring(u"Go"));
  html::element* with_kids = new html::element(html::TAG_INPUT);
  with_kids->attributes.set(html::ATTR_VALUE, tool::ustring(u"Go"));
  // The child is added before the button is attached, so the button finds content already there
  // and adds none. The count therefore stays at 1.
  with_kids->append_child(new html::element(html::TAG_SPAN), nullptr);
  body->append_child(with_kids, nullptr);
  with_kids->attach_behavior_by_name(v, tool::chars("button"));
  EXPECT_EQ(with_kids->element_child_count(), 1);
}

}  // namespace
}  // namespace controls_test
