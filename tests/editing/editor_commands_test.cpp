// The rich-text editor's commands as the keys, scripts and menus send them: breaks (Enter and the
// block break) through undo and redo, the state values of the check pass, the pending caret
// formats of the span toggles, and the commands the editor must leave alone.
#include "dom/element_state.h"
#include "dom/tag_table.h"
#include "editor_fixture.h"

using html::bookmark;
using html::element;
using namespace html::behavior;
using editing_test::element_node_at;
using editing_test::text_node_at;

namespace {

class EditorCommands : public editing_test::EditorTest {};

// `after` is compared with the marked output, so each case checks the caret as well as the blocks.
struct break_case {
  const char* name;
  const char16_t* command;
  const char* before;
  const char* after;
};

// New blocks start on their own line in the saved markup: "\r\n" and a tab per level.
const break_case break_cases[] = {
    {"Enter in the middle of a paragraph splits it", u"edit:insert-break", "<p>ab|cd</p>",
     "<p>ab</p>\r\n\t<p>|cd</p>"},
    {"Enter at the end of a paragraph adds an empty one", u"edit:insert-break", "<p>ab|</p>",
     "<p>ab</p>\r\n\t<p>|</p>"},
    {"Enter at the end of a heading adds a paragraph", u"edit:insert-break", "<h1>ab|</h1>",
     "<h1>ab</h1>\r\n\t<p>|</p>"},
    {"Enter at the start of a paragraph adds one before it", u"edit:insert-break", "<p>|ab</p>",
     "\r\n\t<p></p><p>|ab</p>"},
    {"Enter at the end of a list item adds an item", u"edit:insert-break", "<ul><li>ab|</li></ul>",
     "<ul><li>ab</li>\r\n\t\t<li>|</li></ul>"},
    {"Enter in an empty item of a top-level list leaves the list as a paragraph", u"edit:insert-break",
     "<ul><li>ab</li><li>|</li></ul>", "<ul><li>ab</li></ul><p>|</p>"},
    {"Enter in the only empty item removes the list", u"edit:insert-break", "<p>x</p><ul><li>|</li></ul>",
     "<p>x</p><p>|</p>"},
    {"Enter in an empty item of a nested list moves it to the outer list", u"edit:insert-break",
     "<ul><li>a<ul><li>b</li><li>|</li><li>c</li></ul></li></ul>",
     "<ul><li>a<ul><li>b</li></ul></li><li>|<ul><li>c</li></ul></li></ul>"},
    {"Enter at the end of a term continues with a definition", u"edit:insert-break", "<dl><dt>ab|</dt></dl>",
     "<dl><dt>ab</dt>\r\n\t\t<dd>|</dd></dl>"},
    {"Enter in an empty definition leaves the list as a paragraph", u"edit:insert-break",
     "<dl><dt>a</dt><dd>|</dd></dl>", "<dl><dt>a</dt></dl><p>|</p>"},
    {"Enter in a preformatted block inserts a line feed", u"edit:insert-break", "<pre>ab|cd</pre>",
     "<pre>ab\n|cd</pre>"},
    {"Enter in an empty quoted paragraph leaves the quotation", u"edit:insert-break",
     "<blockquote><p>a</p><p>|</p></blockquote>", "<blockquote><p>a</p></blockquote><p>|</p>"},
    {"Enter in a table cell puts the rest into a paragraph inside the cell", u"edit:insert-break",
     "<table><tr><td>ab|cd</td></tr></table>", "<table><tr><td>ab#\r\n\t\t\t\t\t<p>|cd</p></td></tr></table>"},
    {"Enter over a selection deletes it first", u"edit:insert-break", "<p>a^bc|d</p>",
     "<p>a</p>\r\n\t<p>|d</p>"},
    {"The block break in a paragraph is Enter", u"edit:insert-block-break", "<p>ab|cd</p>",
     "<p>ab</p>\r\n\t<p>|cd</p>"},
    {"The block break in a text of a division wraps the rest in a paragraph", u"edit:insert-block-break",
     "<div>ab|cd</div>", "<div>ab<p>|cd</p></div>"},
};

}  // namespace

TEST_F(EditorCommands, BreaksChangeTheBlocksAndUndoAndRedoBothWays) {
  for (const break_case& c : break_cases) {
    SCOPED_TRACE(c.name);
    open(c.before);
    std::string original = html();
    ASSERT_TRUE(exec(c.command));
    EXPECT_EQ(shown(), c.after);
    std::string changed = html();
    // One step even where a command does two things, such as deleting the selection and then
    // splitting. The assertion also guards the undo and redo below, which would otherwise act on
    // only a part of the change.
    ASSERT_EQ(editor->undo_stack.length(), 1);
    ASSERT_TRUE(editor->undo(v));
    // Undo and redo are compared without the selection here; only the first result is checked with
    // its caret.
    EXPECT_EQ(html(), original);
    ASSERT_TRUE(editor->redo(v));
    EXPECT_EQ(html(), changed);
  }
}

TEST_F(EditorCommands, ARowOfTableCellsGetsANewRowWithRowSpansGrown) {
  open("<table><tr><td rowspan=\"2\">a</td><td class=\"k\">b</td></tr><tr><td>c</td></tr></table>");
  // The path goes through the table and its row group to the row. The group is not in the written
  // markup but counts as a level, and the tag check below confirms that the path hit the row.
  element* tr = element_node_at(ctx.root_, {0, 0, 0});
  ASSERT_NE(tr, nullptr);
  ASSERT_EQ(tr->tag, html::TAG_TR);
  // Caret and anchor are both in the row itself, behind its last cell. That is what asks for a new
  // row and not for a break inside a cell.
  ASSERT_TRUE(editor->insert_break(v, tr->end_position(), tr->end_position()));
  // The cell "a" spans rows one and two, so the new row falls inside its span: the span grows from
  // 2 to 3 and the row gets no cell for that column. The cell "b" ends with its row, so the new
  // row gets an empty cell with the same class.
  EXPECT_EQ(html(),
            "<table><tr><td rowspan=\"3\">a</td><td class=\"k\">b</td></tr><tr><td class=\"k\"></td></tr>"
            "<tr><td>c</td></tr></table>");
  EXPECT_EQ(editor->undo_stack[0]->name, tool::ustring(u"insert row"));
  // A span at the limit stays there.
  open("<table><tr><td rowspan=\"20001\">a</td><td>b</td></tr></table>");
  // `open` has built a new document, so the row must be looked up again; the old pointer belongs
  // to the previous tree.
  tr = element_node_at(ctx.root_, {0, 0, 0});
  ASSERT_TRUE(editor->insert_break(v, tr->end_position(), tr->end_position()));
  // Growing the span would have given 20002. Only the attribute is searched for, because the rest
  // of the markup does not matter here.
  EXPECT_NE(html().find("rowspan=\"20001\""), std::string::npos) << html();
}

TEST_F(EditorCommands, TheSpanToggleAtACaretWaitsForTheNextTypedText) {
  open("<p>ab|</p>");
  EXPECT_EQ(query(u"format:toggle-span:b|strong"), 0);
  ASSERT_TRUE(exec(u"format:toggle-span:b|strong"));
  // The check pass counts a pending format as on, although the document has not changed, as the
  // next line confirms.
  EXPECT_EQ(query(u"format:toggle-span:b|strong"), 1);
  EXPECT_EQ(html(), "<p>ab</p>");
  ASSERT_TRUE(type(u"cd"));
  // The new element takes the first name of the "b|strong" list; the other names only count when
  // looking for a format that is already there.
  EXPECT_EQ(html(), "<p>ab<b>cd</b></p>");

  // A second toggle before typing cancels the first.
  open("<p>ab|</p>");
  ASSERT_TRUE(exec(u"format:toggle-span:b|strong"));
  ASSERT_TRUE(exec(u"format:toggle-span:b|strong"));
  EXPECT_EQ(query(u"format:toggle-span:b|strong"), 0);
  ASSERT_TRUE(type(u"cd"));
  EXPECT_EQ(html(), "<p>abcd</p>");

  // Moving the caret forgets the pending format.
  open("<p>ab|c</p>");
  ASSERT_TRUE(exec(u"format:toggle-span:i"));
  // The caret moves from offset 2 to 1 within the same text, and even that is enough to drop the
  // pending format.
  editor->set_selection(v, bookmark(text_node_at(ctx.root_, {0, 0}), 1, false), bookmark());
  EXPECT_EQ(query(u"format:toggle-span:i"), 0);
}

TEST_F(EditorCommands, CheckPassStatesFollowTheSelection) {
  struct state_case {
    const char* markup;
    const char16_t* command;
    int32_t state;
  };
  // In these cases 1 means the format is on at the selection, 0 that the command can run, and 2
  // that it has nothing to work on. A `strong` counts as on for "b|strong", since either name
  // matches. Copy needs a real selection: a caret gives 2. Undo and redo give 2 because a newly
  // opened document has no steps.
  const state_case cases[] = {
      {"<p>a<strong>b|c</strong></p>", u"format:toggle-span:b|strong", 1},
      {"<p>a<strong>bc</strong>d|</p>", u"format:toggle-span:b|strong", 0},
      {"<p><b>b|c</b></p>", u"format:apply-span:b", 1},
      {"<p><b>^b|c</b></p>", u"format:remove-span:b", 0},
      {"<p><b>b|c</b></p>", u"format:remove-span:b", 2},  // a caret: nothing to remove
      {"<p>^b|c</p>", u"format:remove-span:b", 2},
      {"<p><a href=\"u\">b|c</a></p>", u"format:pull-element:a", 0},
      {"<p>b|c</p>", u"format:pull-element:a", 2},
      {"<p>b|c</p>", u"edit:undo", 2},
      {"<p>b|c</p>", u"edit:redo", 2},
      {"<p>b|c</p>", u"edit:copy", 2},
      {"<p>^b|c</p>", u"edit:copy", 0},
      {"<p>^b|c</p>", u"edit:cut", 0},
  };
  for (const state_case& c : cases) {
    SCOPED_TRACE(c.markup);
    // Several cases share the same markup, so the command goes into the trace too, converted to
    // UTF-8 for printing.
    SCOPED_TRACE(std::string(tool::ustring_to_utf8(tool::wchars(c.command)).c_str()));
    open(c.markup);
    EXPECT_EQ(query(c.command), c.state);
  }
}

TEST_F(EditorCommands, SpanCommandsChangeTheDocument) {
  struct span_case {
    const char* before;
    const char16_t* command;
    // Extra input for the command; in the `apply-span` case the string "x" ends up as an attribute
    // of the new `span`.
    tool::value data;
    const char* after;
  };
  // In each result the caret comes first and the anchor last, even where the markup before had
  // them the other way round. With only a caret in the link, `pull-element` selects the whole
  // freed text. A '#' shows that texts are left unjoined where an element was taken away.
  const span_case cases[] = {
      {"<p>a<strong>^bc|</strong></p>", u"format:toggle-span:b|strong", tool::value(), "<p>a#|bc^</p>"},
      {"<p>a^bc|d</p>", u"format:toggle-span:b|strong", tool::value(), "<p>a<b>|bc^</b>d</p>"},
      // Removing every span keeps the hyperlink.
      {"<p><a href=\"u\"><b>^bc|</b></a></p>", u"format:remove-span:*", tool::value(), "<p><a href=\"u\">|bc^</a></p>"},
      {"<p><span class=\"y\">^bc|</span></p>", u"format:apply-span:span", tool::value(tool::ustring(u"x")),
       "<p><span class=\"y\"><span x>|bc^</span></span></p>"},
      {"<p>x<a href=\"u\">l|ink</a>y</p>", u"format:pull-element:a", tool::value(), "<p>x#|link^#y</p>"},
  };
  for (const span_case& c : cases) {
    SCOPED_TRACE(c.before);
    open(c.before);
    ASSERT_TRUE(exec(c.command, c.data));
    EXPECT_EQ(shown(), c.after);
  }
}

TEST_F(EditorCommands, CommandsTheEditorLeavesAlone) {
  open("<p>b|c</p>");
  // An unknown list kind is not handled at all, in either pass.
  EXPECT_FALSE(send(u"format:toggle-list:xl", 0));
  // The last argument is the pass: 0 asks for the state and 1 runs the command.
  EXPECT_FALSE(send(u"format:toggle-list:xl", 1));
  // A target outside the editor's element.
  tool::handle<element> outside(new element(html::TAG_DIV));
  // The new element belongs to no document, so it cannot lie inside the element being edited.
  EXPECT_FALSE(send(u"edit:insert-text", 0, tool::value(tool::ustring(u"x")), nullptr, outside));
  // A pass that is neither the check nor the run.
  EXPECT_FALSE(send(u"edit:insert-text", 2, tool::value(tool::ustring(u"x"))));
  EXPECT_EQ(html(), "<p>bc</p>");

  // On a read-only editor undo reports its state but is not accepted.
  open("<p>b|c</p>");
  // Typing puts a step on the undo stack, so that undo has something to report when the editor
  // becomes read-only.
  type(u"x");
  ctx.root_->state |= html::state_bits::READ_ONLY;
  tool::value state;
  EXPECT_FALSE(send(u"edit:undo", 0, tool::value(), &state));
  // The default of -1 would show that the state was never written. The value 0 says there is a
  // step to undo, although the call itself answered false.
  EXPECT_EQ(state.get_int(-1), 0);
  EXPECT_FALSE(exec(u"edit:insert-text", tool::value(tool::ustring(u"y"))));
  EXPECT_EQ(html(), "<p>bxc</p>");
}

TEST_F(EditorCommands, TextHtmlAndDeletionCommandsRecordOneStepEach) {
  open("<p>ab|</p>");
  ASSERT_TRUE(exec(u"edit:insert-text", tool::value(tool::ustring(u"cd"))));
  // Caret at 4 and anchor at 3 select the "d" of "abcd". The delete command then removes the
  // selection, and moving the selection adds no step of its own.
  editor->set_selection(v, bookmark(text_node_at(ctx.root_, {0, 0}), 4, false),
                        bookmark(text_node_at(ctx.root_, {0, 0}), 3, false));
  ASSERT_TRUE(exec(u"edit:delete-prev"));
  EXPECT_EQ(shown(), "<p>abc|</p>");
  ASSERT_TRUE(exec(u"edit:insert-html", tool::value(tool::ustring(u"<i>x</i>"))));
  EXPECT_EQ(html(), "<p>abc<i>x</i></p>");
  // Text, deletion and markup stay three separate steps; the deletion is not merged into the
  // typing before it.
  ASSERT_EQ(editor->undo_stack.length(), 3);
  EXPECT_EQ(editor->undo_stack[2]->name, tool::ustring(u"insert html"));
}

namespace {

// A change whose undo breaks part-way, as a change on a tree that a script altered may.
class failing_change : public atomic_action {
 public:
  // The exception stands for any error raised in the middle of an undo. The editor has to turn it
  // into a failed command, not let it reach the caller.
  void undo(html::view*, editing_ctx&) override { throw tool::exception("changed under the step"); }
  void redo(html::view*, editing_ctx&) override {}
};

}  // namespace

TEST_F(EditorCommands, AnUndoThatBreaksIsReportedAsFailed) {
  open("<p>ab|</p>");
  ASSERT_TRUE(type(u"x"));
  // The step is built by hand and pushed on top of the good one, because no command would record a
  // change that fails.
  tool::handle<action> a(new action(*editor, tool::ustring(u"insert text")));
  a->add(new failing_change());
  editor->push_undo_action(v, a);
  // The failed step is still passed over. If the undo position stayed on it, the next undo would
  // meet the same exception and the good step below could never be reached.
  EXPECT_FALSE(exec(u"edit:undo"));
  // The good step below it still undoes.
  EXPECT_TRUE(exec(u"edit:undo"));
  EXPECT_EQ(html(), "<p>ab</p>");
}

TEST_F(EditorCommands, UndoTwiceRedoTwiceAndTheModifiedNotice) {
  open("<p>ab|</p>");
  ASSERT_TRUE(exec(u"edit:insert-text", tool::value(tool::ustring(u"1"))));
  ASSERT_TRUE(exec(u"edit:insert-break"));
  std::string second = html();
  // The events of the two edits are thrown away here, so the list checked at the end covers only
  // the undo and redo commands.
  events();
  ASSERT_TRUE(exec(u"edit:undo"));
  ASSERT_TRUE(exec(u"edit:undo"));
  EXPECT_EQ(html(), "<p>ab</p>");
  // The second undo returns to the state the document was opened in, which counts as unmodified.
  EXPECT_FALSE(editor->is_modified());
  ASSERT_TRUE(exec(u"edit:redo"));
  ASSERT_TRUE(exec(u"edit:redo"));
  EXPECT_EQ(html(), second);
  EXPECT_FALSE(exec(u"edit:redo")) << "nothing left to redo";
  // The notice is posted when the position leaves the clean state and when it comes back.
  std::vector<std::string> notices;
  // `rfind` from position 0 tests for a prefix, so "4/" does not match a type such as 14. Other
  // events posted on the way are ignored.
  for (const std::string& e : events())
    if (e.rfind("4/", 0) == 0 || e.rfind("26/", 0) == 0) notices.push_back(e);
  // The four successful commands give one "4/4" each. The second undo reaches the clean state and
  // posts "26/0" just before its own "4/4"; the first redo leaves that state and posts "26/1" in
  // the same way. The last redo stays modified and adds no notice, and the refused one adds
  // nothing.
  EXPECT_EQ(notices, (std::vector<std::string>{"4/4", "26/0", "4/4", "26/1", "4/4", "4/4"}));
}

TEST_F(EditorCommands, InsertedMarkupGoesInRunsAroundTheCaret) {
  struct html_case {
    const char* before;
    const char16_t* markup;
    const char* after;
  };
  // The kind of the inserted nodes decides the result: blocks split the paragraph at the caret,
  // while inline content goes into it. In the marker cases the `p` around the fragment is dropped
  // together with "x" and "z", so the `i` counts as inline content.
  const html_case cases[] = {
      // Two paragraphs split the paragraph around them.
      {"<p>ab|cd</p>", u"<p>1</p><p>2</p>", "<p>ab</p><p>1</p><p>2</p><p>cd</p>"},
      // Inline markup goes into the paragraph at the caret.
      {"<p>ab|cd</p>", u"<b>y</b>", "<p>ab<b>y</b>cd</p>"},
      // Only what lies between the fragment markers.
      {"<p>ab|cd</p>", u"<p>x<!--StartFragment--><i>y</i><!--EndFragment-->z</p>", "<p>ab<i>y</i>cd</p>"},
      // Markers in reverse order still delimit the fragment.
      {"<p>ab|cd</p>", u"<p>x<!--EndFragment--><i>y</i><!--StartFragment-->z</p>", "<p>ab<i>y</i>cd</p>"},
      // A selection is replaced.
      {"<p>a^bc|d</p>", u"<u>z</u>", "<p>a<u>z</u>d</p>"},
  };
  for (const html_case& c : cases) {
    SCOPED_TRACE(c.before);
    open(c.before);
    std::string original = html();
    ASSERT_TRUE(exec(u"edit:insert-html", tool::value(tool::ustring(c.markup))));
    EXPECT_EQ(html(), c.after);
    // Deleting the selection, splitting the paragraph and inserting the nodes make one step, so a
    // single undo restores the original.
    ASSERT_EQ(editor->undo_stack.length(), 1);
    EXPECT_EQ(editor->undo_stack[0]->name, tool::ustring(u"insert html"));
    std::string changed = html();
    ASSERT_TRUE(editor->undo(v));
    EXPECT_EQ(html(), original);
    ASSERT_TRUE(editor->redo(v));
    EXPECT_EQ(html(), changed);
  }
}

namespace {

// A page whose "pastehtml" handler takes every paste over.
class pastehtml_taker : public editing_test::recording_view {
 public:
  // Answering true tells the editor that the paste has been dealt with. Other events go on to the
  // base class, so the editor works as usual with this view.
  bool send_event(html::event_behavior* e) override {
    if (e->type() != 143) return recording_view::send_event(e);
    ++taken;
    return true;
  }
  int taken = 0;
};

}  // namespace

TEST_F(EditorCommands, AHandledPastehtmlChangesNothingAndPushesNothing) {
  // A separate handle of the derived type is kept because `v` is a handle to the base class,
  // through which `taken` cannot be read.
  tool::handle<pastehtml_taker> taker(new pastehtml_taker());
  // `TearDown` destroys only the view that `v` holds at the end, so the one being replaced is shut
  // down here. The new view must be in place before `open`, which sets up the editor.
  v->on_destroy();
  v = taker.ptr();
  open("<p>ab|cd</p>");
  std::string s = "<p>1</p><p>2</p>";
  // The last argument says that the markup comes from the clipboard, and only then is the event
  // sent. The call answers true although nothing was inserted, because the page handled the paste.
  // The empty bookmark gives no place of its own, and the second call shows that the caret is used
  // then.
  ASSERT_TRUE(editor->insert_html(v, tool::bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()), bookmark(), true));
  EXPECT_EQ(taker->taken, 1);
  EXPECT_EQ(html(), "<p>abcd</p>");
  // A paste taken over by the page must not leave an empty step, or the next undo would seem to do
  // nothing.
  EXPECT_EQ(editor->undo_stack.length(), 0);
  // Without the clipboard there is no event to take it over.
  ASSERT_TRUE(editor->insert_html(v, tool::bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()), bookmark(), false));
  EXPECT_EQ(taker->taken, 1);
  // The same call without the clipboard splits the paragraph at the caret, just as the insert
  // command does with this markup.
  EXPECT_EQ(html(), "<p>ab</p><p>1</p><p>2</p><p>cd</p>");
}
