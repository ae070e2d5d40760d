// A page's script changes an editor's content through update() and its Transaction: everything the
// callback does is one undo step under the given name, a false answer (or a thrown error) leaves
// the content and the selection as they were, "input" is not seen while the callback runs, and
// bad arguments or calls after the callback are script errors that change nothing.
#include <gtest/gtest.h>
#include <string>
#include "base/utf.h"
#include "editing/plaintext_ctl.h"
#include "editing/richtext_ctl.h"
#include "script_page.h"

namespace {

// Each test loads content into the editor, runs a script callback through update(), and compares
// the markup and the names on the undo stack with what it expects. The page also holds a plaintext
// editor and a paragraph outside both, which serves as a foreign node for calls that must be
// refused. Callbacks find their nodes through the page globals b, the content's body, and p0, its
// first element. Those are set once by open(), so they stay useful only while the nodes remain in
// place. A listener on the rich-text editor counts its input events in the global inputs.
class RichtextTransaction : public test_api::ScriptPage {
 protected:
  void open(const std::string& content) {
    load("<html><body><htmlarea id=e style='width:300px;height:150px'></htmlarea>"
         "<plaintext id=pt style='width:300px;height:100px'></plaintext><p id=host>host</p>"
         "<script>globalThis.inputs = 0; document.$('#e').addEventListener('input', () => { ++inputs; });</script>"
         "</body></html>");
    fit_to_window();
    pump();
    run("globalThis.e = document.$('#e'); globalThis.r = e.richtext;");
    ASSERT_EQ(run("r.load('" + content + "', 'about:blank')"), "true");
    pump();
    // Both globals are taken after the load, because loading brings in new nodes and earlier
    // references would point at the old content.
    run("globalThis.b = r.body; globalThis.p0 = b.firstElementChild;");
  }
  html::behavior::richtext_ctl* editor() {
    html::element* el = by_id(u"e");
    return el ? dynamic_cast<html::behavior::richtext_ctl*>(el->find_behavior(tool::chars("richtext"))) : nullptr;
  }
  std::string body() {
    std::string s = run("r.body.innerHTML"), out;
    for (char c : s)
      if (c != '\r' && c != '\n' && c != '\t') out += c;
    return out;
  }
  // Lists only the steps below the undo position, each followed by a semicolon, so a step that has
  // been undone no longer appears. An empty string means there is nothing to undo.
  std::string undo_names() {
    std::string out;
    for (int i = 0; i < editor()->undo_position; ++i)
      out += std::string(tool::ustring_to_utf8(editor()->undo_stack[i]->name()).c_str()) + ";";
    return out;
  }
};

}  // namespace

TEST_F(RichtextTransaction, ACommittedUpdateIsOneNamedStep) {
  open("<p>abcd</p><p>efgh</p>");
  ASSERT_NE(editor(), nullptr);
  // Clears whatever was counted while the content was loading, so the later count belongs to the
  // update alone.
  run("inputs = 0");
  // Inserting at 2 turns "abcd" into "abXYcd" and answers position 4, which is 2 plus the two new
  // characters. The split at 1 toward the body then cuts the paragraph into "a" and "bXYcd", and
  // both halves keep the class set before it.
  EXPECT_EQ(run("r.update(function(tx) {"
                "  tx.setAttribute(p0, 'class', 'x');"
                "  var at = tx.insertText(p0.firstChild, 2, 'XY');"
                "  globalThis.seen = inputs; globalThis.at = at[1];"
                "  tx.execCommand('format:toggle-span:b|strong');"
                "  tx.split(p0.firstChild, 1, b);"
                "  return true; }, 'script change')"),
            "true");
  EXPECT_EQ(body(), "<p class=\"x\">a</p><p class=\"x\">bXYcd</p><p>efgh</p>");
  EXPECT_EQ(run("seen"), "0") << "no input event while the callback runs";
  EXPECT_EQ(run("at"), "4") << "the position after the inserted text";
  EXPECT_EQ(undo_names(), "script change;");
  // Pending work is run before the count is read, so an event that was queued has arrived by then.
  pump();
  EXPECT_EQ(run("inputs"), "1") << "one input event for the pushed step";
  EXPECT_EQ(run("e.execCommand('edit:undo')"), "true");
  EXPECT_EQ(body(), "<p>abcd</p><p>efgh</p>");
  EXPECT_EQ(run("e.execCommand('edit:redo')"), "true");
  EXPECT_EQ(body(), "<p class=\"x\">a</p><p class=\"x\">bXYcd</p><p>efgh</p>");
}

TEST_F(RichtextTransaction, TypingBreakAndDeletionInOneUpdateUndoAsOne) {
  open("<p>abcd</p>");
  std::string before = body();
  // These are ordinary editing commands, run through the transaction so that they all land in its
  // one step. The test does not pin down the resulting markup, only that it changed and that a
  // single undo brings it all back.
  EXPECT_EQ(run("r.update(function(tx) {"
                "  tx.execCommand('edit:insert-text', 'X');"
                "  tx.execCommand('edit:insert-break');"
                "  tx.execCommand('edit:delete-next');"
                "  return true; }, 'typed')"),
            "true");
  std::string after = body();
  EXPECT_NE(after, before);
  EXPECT_EQ(undo_names(), "typed;");
  EXPECT_EQ(run("e.execCommand('edit:undo')"), "true");
  EXPECT_EQ(body(), before);
  EXPECT_EQ(run("e.queryCommand('edit:undo')"), "2") << "nothing else to undo";
}

TEST_F(RichtextTransaction, RejectedUpdatesLeaveContentAndSelection) {
  open("<p>abcd</p><p>efgh</p>");
  std::string before = body();
  // The joined answer holds the source, its address and the two selection offsets, so comparing
  // this one string covers the selection as well as the content.
  std::string source = run("r.contentToSource().join('|')");
  struct rejected_case {
    const char* name;
    const char* callback;
    const char* answer;
  };
  // Several callbacks make a valid edit before they fail, which gives the rollback something to
  // take back. A callback that returns nothing counts as a refusal, just like one that returns
  // false.
  const rejected_case cases[] = {
      {"a false answer", "tx.setAttribute(p0, 'id', 'q'); tx.insertText(p0.firstChild, 1, 'Z'); return false;", "false"},
      {"no answer", "tx.deleteNode(p0);", "false"},
      {"an error thrown", "tx.setTag(p0, 'h1'); throw new Error('stop');", "false"},
      {"a node of the host document", "tx.insertText(p0.firstChild, 1, 'Z'); tx.deleteNode(document.$('#host')); return true;",
       "false"},
      {"a null node", "tx.setText(null, 'x'); return true;", "false"},
      {"an offset beyond the text", "tx.insertText(p0.firstChild, 99, 'x'); return true;", "false"},
      {"a node already in the tree", "tx.insertNode(b, 0, p0); return true;", "false"},
  };
  // The cases share one page without reloading it, so each relies on the one before having been
  // fully rolled back, with p0 still in the tree.
  for (const rejected_case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(run(std::string("r.update(function(tx) { ") + k.callback + " }, 'x')"), k.answer);
    EXPECT_EQ(body(), before);
    EXPECT_EQ(run("r.contentToSource().join('|')"), source);
    EXPECT_EQ(undo_names(), "");
  }
}

TEST_F(RichtextTransaction, BadCallsAreScriptErrorsWithTheirReason) {
  open("<p>abcd</p><p>x</p>");
  struct error_case {
    const char* call;
    const char* message;
  };
  // The same host paragraph is refused for two different reasons: it cannot be deleted because it
  // lies outside the editor, and it cannot be inserted because it already has a parent.
  const error_case cases[] = {
      {"tx.setAttribute(null, 'a', 'b')", "node expected"},
      {"tx.deleteNode(document.$('#host'))", "the node is not in the editor"},
      {"tx.insertNode(b, 0, document.$('#host'))", "the node is in a tree already"},
      {"tx.insertText(p0.firstChild, -1, 'x')", "the offset is outside the node"},
      {"tx.deleteNode(b)", "the editor's root stays"},
  };
  for (const error_case& k : cases) {
    SCOPED_TRACE(k.call);
    // The error is caught inside the callback, since one that escapes would only make update()
    // answer false and its message would be lost. If the call does not throw, m stays empty and
    // the comparison fails.
    EXPECT_EQ(run(std::string("var m = ''; r.update(function(tx) { try { ") + k.call +
                  "; } catch (x) { m = x.message; } return false; }, 'x'); m"),
              k.message);
  }
  // Splitting toward a node that is not an ancestor answers the error value.
  EXPECT_EQ(run("var s; r.update(function(tx) { s = tx.split(p0.firstChild, 1, p0.nextElementSibling); return false; }, 'x'); s"),
            "split failure");
  // After the callback returned the transaction is over.
  EXPECT_EQ(run("var kept; r.update(function(tx) { kept = tx; return true; }, 'x'); "
                "try { kept.setAttribute(p0, 'a', 'b'); 'no error' } catch (x) { x.message }"),
            "the transaction is over");
  // The late call threw before it touched the node, so the attribute was never set.
  EXPECT_EQ(run("p0.getAttribute('a')"), "null");
  // Anything but a function does nothing.
  EXPECT_EQ(run("String(r.update(42, 'x'))"), "undefined");
}

TEST_F(RichtextTransaction, TransactionMethods) {
  open("<p>abcd</p><p><b>ef</b>gh</p>");
  EXPECT_EQ(run("var made; r.update(function(tx) {"
                "  made = tx.insertHTML(p0.firstChild, 2, '<i>1</i>2');"
                "  tx.setText(p0.nextElementSibling.firstChild, 'EF');"
                "  tx.unwrap(p0.nextElementSibling.firstChild);"
                "  return true; }, 'x'); made.length"),
            "2");
  EXPECT_EQ(body(), "<p>ab<i>1</i>2cd</p><p>EFgh</p>");
  // The range is given backwards, from 2 to 1. It still removes the "F" of "EF" and answers 1, the
  // lower offset.
  EXPECT_EQ(run("r.update(function(tx) { var t = p0.nextElementSibling.firstChild;"
                "  var w = tx.deleteRange(t, 2, t, 1); globalThis.dr = w[1]; return true; }, 'x')"),
            "true");
  EXPECT_EQ(body(), "<p>ab<i>1</i>2cd</p><p>Egh</p>");
  EXPECT_EQ(run("dr"), "1");
  // Wrapping characters 0 to 1 puts only the "E" into the U element. Removing an attribute that
  // the node does not have is no error and leaves the update valid.
  EXPECT_EQ(run("r.update(function(tx) { var q = p0.nextElementSibling;"
                "  tx.wrap(q.firstChild, 0, q.firstChild, 1, document.createElement('u'));"
                "  tx.setTag(q, 'h2'); tx.removeAttribute(q, 'none'); return true; }, 'x')"),
            "true");
  EXPECT_EQ(body(), "<p>ab<i>1</i>2cd</p><h2><u>E</u>gh</h2>");
  // Three updates under the same name stay three separate steps.
  EXPECT_EQ(undo_names(), "x;x;x;");

}

TEST_F(RichtextTransaction, PlaintextUpdates) {
  open("<p>a</p>");
  // Each line of the plaintext becomes a child element, so the callback below reaches the text
  // "one" through the first of them, and offset 3 is its end.
  run("globalThis.pt = document.$('#pt'); pt.plaintext.content = 'one\\r\\ntwo';");
  EXPECT_EQ(run("pt.plaintext.update(function(tx) { tx.insertText(pt.firstElementChild.firstChild, 3, '!');"
                " return true; }, 'add')"),
            "true");
  EXPECT_EQ(run("pt.plaintext.content"), "one!\r\ntwo");
  // Undo takes back only the inserted mark; the content assigned before the update stays.
  EXPECT_EQ(run("pt.execCommand('edit:undo')"), "true");
  EXPECT_EQ(run("pt.plaintext.content"), "one\r\ntwo");
}
