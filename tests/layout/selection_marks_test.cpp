// The selection context (caret, text ranges, blocks of table cells with their "selected" state,
// the selected text) and character marks with the spelling marks a checker reports.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "base/spell/spell_checker.h"
#include "base/utf.h"
#include "dom/bookmark.h"
#include "dom/name_flags.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "fake_text_analysis.h"
#include "layout/ports/text_analysis.h"
#include "layout/selection_ctx.h"
#include "layout/text/text_flow.h"
#include "layout/text/text_marks.h"
#include "layout/text/text_spelling.h"
#include "layout_test_support.h"

namespace {

using html::bookmark;
using html::element;
using html::selection_ctx;

html::element* by_id(html::element* root, const char16_t* id) {
  return root->find_by_id(tool::wchars(id), true, false);
}

// A table body whose cells sit in their rows' order, one slot each: enough to locate cells until
// tables are laid out.
class fake_table_body : public html::layout_class {
 public:
  int flow_kind() const override { return 12; }
  const char* name() const override { return "fake_table_body"; }
  // The sizes are zero because no layout is run with this class; the selection only asks it where
  // cells are.
  int32_t layout_width(html::view*, element*, int32_t) const override { return 0; }
  int32_t layout_height(html::view*, element*, int32_t) const override { return 0; }
  void calc_intrinsic_widths(html::view*, element*) const override {}
  // Climbs from the element to the td whose row is a direct child of the body, so a cell of a
  // nested table is passed over in favour of the outer one. The indexes count element siblings,
  // which holds only without spans: c21 gives row 1, column 0. The outputs are untouched when no
  // such cell is found.
  bool cell_position(html::view*, element* body, element* el, int32_t& r0, int32_t& r1, int32_t& c0,
                     int32_t& c1) const override {
    for (element* e = el; e && e != body; e = e->parent_ptr())
      if (e->tag == html::TAG_TD && e->parent_ptr() && e->parent_ptr()->parent_ptr() == body) {
        r0 = r1 = e->parent_ptr()->element_index();
        c0 = c1 = e->element_index();
        return true;
      }
    return false;
  }
  // The inverse of cell_position, with the same element indexes; a row or column past the end
  // gives null.
  element* cell_at(html::view*, element* body, int32_t row, int32_t column) const override {
    element* r = body->nth_element_child(row);
    return r ? r->nth_element_child(column) : nullptr;
  }
};

TEST(selection, the_caret_collapses_or_extends) {
  tool::handle<element> root = layout_fixture::parse("<div><p id=a>abc</p><p id=b>de</p></div>");
  html::node* abc = by_id(root, u"a")->children[0];
  html::node* de = by_id(root, u"b")->children[0];
  tool::handle<selection_ctx> s(new selection_ctx());
  // The last bookmark argument chooses the side of the character. Before index 1 of "abc" to after
  // index 1 of "de" takes in "bc" and "de", hence "bcde" below.
  s->set_caret(nullptr, bookmark(abc, 1, false), false);
  EXPECT_EQ(s->update_type(nullptr), html::SELECTION_CARET);
  s->set_caret(nullptr, bookmark(de, 1, true), true);
  EXPECT_EQ(s->update_type(nullptr), html::SELECTION_TEXT);
  EXPECT_EQ(s->selected_text(nullptr), tool::ustring(u"bcde"));
  html::position_pair r = s->range_at(nullptr, 0);
  EXPECT_EQ(r.start.node.ptr(), abc);
  EXPECT_EQ(r.end.node.ptr(), de);
  // A text selection has a single range; an index past it gives a pair without nodes.
  EXPECT_FALSE(s->range_at(nullptr, 1).start.node);
  // Backwards the range still comes in document order.
  s->set_caret(nullptr, bookmark(abc, 0, false), false);
  s->set_caret(nullptr, bookmark(de, 0, true), true);
  // Swapping the fields directly goes around set_caret, so the type has to be reset by hand for
  // the next query to work the selection out anew.
  std::swap(s->anchor, s->caret);
  s->type = html::SELECTION_UNKNOWN;
  EXPECT_EQ(s->selected_text(nullptr), tool::ustring(u"abcd"));
  EXPECT_EQ(s->normalized_range().start.node.ptr(), abc);
  // A composition in progress hides the selection; an invalid caret clears it.
  s->composition = bookmark(abc, 0, false);
  EXPECT_EQ(s->update_type(nullptr), html::SELECTION_NONE);
  // The composition has to be cleared first, or it would hide the selection and the next check
  // would not show what the invalid caret does.
  s->composition = bookmark();
  s->set_caret(nullptr, bookmark(), false);
  EXPECT_EQ(s->update_type(nullptr), html::SELECTION_NONE);
  EXPECT_FALSE(html::selection_has_valid_end(*s));
  EXPECT_EQ(s->selected_text(nullptr), tool::ustring());
}

TEST(selection, a_block_of_table_cells_carries_the_selected_state) {
  // The layout data keeps a plain pointer to this object, so it is static to outlive every handle
  // in the test.
  static fake_table_body body_class;
  tool::handle<element> root = layout_fixture::parse(
      "<table><tbody id=body>"
      "<tr><td>11</td><td id=c12>12</td></tr>"
      "<tr><td id=c21>21</td><td>22</td></tr>"
      "<tr><td id=c31>31</td><td>32</td></tr>"
      "</tbody></table>");
  element* body = by_id(root, u"body");
  ASSERT_TRUE(body);
  tool::handle<html::block_layout_data> d(new html::block_layout_data());
  d->flow = &body_class;
  // The layout is attached by hand, since this test never lays the table out; it is how the
  // selection finds the fake's cell lookups.
  body->layout = d.ptr();
  // One character per cell, two per row, read from the state bits of the elements and not from the
  // selection's own list.
  auto selected = [&] {
    std::string out;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 2; ++c)
        out += (body->nth_element_child(r)->nth_element_child(c)->state & html::state_bits::SELECTED) ? 'x'
                                                                                                      : '.';
    return out;
  };
  tool::handle<selection_ctx> s(new selection_ctx());
  s->set_caret(nullptr, bookmark(by_id(root, u"c12")->children[0], 0, false), false);
  s->set_caret(nullptr, bookmark(by_id(root, u"c31")->children[0], 1, true), true);
  // The ends are row 0, column 1 and row 2, column 0. The block is the rectangle that spans them,
  // so it takes in all six cells, including 11, which comes before the anchor in the text.
  EXPECT_EQ(s->update_type(nullptr), html::SELECTION_CELLS);
  EXPECT_EQ(s->selected_cells.length(), 6);
  EXPECT_EQ(selected(), "xxxxxx");
  EXPECT_EQ(s->range_count(nullptr), 6);
  // Cells are numbered row by row: index 5 is row 2, column 1.
  EXPECT_EQ(s->range_at(nullptr, 5).start.node.ptr(), body->nth_element_child(2)->nth_element_child(1));
  // Shrinking the block clears the cells that left it.
  s->set_caret(nullptr, bookmark(by_id(root, u"c21")->children[0], 0, false), true);
  EXPECT_EQ(s->update_type(nullptr), html::SELECTION_CELLS);
  EXPECT_EQ(selected(), "xxxx..");
  // A caret inside one cell selects no cells.
  s->set_caret(nullptr, bookmark(by_id(root, u"c21")->children[0], 0, false), false);
  EXPECT_EQ(s->update_type(nullptr), html::SELECTION_CARET);
  EXPECT_EQ(selected(), "......");
}

class marks : public ::testing::Test {
 protected:
  void SetUp() override { test_support::install_fake_text_analysis(); }
  // Uninstalls the fake so that tests after this fixture do not run with it.
  void TearDown() override { html::tflow::install_text_analysis(nullptr); }
  // The document is kept in the member because the pointer returned does not own its element. A
  // second call replaces the document, so earlier pointers must not be used after it.
  element* paragraph(const std::string& content) {
    doc = layout_test::lay_out("<body style='margin:0'><p id=p style='font-size:20px'>" + content +
                               "</p></body>");
    return doc["p"];
  }
  layout_test::laid_out doc;
};

const tool::chars misspell("misspell", 8);

TEST_F(marks, a_marked_word_reads_its_mark_everywhere) {
  element* p = paragraph("a wrod here");
  ASSERT_TRUE(p);
  html::node* t = p->children[0];
  uint16_t bit = html::name_flags::bit_of(misspell);
  // With a bit of 0 the comparisons below would also hold for unmarked text.
  ASSERT_NE(bit, 0);
  // The word "wrod" has the indexes 2 to 5. From before 2 to after 5 is four characters, and the
  // result counts them.
  EXPECT_EQ(html::add_text_marks(nullptr, bookmark(t, 2, false), bookmark(t, 5, true),
                                 tool::slice<tool::chars>(&misspell, 1)),
            4);
  for (int32_t i = 2; i <= 5; ++i) {
    EXPECT_EQ(html::text_marks_of_range(bookmark(t, i, false), bookmark(t, i, false)), bit) << i;
    EXPECT_EQ(html::text_marks_of_range(bookmark(t, i, true), bookmark(t, i, true)), bit) << i;
  }
  EXPECT_EQ(html::text_marks_of_range(bookmark(t, 0, false), bookmark(t, 0, false)), 0);
  // A range reports the marks found anywhere in it, even if only some of its characters carry
  // them. A range with an invalid end reports none.
  EXPECT_EQ(html::text_marks_of_range(bookmark(t, 0, false), bookmark(t, 10, true)), bit);
  EXPECT_EQ(html::text_marks_of_range(bookmark(), bookmark(t, 10, true)), 0);

  // The marked characters become a run of their own once the block is laid out again.
  layout_fixture::layout_root(doc.root, 800, 600);
  auto* f = tool::type_cast<html::tflow::text_flow>(p->layout.ptr());
  ASSERT_TRUE(f);
  int marked = 0;
  // Adding up the characters of the marked runs gives exactly the word's length, so no
  // neighbouring space was drawn into them.
  for (const auto& r : f->runs)
    if (r.marks == bit) marked += r.char_count;
  EXPECT_EQ(marked, 4);

  bookmark start, end;
  tool::ustring word;
  // Starting from index 4, in the middle of the word, the range grows both ways as far as the mark
  // goes.
  ASSERT_TRUE(html::word_range_at(bookmark(t, 4, false), start, end, misspell, word));
  EXPECT_EQ(start.index(), 2);
  EXPECT_FALSE(start.after);
  EXPECT_EQ(end.index(), 5);
  EXPECT_TRUE(end.after);
  EXPECT_EQ(word, tool::ustring(u"wrod"));

  // Every character whose set differs from the one last written is written and counted: the
  // unmarked first character and the four marked ones.
  EXPECT_EQ(html::remove_text_marks(nullptr, bookmark(t, 0, false), bookmark(t, 10, true),
                                    tool::slice<tool::chars>(&misspell, 1)),
            5);
  EXPECT_EQ(html::text_marks_of_range(bookmark(t, 3, false), bookmark(t, 3, false)), 0);
  bookmark untouched(t, 7, false);
  // The same bookmark is passed for both ends, so its unchanged index shows that a failed search
  // writes neither.
  EXPECT_FALSE(html::word_range_at(bookmark(t, 4, false), untouched, untouched, misspell, word));
  EXPECT_EQ(untouched.index(), 7);
}

// Reports every "wrod" of the texts it is given; counts its calls.
class fake_checker : public tool::spell_checker {
 public:
  bool check(const tool::ustring& text, const callback& on_error) override {
    texts.push_back(std::u16string(text.c_str(), text.length()));
    std::u16string s = texts.back();
    bool clean = true;
    // Each error is reported with its start and a length of 4, so "one wrod " yields position 4.
    // The result is true only if nothing was reported.
    for (size_t at = s.find(u"wrod"); at != std::u16string::npos; at = s.find(u"wrod", at + 1)) {
      on_error(tool::SPELL_ACTION_GET_SUGGESTIONS, int(at), 4, tool::ustring());
      clean = false;
    }
    return clean;
  }
  tool::array<tool::ustring> suggest(const tool::ustring&) override { return {}; }
  std::vector<std::u16string> texts;
};

TEST_F(marks, spelling_is_checked_once_per_layout) {
  element* p = paragraph("one wrod <b>and wrod</b><span style='visibility:hidden'> wrod</span>");
  ASSERT_TRUE(p);
  uint16_t bit = html::name_flags::bit_of(misspell);
  tool::handle<fake_checker> checker(new fake_checker());
  // The paragraph has three text nodes. The checker records each text it is handed, which lets the
  // test count the calls as well as compare the contents.
  doc.root->check_spelling(nullptr, checker, 0);
  // Each visible text node once; the hidden span's text is not checked.
  EXPECT_EQ(checker->texts, (std::vector<std::u16string>{u"one wrod ", u"and wrod"}));
  html::node* first = p->children[0];
  html::node* in_b = html::as_element(p->children[1])->children[0];
  html::node* hidden = html::as_element(p->children[2])->children[0];
  EXPECT_EQ(html::text_marks_of_range(bookmark(first, 4, false), bookmark(first, 7, true)), bit);
  EXPECT_EQ(html::text_marks_of_range(bookmark(first, 0, false), bookmark(first, 3, true)), 0);
  EXPECT_EQ(html::text_marks_of_range(bookmark(in_b, 4, false), bookmark(in_b, 4, false)), bit);
  EXPECT_EQ(html::text_marks_of_range(bookmark(hidden, 2, false), bookmark(hidden, 2, false)), 0);

  doc.root->check_spelling(nullptr, checker, 0);
  // The layout is unchanged since the last check, so the second call hands the checker nothing and
  // the count stays at 2.
  EXPECT_EQ(checker->texts.size(), 2u);
  // After the layout is dropped the text is checked again, from scratch.
  p->drop_layout(nullptr);
  layout_fixture::layout_root(doc.root, 800, 600);
  doc.root->check_spelling(nullptr, checker, 0);
  EXPECT_EQ(checker->texts.size(), 4u);
  // Without a checker (no dictionary for the language) the marks are only cleared.
  html::mark_misspellings(nullptr, nullptr, p->start_position(), p->end_position());
  EXPECT_EQ(html::text_marks_of_range(bookmark(first, 0, false), bookmark(in_b, 7, true)), 0);
}

TEST_F(marks, generated_text_elements) {
  element* p = paragraph("x");
  ASSERT_TRUE(p);
  tool::handle<element> dots = html::make_text_pseudo_element(p, nullptr, tool::wchars(u"\u2026"));
  EXPECT_TRUE(dots->flags & html::element_flags::GENERATED_CONTENT);
  EXPECT_EQ(dots->parent_ptr(), p);
  EXPECT_TRUE(dots->is_text_block());
  // The text flow is already there when the element is returned; no layout of the document is run
  // in between.
  auto* f = tool::type_cast<html::tflow::text_flow>(dots->layout.ptr());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->text.length(), 1);
  // Empty text gives an element with no text child and no lines, yet it still has a text flow, so
  // callers can treat both cases alike.
  tool::handle<element> empty = html::make_text_pseudo_element(p, nullptr, tool::wchars());
  EXPECT_EQ(empty->children.length(), 0);
  auto* g = tool::type_cast<html::tflow::text_flow>(empty->layout.ptr());
  ASSERT_TRUE(g);
  EXPECT_EQ(g->lines.length(), 0);
}

}  // namespace
