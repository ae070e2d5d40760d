/*
 * Checks the operations of an element that cover its generated boxes as well as its children. A
 * fake content object supplies the boxes before, after, marker and shade, and the walks merge them
 * with the element children while passing over text and comments. The later tests run style resets
 * and the dropping of script objects over the same mix and count how often a box is reached. The
 * last test turns stored style numbers into values.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/element.h"
#include "dom/enum_values.h"
#include "dom/text.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::add_text;
using dom_test::make;
using html::element;

namespace {

// div: before, "t", A, <!-- -->, B, after (marker and shade when asked)
class rendered_children : public ::testing::Test {
 protected:
  void SetUp() override {
    div = make(html::TAG_DIV);
    before = make(html::TAG_BEFORE, u"before");
    after = make(html::TAG_AFTER, u"after");
    marker = make(html::TAG_MARKER, u"marker");
    shade = make(html::TAG_SHADE, u"shade");
    add_text(div, u"t");
    a = add(div, make(html::TAG_SPAN, u"A"));
    dom_test::add_comment(div, u"c");
    b = add(div, make(html::TAG_SPAN, u"B"));
    div->content = new dom_test::fake_content(before, after);
  }

  // Turns a walk into a string that can be compared: the id of each visited element with a space
  // after it, then '!' if the walk reported a stop. The id is written before the stop test, so
  // stopping at A going forward gives "before A !".
  std::string order(bool backward, const char16_t* stop_at = nullptr) {
    std::string out;
    auto fn = [&](element* e) {
      tool::ustring id = e->attributes.find(html::ATTR_ID);
      out += tool::ustring_to_utf8(id()).c_str();
      out += ' ';
      return stop_at && id == tool::ustring(stop_at);
    };
    bool stopped = backward ? div->visit_rendered_children_backward(fn) : div->visit_rendered_children(fn);
    if (stopped) out += '!';
    return out;
  }

  tool::handle<element> div, before, after, marker, shade;
  element *a, *b;
};

}  // namespace

TEST_F(rendered_children, Orders) {
  EXPECT_EQ(order(false), "before A B after ");
  EXPECT_EQ(order(true), "after B A before ");
  EXPECT_EQ(order(false, u"A"), "before A !");
  EXPECT_EQ(order(true, u"B"), "after B !");
  div->content = new dom_test::fake_content(before, after, marker, shade);
  EXPECT_EQ(order(false), "before A B after marker shade ");
  // Backward is not the mirror of forward: marker and shade come first and keep their own order,
  // and only the rest is reversed. This is why last_rendered_child below is the marker and not the
  // shade.
  EXPECT_EQ(order(true), "marker shade after B A before ");
  EXPECT_EQ(div->marker_element(), marker.ptr());
  EXPECT_EQ(div->shade_element(), shade.ptr());
  EXPECT_EQ(div->first_rendered_child(), before.ptr());
  EXPECT_EQ(div->last_rendered_child(), marker.ptr());
  div->content = nullptr;
  EXPECT_EQ(order(false), "A B ");
  EXPECT_EQ(div->marker_element(), nullptr);
  EXPECT_EQ(make(html::TAG_P)->first_rendered_child(), nullptr);
}

TEST_F(rendered_children, ChildTags) {
  EXPECT_TRUE(div->has_child_with_tag(html::TAG_SPAN));
  EXPECT_FALSE(div->has_child_with_tag(html::TAG_BEFORE));  // generated boxes are not children
  // No child has this tag yet. Once an unknown element is added below, the same question gets a
  // yes.
  EXPECT_FALSE(div->has_child_with_tag(0xFFFFFFFF));
  add(div, make(html::TAG_UNKNOWN));
  EXPECT_TRUE(div->has_child_with_tag(0xFFFFFFFF));  // counts as 0
}

TEST_F(rendered_children, ResetStyleReachesEveryChildOnce) {
  struct counting : html::ctl {
    void on_style_reset(element*) override { ++n; }
    int n = 0;
  };
  // Attaches a fresh counter as the behavior of e and hands it back, so that the test can read n
  // after the reset.
  auto counter = [](element* e) {
    tool::handle<counting> c(new counting());
    e->behaviors = c.ptr();
    return c;
  };
  // a box that is both generated content and a child gets the operation once
  tool::handle<element> shared = make(html::TAG_SPAN);
  // The same box becomes a DOM child here and the before box on the next line, so the walk meets
  // it in two roles.
  add(div, shared);
  div->content = new dom_test::fake_content(shared, after);
  tool::handle<counting> cs = counter(shared), ca = counter(a), cb = counter(b), cafter = counter(after);
  a->lang_cache = u"x";
  div->reset_style(nullptr, false);
  // the generated boxes also have their styles reset by the element's own reset
  EXPECT_EQ(cs->n, 2);
  EXPECT_EQ(cafter->n, 2);
  EXPECT_EQ(ca->n, 1);
  EXPECT_EQ(cb->n, 1);
  EXPECT_TRUE(a->lang_cache.is_empty());

  // many children go through the larger set
  tool::handle<element> wide = make(html::TAG_UL);
  std::vector<tool::handle<counting>> counters;
  for (int i = 0; i < 12; ++i) counters.push_back(counter(add(wide, make(html::TAG_LI))));
  // the shade is also a child here; the set remembers it across the two walks
  wide->content =
      new dom_test::fake_content(nullptr, nullptr, nullptr, html::as_element(wide->children[3].ptr()));
  // Child 3 is an LI and the shade at once, so a second visit would show as n == 2 for that
  // counter alone.
  wide->reset_style(nullptr, true);
  for (const auto& c : counters) EXPECT_EQ(c->n, 1);
}

TEST_F(rendered_children, DropScriptObjectsOfTheSubtree) {
  div->script_object = new html::script_ref();
  a->script_object = new html::script_ref();
  before->script_object = new html::script_ref();
  // b has no script object of its own, so the walk has to go on below it to reach this one.
  element* deep = add(b, make(html::TAG_I));
  deep->script_object = new html::script_ref();
  div->drop_script_object(nullptr);
  EXPECT_FALSE(div->script_object || a->script_object || before->script_object || deep->script_object);
}

// The two sentinels leave the enum range: undefined gives an undefined value and inherit a null
// value with units 0xFFFF. Any other number used here, such as 1, is kept as the units of an enum
// value whose definition can name its members.
TEST(EnumValues, FieldValues) {
  EXPECT_TRUE(html::float_field_value(html::UNDEFINED_VALUE).is_undefined());
  tool::value inherit = html::float_field_value(html::INHERIT_VALUE);
  EXPECT_TRUE(inherit.is_null());
  EXPECT_EQ(inherit.units(), 0xFFFFu);
  tool::value left = html::float_field_value(1);
  ASSERT_TRUE(left.is_enum());
  EXPECT_EQ(left.units(), 1u);
  EXPECT_EQ(tool::wchars(left.enum_def()->name_of(2)), tool::wchars(u"right"));
}
