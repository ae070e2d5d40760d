// While a script's transaction is open every editing operation records into its action: typing,
// breaks, deletion, element insertion and the block commands push nothing of their own and post no
// "input", typing never extends the step below the transaction, and the transaction then undoes
// and redoes as one step.
#include "editing/transact_ctx.h"
#include "editing/undo_action.h"
#include "editor_fixture.h"

using namespace html::behavior;

namespace {

class TransactionSteps : public editing_test::EditorTest {
 protected:
  void open_transaction() { editor->open_transaction = new range_action(*editor, tool::ustring(u"script")); }
  // Closes the transaction and pushes its action.
  void commit() {
    tool::handle<action> t = editor->open_transaction;
    editor->open_transaction = nullptr;
    editor->push_undo_action(v, t);
  }
  bool has_input_event(const std::vector<std::string>& posted) {
    for (const std::string& e : posted)
      if (e.rfind("4/", 0) == 0) return true;
    return false;
  }
};

}  // namespace

TEST_F(TransactionSteps, TypingBreaksAndDeletionAreOneStep) {
  open("<p>ab|</p><p>cd</p>");
  std::string original = html();
  // A typed step below the transaction, which typing inside it must not extend.
  ASSERT_TRUE(type(u"x"));
  ASSERT_EQ(editor->undo_stack.length(), 1);
  std::string before = html();
  events();
  open_transaction();
  ASSERT_TRUE(type(u"y"));
  ASSERT_TRUE(type(u"z"));
  ASSERT_TRUE(editor->insert_break(v, editor->anchor(), editor->caret()));
  ASSERT_TRUE(type(u"wv"));
  // The "v" selected and deleted.
  html::bookmark c = editor->caret();
  editor->set_selection(v, c, html::bookmark(c.node, c.index() - 1, false));
  ASSERT_TRUE(editor->delete_backward(v));
  ASSERT_TRUE(editor->insert_soft_break(v, editor->anchor(), editor->caret()));
  ASSERT_TRUE(exec(u"format:toggle-pre"));
  EXPECT_EQ(editor->undo_stack.length(), 1) << "nothing pushed while the transaction is open";
  EXPECT_FALSE(has_input_event(events()));
  std::string after = html();
  EXPECT_NE(after, before);
  commit();
  ASSERT_EQ(editor->undo_stack.length(), 2);
  EXPECT_EQ(editor->undo_stack[1]->name, tool::ustring(u"script"));
  EXPECT_TRUE(editor->undo(v));
  EXPECT_EQ(html(), before);
  EXPECT_TRUE(editor->redo(v));
  EXPECT_EQ(html(), after);
  EXPECT_TRUE(editor->undo(v));
  EXPECT_TRUE(editor->undo(v));
  EXPECT_EQ(html(), original);
}

TEST_F(TransactionSteps, ARolledBackTransactionLeavesNothing) {
  open("<p>a^b|c</p>");
  std::string before = html();
  open_transaction();
  ASSERT_TRUE(editor->delete_forward(v));
  ASSERT_TRUE(type(u"q"));
  tool::handle<action> t = editor->open_transaction;
  editor->open_transaction = nullptr;
  t->undo(v, *editor);
  EXPECT_EQ(html(), before);
  EXPECT_TRUE(editor->undo_stack.is_empty());
}

// A Transaction made for an element without an editor (or with none shown in a view) refuses every
// method with an error value and changes nothing.
TEST_F(TransactionSteps, ATransactionWithoutAnEditorRefusesEveryMethod) {
  open("<p>a|b</p>");
  std::string before = html();
  tool::handle<transact_ctx> t(new transact_ctx(editor->self(), tool::ustring(u"script")));
  EXPECT_FALSE(t->editor) << "the editor is shown in no view";
  const hom_class_record* rec = t->isa->asset_get_passport(t.ptr());
  ASSERT_NE(rec, nullptr);
  EXPECT_STREQ(rec->name, "Transaction");
  tool::value args[5] = {tool::value::make_resource(ctx.root_->children[0]), tool::value(0),
                         tool::value(tool::ustring(u"x")), tool::value(), tool::value()};
  for (int i = 0; i < rec->method_count; ++i) {
    SCOPED_TRACE(rec->methods[i].name);
    tool::value result;
    EXPECT_FALSE(rec->methods[i].call(t.ptr(), 5, args, result));
    EXPECT_TRUE(result.is_error_string());
  }
  EXPECT_EQ(html(), before);
  t->finish(true);
  EXPECT_TRUE(editor->undo_stack.is_empty());
}
