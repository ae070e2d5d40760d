// Block tags through the editor's command table: text blocks retagged (a check that reports 2 once
// every block has the tag), blocks put into a quotation together and taken out again, each run one
// undo step that undoes and redoes to the same markup.
#include "editing/block_tag_ops.h"
#include "editor_fixture.h"

using namespace html::behavior;

namespace {

class BlockTags : public editing_test::EditorTest {};

struct block_case {
  const char* name;
  const char* before;
  const char16_t* command;
  const char* after;
};

const block_case block_cases[] = {
    {"paragraphs become headings, the heading stays", "<p>^a</p><h2>b</h2><p>c|</p>", u"format:morph-block:h2",
     "<h2>a</h2><h2>b</h2><h2>c</h2>"},
    {"text straight in a cell gets a block of the tag", "<table><tr><td>x|y</td></tr></table>",
     u"format:morph-block:p", "<table><tr><td><p>xy</p></td></tr></table>"},
    {"three paragraphs go into one quotation", "<p>^a</p><p>b</p><p>c|</p>", u"format:toggle-block:blockquote",
     "<blockquote><p>a</p><p>b</p><p>c</p></blockquote>"},
    {"one paragraph becomes the quotation itself", "<p>a|b</p>", u"format:toggle-block:blockquote",
     "<blockquote>ab</blockquote>"},
    // The quotation turns into a paragraph, which moves its blocks out behind it.
    {"paragraphs in a quotation come out as paragraphs", "<blockquote><p>^a</p><p>b|</p></blockquote>",
     u"format:toggle-block:blockquote", "<p></p><p>a</p><p>b</p>"},
};

std::string one_line(std::string s) {
  std::string out;
  for (char c : s)
    if (c != '\n') out += c;
  return out;
}

}  // namespace

TEST_F(BlockTags, CommandsUndoAndRedoToTheSameMarkup) {
  for (const block_case& k : block_cases) {
    SCOPED_TRACE(k.name);
    open(k.before);
    std::string before = html();
    ASSERT_TRUE(exec(k.command));
    std::string after = one_line(html());
    EXPECT_EQ(after, k.after);
    ASSERT_EQ(editor->undo_stack.length(), 1);
    EXPECT_TRUE(editor->undo(v));
    EXPECT_EQ(html(), before);
    EXPECT_TRUE(editor->redo(v));
    EXPECT_EQ(one_line(html()), after);
  }
}

TEST_F(BlockTags, MorphCheckReportsWhetherABlockHasAnotherTag) {
  open("<p>^a</p><h2>b|</h2>");
  EXPECT_EQ(query(u"format:morph-block:h2"), 0);
  ASSERT_TRUE(exec(u"format:morph-block:h2"));
  EXPECT_EQ(query(u"format:morph-block:h2"), 2);
  EXPECT_EQ(query(u"format:toggle-block:blockquote"), 0);
  // No tag name: not handled in either pass.
  EXPECT_EQ(query(u"format:morph-block:"), -1);
}
