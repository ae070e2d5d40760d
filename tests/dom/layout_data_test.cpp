/*
 * Checks the record that carries an element's layout results: when it counts as complete, what
 * dropping it resets, and how it decides the parent and siblings that layout sees. Elements start
 * out on one shared default record, so a test gives an element its own before writing sizes.
 * Dropping through the element depends on its flags, while dropping the record directly does not.
 */
#include <gtest/gtest.h>
#include "dom/block.h"
#include "dom/layout_data.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::make;
using html::element;
using html::layout_data;

namespace {

// Fills in the least that is_laid_out accepts in these tests: defined minimum and maximum sizes,
// and a reported box equal to the actual one.
void lay_out(layout_data& d) {
  d.min_width = d.min_height = 10;
  d.max_width = d.max_height = 20;
  d.box_width = d.reported_width = 30;
  d.box_height = d.reported_height = 40;
}

}  // namespace

TEST(LayoutData, LaidOutOnlyWithSizesAndAReportedBox) {
  tool::handle<layout_data> d(new layout_data());
  EXPECT_FALSE(d->is_laid_out());
  lay_out(*d);
  EXPECT_TRUE(d->is_laid_out());
  // One unit of difference between the reported and the actual width is enough to make the record
  // incomplete.
  d->reported_width = 31;
  EXPECT_FALSE(d->is_laid_out());
  d->reported_width = 30;
  d->measured = 1;
  d->cache = new html::floats_ctx();
  d->drop(nullptr);
  EXPECT_EQ(d->measured, 0);
  EXPECT_TRUE(d->cache.is_null());
  EXPECT_EQ(d->min_width, html::UNDEFINED_SIZE);
  EXPECT_EQ(d->max_height, html::UNDEFINED_SIZE);
  EXPECT_FALSE(d->is_laid_out());
  // This kind of record counts as laid out from the start, with no sizes set.
  EXPECT_TRUE(tool::handle<layout_data>(new html::svg_document_layout_data())->is_laid_out());
}

TEST(LayoutData, DroppingABlockRestoresItsAdoptedChildren) {
  tool::handle<html::block> blk(new html::block(html::TAG_DIV));
  tool::handle<html::block> other(new html::block(html::TAG_DIV));
  element* child = add(other, make(html::TAG_P));
  blk->layout->adopt(nullptr, blk, child);
  EXPECT_EQ(child->parent_element(), blk.ptr());
  // Adoption changes only the parent that layout sees. The tree parent stays, which is what lets
  // the drop below restore the child.
  EXPECT_EQ(child->parent_ptr(), other.ptr());
  EXPECT_EQ(child->next_layout_sibling(), nullptr);

  blk->layout->drop(nullptr);
  EXPECT_EQ(blk->block_layout()->layout_children.length(), 0);
  EXPECT_EQ(child->parent_element(), other.ptr());
}

TEST(LayoutData, PlainRecordsAnswerElementSiblings) {
  tool::handle<element> p = make(html::TAG_DIV);
  element* a = add(p, make(html::TAG_P));
  dom_test::add_text(p, u"t");
  element* b = add(p, make(html::TAG_P));
  // The text node between the two paragraphs is skipped.
  EXPECT_EQ(a->next_layout_sibling(), b);
  EXPECT_EQ(b->previous_layout_sibling(), a);
  EXPECT_EQ(p->next_layout_sibling(), nullptr);
}

TEST(LayoutData, ElementsShareTheDefaultUntilALayoutTakesCharge) {
  tool::handle<element> a = make(html::TAG_DIV), b = make(html::TAG_SPAN);
  EXPECT_EQ(a->layout.ptr(), layout_data::default_instance());
  EXPECT_EQ(b->layout.ptr(), a->layout.ptr());
  EXPECT_FALSE(a->has_layout());
  a->used_style = new dom_test::fake_style(html::DISPLAY_BLOCK);
  // The default record is shared, so sizes written to it would show up on other elements. It has
  // to be replaced before lay_out.
  a->layout = new layout_data();
  lay_out(*a->layout);
  EXPECT_TRUE(a->has_layout());
}

TEST(LayoutData, SizedBlockAncestor) {
  tool::handle<html::block> outer(new html::block(html::TAG_BODY));
  element* mid = add(outer, tool::handle<element>(new html::block(html::TAG_DIV)));
  element* leaf = add(mid, make(html::TAG_SPAN));
  EXPECT_EQ(leaf->sized_block_ancestor(), outer.ptr());  // none qualifies: the topmost
  outer->used_style = new dom_test::fake_style(html::DISPLAY_BLOCK);
  lay_out(*outer->layout);
  outer->layout->width = 100;
  outer->layout->height = 50;
  EXPECT_EQ(leaf->sized_block_ancestor(), outer.ptr());
  // A popup is chosen even without sizes, so the search stops at mid before it reaches the sized
  // outer block.
  mid->state |= html::state_bits::POPUP;
  EXPECT_EQ(leaf->sized_block_ancestor(), mid);
}

TEST(LayoutData, DropLayoutOnlyWhenMeasured) {
  tool::handle<element> e = make(html::TAG_DIV);
  e->layout = new layout_data();
  e->layout->measured = 1;
  e->drop_layout(nullptr);
  // Without the MEASURED flag on the element the call leaves the record alone, whatever the
  // record's own measured field says.
  EXPECT_EQ(e->layout->measured, 1);
  e->flags |= html::element_flags::MEASURED;
  e->flags2 |= html::element_flags::LAYOUT_PENDING;
  e->drop_layout(nullptr);
  EXPECT_EQ(e->layout->measured, 0);
  EXPECT_EQ(e->flags & html::element_flags::MEASURED, 0u);
  EXPECT_EQ(e->flags2, 0u);
}
