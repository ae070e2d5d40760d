/*
 * Checks how an element answers questions about its display from its used style, its tag, its
 * control and its ancestors. The tests put a fake style straight into used_style, change single
 * fields on it and ask again, so the answers have to follow the style as it is at the time of the
 * call. A table covers the basic combinations of display, visibility, position and float. Later
 * tests cover anchors, float sides, clip and stacking roots, and the walks up the parent chain
 * that end at a stop element, a popup or the painting root.
 */
#include <gtest/gtest.h>
#include "dom/block.h"
#include "dom/element.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::fake_style;
using dom_test::make;
using html::element;

namespace {

// Input half of a table row. Whatever a row does not set stays undefined, which is different from
// 0.
struct style_fields {
  int32_t display = html::UNDEFINED_VALUE;
  int32_t visibility = html::UNDEFINED_VALUE;
  int32_t position = html::UNDEFINED_VALUE;
  int32_t floating = html::UNDEFINED_VALUE;
};

// The constructor of the fake takes only the display, so the other three fields are filled in
// afterwards.
tool::handle<fake_style> style_of(const style_fields& f) {
  tool::handle<fake_style> s(new fake_style(f.display));
  s->visibility_ = f.visibility;
  s->position_ = f.position;
  s->float_ = f.floating;
  return s;
}

constexpr int32_t U = html::UNDEFINED_VALUE;

// One style with the answers expected for it. The hidden column is not the opposite of visible:
// visibility hidden gives false for both, while collapse is still rendered yet counts as hidden. A
// float or absolute position takes an inline box out of is_inline and makes it inline-block, block
// level and inline level together. With visibility none the box is not rendered, but
// is_block_container still says yes because the display is block.
struct display_case {
  const char* name;
  style_fields style;
  bool visible, rendered, is_inline, inline_block, block_level, inline_level, block_container, out_of_flow,
      positioned, hidden;
};

// display, visibility, position, float
// clang-format off
const display_case display_cases[] = {
    {"block", {html::DISPLAY_BLOCK, U, U, U}, true, true, false, false, true, false, true, false, false, false},
    {"inline", {html::DISPLAY_INLINE, 0, 0, 0}, true, true, true, false, false, true, false, false, false, false},
    {"floating span", {html::DISPLAY_INLINE, U, U, 1}, true, true, false, true, true, true, false, false, false, false},
    {"absolute", {html::DISPLAY_INLINE, U, html::POSITION_ABSOLUTE, U}, true, true, false, true, true, true, false, true, true, false},
    {"relative", {html::DISPLAY_BLOCK, U, html::POSITION_RELATIVE, U}, true, true, false, false, true, false, true, false, true, false},
    {"hidden", {html::DISPLAY_BLOCK, html::VISIBILITY_HIDDEN, U, U}, false, true, false, false, true, false, true, false, false, false},
    {"collapse", {html::DISPLAY_TABLE_CELL, html::VISIBILITY_COLLAPSE, U, U}, false, true, false, false, true, false, true, false, false, true},
    {"visibility none", {html::DISPLAY_BLOCK, html::VISIBILITY_NONE, U, U}, false, false, false, false, false, false, true, false, false, true},
    {"display none", {html::DISPLAY_NONE, U, U, U}, false, false, false, false, false, false, false, false, false, true},
    {"display unset", {U, U, U, U}, false, false, false, false, false, false, false, false, false, true},
    {"inline-table", {html::DISPLAY_INLINE_TABLE, U, U, U}, true, true, false, true, true, true, false, false, false, false},
    {"list-item", {html::DISPLAY_LIST_ITEM, U, html::INHERIT_VALUE, U}, true, true, false, false, true, false, true, false, false, false},
};
// clang-format on

}  // namespace

TEST(ElementDisplay, StyleTests) {
  for (const display_case& c : display_cases) {
    SCOPED_TRACE(c.name);
    // Every row uses the same tag, so differences between rows come from the style alone.
    tool::handle<element> e = make(html::TAG_SPAN);
    // The handle returned by style_of ends with this statement, so used_style has to keep the
    // style alive by itself.
    e->used_style = style_of(c.style).ptr();
    EXPECT_EQ(e->is_visible(nullptr), c.visible);
    EXPECT_EQ(e->is_rendered(nullptr), c.rendered);
    EXPECT_EQ(e->is_not_rendered(nullptr), !c.rendered);
    EXPECT_EQ(e->is_inline(nullptr), c.is_inline);
    EXPECT_EQ(e->is_inline_block(nullptr), c.inline_block);
    EXPECT_EQ(e->is_block_level(nullptr), c.block_level);
    EXPECT_EQ(e->is_inline_level(nullptr), c.inline_level);
    EXPECT_EQ(e->is_block_container(nullptr), c.block_container);
    EXPECT_EQ(e->is_out_of_flow(nullptr), c.out_of_flow);
    EXPECT_EQ(e->is_positioned(nullptr), c.positioned);
    EXPECT_EQ(e->is_hidden(), c.hidden);
  }
}

TEST(ElementDisplay, TablesAndPositions) {
  tool::handle<element> e = make(html::TAG_DIV);
  tool::handle<fake_style> s(new fake_style(html::DISPLAY_INLINE_TABLE));
  e->used_style = s.ptr();
  EXPECT_TRUE(e->is_table(nullptr));
  EXPECT_TRUE(e->is_inline_table(nullptr));
  s->display_ = html::DISPLAY_BLOCK;
  // A block display with a table row flow is a row: is_table_row looks at the flow and not only at
  // the display.
  s->flow_ = html::FLOW_TABLE_ROW;
  EXPECT_TRUE(e->is_table_row(nullptr));
  EXPECT_FALSE(e->is_table(nullptr));
  s->display_ = html::DISPLAY_TABLE_CELL;
  EXPECT_TRUE(e->is_table_cell_display(nullptr));
  s->position_ = html::POSITION_FIXED;
  // The three position tests exclude each other, so fixed must not also pass for absolute.
  EXPECT_TRUE(e->is_fixed(nullptr) && !e->is_absolute(nullptr) && !e->is_relative(nullptr));
  s->visibility_ = html::VISIBILITY_COLLAPSE;
  EXPECT_TRUE(e->is_collapsed(nullptr));
}

TEST(ElementDisplay, PositionAnchors) {
  const tool::value px = tool::value::make_length(10, tool::length_unit::px);
  const tool::value automatic = tool::value::make_keyword(tool::length_keyword::automatic);
  // A box is anchored when both offsets of one corner are set: left with top, or right with
  // bottom. An automatic offset counts as unset, so the popup row passes through its right and
  // bottom pair, and the row after it fails because its top is automatic and its right is missing.
  // A relative box fails even with all four set.
  struct anchor_case {
    int32_t position;
    tool::value left, top, right, bottom;
    bool anchored;
  } cases[] = {
      {html::POSITION_ABSOLUTE, px, px, {}, {}, true},
      {html::POSITION_ABSOLUTE, px, {}, {}, px, false},  // left and bottom only
      {html::POSITION_FIXED, {}, {}, px, px, true},
      {html::POSITION_POPUP, px, automatic, px, px, true},
      {html::POSITION_ABSOLUTE, px, automatic, {}, px, false},
      {html::POSITION_RELATIVE, px, px, px, px, false},
  };
  for (const anchor_case& c : cases) {
    tool::handle<fake_style> s(new fake_style(html::DISPLAY_BLOCK));
    s->position_ = c.position;
    // The slots run left, top, right, bottom, the order of the case fields.
    s->offsets_[0] = c.left;
    s->offsets_[1] = c.top;
    s->offsets_[2] = c.right;
    s->offsets_[3] = c.bottom;
    tool::handle<element> e = make(html::TAG_DIV);
    e->used_style = s.ptr();
    EXPECT_EQ(e->has_position_anchors(nullptr), c.anchored) << c.position;
  }
}

// With direction 3 the two sides trade places: float 1 is reported as side 2, and float 2 as side
// 1. No float gives 0.
TEST(ElementDisplay, FloatSideFollowsDirection) {
  tool::handle<element> e = make(html::TAG_DIV);
  tool::handle<fake_style> s(new fake_style(html::DISPLAY_BLOCK));
  e->used_style = s.ptr();
  EXPECT_EQ(e->float_side(nullptr), 0);
  s->float_ = 1;
  EXPECT_EQ(e->float_side(nullptr), 1);
  s->direction_ = 3;
  EXPECT_EQ(e->float_side(nullptr), 2);
  s->float_ = 2;
  EXPECT_EQ(e->float_side(nullptr), 1);
}

TEST(ElementDisplay, ClipAndStackingRoots) {
  tool::handle<element> parent = dom_test::make_with_display(html::TAG_DIV, html::DISPLAY_BLOCK);
  // The cast relies on make_with_display putting a fake_style into used_style; the tests need that
  // type to reach the raw fields.
  tool::handle<fake_style> ps = static_cast<fake_style*>(parent->used_style.ptr());
  element* e = add(parent, dom_test::make_with_display(html::TAG_SPAN, html::DISPLAY_INLINE));
  auto* s = static_cast<fake_style*>(e->used_style.ptr());
  EXPECT_FALSE(e->is_clip_root(nullptr));
  // A text flow on the parent does not make the child a clip root, while the horizontal flow set
  // next does.
  ps->flow_ = html::FLOW_TEXT;
  EXPECT_FALSE(e->is_clip_root(nullptr));
  ps->flow_ = html::FLOW_HORIZONTAL;
  EXPECT_TRUE(e->is_clip_root(nullptr));  // laid out by a flow of its parent
  // The parent flow is cleared first, so that the next yes can only come from the child's own
  // overflow.
  ps->flow_ = html::UNDEFINED_VALUE;
  s->overflow_y_ = html::OVERFLOW_HIDDEN;
  EXPECT_TRUE(e->is_clip_root(nullptr));
  EXPECT_TRUE(e->is_stacking_root(nullptr));
  s->overflow_y_ = html::UNDEFINED_VALUE;
  EXPECT_FALSE(e->is_stacking_root(nullptr));
  // A position alone is enough for a clip root but not for a stacking root, which also wants the
  // z-index set below.
  s->position_ = html::POSITION_RELATIVE;
  EXPECT_TRUE(e->is_clip_root(nullptr));
  EXPECT_FALSE(e->is_stacking_root(nullptr));  // positioned without a z-index
  s->z_index_ = 2;
  EXPECT_TRUE(e->is_stacking_root(nullptr));
  s->position_ = html::UNDEFINED_VALUE;
  s->transform_ = true;
  EXPECT_TRUE(e->is_stacking_root(nullptr));
  // No display is given here; the fieldset tag is enough.
  EXPECT_TRUE(make(html::TAG_FIELDSET)->is_clip_root(nullptr));
  EXPECT_TRUE(parent->is_stacking_root(nullptr));  // no parent
}

TEST(ElementDisplay, AtomicElements) {
  // These tags are atomic even with a plain inline display and no control attached.
  for (uint32_t tag : {html::TAG_BR, html::TAG_INPUT, html::TAG_IMG, html::TAG_PICTURE, html::TAG_IFRAME}) {
    tool::handle<element> e = dom_test::make_with_display(tag, html::DISPLAY_INLINE);
    EXPECT_TRUE(e->is_atomic(nullptr)) << tag;
  }
  tool::handle<element> span = dom_test::make_with_display(html::TAG_SPAN, html::DISPLAY_INLINE);
  EXPECT_FALSE(span->is_atomic(nullptr));
  tool::handle<element> block = dom_test::make_with_display(html::TAG_DIV, html::DISPLAY_INLINE_BLOCK);
  EXPECT_FALSE(block->is_atomic(nullptr));  // no control to say otherwise
  // Answers from the display it is handed, so the same control says yes for an inline-block
  // element and no for others.
  struct atomic_control : html::ctl {
    bool is_atomic(const element*, int32_t display) const override {
      return display == html::DISPLAY_INLINE_BLOCK;
    }
  };
  // Only the control has changed since the check above, so the switch from no to yes is its doing.
  block->behaviors = new atomic_control();
  EXPECT_TRUE(block->is_atomic(nullptr));
  span->behaviors = new atomic_control();
  EXPECT_FALSE(span->is_atomic(nullptr));  // inline never asks
}

TEST(ElementDisplay, ChainsStopAtTheStopElementAndPopups) {
  tool::handle<element> root = dom_test::make_with_display(html::TAG_DIV, html::DISPLAY_BLOCK);
  element* mid = add(root, dom_test::make_with_display(html::TAG_DIV, html::DISPLAY_BLOCK));
  element* leaf = add(mid, dom_test::make_with_display(html::TAG_SPAN, html::DISPLAY_INLINE));
  EXPECT_TRUE(leaf->is_visible_up_to(nullptr, nullptr));
  // Hides the top of the chain only. The leaf becomes invisible through it, unless the walk is
  // told to stop at root, since the stop element itself is not tested. A hidden visibility does
  // not affect is_rendered_up_to.
  static_cast<fake_style*>(root->used_style.ptr())->visibility_ = html::VISIBILITY_HIDDEN;
  EXPECT_FALSE(leaf->is_visible_up_to(nullptr, nullptr));
  EXPECT_TRUE(leaf->is_visible_up_to(nullptr, root));
  EXPECT_TRUE(leaf->is_rendered_up_to(nullptr, nullptr));
  // A popup ends the walk at mid, so the hidden root no longer counts.
  mid->state |= html::state_bits::POPUP;
  EXPECT_TRUE(leaf->is_visible_up_to(nullptr, nullptr));
  // Cleared again so that the box checks below go past mid and meet the hidden root.
  mid->state &= ~html::state_bits::POPUP;

  // The box variant also looks at whether the elements on the way paint a box, so both elements
  // below root are switched on.
  static_cast<fake_style*>(leaf->used_style.ptr())->paints_box_ = true;
  static_cast<fake_style*>(mid->used_style.ptr())->paints_box_ = true;
  EXPECT_FALSE(leaf->is_visible_box_up_to(nullptr, nullptr));
  // The painting root works as another end of the walk: with it at mid, the hidden root is never
  // reached.
  html::set_painting_root(mid);
  EXPECT_TRUE(leaf->is_visible_box_up_to(nullptr, nullptr));
  // The painting root is set through a free function and outlives this test, so it has to be put
  // back. The checks above use EXPECT, which carries on after a failure, so this line is still
  // reached.
  html::set_painting_root(nullptr);
}

TEST(ElementDisplay, TagTests) {
  tool::handle<element> svg = make(html::TAG_SVG);
  element* g = add(svg, make(html::TAG_G));
  EXPECT_TRUE(g->is_in_svg());
  // Generated boxes report their own tag as the kind, ordinary elements report 0.
  EXPECT_EQ(make(html::TAG_BEFORE)->pseudo_kind(), uint32_t(html::TAG_BEFORE));
  EXPECT_EQ(make(html::TAG_DIV)->pseudo_kind(), 0u);
  EXPECT_EQ(make(html::TAG_DIV)->flow_kind(), 14);
  // A plain block is not a text block, so having one as the parent is not enough.
  tool::handle<element> tb(new html::block(html::TAG_DIV));
  element* child = add(tb, make(html::TAG_SPAN));
  EXPECT_FALSE(child->in_text_block());
  // the used style is resolved first when it is still the null style
  tool::handle<element> lone = make(html::TAG_DIV);
  // The style resolved for an element without a parent gives the same answers as the "display
  // unset" row of the table.
  EXPECT_TRUE(lone->is_hidden());
  EXPECT_FALSE(lone->is_visible(nullptr));
}
