/*
 * Checks when an element's style is resolved, dropped and resolved again, and what the view hears
 * of it. A null style marks an element that is not resolved yet; asking for the used style sends
 * such an element, if it is in a document, through the global resolve hook, where the fixture
 * hands out a fake style and counts. The tests compare that count and the recorded view calls
 * after a step. The count runs on through a test, so one that wants a fresh start resets it
 * itself.
 */
#include <gtest/gtest.h>
#include <map>
#include "dom/element.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::fake_style;
using dom_test::make;
using dom_test::make_with_display;
using html::element;
namespace bits = html::state_bits;

namespace {

// The fake cascade gives every element it resolves a block style, and counts.
class style_upkeep : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = new dom_test::fake_document(&view);
    // Used and computed style are the same object here. An element that a test lists in displays
    // gets the display given there, all others a block.
    dom_test::resolve_hook = [this](element* e, html::view*) {
      ++resolved;
      auto d = displays.find(e);
      e->used_style = new fake_style(d == displays.end() ? html::DISPLAY_BLOCK : d->second);
      e->computed_style = e->used_style;
    };
  }
  // The hook is global and holds a pointer to this fixture, so it must be cleared before the
  // fixture is gone.
  void TearDown() override { dom_test::resolve_hook = nullptr; }

  dom_test::fake_view view;
  tool::handle<element> doc;
  std::map<element*, int32_t> displays;
  int resolved = 0;
};

struct reset_counter : html::ctl {
  void on_style_reset(element*) override { ++resets; }
  void on_refresh(element*, html::view*, int kind) override { last_kind = kind; }
  int resets = 0, last_kind = 0;
};

// Belongs to exactly one element, told apart by address, so a test can choose between a holder of
// the element's own and a foreign one.
struct own_style_set : html::style_set_holder {
  explicit own_style_set(const element* e) : owner(e) {}
  bool belongs_to(const element* e) const override { return e == owner; }
  const element* owner;
};

}  // namespace

TEST_F(style_upkeep, UsedStyleResolvesOnDemand) {
  element* e = add(doc, make(html::TAG_DIV));
  ASSERT_TRUE(html::is_null_style(e->used_style));
  EXPECT_EQ(e->used_style_for(&view)->display(), html::DISPLAY_BLOCK);
  EXPECT_EQ(resolved, 1);
  e->used_style_for(&view);
  EXPECT_EQ(resolved, 1);
  EXPECT_EQ(e->reset_and_resolve_style(&view)->display(), html::DISPLAY_BLOCK);
  EXPECT_EQ(resolved, 2);
  // outside a document nothing resolves
  tool::handle<element> lone = make(html::TAG_DIV);
  EXPECT_TRUE(html::is_null_style(lone->used_style_for(&view)));
  EXPECT_EQ(resolved, 2);
  // the base style is the parent's computed style
  EXPECT_EQ(e->base_style(&view), doc->computed_style.ptr());
  EXPECT_EQ(lone->base_style(nullptr), html::null_style());
}

TEST_F(style_upkeep, ResetStyles) {
  element* e = add(doc, make_with_display(html::TAG_DIV, html::DISPLAY_BLOCK));
  tool::handle<reset_counter> ctl(new reset_counter());
  e->behaviors = ctl.ptr();
  e->theme_cache = u"dark";
  e->style_set = new own_style_set(e);
  e->reset_styles(&view);
  EXPECT_TRUE(html::is_null_style(e->used_style));
  EXPECT_TRUE(e->theme_cache.is_empty());
  EXPECT_EQ(ctl->resets, 1);
  EXPECT_TRUE(e->style_set);  // its own holder stays
  // A holder that belongs to another element, here the document, is dropped by the reset.
  e->style_set = new own_style_set(doc);
  e->reset_styles(&view);
  EXPECT_FALSE(e->style_set);

  // fixed styles stay, the theme cache still goes
  e->used_style = new fake_style(html::DISPLAY_INLINE);
  e->flags |= html::element_flags::STYLES_FIXED;
  e->theme_cache = u"dark";
  e->reset_styles(&view);
  EXPECT_EQ(e->used_style->display(), html::DISPLAY_INLINE);
  EXPECT_TRUE(e->theme_cache.is_empty());

  e->flags |= html::element_flags::REFRESH_PENDING;
  e->on_refresh(&view, 2);
  EXPECT_FALSE(e->flags & html::element_flags::REFRESH_PENDING);
  EXPECT_EQ(ctl->last_kind, 2);
}

TEST_F(style_upkeep, ForgetView) {
  element* parent = add(doc, make_with_display(html::TAG_DIV, html::DISPLAY_BLOCK));
  element* e = add(parent, make_with_display(html::TAG_SPAN, html::DISPLAY_INLINE));
  e->state |= bits::HOVER | bits::HOVER_TOP | bits::FOCUS | bits::CHECKED;
  view.hover = view.focus = view.captured = e;
  // Hover and focus go to the parent, capture goes to nobody, and the element loses its style and
  // the bits tied to the view. CHECKED is not one of them and stays.
  e->forget_view(&view);
  EXPECT_EQ(view.hover, parent);
  EXPECT_EQ(view.focus, parent);
  EXPECT_EQ(view.captured, nullptr);
  EXPECT_EQ(e->state, bits::CHECKED);
  EXPECT_TRUE(html::is_null_style(e->used_style));

  // the view's bookkeeping names another element: it is left alone
  element* other = add(parent, make(html::TAG_B));
  e->state |= bits::HOVER;
  view.hover = other;
  e->forget_view(&view);
  EXPECT_EQ(view.hover, other);
  EXPECT_TRUE(e->state & bits::HOVER);
}

TEST_F(style_upkeep, ForgetViewDeepGoesThroughLaidOutChildrenFirst) {
  element* b = add(doc, make_with_display(html::TAG_DIV, html::DISPLAY_BLOCK));
  tool::handle<element> before = make_with_display(html::TAG_BEFORE, html::DISPLAY_INLINE);
  // The generated box is reachable only through the content, not through children, so the walk has
  // to follow the layout to clear its focus.
  b->content = new dom_test::fake_content(before, nullptr);
  before->state |= bits::FOCUS;
  view.focus = before;
  b->forget_view_deep(&view);
  EXPECT_EQ(view.focus, nullptr);  // the box's DOM parent is none
  EXPECT_FALSE(before->state & bits::FOCUS);
  EXPECT_TRUE(html::is_null_style(b->used_style));
}

TEST_F(style_upkeep, RestyleReachesResolvedChildrenOfDisplayedElements) {
  element* e = add(doc, make(html::TAG_DIV));
  element* resolved_child = add(e, make_with_display(html::TAG_P, html::DISPLAY_BLOCK));
  element* unresolved_child = add(e, make(html::TAG_P));
  e->restyle(&view);
  EXPECT_EQ(resolved, 2);  // the element and its resolved child
  EXPECT_TRUE(html::is_null_style(unresolved_child->used_style));
  EXPECT_EQ(view.count("update"), 1);
  EXPECT_EQ(view.calls[0].el, resolved_child);

  // display none: the children are not touched
  view.calls.clear();
  resolved = 0;
  // The hook reads this entry at the next resolve, so the element turns to display none while its
  // child still has a style.
  displays[e] = html::DISPLAY_NONE;
  e->restyle(&view);
  EXPECT_EQ(resolved, 1);
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(style_upkeep, InvalidateStyleAndArea) {
  element* e = add(doc, make_with_display(html::TAG_DIV, html::DISPLAY_BLOCK));
  e->invalidate_style(&view);
  EXPECT_EQ(view.count("refresh"), 1);
  EXPECT_EQ(view.count("update"), 1);
  EXPECT_FALSE(html::is_null_style(e->used_style));
  // Without a view the style is dropped and not resolved again, and no refresh is recorded: the
  // count below goes from 1 to 2 by invalidate_area alone.
  e->invalidate_style(nullptr);
  EXPECT_TRUE(html::is_null_style(e->used_style));
  e->invalidate_area(&view);
  EXPECT_EQ(view.count("refresh"), 2);
}
