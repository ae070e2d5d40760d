// The rich-text editor's operations through its undo stack: each operation run on a document, then
// undone and redone by the editor (markup byte for byte and the selection both ways); the "input"
// reasons and the "contentmodification" notice a push posts; typing that continues the newest
// action; the clean marker; the pending caret formats; refusals that change nothing.
#include <algorithm>
#include <functional>
#include "dom/tag_table.h"
#include "editing/richtext_ctl.h"
#include "editor_fixture.h"
#include "sys/user/beep.h"

using html::bookmark;
using html::element;
using namespace html::behavior;
using editing_test::element_node_at;
using editing_test::node_at;
using editing_test::text_node_at;

namespace {

class RichtextOps : public editing_test::EditorTest {};

using editor_fn = std::function<bool(html::view*, richtext_ctl&, element* root)>;

struct op_case {
  const char* name;
  const char* before;
  editor_fn op;
  const char* after;
};

// Equal, or equal with caret and anchor exchanged.
bool same_range(std::string a, const std::string& b) {
  if (a == b) return true;
  for (char& c : a) c = c == '|' ? '^' : c == '^' ? '|' : c;
  return a == b;
}

html::attribute_list no_attributes() { return html::attribute_list(); }

const op_case op_cases[] = {
    {"delete a range in one text", "<p>a^bc|d</p>",
     [](html::view* v, richtext_ctl& r, element*) { return r.delete_range(v, r.anchor(), r.caret(), true).valid(); },
     "<p>a|d</p>"},
    {"delete from one paragraph into the next joins them", "<p>ab^c</p><p>de|f</p>",
     [](html::view* v, richtext_ctl& r, element*) { return r.delete_range(v, r.anchor(), r.caret(), true).valid(); },
     "<p>ab|f</p>"},
    {"delete the whole content leaves an empty line", "<p>^abc</p><p>def|</p>",
     [](html::view* v, richtext_ctl& r, element*) { return r.delete_range(v, r.anchor(), r.caret(), true).valid(); },
     "|"},
    {"type over a selection", "<p>a^bc|d</p>",
     [](html::view* v, richtext_ctl& r, element*) {
       return r.replace_range_with_text(v, r.anchor(), r.caret(), tool::wchars(u"XY", 2));
     },
     "<p>aXY|d</p>"},
    {"two lines at the end of a paragraph make a second paragraph like it", "<p class=\"k\">one|</p>",
     [](html::view* v, richtext_ctl& r, element*) {
       return r.replace_range_with_text(v, r.caret(), r.caret(), tool::wchars(u"\r\ntwo", 5));
     },
     "<p class=\"k\">one</p><p class=\"k\">two|</p>"},
    {"two lines in a preformatted block become one text", "<pre>ab|</pre>",
     [](html::view* v, richtext_ctl& r, element*) {
       return r.replace_range_with_text(v, r.caret(), r.caret(), tool::wchars(u"1\n2", 3));
     },
     "<pre>ab1\n2|</pre>"},
    {"a soft break at the end puts a space after the BR", "<p>ab|</p>",
     [](html::view* v, richtext_ctl& r, element*) { return r.insert_soft_break(v, r.caret(), r.caret()); },
     "<p>ab<br/>| </p>"},
    {"apply a span to the middle of a text", "<p>ab^cd|ef</p>",
     [](html::view* v, richtext_ctl& r, element*) { return r.apply_span(v, html::TAG_B, no_attributes()); },
     "<p>ab<b>|cd^</b>ef</p>"},
    {"apply a span across two paragraphs", "<p>a^b</p><p>c|d</p>",
     [](html::view* v, richtext_ctl& r, element*) { return r.apply_span(v, html::TAG_I, no_attributes()); },
     "<p>a<i>|b</i></p><p><i>c^</i>d</p>"},
    {"remove a span inside a longer one", "<p><b>ab^cd|ef</b></p>",
     [](html::view* v, richtext_ctl& r, element*) {
       uint32_t tags[] = {html::TAG_B};
       return r.remove_spans(v, tool::slice<uint32_t>(tags, 1), no_attributes());
     },
     "<p><b>ab</b>|cd^<b>ef</b></p>"},
    {"pull an element out", "<p>x<a href=\"u\">l|ink</a>y</p>",
     [](html::view* v, richtext_ctl& r, element* root) { return r.pull_element(v, element_node_at(root, {0, 1})); },
     "<p>x#|link^#y</p>"},
};

}  // namespace

TEST_F(RichtextOps, UndoAndRedoThroughTheEditorGiveBothDocumentsAndSelections) {
  for (const op_case& c : op_cases) {
    SCOPED_TRACE(c.name);
    open(c.before);
    std::string original_html = html(), original = shown();
    ASSERT_TRUE(c.op(v, *editor, ctx.root_));
    std::string changed_html = html(), changed = shown();
    EXPECT_EQ(changed, c.after);
    ASSERT_EQ(editor->undo_stack.length(), 1);

    ASSERT_TRUE(editor->undo(v));
    EXPECT_EQ(html(), original_html);
    std::string undone = shown();
    ASSERT_TRUE(editor->redo(v));
    EXPECT_EQ(html(), changed_html);
    EXPECT_TRUE(same_range(shown(), changed)) << shown();
    ASSERT_TRUE(editor->undo(v));
    EXPECT_EQ(html(), original_html);
    EXPECT_EQ(shown(), undone);
    // A range step comes back selected with its ends exchanged; any other step with the caret
    // where it was.
    if (original.find('^') == std::string::npos) EXPECT_EQ(undone, original);
  }
}

TEST_F(RichtextOps, TypingIsOneActionAndPostsItsReasons) {
  open("<p>x|</p>");
  ASSERT_TRUE(type(u"a"));
  ASSERT_TRUE(type(u"b"));
  ASSERT_TRUE(type(u"c"));
  EXPECT_EQ(shown(), "<p>xabc|</p>");
  ASSERT_EQ(editor->undo_stack.length(), 1);
  EXPECT_EQ(editor->undo_stack[0]->name, tool::ustring(u"insert text"));
  // The first change after a clean state is announced once, before the first "input".
  EXPECT_EQ(events(), (std::vector<std::string>{"26/1", "4/0", "4/5", "4/5"}));
  EXPECT_TRUE(editor->is_modified());

  // A two-character insertion elsewhere opens a new action with reason 1.
  editor->set_selection(v, bookmark(text_node_at(ctx.root_, {0, 0}), 0, false), bookmark());
  events();
  ASSERT_TRUE(type(u"zz"));
  EXPECT_EQ(editor->undo_stack.length(), 2);
  EXPECT_EQ(events(), (std::vector<std::string>{"4/1"}));

  // Undo and redo post reason 4; undoing both returns to the clean state.
  ASSERT_TRUE(editor->undo(v));
  ASSERT_TRUE(editor->undo(v));
  EXPECT_FALSE(editor->is_modified());
  EXPECT_EQ(events(), (std::vector<std::string>{"4/4", "26/0", "4/4"}));
  EXPECT_FALSE(editor->undo(v));
  EXPECT_EQ(html(), "<p>x</p>");
}

TEST_F(RichtextOps, ReasonsComeFromTheActionName) {
  struct reason_case {
    const char16_t* name;
    int32_t reason;
  };
  const reason_case cases[] = {{u"insert text", 1}, {u"insert plaintext", 1}, {u"delete character", 2},
                               {u"delete range", 3}, {u"apply <b> span", 7},   {u"insert element", 7}};
  open("<p>a|</p>");
  for (const reason_case& c : cases) {
    tool::handle<action> a(new action(*editor, tool::ustring(c.name)));
    EXPECT_EQ(input_reason_of(*a), c.reason);
    a->event_reason = 0;
    EXPECT_EQ(input_reason_of(*a), 0);
  }
}

TEST_F(RichtextOps, AnActionWithoutChangesIsNotPushed) {
  open("<p>a|</p>");
  tool::handle<action> a(new action(*editor, tool::ustring(u"insert text")));
  editor->push_undo_action(v, a);
  EXPECT_EQ(editor->undo_stack.length(), 0);
  EXPECT_TRUE(events().empty());
  // Deleting an empty range records nothing either.
  bookmark at = editor->caret();
  editor->delete_range(v, at, at, true);
  EXPECT_EQ(editor->undo_stack.length(), 0);
  EXPECT_EQ(editor->undo_position, 0);
  EXPECT_TRUE(events().empty());
}

TEST_F(RichtextOps, PushingAfterUndoDropsTheRedoTail) {
  open("<p>a|</p>");
  type(u"1");
  editor->set_selection(v, bookmark(text_node_at(ctx.root_, {0, 0}), 0, false), bookmark());
  type(u"2");
  editor->set_selection(v, bookmark(text_node_at(ctx.root_, {0, 0}), 0, false), bookmark());
  type(u"3");
  ASSERT_EQ(editor->undo_stack.length(), 3);
  editor->undo(v);
  editor->undo(v);
  editor->set_selection(v, bookmark(text_node_at(ctx.root_, {0, 0}), 0, false), bookmark());
  type(u"4");
  EXPECT_EQ(editor->undo_stack.length(), 2);
  EXPECT_FALSE(editor->redo(v));
  EXPECT_EQ(html(), "<p>4a1</p>");
}

// The clean marker names an action that the redo tail may drop; an action made afterwards must not
// read as the clean one, whatever memory it gets.
TEST_F(RichtextOps, ADroppedCleanActionNeverMatchesANewOne) {
  open("<p>a|</p>");
  type(u"1");
  editor->mark_clean(v);
  EXPECT_FALSE(editor->is_modified());
  editor->undo(v);
  EXPECT_TRUE(editor->is_modified());
  editor->set_selection(v, bookmark(text_node_at(ctx.root_, {0, 0}), 0, false), bookmark());
  for (int i = 0; i < 4; ++i) {
    type(u"x");
    EXPECT_TRUE(editor->is_modified());
    editor->undo(v);
    editor->set_selection(v, bookmark(text_node_at(ctx.root_, {0, 0}), 0, false), bookmark());
  }
}

TEST_F(RichtextOps, SpanCommandsOnACollapsedCaretWaitForTheNextText) {
  open("<p>ab|</p>");
  EXPECT_TRUE(editor->apply_span(v, html::TAG_B, no_attributes()));
  EXPECT_FALSE(editor->apply_span(v, html::TAG_B, no_attributes()));
  EXPECT_EQ(html(), "<p>ab</p>");
  EXPECT_EQ(v->take(), (std::vector<std::string>{"149/0"}));
  // Removing B cancels the pending B instead of recording a removal.
  uint32_t b[] = {html::TAG_B};
  EXPECT_TRUE(editor->remove_spans(v, tool::slice<uint32_t>(b, 1), no_attributes()));
  EXPECT_TRUE(editor->pending_apply.is_empty());
  EXPECT_TRUE(editor->pending_removal.is_empty());
  // Pending I wraps exactly the typed text; a selection change forgets the pending formats.
  editor->apply_span(v, html::TAG_I, no_attributes());
  type(u"cd");
  EXPECT_EQ(shown(), "<p>ab<i>cd|</i></p>");
  editor->apply_span(v, html::TAG_B, no_attributes());
  editor->set_selection(v, editor->caret(), bookmark());
  EXPECT_TRUE(editor->pending_apply.is_empty());
}

TEST_F(RichtextOps, RefusedAndFailedOperationsChangeNothing) {
  // Ends in two table cells: a warning beep, nothing deleted.
  open("<table><tr><td>a^b</td><td>c|d</td></tr></table>");
  std::string before = html();
  unsigned beeps = sys::user::beep_count(MB_ICONWARNING);
  EXPECT_FALSE(editor->delete_range(v, editor->anchor(), editor->caret(), true).valid());
  EXPECT_EQ(sys::user::beep_count(MB_ICONWARNING), beeps + 1);
  EXPECT_EQ(html(), before);
  EXPECT_EQ(editor->undo_stack.length(), 0);

  // A span over a selection whose end was removed behind the editor's back fails: the action is
  // rolled back, nothing is pushed, and the command answers false.
  open("<p>a^b</p><p>c|d</p>");
  before = html();
  tool::handle<html::node> gone(text_node_at(ctx.root_, {1, 0}));
  gone->detach(1, nullptr);
  std::string detached = html();
  EXPECT_FALSE(editor->apply_span(v, html::TAG_B, no_attributes()));
  EXPECT_EQ(html(), detached);
  EXPECT_EQ(editor->undo_stack.length(), 0);

  // Positions outside the editor, an empty root.
  open("<p>a|</p>");
  tool::handle<html::text> loose(new html::text(tool::wchars(u"x", 1)));
  EXPECT_FALSE(editor->replace_range_with_text(v, bookmark(loose, 0, false), bookmark(loose, 0, false), tool::wchars(u"q", 1)));
  open("");
  EXPECT_FALSE(type(u"q"));
  EXPECT_EQ(html(), "");
  EXPECT_EQ(editor->undo_stack.length(), 0);
}

TEST_F(RichtextOps, DeeplyNestedMarkupIsSplitAndRestored) {
  std::string open_tags, close_tags;
  for (int i = 0; i < 200; ++i) {
    open_tags += "<span>";
    close_tags += "</span>";
  }
  open(("<p>" + open_tags + "ab^cd|ef" + close_tags + "</p>").c_str());
  std::string before = html();
  ASSERT_TRUE(editor->apply_span(v, html::TAG_B, no_attributes()));
  ASSERT_TRUE(editor->undo(v));
  EXPECT_EQ(html(), before);
}
