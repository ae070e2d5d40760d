// Indentation through the editor's command table: list items move into a sublist of the item
// before them (joining one that is there), paragraphs go into quotations, dt becomes dd, and
// unindenting lifts blocks out; the checks say when a block can move, and each run undoes and
// redoes to the same markup.
#include "editing/indent_ops.h"
#include "editor_fixture.h"

using namespace html::behavior;

namespace {

class Indentation : public editing_test::EditorTest {};

struct indent_case {
  const char* name;
  const char* before;
  const char16_t* command;
  const char* after;
};

const indent_case indent_cases[] = {
    {"the second item makes a sublist in the first", "<ul><li>a</li><li>b|</li></ul>", u"format:indent",
     "<ul><li>a<ul><li>b</li></ul></li></ul>"},
    {"an item joins the sublist that ends the item before it", "<ol><li>a<ul><li>x</li></ul></li><li>b|</li></ol>",
     u"format:indent", "<ol><li>a<ul><li>x</li><li>b</li></ul></li></ol>"},
    {"one paragraph becomes a quotation", "<p>a|</p>", u"format:indent", "<blockquote>a</blockquote>"},
    {"two paragraphs get a quotation each", "<p>^a</p><p>b|</p>", u"format:indent",
     "<blockquote><p>a</p></blockquote><blockquote><p>b</p></blockquote>"},
    {"a dt becomes a dd", "<dl><dt>a|</dt></dl>", u"format:indent", "<dl><dd>a</dd></dl>"},
    {"a paragraph in a quotation is lifted out", "<blockquote><p>a|</p><p>b</p></blockquote>", u"format:unindent",
     "<p>a</p><blockquote><p>b</p></blockquote>"},
};

std::string flat(std::string s) {
  std::string out;
  for (char c : s)
    if (c != '\n') out += c;
  return out;
}

}  // namespace

TEST_F(Indentation, CommandsUndoAndRedoToTheSameMarkup) {
  for (const indent_case& k : indent_cases) {
    SCOPED_TRACE(k.name);
    open(k.before);
    std::string before = html();
    ASSERT_TRUE(exec(k.command));
    std::string after = flat(html());
    EXPECT_EQ(after, k.after);
    ASSERT_EQ(editor->undo_stack.length(), 1);
    EXPECT_TRUE(editor->undo(v));
    EXPECT_EQ(html(), before);
    EXPECT_TRUE(editor->redo(v));
    EXPECT_EQ(flat(html()), after);
  }
}

TEST_F(Indentation, ChecksSayWhenBlocksCanMove) {
  struct {
    const char* markup;
    int32_t indent, unindent;
  } cases[] = {
      {"<ul><li>a</li><li>b|</li></ul>", 0, 0},
      {"<ul><li>a|</li><li>b</li></ul>", 2, 0},
      {"<p>a|</p>", 2, 2},
      {"<blockquote><p>a|</p></blockquote>", 2, 0},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.markup);
    open(k.markup);
    EXPECT_EQ(query(u"format:indent"), k.indent);
    EXPECT_EQ(query(u"format:unindent"), k.unindent);
  }
  // The first item stays where it is: the step records nothing and is not kept.
  open("<ul><li>a|</li><li>b</li></ul>");
  std::string before = html();
  EXPECT_TRUE(indent(v, *editor));
  EXPECT_EQ(html(), before);
  EXPECT_TRUE(editor->undo_stack.is_empty());
  // A paragraph straight in the root has nowhere to go.
  open("<p>a|</p>");
  EXPECT_FALSE(unindent(v, *editor));
}
