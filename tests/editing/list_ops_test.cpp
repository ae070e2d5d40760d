// Lists through the editor's command table: blocks become items (joining a list of the kind just
// before or after them, dt and dd alternating in a dl), items in the selection leave their list,
// the check reports whether the selection is in an item of the kind, each run one undo step that
// undoes and redoes to the same markup; inside an open transaction nothing is pushed.
#include "editing/list_ops.h"
#include "editing/undo_action.h"
#include "editor_fixture.h"

using namespace html::behavior;

namespace {

class ListOps : public editing_test::EditorTest {};

struct list_case {
  const char* name;
  const char* before;
  const char16_t* command;
  const char* after;
};

const list_case list_cases[] = {
    {"two paragraphs after a ul become its last items", "<ul><li>x</li></ul><p>^a</p><p>b|</p>",
     u"format:toggle-list:ul", "<ul><li>x</li><li>a</li><li>b</li></ul>"},
    {"paragraphs before an ol go in front of its items", "<p>^a</p><p>b|</p><ol><li>z</li></ol>",
     u"format:toggle-list:ol", "<ol><li>a</li><li>b</li><li>z</li></ol>"},
    {"three paragraphs to a dl alternate dt and dd", "<p>^a</p><p>b</p><p>c|</p>", u"format:toggle-list:dl",
     "<dl><dt>a</dt><dd>b</dd><dt>c</dt></dl>"},
    {"a quotation the selection covers becomes one item", "<p>^a</p><blockquote><p>q</p></blockquote><p>b|</p>",
     u"format:toggle-list:ul", "<ul><li>a</li><li><p>q</p></li><li>b</li></ul>"},
    {"the caret in an item takes it out of its list", "<ul><li>a|</li><li>b</li></ul>", u"format:toggle-list:ul",
     "<p>a</p><ul><li>b</li></ul>"},
};

std::string without_blank_texts(std::string s) {
  std::string out;
  for (char c : s)
    if (c != '\n') out += c;
  return out;
}

}  // namespace

TEST_F(ListOps, ToggleListUndoesAndRedoesToTheSameMarkup) {
  for (const list_case& k : list_cases) {
    SCOPED_TRACE(k.name);
    open(k.before);
    std::string before = html();
    ASSERT_TRUE(exec(k.command));
    std::string after = without_blank_texts(html());
    EXPECT_EQ(after, k.after);
    ASSERT_EQ(editor->undo_stack.length(), 1);
    EXPECT_TRUE(editor->undo(v));
    EXPECT_EQ(html(), before);
    EXPECT_TRUE(editor->redo(v));
    EXPECT_EQ(without_blank_texts(html()), after);
  }
}

TEST_F(ListOps, CheckStatesAndRefusals) {
  open("<ul><li>a|</li></ul><p>b</p>");
  EXPECT_EQ(query(u"format:toggle-list:ul"), 1);
  EXPECT_EQ(query(u"format:toggle-list:ol"), 0);
  // A kind that is none of the list tags is not handled in either pass.
  EXPECT_EQ(query(u"format:toggle-list:table"), -1);
  EXPECT_FALSE(send(u"format:toggle-list:table", 1));
  // Nothing to take out of a list of another kind.
  EXPECT_FALSE(remove_list(v, *editor, html::TAG_OL));
  EXPECT_TRUE(editor->undo_stack.is_empty());
}

TEST_F(ListOps, AnOpenTransactionTakesTheChanges) {
  open("<p>^a</p><p>b|</p>");
  std::string before = html();
  editor->open_transaction = new action(*editor, tool::ustring(u"script"));
  EXPECT_TRUE(apply_list(v, *editor, html::TAG_UL, html::attribute_list()));
  EXPECT_TRUE(editor->undo_stack.is_empty());
  EXPECT_EQ(without_blank_texts(html()), "<ul><li>a</li><li>b</li></ul>");
  editor->open_transaction->undo(v, *editor);
  EXPECT_EQ(html(), before);
  editor->open_transaction = nullptr;
}
