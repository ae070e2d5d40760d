// The changes that grow while the user keeps typing or deleting at one place, where they refuse to,
// what collapsing white space does to typed and removed spaces, and the preconditions the changes
// check: a broken one throws its text, and undoing the action made so far gives the tree back.
#include "editing/structure_changes.h"
#include "editing/text_changes.h"
#include "editing_fixture.h"
#include "support/dom_fakes.h"

using html::bookmark;
using html::element;
using html::text;
using namespace html::behavior;
using editing_test::element_node_at;
using editing_test::node_at;
using editing_test::text_node_at;

namespace {

class KeystrokeChanges : public editing_test::EditingTest {
 protected:
  tool::handle<action> a;
  void start(const char* markup) {
    load(markup);
    a = new action(ctx, tool::ustring(u"keys"));
  }
  // Delete (forward) or Backspace (backward) of the one character beside the caret: the newest
  // change continues when it can, else a new one is made. Answers whether it continued.
  bool remove_one(bool forward) {
    text* t = static_cast<text*>(ctx.caret_.node.ptr());
    int at = ctx.caret_.index() + int(ctx.caret_.after);
    int s = forward ? at : at - 1, e = s + 1;
    bookmark pos;
    auto* newest = dynamic_cast<remove_chars*>(a->head.ptr());
    bool continued = false;
    if (newest && newest->can_merge(t, s, e)) continued = newest->continue_removal(v, ctx, t, s, e, pos);
    if (!continued) pos = do_remove_chars(v, ctx, *a, t, s, e, forward);
    ctx.set_selection(v, pos, bookmark());
    return continued;
  }
  int chain_length() {
    int n = 0;
    for (atomic_action* c = a->head; c; c = c->next) ++n;
    return n;
  }
};

}  // namespace

TEST_F(KeystrokeChanges, DeleteAndBackspaceGrowOneRecord) {
  start("<p>ab|cdef</p>");
  EXPECT_FALSE(remove_one(true));
  EXPECT_TRUE(remove_one(true));
  EXPECT_TRUE(remove_one(true));
  EXPECT_EQ(markup(), "<p>ab|f</p>");
  ASSERT_EQ(chain_length(), 1);
  auto* fwd = dynamic_cast<remove_char_forward*>(a->head.ptr());
  ASSERT_NE(fwd, nullptr);
  EXPECT_EQ(fwd->removed, tool::ustring(u"cde"));
  EXPECT_EQ(fwd->start, 2);
  // Backspace does not continue a Delete.
  EXPECT_FALSE(remove_one(false));
  EXPECT_EQ(chain_length(), 2);
  a->undo(v, ctx);
  EXPECT_EQ(markup(), "<p>ab|cdef</p>");

  start("<p>abcd|</p>");
  EXPECT_FALSE(remove_one(false));
  EXPECT_TRUE(remove_one(false));
  EXPECT_EQ(markup(), "<p>ab|</p>");
  auto* back = dynamic_cast<remove_char_backward*>(a->head.ptr());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->removed, tool::ustring(u"cd"));
  EXPECT_EQ(back->start, 2);
  a->undo(v, ctx);
  EXPECT_EQ(markup(), "<p>abcd|</p>");
}

TEST_F(KeystrokeChanges, ARemovalThatLeftANoBreakSpaceIsNotContinued) {
  start("<p>a|b  cd</p>");
  EXPECT_FALSE(remove_one(true));
  EXPECT_EQ(markup(), "<p>a|&nbsp;cd</p>");
  EXPECT_FALSE(remove_one(true));
  EXPECT_EQ(chain_length(), 2);
  EXPECT_EQ(markup(), "<p>a|cd</p>");
  a->undo(v, ctx);
  EXPECT_EQ(html(), "<p>ab  cd</p>");
}

TEST_F(KeystrokeChanges, TypingGrowsOnlyAtTheEndOfWhatItInserted) {
  start("<p>ab|cd</p><p>x</p>");
  bookmark pos = ctx.caret_;
  do_insert_text(v, ctx, *a, pos, tool::wchars(u"1", 1));
  auto* typed = dynamic_cast<insert_text*>(a->head.ptr());
  ASSERT_NE(typed, nullptr);
  EXPECT_TRUE(typed->append(v, ctx, *a, pos, tool::wchars(u"23", 2)));
  EXPECT_EQ(typed->text, tool::ustring(u"123"));
  bookmark elsewhere(text_node_at(ctx.root_, {0, 0}), 0, false);
  EXPECT_FALSE(typed->append(v, ctx, *a, elsewhere, tool::wchars(u"z", 1)));
  bookmark other_node(text_node_at(ctx.root_, {1, 0}), 0, true);
  EXPECT_FALSE(typed->append(v, ctx, *a, other_node, tool::wchars(u"z", 1)));
  ctx.set_selection(v, pos, bookmark());
  EXPECT_EQ(markup(), "<p>ab123|cd</p><p>x</p>");
  a->undo(v, ctx);
  EXPECT_EQ(markup(), "<p>ab|cd</p><p>x</p>");
}

TEST_F(KeystrokeChanges, PreservedWhiteSpaceKeepsPlainSpaces) {
  start("<p>ab |cd</p>");
  element* p = element_node_at(ctx.root_, {0});
  p->used_style = new dom_test::fake_style(html::UNDEFINED_VALUE, 2);
  bookmark pos = ctx.caret_;
  do_insert_text(v, ctx, *a, pos, tool::wchars(u" ", 1));
  do_insert_text(v, ctx, *a, pos, tool::wchars(u" ", 1));
  ctx.set_selection(v, pos, bookmark());
  EXPECT_EQ(markup(), "<p>ab   |cd</p>");
  // Nothing else was recorded: both spaces went into one change.
  EXPECT_EQ(chain_length(), 2);
  p->used_style = nullptr;
}

TEST_F(KeystrokeChanges, BrokenPreconditionsThrowTheirTextAndUndoRestores) {
  struct bad_case {
    const char* name;
    const char* markup;
    std::function<void(html::view*, editing_ctx&, action&, element*)> change;
    const char* text;
  };
  const bad_case cases[] = {
      {"delete a node without parent", "<p>a|</p>",
       [](html::view* v, editing_ctx& c, action& a, element*) {
         tool::handle<element> loose(new element(html::TAG_B));
         do_delete_node(v, c, a, loose);
       },
       "pn->parent"},
      {"delete an empty run of children", "<p>a|</p>",
       [](html::view* v, editing_ctx& c, action& a, element* r) { do_delete_nodes_range(v, c, a, element_node_at(r, {0}), 1, 1); },
       "r"},
      {"replace the text of no node", "<p>a|</p>",
       [](html::view* v, editing_ctx&, action& a, element*) { do_replace_text(v, a, nullptr, tool::wchars()); }, "pt"},
      {"insert at a position in a removed node", "<p>a|</p>",
       [](html::view* v, editing_ctx& c, action& a, element*) {
         tool::handle<text> loose(new text(tool::wchars(u"x", 1)));
         bookmark pos(loose, 0, false);
         do_insert_text(v, c, a, pos, tool::wchars(u"q", 1));
       },
       "pos.valid()"},
      {"split an element at a position that makes no element", "<p>ab|</p>",
       [](html::view* v, editing_ctx& c, action& a, element* r) {
         bookmark pos(text_node_at(r, {0, 0}), 2, false), tracked;
         bool made = false;
         split_element_at_position(v, c, a, pos, element_node_at(r, {0}), made, tracked);
       },
       "pn && pn->is_element()"},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.markup);
    std::string before = html();
    // A change that works first, so that the undo has something to revert.
    do_set_attribute(v, *a, element_node_at(ctx.root_, {0}), tool::chars("title"), tool::ustring(u"x"));
    try {
      c.change(v, ctx, *a, ctx.root_);
      ADD_FAILURE() << "no exception";
    } catch (const tool::exception& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    a->undo(v, ctx);
    EXPECT_EQ(html(), before);
  }
}

TEST_F(KeystrokeChanges, PathsResolveToWhatStillExists) {
  start("<div><p>ab|c</p></div>");
  position_path path = path_of(ctx, ctx.caret_);
  EXPECT_EQ(position_of(ctx, path).node.ptr(), ctx.caret_.node.ptr());
  // The paragraph goes: the path stops at the DIV, whose place in the root is the answer.
  do_delete_node(v, ctx, *a, node_at(ctx.root_, {0, 0}));
  bookmark stale = position_of(ctx, path);
  EXPECT_EQ(stale.node.ptr(), ctx.root_);
  EXPECT_EQ(stale.pos, 0);
  EXPECT_FALSE(stale.after);
  EXPECT_FALSE(position_of(ctx, position_path()).node);
  // A position outside the root has no path.
  tool::handle<text> loose(new text(tool::wchars(u"x", 1)));
  EXPECT_TRUE(path_of(ctx, bookmark(loose, 0, false)).is_empty());
}
