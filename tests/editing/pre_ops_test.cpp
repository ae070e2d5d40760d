// Preformatted blocks through the editor's command table: selected text blocks become the lines of
// one PRE with their white space folded, PREs in the selection become paragraphs again, each run
// one undo step that undoes and redoes to the very same markup; the check reports whether the
// selection is in a PRE and whether its blocks can be joined.
#include "editing/pre_ops.h"
#include "editing/undo_action.h"
#include "editor_fixture.h"

using namespace html::behavior;

namespace {

class PreOps : public editing_test::EditorTest {};

struct pre_case {
  const char* name;
  const char* before;
  const char* after;
};

const pre_case pre_cases[] = {
    {"two paragraphs join with their double space folded", "<p>^a  b</p><p>c|</p>", "<pre>a b\nc</pre>"},
    {"a br folds into a space and the line stays one", "<p>^a<br>b|</p>", "<pre>a b</pre>"},
    {"a no-break space becomes a plain space", "<p>^a&nbsp;b|</p>", "<pre>a b</pre>"},
    {"a div left empty gives its place to the pre", "<div><p>^a</p><p>b|</p></div><p>z</p>", "<pre>a\nb</pre><p>z</p>"},
    {"paragraphs in the root leave the rest in place", "<p>x</p><p>^a</p><p>b|</p><p>c</p>",
     "<p>x</p><pre>a\nb</pre><p>c</p>"},
    {"a pre with an empty line and a final break gives three paragraphs", "<pre>a|\n\nb\n</pre>",
     "<p>a</p><p></p><p>b</p>"},
    {"a selection over two inline elements of one pre converts it once", "<pre><b>^a</b>\n<i>b|</i></pre>",
     "<p>a</p><p>b</p>"},
    {"lines are trimmed at both ends", "<p>q</p><pre>  a  |\r\nb</pre>", "<p>q</p><p>a</p><p>b</p>"},
};

std::string without_new_lines_between_tags(std::string s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || (s[i] == '\n' && i > 0 && s[i - 1] == '>' && i + 1 < s.size() && s[i + 1] == '<')) continue;
    out += s[i];
  }
  return out;
}

}  // namespace

TEST_F(PreOps, ToggleUndoesAndRedoesToTheSameMarkup) {
  for (const pre_case& k : pre_cases) {
    SCOPED_TRACE(k.name);
    open(k.before);
    std::string before = html();
    ASSERT_TRUE(exec(u"format:toggle-pre"));
    std::string after = html();
    EXPECT_EQ(without_new_lines_between_tags(after), k.after);
    ASSERT_EQ(editor->undo_stack.length(), 1);
    EXPECT_TRUE(editor->undo(v));
    EXPECT_EQ(html(), before);
    EXPECT_TRUE(editor->redo(v));
    EXPECT_EQ(html(), after);
  }
}

TEST_F(PreOps, AppliedPreIsSelectedWholeAndNamedForUndo) {
  open("<p>^ab</p><p>cd|</p>");
  ASSERT_TRUE(exec(u"format:toggle-pre"));
  EXPECT_EQ(shown(), "<pre>^ab\ncd|</pre>");
  EXPECT_EQ(editor->undo_stack[0]->name, tool::ustring(u"apply pre"));
  open("<pre>a|b</pre>");
  ASSERT_TRUE(exec(u"format:toggle-pre"));
  EXPECT_EQ(editor->undo_stack[0]->name, tool::ustring(u"remove pre"));
}

TEST_F(PreOps, CheckStates) {
  struct state_case {
    const char* markup;
    int32_t state;
  };
  const state_case cases[] = {
      {"<p>a|</p>", 0},
      {"<pre>a|b</pre>", 1},
      // Blocks of different parents cannot be joined.
      {"<ul><li><p>^a</p></li><li><p>b|</p></li></ul>", 2},
  };
  for (const state_case& k : cases) {
    SCOPED_TRACE(k.markup);
    open(k.markup);
    EXPECT_EQ(query(u"format:toggle-pre"), k.state);
  }
  open("<ul><li><p>^a</p></li><li><p>b|</p></li></ul>");
  EXPECT_FALSE(can_apply_pre(v, *editor));
  open("<p>a|</p>");
  EXPECT_TRUE(can_apply_pre(v, *editor));
  // Nothing to undo when there is no pre to remove.
  EXPECT_FALSE(remove_pre(v, *editor));
  EXPECT_TRUE(editor->undo_stack.is_empty());
}

TEST_F(PreOps, ReadOnlyEditorsRefuse) {
  open("<p>^a</p><p>b|</p>");
  editor->self()->state |= html::element_state(1) << 8;
  std::string before = html();
  EXPECT_EQ(query(u"format:toggle-pre") & 2, 2);
  EXPECT_FALSE(send(u"format:toggle-pre", 1));
  EXPECT_EQ(html(), before);
}
