/*
 * Checks how nodes are found from one another: by id, for, name, tag and uid, through children and
 * siblings, and up to the enclosing block, container, cell or popup owner. Most tests share one
 * small document, drawn above the fixture, with blank text, a comment, a table and a nested frame
 * placed where a careless walk would go wrong. The layout tests work on a second order, the boxes
 * a block has adopted, which can differ from its DOM children. Small subclasses at the end stand
 * in for rows and text blocks.
 */
#include <gtest/gtest.h>
#include "dom/attribute_names.h"
#include "dom/block.h"
#include "dom/element.h"
#include "dom/text.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::add_comment;
using dom_test::add_text;
using dom_test::make;
using dom_test::make_with_display;
using html::element;
using html::node;

namespace {

// doc
//   body (block)
//     blank text
//     div#a (display block)
//       span#s (inline) > "x"
//       p#p
//     <!-- -->
//     table#t (table) > tr > td#cell (cell) > label#lbl for=inp
//     input#inp name=field
//     frame document > div#inner
class navigation : public ::testing::Test {
 protected:
  // body is a real html::block, while a is a plain element that only has a block display. This
  // separates the two kinds of upward walk: those asking for the block type pass a and end at
  // body, and those asking for the style end at a.
  void SetUp() override {
    doc = new dom_test::fake_document(&view);
    body = add(doc, tool::handle<element>(new html::block(html::TAG_BODY)));
    body->used_style = new dom_test::fake_style(html::DISPLAY_BLOCK);
    lead = add_text(body, u" \n ");
    a = add(body, make_with_display(html::TAG_DIV, html::DISPLAY_BLOCK));
    a->attributes.set(html::ATTR_ID, tool::ustring(u"a"));
    s = add(a, make_with_display(html::TAG_SPAN, html::DISPLAY_INLINE));
    s->attributes.set(html::ATTR_ID, tool::ustring(u"s"));
    x = add_text(s, u"x");
    p = add(a, make(html::TAG_P, u"p"));
    add_comment(body, u"note");
    table = add(body, make_with_display(html::TAG_TABLE, html::DISPLAY_TABLE));
    table->attributes.set(html::ATTR_ID, tool::ustring(u"t"));
    element* tr = add(table, make(html::TAG_TR));
    cell = add(tr, make_with_display(html::TAG_TD, html::DISPLAY_TABLE_CELL));
    label = add(cell, make(html::TAG_LABEL, u"lbl"));
    label->attributes.set(html::ATTR_FOR, tool::ustring(u"inp"));
    input = add(body, make(html::TAG_INPUT, u"inp"));
    input->attributes.set(html::ATTR_NAME, tool::ustring(u"field"));
    frame = add(body, tool::handle<element>(new dom_test::fake_document(&view)));
    inner = add(frame, make(html::TAG_DIV, u"inner"));
  }

  // Declared before doc, so it is destroyed after it: the document and the frame both hold a
  // pointer to this view.
  dom_test::fake_view view;
  tool::handle<element> doc;
  element *body, *a, *s, *p, *table, *cell, *label, *input, *frame, *inner;
  node *lead, *x;
};

}  // namespace

TEST_F(navigation, FindById) {
  EXPECT_EQ(body->find_by_id_below(u"a"), a);
  EXPECT_EQ(body->find_by_id_below(u"lbl"), label);
  // The search below an element leaves out the element itself, and ids are compared with case.
  EXPECT_EQ(a->find_by_id_below(u"a"), nullptr);
  EXPECT_EQ(body->find_by_id_below(u"A"), nullptr);
  EXPECT_EQ(body->find_by_id_below(u"inner"), nullptr);  // not inside frames
  // With both flags false the search goes on into the frame, which find_by_id_below does not
  // enter. With both true, as in the next check, the starting element itself can be the result.
  EXPECT_EQ(body->find_by_id(u"inner", false, false), inner);
  EXPECT_EQ(a->find_by_id(u"a", true, true), a);
  EXPECT_EQ(body->find_by_tag(html::TAG_TD, false, true), cell);
  EXPECT_EQ(body->find_by_tag(0xFFFFFFFF, false, true), nullptr);
}

TEST_F(navigation, FindByForAndName) {
  EXPECT_EQ(body->find_by_for(u"inp", body), label);
  EXPECT_EQ(cell->find_by_for(u"inp", cell), label);
  EXPECT_EQ(a->find_by_for(u"inp", a), nullptr);      // neither ancestors nor siblings
  EXPECT_EQ(s->find_by_for(u"inp", nullptr), label);  // outward without a scope
  // The starting element is itself a candidate, as the label carries the attribute.
  EXPECT_EQ(label->find_by_for(u"inp", nullptr), label);

  EXPECT_EQ(label->find_by_id_or_name(u"inp", nullptr, false), input);
  // The input is called "field" only by its name, so it is found only when the last flag allows
  // names.
  EXPECT_EQ(label->find_by_id_or_name(u"field", nullptr, false), nullptr);
  EXPECT_EQ(label->find_by_id_or_name(u"field", nullptr, true), input);
  EXPECT_EQ(body->find_by_id_or_name(u"s", nullptr, false), nullptr);  // not its own children
  EXPECT_EQ(body->find_by_id_or_name(u"s", body, false), s);
}

TEST_F(navigation, ChildrenAndSiblings) {
  EXPECT_EQ(body->first_child(), lead);
  // The blank text in front is a child but not a significant one, so this differs from
  // first_child.
  EXPECT_EQ(body->first_significant_child(), a);
  EXPECT_EQ(body->last_significant_child(), frame);
  EXPECT_EQ(body->first_element_child(), a);
  EXPECT_EQ(body->last_element_child(), frame);
  EXPECT_EQ(a->next_element_sibling(), table);
  EXPECT_EQ(table->previous_element_sibling(), a);
  EXPECT_EQ(a->previous_element_sibling(), nullptr);
  EXPECT_EQ(frame->next_element_sibling(), nullptr);
  EXPECT_EQ(body->element_child_after(frame), nullptr);
  EXPECT_EQ(body->element_child_before(a), nullptr);
  EXPECT_EQ(lead->next_sibling(), a);
  EXPECT_EQ(a->previous_sibling(), lead);
  EXPECT_EQ(lead->previous_sibling(), nullptr);
  // a, table, input and frame; the blank text and the comment do not count.
  EXPECT_EQ(body->element_child_count(), 4);
  EXPECT_EQ(s->element_child_count(), 0);
}

// Indexes count elements only and start at 0. The list holds text, a, comment, b, c, so b is
// element 1 although it is child 3.
TEST(Navigation, NthElementChild) {
  tool::handle<element> list = make(html::TAG_UL);
  add_text(list, u"t");
  element* a = add(list, make(html::TAG_LI));
  add_comment(list, u"c");
  element* b = add(list, make(html::TAG_LI));
  element* c = add(list, make(html::TAG_LI));
  EXPECT_EQ(list->nth_element_child(0), a);
  EXPECT_EQ(list->nth_element_child(1), b);
  EXPECT_EQ(list->nth_element_child(2), c);
  EXPECT_EQ(list->nth_element_child(3), nullptr);
  EXPECT_EQ(list->nth_element_child(-1), nullptr);
  list->remove_child(b);
  // Element positions are counted anew from the start after the removal, which moves c from 2 to
  // 1.
  list->renumber_from(0);
  EXPECT_EQ(list->nth_element_child(1), c);
}

TEST_F(navigation, BlockAndContainerWalks) {
  EXPECT_EQ(x->block_parent(true), body);
  EXPECT_EQ(x->block_parent(false), body);
  EXPECT_EQ(s->block_parent(true), body);
  // With true the starting node can be its own answer: body is a block and returns itself.
  EXPECT_EQ(body->block_parent(true), body);
  tool::handle<element> loose = make(html::TAG_SPAN);
  element* deep = add(loose, make(html::TAG_B));
  EXPECT_EQ(deep->block_parent(true), loose.ptr());  // no block: the topmost element

  EXPECT_EQ(x->block_container_parent(&view), a);
  EXPECT_EQ(s->block_container_parent(&view), a);
  EXPECT_EQ(a->block_container_parent(&view), body);
  EXPECT_EQ(s->block_container_ancestor(&view), a);
  // The _of form begins with the element itself and the _parent form with its parent: a gives a
  // for the first and body for the second. A cell is a container too, so the label ends at cell.
  EXPECT_EQ(s->block_container_of(&view), a);
  EXPECT_EQ(a->block_container_of(&view), a);
  EXPECT_EQ(label->block_container_of(&view), cell);
  // Nothing above deep is a container by style, so the walk settles for the topmost element. The
  // document, with nothing above it, gives null.
  EXPECT_EQ(deep->block_container_of(&view), loose.ptr());
  EXPECT_EQ(doc->block_container_parent(&view), nullptr);
  EXPECT_EQ(x->block_container_of(&view), a);

  EXPECT_EQ(label->table_cell_of(), cell);
  EXPECT_EQ(cell->table_cell_of(), cell);
  EXPECT_EQ(a->table_cell_of(), nullptr);
  EXPECT_EQ(label->table_of(), nullptr);
  // body is a block but not a text block, so the text finds none.
  EXPECT_EQ(x->parent_text_block(), nullptr);
}

TEST_F(navigation, InsideAndDescendant) {
  EXPECT_TRUE(body->contains(x));
  EXPECT_TRUE(body->contains(label));
  // An element does not contain itself; is_inside and is_descendant_of leave that choice to their
  // flag.
  EXPECT_FALSE(body->contains(body));
  EXPECT_FALSE(a->contains(label));
  EXPECT_FALSE(a->contains(nullptr));
  EXPECT_TRUE(a->is_inside(a, true));
  EXPECT_FALSE(a->is_inside(a, false));
  EXPECT_TRUE(x->is_descendant_of(a, false));
  EXPECT_TRUE(a->is_descendant_of(a, true));
  EXPECT_FALSE(a->is_descendant_of(s, false));
}

TEST_F(navigation, FindByUidReachesChildrenAndGeneratedBoxes) {
  // Nodes of any kind have a uid. The element version of the lookup gives null for a text node
  // instead of its parent.
  EXPECT_EQ(doc->find_node_by_uid(x->uid), x);
  EXPECT_EQ(doc->find_by_uid(x->uid), nullptr);  // not an element
  EXPECT_EQ(doc->find_by_uid(cell->uid), cell);
  EXPECT_EQ(a->find_node_by_uid(label->uid), nullptr);

  // The box never enters the children of p. It is reachable only through the content object, so
  // the lookup has to look there as well.
  tool::handle<element> before = html::element::make_synthetic(html::TAG_BEFORE);
  p->content = new dom_test::fake_content(before, nullptr);
  EXPECT_EQ(doc->find_node_by_uid(before->uid), before.ptr());
  EXPECT_EQ(before->pseudo_kind(), html::TAG_BEFORE);
  // A negative index marks a box that has no place among the element children.
  EXPECT_EQ(before->element_index_, -2);
  EXPECT_TRUE(before->flags & html::element_flags::SYNTHETIC);
}

TEST_F(navigation, TagTests) {
  EXPECT_TRUE(body->is_document_body());
  // The tag alone is not enough; a body outside a document does not qualify.
  EXPECT_FALSE(make(html::TAG_BODY)->is_document_body());
  EXPECT_TRUE(cell->is_table_cell());
  EXPECT_FALSE(label->is_table_cell());
  EXPECT_EQ(a->pseudo_kind(), 0u);
  element* svg = add(a, make(html::TAG_SVG));
  element* g = add(svg, make(html::TAG_G));
  EXPECT_TRUE(g->is_in_svg());
  EXPECT_FALSE(p->is_in_svg());
  EXPECT_TRUE(make(html::TAG_BR)->is_br());
}

// body has six children, so valid positions run from 0 to 5. Position 9 becomes 5 with after set,
// the end of the content, and -3 becomes 0 with after cleared, its start, even though after came
// in as true. An undefined position lands on 0 and is still after it.
TEST_F(navigation, NormalizePosition) {
  struct row {
    int32_t pos;
    bool after;
    int32_t out_pos;
    bool out_after;
  } rows[] = {{-3, true, 0, false},
              {2, true, 2, true},
              {2, false, 2, false},
              {9, false, 5, true},
              {html::UNDEFINED_POS, true, 0, true}};
  for (const row& r : rows) {
    html::bookmark b(body, r.pos, r.after);
    body->normalize_position(b);
    EXPECT_EQ(b.pos, r.out_pos) << r.pos;
    EXPECT_EQ(b.after, r.out_after) << r.pos;
  }
  // The range comes from the element the method is called on, not from the node in the bookmark: s
  // has a child, but p has none, so the result is -1 and after.
  html::bookmark empty(s, 3, false);
  p->normalize_position(empty);
  EXPECT_EQ(empty.pos, -1);
  EXPECT_TRUE(empty.after);
}

// The view names the owner of a popup. Until the state bit is set p still reports its DOM parent;
// afterwards both parent lookups lead to the input.
TEST_F(navigation, PopupsReachTheirOwner) {
  view.popup_owner = input;
  EXPECT_EQ(p->ui_parent(&view), a);
  p->state |= html::state_bits::POPUP;
  EXPECT_TRUE(p->is_popup());
  EXPECT_EQ(p->ui_parent(&view), input);
  EXPECT_EQ(p->ui_layout_parent(&view), input);
  EXPECT_TRUE(p->is_ui_ancestor(&view, input, true));
  EXPECT_FALSE(p->is_ui_ancestor(&view, input, false));  // the walk starts at the parent element
  EXPECT_TRUE(p->is_ui_ancestor(&view, body, false));
  // The bit alone does not make a popup: this element is in no document and so has no owner to
  // lead to.
  tool::handle<element> alone = make(html::TAG_DIV);
  alone->state |= html::state_bits::POPUP;
  EXPECT_FALSE(alone->is_popup());
  EXPECT_EQ(alone->ui_parent(&view), nullptr);
}

// An element that is not a block has no layout children of its own, so only the generated boxes
// are offered and none at all without content.
TEST(LayoutChildren, PlainElementsOfferTheirGeneratedBoxes) {
  tool::handle<element> e = make(html::TAG_P);
  EXPECT_EQ(e->first_layout_child(), nullptr);
  tool::handle<element> before = element::make_synthetic(html::TAG_BEFORE);
  tool::handle<element> after = element::make_synthetic(html::TAG_AFTER);
  e->content = new dom_test::fake_content(before, after);
  EXPECT_EQ(e->first_layout_child(), before.ptr());
  EXPECT_EQ(e->last_layout_child(), after.ptr());
  EXPECT_EQ(e->before_element(), before.ptr());
  int seen = 0;
  // The callback would ask to stop only at the sixth box, so false means that the walk ran to its
  // end, and seen holds the number of boxes.
  EXPECT_FALSE(e->for_each_layout_box([&](element*) { return ++seen > 5; }));
  EXPECT_EQ(seen, 2);
}

TEST(LayoutChildren, BlocksOfferAdoptedBoxesInOrder) {
  tool::handle<html::block> blk(new html::block(html::TAG_DIV));
  tool::handle<element> before = element::make_synthetic(html::TAG_BEFORE);
  blk->content = new dom_test::fake_content(before, nullptr);
  element* a = add(blk, make(html::TAG_P, u"a"));
  tool::handle<element> stranger = make(html::TAG_P, u"z");  // not a DOM child
  element* b = add(blk, make(html::TAG_P, u"b"));
  // Adding to the tree does not fill the layout list; adopt does, and the order of these calls is
  // the layout order. The stranger goes between a and b although it is no child of the block.
  blk->layout->adopt(nullptr, blk, a);
  blk->layout->adopt(nullptr, blk, stranger);
  blk->layout->adopt(nullptr, blk, b);

  std::vector<element*> order, backward;
  blk->for_each_layout_child([&](element* e) {
    order.push_back(e);
    return false;
  });
  blk->for_each_layout_child_backward([&](element* e) {
    backward.push_back(e);
    return false;
  });
  // The generated box leads the walk without being in the layout list, so stranger has layout
  // index 1 and not 2. Adoption also gives it the block as its parent.
  EXPECT_EQ(order, (std::vector<element*>{before, a, stranger, b}));
  EXPECT_EQ(backward, (std::vector<element*>{b, stranger, a, before}));
  EXPECT_EQ(stranger->parent_ptr(), blk.ptr());
  EXPECT_EQ(stranger->layout_index, 1);
  EXPECT_EQ(a->next_layout_sibling(), stranger.ptr());
  EXPECT_EQ(stranger->previous_layout_sibling(), a);
  EXPECT_EQ(b->next_layout_sibling(), nullptr);
  EXPECT_EQ(blk->last_layout_child(), b);
}

namespace {

// Says that its children are cells, so a plain div inside it passes as a cell without any table
// display.
struct row_element : element {
  row_element() : element(html::TAG_TR) {}
  bool children_are_cells() const override { return true; }
};

// A block that reports itself as a text block, which a plain html::block does not.
struct text_block : html::block {
  text_block() : html::block(html::TAG_P) {}
  bool is_text_block() const override { return true; }
};

}  // namespace

TEST(Navigation, RowsAndTextBlocks) {
  tool::handle<html::block> outer(new html::block(html::TAG_DIV));
  element* row = add(outer, tool::handle<element>(new row_element()));
  element* cell = add(row, make(html::TAG_DIV));
  element* span = add(cell, make(html::TAG_SPAN));
  EXPECT_TRUE(cell->is_table_cell());  // a child of a row, whatever its tag
  // The row is an element but not a block: block_or_row_parent stops at it, while block_parent
  // goes on to outer.
  EXPECT_EQ(span->block_or_row_parent(true), row);
  EXPECT_EQ(span->block_parent(true), outer.ptr());
  EXPECT_EQ(span->table_cell_of(), cell);

  element* para = add(outer, tool::handle<element>(new text_block()));
  element* b = add(para, make(html::TAG_B));
  node* t = add_text(b, u"bold");
  // Text and inline elements find the paragraph above them at any depth. The paragraph does not
  // find itself, because the search begins at the parent.
  EXPECT_EQ(t->parent_text_block(), para);
  EXPECT_EQ(b->parent_text_block(), para);
  EXPECT_EQ(para->parent_text_block(), nullptr);  // its parent's block is not a text block
}
