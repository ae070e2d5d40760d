// The selectable area and the editor on laid-out text (the round-number text analysis: at 20px
// every character is 10px wide and a line 20px high): words by double click, vertical moves that
// keep their column, the caret's fade, a selection whose node goes away, the navigation commands,
// and Backspace merged into one undo step.
#include <string>
#include "dom/bookmark.h"
#include "dom/text.h"
#include "editing/editing_events.h"
#include "editing/htmlarea_ctl.h"
#include "editing/richtext_ctl.h"
#include "editing_fixture.h"
#include "fake_text_analysis.h"
#include "layout/ports/text_analysis.h"
#include "layout_fixture.h"
#include "view/event.h"

using html::bookmark;
using html::element;
using namespace html::behavior;

namespace {

class LaidOutArea : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::install_fake_text_analysis();
    v = new editing_test::recording_view();
  }
  void TearDown() override {
    if (area) area->detach(v, p);
    area = nullptr;
    html::tflow::install_text_analysis(nullptr);
    v->on_destroy();
  }
  // A paragraph of 20px text, its width in pixels, at the top left; the control over it.
  void open(const std::string& content, int width, htmlarea_ctl* control) {
    root = layout_fixture::parse("<html style='margin:0'><body style='margin:0'><p id=p style='margin:0;font-size:20px;width:" +
                                 std::to_string(width) + "px'>" + content + "</p></body></html>");
    layout_fixture::apply_styles(root);
    layout_fixture::layout_root(root, 400, 300);
    p = find_p(root);
    ASSERT_NE(p, nullptr);
    area = control;
    area->attach(v, p);
  }
  static element* find_p(element* e) {
    if (e->tag == html::TAG_P) return e;
    for (const tool::handle<html::node>& c : e->children)
      if (element* ce = html::as_element(c.ptr()))
        if (element* hit = find_p(ce)) return hit;
    return nullptr;
  }
  html::node* text() { return p->children[0]; }
  bool mouse(uint32_t code, gool::point at, uint32_t key_state = 0) {
    tool::handle<html::event_mouse> m(new html::event_mouse(p, at, 1, key_state));
    m->code = code;
    return area->on_mouse(v, p, m);
  }
  bool command(const char16_t* name, bool extend, uint32_t pass = 1) {
    tool::handle<html::event_command> c(new html::event_command(p, pass, tool::ustring(name)));
    c->data = tool::value(extend);
    return area->on_command(v, p, c);
  }
  std::string shown() { return editing_test::EditingTest::markup_of(p, area->caret(), area->anchor()); }

  tool::handle<editing_test::recording_view> v;
  tool::handle<element> root;
  element* p = nullptr;
  tool::handle<htmlarea_ctl> area;
};

}  // namespace

TEST_F(LaidOutArea, DoubleClickSelectsTheWordWithTheCaretAtItsStart) {
  open("hello wide world", 300, new htmlarea_ctl());
  EXPECT_TRUE(mouse(5, gool::point(75, 10)));
  EXPECT_EQ(shown(), "hello |wide^ world");
  EXPECT_EQ(area->selection_kind(v), html::SELECTION_TEXT);
  // Shift+right first shrinks the selection from the start.
  EXPECT_TRUE(command(u"navigate:forward", true));
  EXPECT_EQ(shown(), "hello w|ide^ world");
  // Without Shift, left collapses a selection at its start and right at its end.
  EXPECT_TRUE(command(u"navigate:backward", false));
  EXPECT_EQ(shown(), "hello w|ide world");
  EXPECT_TRUE(command(u"navigate:word-end", true));
  EXPECT_TRUE(command(u"navigate:forward", false));
  EXPECT_EQ(shown(), "hello wide| world");
  // Control+double click takes the line.
  EXPECT_TRUE(mouse(5, gool::point(75, 10), html::CONTROL_KEY_PRESSED));
  EXPECT_EQ(shown(), "|hello wide world^");
}

TEST_F(LaidOutArea, ShiftDownThenShiftUpKeepsTheColumnAcrossAShortLine) {
  // Lines of 7 characters: "abcdef " "ghijkl " "mn " "opqrst".
  open("abcdef ghijkl mn opqrst", 70, new htmlarea_ctl());
  area->set_selection(v, bookmark(text(), 11, false), bookmark());
  EXPECT_TRUE(command(u"navigate:down", true));
  bookmark on_short = area->caret();
  EXPECT_LT(on_short.index(), 17);
  EXPECT_TRUE(command(u"navigate:up", true));
  EXPECT_EQ(area->caret().index() + int(area->caret().after), 11);
  EXPECT_EQ(area->anchor().index(), 11);
  // Home and End go to the line's ends; Control+End to the end of the content.
  EXPECT_TRUE(command(u"navigate:line-start", false));
  EXPECT_EQ(area->caret().index() + int(area->caret().after), 7);
  EXPECT_TRUE(command(u"navigate:end", false));
  EXPECT_EQ(area->caret().index() + int(area->caret().after), 23);
}

TEST_F(LaidOutArea, TheCaretFadesInFiftyTicks) {
  open("abc", 300, new htmlarea_ctl());
  area->set_selection(v, bookmark(text(), 1, false), bookmark());
  area->show_caret(v, false);
  area->show_caret(v, true);
  EXPECT_EQ(area->caret_alpha(), 255);
  for (int tick = 1; tick < 50; ++tick) ASSERT_TRUE(area->on_timer(v, p, CARET_FADE_TIMER, 1)) << tick;
  EXPECT_EQ(area->caret_alpha(), 10);
  EXPECT_FALSE(area->on_timer(v, p, CARET_FADE_TIMER, 1));
  EXPECT_EQ(area->caret_alpha(), 0);
  // Losing the focus hides it at once.
  area->show_caret(v, true);
  tool::handle<html::event_focus> out(new html::event_focus(p, 0));
  area->on_focus(v, p, out);
  EXPECT_EQ(area->caret_alpha(), 0);
}

TEST_F(LaidOutArea, RemovingTheCaretsNodeEmptiesTheSelection) {
  open("abc<b>def</b>", 300, new htmlarea_ctl());
  element* b = html::as_element(p->children[1]);
  area->set_selection(v, bookmark(b->children[0], 1, false), bookmark(text(), 0, false));
  b->detach(1, nullptr);
  tool::handle<html::event_behavior> changed(new html::event_behavior(p, p, CONTENT_CHANGE_EVENT, 0));
  EXPECT_FALSE(area->on_event(v, p, changed));
  EXPECT_FALSE(area->caret().node);
  EXPECT_FALSE(area->anchor().node);
}

TEST_F(LaidOutArea, CommandsAnswerTheirCheckPass) {
  open("abc", 300, new htmlarea_ctl());
  EXPECT_FALSE(command(u"navigate:anything", false, 0));
  area->set_selection(v, bookmark(text(), 1, false), bookmark());
  EXPECT_TRUE(command(u"navigate:anything", false, 0));
  EXPECT_FALSE(command(u"navigate:anything", false, 1));
  EXPECT_FALSE(command(u"edit:copy", false, 0));
  EXPECT_TRUE(command(u"edit:selectall", false, 0));
  EXPECT_TRUE(command(u"edit:selectall", false, 1));
  EXPECT_TRUE(command(u"edit:copy", false, 0));
  // The area is never editable.
  EXPECT_FALSE(area->is_enabled(p));
}

TEST_F(LaidOutArea, BackspacesInOneTextAreOneUndoStep) {
  auto* editor = new richtext_ctl();
  open("abcd", 300, editor);
  editor->set_selection(v, bookmark(text(), 3, true), bookmark());
  v->take();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(editor->delete_character(v, editor->caret(), false).valid()) << i;
  EXPECT_EQ(shown(), "a|");
  ASSERT_EQ(editor->undo_stack.length(), 1);
  EXPECT_EQ(editor->undo_stack[0]->name, tool::ustring(u"delete character"));
  std::vector<std::string> inputs;
  for (const std::string& e : v->take())
    if (e.rfind("4/", 0) == 0) inputs.push_back(e);
  EXPECT_EQ(inputs, (std::vector<std::string>{"4/2", "4/6", "4/6"}));
  // Switching to Delete opens a new action; undo then restores the text in two steps.
  editor->set_selection(v, bookmark(text(), 0, false), bookmark());
  ASSERT_TRUE(editor->delete_character(v, editor->caret(), true).valid());
  EXPECT_EQ(editor->undo_stack.length(), 2);
  editor->undo(v);
  editor->undo(v);
  EXPECT_EQ(shown(), "abcd|");
}

// The editor's steps: a selection collapses to its start or end; with the extend flag the caret
// moves one stop and the anchor stays; the word and line deletions extend, then delete.
TEST_F(LaidOutArea, EditorStepsAndDeletionCommands) {
  auto* editor = new richtext_ctl();
  open("abcd efgh", 300, editor);
  struct step_case {
    int anchor, caret;
    const char16_t* command;
    bool extend;
    const char* after;
  };
  const step_case cases[] = {
      {1, 3, u"navigate:backward", false, "a|bcd efgh"},
      {1, 3, u"navigate:forward", false, "abc|d efgh"},
      {1, 3, u"navigate:forward", true, "a^bcd| efgh"},
      {2, 2, u"navigate:forward", false, "abc|d efgh"},
  };
  for (const step_case& c : cases) {
    SCOPED_TRACE(c.after);
    editor->set_selection(v, bookmark(text(), c.caret, false), bookmark(text(), c.anchor, false));
    EXPECT_TRUE(command(c.command, c.extend));
    EXPECT_EQ(shown(), c.after);
  }
  editor->set_selection(v, bookmark(text(), 7, false), bookmark());
  EXPECT_TRUE(command(u"edit:delete-word-prev", false));
  EXPECT_EQ(shown(), "abcd |gh");
  EXPECT_TRUE(command(u"edit:delete-line-end", false));
  EXPECT_EQ(shown(), "abcd&nbsp;|");
  EXPECT_TRUE(command(u"edit:delete-prev", false));
  EXPECT_EQ(shown(), "abcd|");
}
