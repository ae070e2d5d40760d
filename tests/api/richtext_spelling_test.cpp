// Spelling in the rich-text editor as a page meets it: misspelled words of the content are marked
// when the spell-check timer fires, the context menu over one selects it and lists the checker's
// suggestions first, choosing one replaces the word as one undo step, an editor with
// spellcheck="false" offers nothing, and the menu's table-operations item follows the caret.
#include <gtest/gtest.h>
#include <string>
#include "base/symbol_table.h"
#include "base/utf.h"
#include "dom/element_state.h"
#include "dom/ports/application.h"
#include "dom/text.h"
#include "editing/richtext_ctl.h"
#include "script_page.h"
#include "view/event.h"

namespace {

using html::behavior::richtext_ctl;

// The tests stand in for the view and call the editor's own entry points one after another. A
// timer call marks the misspelled words, a selection call puts the caret in one of them, and a
// setup event sent through the view lets the editor fill a menu, which the test then inspects. The
// order matters, because the menu offers corrections only for the word at the caret. Content
// always comes in through open(), and results are read back from the menu, the selection, the
// text's character marks and the undo stack.
constexpr uint32_t SPELL_MENU_ITEM_CLICK = 11, SPELL_MENU_SETUP = 15;

class RichtextSpelling : public test_api::ScriptPage {
 protected:
  // The attributes go into the htmlarea tag as written. The content goes into a single-quoted
  // script string, so it must hold no single quote and no line break.
  void open(const std::string& attributes, const std::string& content) {
    load("<html><body><htmlarea id=e " + attributes + " style='width:300px;height:150px'></htmlarea></body></html>");
    fit_to_window();
    pump();
    run("globalThis.e = document.$('#e'); globalThis.r = e.richtext;");
    ASSERT_EQ(run("r.load('" + content + "', 'about:blank')"), "true");
    pump();
  }
  // Answers null when the element is absent or carries no behaviour of this class, so a test can
  // assert on the result before using it.
  richtext_ctl* editor() {
    html::element* el = by_id(u"e");
    return el ? dynamic_cast<richtext_ctl*>(el->find_behavior(tool::chars("richtext"))) : nullptr;
  }
  // The first text of the content's first paragraph.
  html::text* first_text() {
    // The editor must exist, as its root is read without a check. Null means there is no first
    // element, or that its first child is something other than text.
    html::element* p = editor()->root()->first_element_child();
    return p && p->children.length() && p->children[0]->is_text() ? static_cast<html::text*>(p->children[0].ptr())
                                                                 : nullptr;
  }
  // A context menu set up for the editor, as the view sends it.
  tool::handle<html::element> menu_for_editor() {
    // The event targets the menu but names the paragraph around the text as its source, so the
    // editor is reached from inside its content. The menu starts with a single table-operations
    // item; whatever else it holds on return was added during the event.
    tool::handle<html::element> menu(new html::element(html::TAG_MENU));
    tool::handle<html::element> ops(new html::element(html::TAG_LI));
    ops->attributes.set(html::ATTR_CLASS, tool::ustring(u"table-operations"));
    menu->append_child(ops, nullptr);
    tool::handle<html::event_behavior> setup(new html::event_behavior(menu.ptr(), first_text()->parent_ptr(),
                                                                      SPELL_MENU_SETUP, 0));
    setup->data = tool::value::make_map();
    v->send_event(setup);
    return menu;
  }
  // Whether a checker exists depends on the machine and on the view's language, so tests that need
  // suggestions skip themselves instead of failing.
  bool has_dictionary() {
    return html::application_port::current() && html::application_port::current()->spell_checker(v->language());
  }
  std::string body() {
    // Line breaks and tabs are dropped wherever they stand, even inside text, so expected strings
    // must contain none.
    std::string s = run("r.body.innerHTML"), out;
    for (char c : s)
      if (c != '\r' && c != '\n' && c != '\t') out += c;
    return out;
  }
};

}  // namespace

TEST_F(RichtextSpelling, SuggestionsReplaceTheWordInOneStep) {
  if (!has_dictionary()) GTEST_SKIP() << "no dictionary for the view's language";
  open("", "<p>the helo world</p>");
  richtext_ctl* ed = editor();
  ASSERT_NE(ed, nullptr);
  // Calling the timer handler directly marks the words without waiting for a real timer.
  ed->on_timer(v, by_id(u"e"), html::behavior::SPELLCHECK_TIMER, 1);
  html::text* t = first_text();
  ASSERT_NE(t, nullptr);
  // In "the helo world" character 1 lies in "the" and character 5 in "helo", which covers
  // characters 4 to 7.
  EXPECT_FALSE(t->has_char_mark(1, tool::chars("misspell")));
  EXPECT_TRUE(t->has_char_mark(5, tool::chars("misspell")));

  // The caret goes inside the word with an empty anchor, so the selection from 4 to 8 checked
  // further down can only come from the menu setup.
  ed->set_selection(v, html::bookmark(t, 6, false), html::bookmark());
  tool::handle<html::element> menu = menu_for_editor();
  tool::ustring flag;
  EXPECT_TRUE(menu->attributes.get(tool::intern_symbol("has-misspells"), flag));
  // One suggestion, the separator and the table item make three, the fewest children a filled menu
  // can have.
  ASSERT_GE(menu->children.length(), 3);
  html::element* first = html::as_element(menu->children[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->attributes.find(html::ATTR_CLASS), u"replacement");
  html::element* last = html::as_element(menu->children.last());
  html::element* separator = html::as_element(menu->children[menu->children.length() - 2]);
  EXPECT_EQ(separator->tag, html::TAG_HR) << "the suggestions come first, then a separator";
  EXPECT_TRUE(last->state & html::state_bits::DISABLED) << "no table at the caret";
  // The word is selected.
  EXPECT_EQ(ed->anchor().node, t);
  EXPECT_EQ(ed->anchor().index(), 4);
  EXPECT_EQ(ed->caret().index(), 8);

  std::string choice = tool::ustring_to_utf8(first->text_content()()).c_str();
  // The position before the click is also the index at which the new step will lie in the undo
  // stack.
  int steps = ed->undo_position;
  tool::handle<html::event_behavior> click(new html::event_behavior(first, by_id(u"e"), SPELL_MENU_ITEM_CLICK, 0));
  EXPECT_TRUE(v->send_event(click));
  EXPECT_EQ(body(), "<p>the " + choice + " world</p>");
  ASSERT_EQ(ed->undo_position, steps + 1);
  EXPECT_EQ(ed->undo_stack[steps]->name, tool::ustring(u"insert text"));
  EXPECT_TRUE(ed->undo(v));
  EXPECT_EQ(body(), "<p>the helo world</p>");
}

TEST_F(RichtextSpelling, MenusListSuggestionsIntoTheirSuggestionsElement) {
  if (!has_dictionary()) GTEST_SKIP() << "no dictionary for the view's language";
  open("", "<p>the helo world</p>");
  richtext_ctl* ed = editor();
  ed->on_timer(v, by_id(u"e"), html::behavior::SPELLCHECK_TIMER, 1);
  ed->set_selection(v, html::bookmark(first_text(), 5, false), html::bookmark());
  tool::handle<html::element> menu(new html::element(html::TAG_MENU));
  tool::handle<html::element> list(new html::element(html::TAG_DIV));
  list->attributes.set(html::ATTR_CLASS, tool::ustring(u"suggestions"));
  // This old text stands first in the list, so finding a replacement element at index 0 afterwards
  // shows that the setup put its items in that place.
  list->append_child(new html::text(tool::wchars(u"old", 3)), nullptr);
  menu->append_child(list, nullptr);
  tool::handle<html::event_behavior> setup(new html::event_behavior(menu.ptr(), by_id(u"e"), SPELL_MENU_SETUP, 0));
  setup->data = tool::value::make_map();
  v->send_event(setup);
  ASSERT_GE(list->children.length(), 1);
  html::element* item = html::as_element(list->children[0]);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->attributes.find(html::ATTR_CLASS), u"replacement");
  EXPECT_EQ(menu->children.length(), 1) << "no separator when the menu has a place for them";
}

// No dictionary is needed here: with checking off, the outcome is the same whether or not one is
// installed.
TEST_F(RichtextSpelling, SpellcheckOffOffersNothing) {
  open("spellcheck=false", "<p>the helo world</p>");
  richtext_ctl* ed = editor();
  ASSERT_NE(ed, nullptr);
  EXPECT_FALSE(ed->spellcheck_enabled());
  ed->on_timer(v, by_id(u"e"), html::behavior::SPELLCHECK_TIMER, 1);
  EXPECT_FALSE(first_text()->has_char_mark(5, tool::chars("misspell")));
  ed->set_selection(v, html::bookmark(first_text(), 6, false), html::bookmark());
  tool::handle<html::element> menu = menu_for_editor();
  // The one child left is the table item that the helper itself put in.
  EXPECT_EQ(menu->children.length(), 1);
}

TEST_F(RichtextSpelling, TableOperationsFollowTheCaret) {
  open("", "<table><tr><td>a</td><td>b</td></tr></table><p>x</p>");
  richtext_ctl* ed = editor();
  html::element* table = ed->root()->first_element_child();
  // The markup has no TBODY, yet the path counts on one from the parser: table, TBODY, row, then
  // the first cell. Without it the last step would reach the text "a" and the assertion below
  // would stop the test.
  html::element* cell = table ? html::as_element(table->first_element_child()->first_element_child()->children[0])
                              : nullptr;
  ASSERT_NE(cell, nullptr);
  v->update_now(false);
  ed->set_selection(v, cell->first_caret_position(v), html::bookmark());
  tool::handle<html::element> menu(new html::element(html::TAG_MENU));
  tool::handle<html::element> ops(new html::element(html::TAG_LI));
  ops->attributes.set(html::ATTR_CLASS, tool::ustring(u"table-operations"));
  // The item starts disabled, so the first check passes only if the setup event enables it.
  ops->state |= html::state_bits::DISABLED;
  menu->append_child(ops, nullptr);
  tool::handle<html::event_behavior> setup(new html::event_behavior(menu.ptr(), by_id(u"e"), SPELL_MENU_SETUP, 0));
  setup->data = tool::value::make_map();
  v->send_event(setup);
  EXPECT_FALSE(ops->state & html::state_bits::DISABLED) << "the caret is in a cell";
  // A read-only editor disables it.
  by_id(u"e")->state |= html::element_state(1) << 8;
  // The same event goes out again with the caret still in the cell. The item is enabled by now, so
  // only the changed editor state can disable it.
  v->send_event(setup);
  EXPECT_TRUE(ops->state & html::state_bits::DISABLED);
}
