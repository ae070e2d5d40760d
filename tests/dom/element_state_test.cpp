/*
 * Checks what an element reports about itself: its state word, whether it is disabled, empty or
 * focusable, its tab index, language, variables and text. Such answers draw on stored bits,
 * attributes, children, ancestors and an attached control, so the tests build small trees, change
 * one of these inputs directly and ask again. Two stub controls give fixed answers. Language and
 * theme are kept after the first query, so the order of queries matters there. Where a view takes
 * part, the fake records its calls, and the record is cleared before a fresh count.
 */
#include <gtest/gtest.h>
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/element.h"
#include "dom/text.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::add_comment;
using dom_test::add_text;
using dom_test::make;
using html::element;
using html::element_state;
namespace bits = html::state_bits;

namespace {

struct typed_control : html::ctl {
  explicit typed_control(int t, bool focusable = false) : type(t), focus(focusable) {}
  int control_type(const element*) const override { return type; }
  bool is_focusable(const element*) const override { return focus; }
  int type;
  bool focus;
};

// The return value says that the control has an answer, and the reference carries it: here an
// element is empty whatever it holds.
struct empty_control : html::ctl {
  bool is_empty(const element*, bool& empty) const override {
    empty = true;
    return true;
  }
};

}  // namespace

TEST(ElementState, EffectiveStateWord) {
  tool::handle<html::document> doc(new html::document(tool::chars(""), html::TAG_HTML));
  element* div = add(doc, make(html::TAG_DIV));
  EXPECT_TRUE(doc->get_state(false) & bits::ROOT);
  EXPECT_TRUE(doc->get_state(false) & bits::WINDOW_ROOT);
  EXPECT_TRUE(doc->get_state(false) & bits::HAS_CHILD);
  element_state s = div->get_state(false);
  EXPECT_TRUE(s & bits::EMPTY);
  EXPECT_FALSE(s & (bits::ROOT | bits::WINDOW_ROOT | bits::HAS_CHILD | bits::HAS_CHILDREN | bits::FOCUSABLE));
  // HAS_CHILD stands for a single child and HAS_CHILDREN for several, so the two SPANs set only
  // the second bit.
  add_text(div, u"x");
  add(div, make(html::TAG_SPAN));
  add(div, make(html::TAG_SPAN));
  s = div->get_state(false);
  EXPECT_FALSE(s & (bits::EMPTY | bits::HAS_CHILD));
  EXPECT_TRUE(s & bits::HAS_CHILDREN);

  div->attributes.set(html::ATTR_TABINDEX, tool::ustring(u"0"));
  EXPECT_TRUE(div->get_state(false) & bits::FOCUSABLE);
  // The document is the DIV's parent. Only get_state(true) takes its DISABLED bit into account,
  // and that bit then also removes FOCUSABLE, although the tabindex is still set.
  doc->state |= bits::DISABLED;
  EXPECT_TRUE(div->get_state(false) & bits::FOCUSABLE);  // inherited bits only with the full flag
  EXPECT_FALSE(div->get_state(true) & bits::FOCUSABLE);
  EXPECT_TRUE(div->get_state(true) & bits::DISABLED);
  div->animations = new html::animation();
  EXPECT_TRUE(div->get_state(false) & bits::ANIMATING);
}

TEST(ElementState, OptionNodes) {
  // An OPTION that holds another OPTION is a NODE and reports HAS_CHILDREN even with one child.
  // Two SPANs inside do not make it a NODE, but the EXPANDED bit does.
  tool::handle<element> nested = make(html::TAG_OPTION);
  add(nested, make(html::TAG_OPTION));
  element_state s = nested->get_state(false);
  EXPECT_TRUE((s & bits::NODE) && (s & bits::HAS_CHILD) && (s & bits::HAS_CHILDREN));

  tool::handle<element> two = make(html::TAG_OPTION);
  add(two, make(html::TAG_SPAN));
  add(two, make(html::TAG_SPAN));
  s = two->get_state(false);
  EXPECT_TRUE(s & bits::HAS_CHILDREN);
  EXPECT_FALSE(s & (bits::HAS_CHILD | bits::NODE));
  two->state |= bits::EXPANDED;
  EXPECT_TRUE(two->get_state(false) & bits::NODE);
  EXPECT_FALSE(make(html::TAG_OPTION)->get_state(false) & bits::NODE);
}

TEST(ElementState, DisabledInsideContentEditable) {
  // With the parent editable only types 2 and 25 turn disabled; 4 and 26 do not, so the rule is a
  // choice of types and not a threshold. Each case starts with a fresh tree in which the child is
  // still enabled.
  struct {
    int type;
    bool disabled;
  } cases[] = {{2, true}, {25, true}, {4, false}, {26, false}, {1, false}, {0, false}};
  for (const auto& c : cases) {
    tool::handle<element> parent = make(html::TAG_DIV);
    element* child = add(parent, make(html::TAG_INPUT));
    child->behaviors = new typed_control(c.type);
    EXPECT_FALSE(child->is_disabled());
    parent->state |= bits::CONTENT_EDITABLE;
    EXPECT_EQ(child->is_disabled(), c.disabled) << c.type;
  }
  tool::handle<element> outer = make(html::TAG_DIV);
  element* inner = add(add(outer, make(html::TAG_DIV)), make(html::TAG_SPAN));
  // The bit is set two levels above the SPAN and still counts for it, and read-only does not imply
  // disabled.
  outer->state |= bits::READ_ONLY;
  EXPECT_TRUE(inner->is_read_only());
  EXPECT_FALSE(inner->is_disabled());
}

TEST(ElementState, Emptiness) {
  tool::handle<element> e = make(html::TAG_DIV);
  // White space and comments are not content, but the no-break space added below is.
  add_text(e, u" \n\t");
  add_comment(e, u"not content");
  EXPECT_TRUE(e->is_empty());
  add_text(e, u"\u00a0");
  EXPECT_FALSE(e->is_empty());
  e->behaviors = new empty_control();
  EXPECT_TRUE(e->is_empty());  // the control decides first
  tool::handle<element> with_child = make(html::TAG_DIV);
  add(with_child, make(html::TAG_SPAN));
  EXPECT_FALSE(with_child->is_empty());
}

TEST(ElementState, TabIndex) {
  constexpr int32_t NONE = html::UNDEFINED_VALUE;
  // A null attr leaves the attribute out and gives NONE, while a value that is no number, such as
  // "abc", gives 0. Bit 33 gives 0 without an attribute; bits 34 and 60 each override a valid "2"
  // with NONE.
  struct {
    const char16_t* attr;
    element_state state;
    int32_t expected;
  } cases[] = {
      {nullptr, 0, NONE},
      {u"", 0, 0},
      {u"-1", 0, -1},
      {u"3", 0, 3},
      {u"abc", 0, 0},
      {nullptr, bits::bit(33), 0},
      {u"2", bits::bit(34), NONE},
      {u"2", bits::bit(60), NONE},
  };
  for (const auto& c : cases) {
    tool::handle<element> e = make(html::TAG_DIV);
    if (c.attr) e->attributes.set(html::ATTR_TABINDEX, tool::ustring(c.attr));
    e->state = c.state;
    EXPECT_EQ(e->tab_index(), c.expected) << (c.attr ? "attr" : "none") << " state " << c.state;
  }
  tool::handle<element> button = make(html::TAG_BUTTON);
  button->behaviors = new typed_control(0, true);
  EXPECT_EQ(button->tab_index(), 0);
}

TEST(ElementState, Focusability) {
  auto make_visible = [](const char16_t* tabindex, int32_t overflow) {
    tool::handle<element> e = dom_test::make_with_display(html::TAG_DIV, html::DISPLAY_BLOCK);
    if (tabindex) e->attributes.set(html::ATTR_TABINDEX, tool::ustring(tabindex));
    // The cast relies on make_with_display having put a fake_style into used_style.
    static_cast<dom_test::fake_style*>(e->used_style.ptr())->overflow_y_ = overflow;
    return e;
  };
  EXPECT_TRUE(make_visible(u"0", html::UNDEFINED_VALUE)->is_focusable(nullptr));
  EXPECT_FALSE(make_visible(nullptr, html::UNDEFINED_VALUE)->is_focusable(nullptr));
  // An overflow that scrolls makes the element focusable by itself: -1 with AUTO passes, -1 with
  // HIDDEN does not, and SCROLL_INDICATOR needs no tabindex at all. A focusable control also
  // prevails over -1.
  EXPECT_FALSE(make_visible(u"-1", html::OVERFLOW_HIDDEN)->is_focusable(nullptr));
  EXPECT_TRUE(make_visible(u"-1", html::OVERFLOW_AUTO)->is_focusable(nullptr));
  EXPECT_TRUE(make_visible(nullptr, html::OVERFLOW_SCROLL_INDICATOR)->is_focusable(nullptr));
  tool::handle<element> with_control = make_visible(u"-1", html::UNDEFINED_VALUE);
  with_control->behaviors = new typed_control(0, true);
  EXPECT_TRUE(with_control->is_focusable(nullptr));

  tool::handle<element> disabled = make_visible(u"0", html::UNDEFINED_VALUE);
  disabled->state |= bits::DISABLED;
  EXPECT_FALSE(disabled->is_focusable(nullptr));
  tool::handle<element> excluded = make_visible(u"0", html::UNDEFINED_VALUE);
  excluded->state |= bits::bit(34);
  EXPECT_FALSE(excluded->is_focusable(nullptr));
  // The inner element has a block display of its own; it is the parent's NONE that takes it out.
  tool::handle<element> parent = dom_test::make_with_display(html::TAG_DIV, html::DISPLAY_NONE);
  element* inside = add(parent, make_visible(u"0", html::UNDEFINED_VALUE));
  EXPECT_FALSE(inside->is_focusable(nullptr));
}

TEST(ElementState, LanguageAndThemeCaches) {
  // Declared before the document, which is given its address, so the view is destroyed after it.
  dom_test::fake_view v;
  tool::handle<dom_test::fake_document> doc(new dom_test::fake_document(&v));
  doc->attributes.set(html::ATTR_LANG, tool::ustring(u"EN"));
  doc->attributes.set(html::ATTR_THEME, tool::ustring(u"Dark"));
  element* div = add(doc, make(html::TAG_DIV));
  element* popup = add(div, make(html::TAG_POPUP));
  // The first query looks up to the document, lower-cases the value and fills the DIV's own cache,
  // which a later change of the attribute does not touch.
  EXPECT_EQ(div->language(), tool::ustring(u"en"));
  EXPECT_EQ(div->theme(), tool::ustring(u"dark"));
  div->attributes.set(html::ATTR_LANG, tool::ustring(u"de"));
  EXPECT_EQ(div->language(), tool::ustring(u"en"));  // cached
  EXPECT_EQ(div->lang_attribute(), tool::ustring(u"de"));
  div->reset_styles(nullptr);  // empties the theme cache, not the language cache
  EXPECT_TRUE(div->theme_cache.is_empty());
  EXPECT_FALSE(div->lang_cache.is_empty());
  div->reset_style(nullptr, false);  // both
  EXPECT_EQ(div->language(), tool::ustring(u"de"));

  tool::handle<element> owner = make(html::TAG_BUTTON);
  owner->attributes.set(html::ATTR_LANG, tool::ustring(u"fi"));
  v.popup_owner = owner;
  // With the POPUP bit the language comes from the owner that the view names and not from the DOM
  // parent: "fi" instead of the DIV's "de".
  popup->state |= bits::POPUP;
  EXPECT_EQ(popup->language(), tool::ustring(u"fi"));
  EXPECT_EQ(make(html::TAG_DIV)->language(), tool::ustring());
}

TEST(ElementState, Variables) {
  dom_test::fake_view v;
  tool::handle<element> e = make(html::TAG_DIV);
  // The result tells whether the value changed. A new length asks the view to refresh and queues a
  // re-measure; the same length again does nothing.
  EXPECT_TRUE(e->set_variable(&v, u"gap", tool::value::make_length(4, tool::length_unit::px), false));
  EXPECT_EQ(v.count("refresh"), 1);
  ASSERT_EQ(v.calls.back().what, "queue");
  EXPECT_EQ(v.calls.back().arg, html::UPDATE_REMEASURE);
  v.calls.clear();
  EXPECT_FALSE(e->set_variable(&v, u"gap", tool::value::make_length(4, tool::length_unit::px), false));
  EXPECT_TRUE(v.calls.empty());

  // colours and colour functions never re-measure
  EXPECT_TRUE(e->set_variable(&v, u"ink", tool::value::color_from_argb(0xFF102030), false));
  tool::value rgb = tool::value::make_function(new tool::function_value(tool::ustring(u"rgb")));
  EXPECT_TRUE(e->set_variable(&v, u"ink2", rgb, false));
  EXPECT_TRUE(e->set_variable(&v, u"gap", tool::value(7), true));  // repaint only
  EXPECT_EQ(v.count("queue"), 0);
  EXPECT_EQ(v.count("update"), 3);
  ASSERT_TRUE(e->variable(u"gap"));
  EXPECT_EQ(e->variable(u"gap")->get_int(), 7);
  EXPECT_FALSE(e->variable(u"none"));

  v.calls.clear();
  // A batch queues one level for all its values: colours alone need a repaint, and a single other
  // value, the gap of 9 below, raises the whole batch to a re-measure.
  html::media_variables colours;
  colours[tool::ustring(u"ink")] = tool::value::color_from_argb(0xFF000000);
  EXPECT_TRUE(e->set_variables(&v, colours));
  EXPECT_EQ(v.calls.back().what, "queue");
  EXPECT_EQ(v.calls.back().arg, html::UPDATE_REPAINT);
  html::media_variables mixed;
  mixed[tool::ustring(u"ink")] = tool::value::color_from_argb(0xFFFFFFFF);
  mixed[tool::ustring(u"gap")] = tool::value(9);
  EXPECT_TRUE(e->set_variables(&v, mixed));
  EXPECT_EQ(v.calls.back().arg, html::UPDATE_REMEASURE);
  v.calls.clear();
  EXPECT_FALSE(e->set_variables(&v, mixed));
  EXPECT_EQ(v.count("refresh"), 0);
}

TEST(ElementState, TextAndDescriptors) {
  tool::handle<element> div = make(html::TAG_DIV, u"a");
  div->attributes.set(html::ATTR_CLASS, tool::ustring(u"x y"));
  add_text(div, u"one ");
  add_comment(div, u"skip");
  add_text(add(div, make(html::TAG_B)), u"two");
  // Texts are joined in document order through nested elements, and the comment is left out.
  EXPECT_EQ(div->text_content(), tool::ustring(u"one two"));
  EXPECT_EQ(div->debug_text(), tool::string("Element(DIV#a.x.y)"));
  // The descriptor keeps the class attribute as it is written, while debug_text puts a dot before
  // each class.
  EXPECT_EQ(div->descriptor(), tool::ustring(u"div#a.x y"));
  EXPECT_TRUE(div->has_classes(u"x", u"y"));
  EXPECT_FALSE(div->has_classes(u"x", u"z"));

  tool::handle<html::node> old_first = div->children[0];
  div->set_text_content(u"fresh", nullptr);
  ASSERT_EQ(div->children.length(), 1);
  EXPECT_EQ(div->children[0]->parent_ptr(), div.ptr());
  EXPECT_EQ(div->text_content(), tool::ustring(u"fresh"));

  dom_test::fake_view v;
  div->set_text_content(u"shown", &v);
  ASSERT_EQ(div->children.length(), 1);
  EXPECT_EQ(div->text_content(), tool::ustring(u"shown"));
  EXPECT_GT(v.count("changed"), 0);
}
