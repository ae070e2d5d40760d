// The plain-text editor as a page meets it: the master style sheet makes a `plaintext` element an
// editor of lines, keys type, break and undo through the view, scripts read and change the lines
// through the class "plaintext" and the calls by name, and documents are saved and loaded again.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include "base/utf.h"
#include "dom/element.h"
#include "dom/text.h"
#include "editing/plaintext_ctl.h"
#include "host_document.h"
#include "view/clipboard.h"
#include "view/event.h"

namespace {

using html::behavior::plaintext_ctl;

// Loads one page with three plaintext elements for each test and drives them three ways: key input
// sent to the view, page script, and direct calls into the control. Results are read back from the
// child elements (one per line), from the value script sees, and from the control's undo stack.
// The page's listener also records each input reason of one editor in a hidden element. Key
// helpers pump messages before returning, so a test can check lines and log straight after them.
constexpr uint32_t PT_KEY_CHAR = 2, PT_KEY_DOWN = 0;
constexpr uint32_t PT_ENTER = 257, PT_BACKSPACE = 259, PT_Z = 90, PT_Y = 89, PT_V = 86;
constexpr uint32_t PT_CTRL = 1;

// Only "pt" has an input listener, so edits to the other two never reach the log. The closing tags
// matter: here they end the element, where a standard HTML parser would take the rest of the page
// as its text.
const char plaintext_page[] = R"(<html><head><style>
  body { margin: 0; font-family: sans-serif; font-size: 16px }
  #log { display: none }
</style></head><body>
<div id=log></div>
<plaintext id=pt></plaintext>
<plaintext id=filled>alpha
beta</plaintext>
<plaintext id=ro readonly value="fixed"></plaintext>
<script>
  const log = document.getElementById("log");
  document.getElementById("pt").addEventListener("input", (e) => { log.textContent += "input " + e.reason + ";"; });
</script></body></html>)";

class Plaintext : public test_api::HostDocument {
 protected:
  // A failed assertion here keeps the test body from running, so tests may rely on a loaded and
  // drawn page.
  void SetUp() override {
    HostDocument::SetUp();
    load(plaintext_page);
    ASSERT_TRUE(draw());
  }
  // Walks the element's chain of attached behaviors and returns the first of the wanted class;
  // null when the id is unknown or no such behavior is attached.
  plaintext_ctl* editor(const char16_t* id) {
    html::element* e = by_id(id);
    for (html::ctl* c = e ? e->behaviors.ptr() : nullptr; c; c = c->next.ptr())
      if (auto* t = dynamic_cast<plaintext_ctl*>(c)) return t;
    return nullptr;
  }
  // The assertion returns from this helper only; the calling test goes on, though it is marked
  // failed.
  void focus(const char16_t* id) {
    ASSERT_TRUE(v->set_focus(by_id(id), 1, false));
    pump();
  }
  // Sends one character event per UTF-16 unit and pumps once after the last.
  void type(const std::u16string& text) {
    for (char16_t c : text) v->process_key_input(PT_KEY_CHAR, c, 0, -1);
    pump();
  }
  void key(uint32_t k, uint32_t state = 0) {
    v->process_key_input(PT_KEY_DOWN, k, state, -1);
    pump();
  }
  // The lines of an editor as "a|b|c" (each child element's text).
  std::string lines(const char16_t* id) {
    // An editor with one empty line and an element with no children both give "", so tests that
    // care also check the child count. A child that is not an element shows as "?".
    std::string out;
    html::element* e = by_id(id);
    for (int i = 0; e && i < e->children.length(); ++i) {
      if (i) out += "|";
      html::element* line = html::as_element(e->children[i]);
      out += line ? std::string(tool::ustring_to_utf8(line->text_content()()).c_str()) : "?";
    }
    return out;
  }
  // Stops at undo_position rather than at the stack's length, so only steps that can still be
  // undone are named.
  std::string undo_names(plaintext_ctl* c) {
    std::string out;
    for (int i = 0; i < c->undo_position; ++i)
      out += std::string(tool::ustring_to_utf8(c->undo_stack[i]->name()).c_str()) + ";";
    return out;
  }
  // Goes to the control without the script engine. No arguments means a null pointer, as an empty
  // array has no first item to point at. A missing editor and a refused name give the same "not
  // handled".
  tool::value call(const char16_t* id, const char* name, std::initializer_list<tool::value> args) {
    tool::array<tool::value> a;
    for (const tool::value& x : args) a.push(x);
    tool::value out;
    plaintext_ctl* c = editor(id);
    if (!c || !c->on_script_call(v, by_id(id), tool::string(name), unsigned(a.length()), a.length() ? &a[0] : nullptr, out))
      return tool::value::make_string("not handled");
    return out;
  }
};

TEST_F(Plaintext, TheMasterSheetMakesLineEditors) {
  plaintext_ctl* c = editor(u"pt");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->type_code(), html::CTL_PLAINTEXT);
  // An empty editor holds one empty line; markup text gives a line per line; "value" is loaded.
  EXPECT_EQ(lines(u"pt"), "");
  EXPECT_EQ(by_id(u"pt")->children.length(), 1);
  EXPECT_EQ(lines(u"filled"), "alpha|beta");
  EXPECT_EQ(run("document.getElementById('filled').value"), "alpha\r\nbeta");
  EXPECT_EQ(lines(u"ro"), "fixed");
  EXPECT_EQ(run("document.getElementById('filled').plaintext.lines"), "2");
}

TEST_F(Plaintext, TextIsSplitIntoLinesAtEveryKindOfBreak) {
  // The backslashes are doubled so that the script, not C++, reads the escapes. A CR LF pair is
  // one break: the first case has three breaks and four lines. A break at the end leaves an empty
  // last line, and every break reads back as CR LF.
  struct {
    const char* script_text;
    const char* lines;
    const char* value;
  } cases[] = {
      {"'one\\r\\ntwo\\rthree\\nfour'", "one|two|three|four", "one\r\ntwo\r\nthree\r\nfour"},
      {"'end\\n'", "end|", "end\r\n"},
      {"''", "", ""},
      {"'a\\n\\nb'", "a||b", "a\r\n\r\nb"},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.script_text);
    EXPECT_EQ(run(std::string("var p = document.getElementById('pt').plaintext; p.content = ") + k.script_text +
                  "; p.content"),
              k.value);
    EXPECT_EQ(lines(u"pt"), k.lines);
    EXPECT_EQ(run("document.getElementById('pt').value"), k.value);
  }
}

TEST_F(Plaintext, TypingBreaksAndPastesAreStepsThatUndoAndRedo) {
  plaintext_ctl* c = editor(u"pt");
  ASSERT_NE(c, nullptr);
  focus(u"pt");
  // Reading the log empties it, so the next check sees only what follows.
  logged();
  type(u"abc");
  EXPECT_EQ(lines(u"pt"), "abc");
  // Three typed characters merge into one step, though each posts its own input event.
  EXPECT_EQ(undo_names(c), "insert text;");
  EXPECT_EQ(logged(), "input 0;input 5;input 5;");
  key(PT_ENTER);
  type(u"de");
  EXPECT_EQ(lines(u"pt"), "abc|de");
  EXPECT_EQ(undo_names(c), "insert text;insert break;insert text;");
  // Enter in the middle of a line splits it; the caret starts the new line.
  EXPECT_EQ(run("document.getElementById('pt').plaintext.selectRange(1, 1, 1, 1)"), "true");
  key(PT_ENTER);
  type(u"X");
  EXPECT_EQ(lines(u"pt"), "abc|d|Xe");
  // Two lines pasted are one step, reported as text.
  ASSERT_TRUE(html::clipboard::clipboard_put_text(tool::wchars(u"p1\r\np2", 6)));
  logged();
  // The caret stands after "X", so the first pasted line joins "X" and the second takes the "e"
  // behind it. The paste stays a step apart from the typed "X", hence two "insert text" at the
  // end.
  key(PT_V, PT_CTRL);
  EXPECT_EQ(lines(u"pt"), "abc|d|Xp1|p2e");
  EXPECT_EQ(logged(), "input 1;");
  EXPECT_EQ(undo_names(c), "insert text;insert break;insert text;insert break;insert text;insert text;");
  key(PT_BACKSPACE);
  EXPECT_EQ(lines(u"pt"), "abc|d|Xp1|pe");

  // Undo walks back to the empty editor, redo forward again, the lines equal at every step.
  std::vector<std::string> seen;
  // The lines are stored before each undo, newest first, so the redo loop reads them from the
  // back.
  while (c->undo_position > 0) {
    seen.push_back(lines(u"pt"));
    key(PT_Z, PT_CTRL);
  }
  EXPECT_EQ(lines(u"pt"), "");
  for (size_t i = seen.size(); i-- > 0;) {
    key(PT_Y, PT_CTRL);
    EXPECT_EQ(lines(u"pt"), seen[i]);
  }
  EXPECT_EQ(run("document.getElementById('pt').plaintext.isModified"), "true");
}

TEST_F(Plaintext, ReadOnlyEditorsRefuseKeys) {
  focus(u"ro");
  type(u"zz");
  key(PT_ENTER);
  EXPECT_EQ(lines(u"ro"), "fixed");
  // Refused keys must leave no step behind either.
  EXPECT_TRUE(editor(u"ro")->undo_stack.is_empty());
}

TEST_F(Plaintext, ScriptClassReadsAndChangesLines) {
  struct {
    const char* script;
    const char* answer;
    const char* lines;
  } cases[] = {
      {"p.content = ['x', 'y', 'z']; p.lines", "3", "x|y|z"},
      {"p[1]", "y", "x|y|z"},
      {"p[3] === undefined", "true", "x|y|z"},
      {"p[1] = 'Y'; p[1]", "Y", "x|Y|z"},
      {"p.insertLine(1, ['a', 'b'])", "true", "x|a|b|Y|z"},
      {"p.appendLine('end')", "true", "x|a|b|Y|z|end"},
      {"p.removeLine(1, 0)", "true", "x|b|Y|z|end"},
      {"p.removeLine(1, 2)", "true", "x|z|end"},
      {"p.selectRange(0, 0, 2, 99)", "true", "x|z|end"},
      {"p.selectionStart + '/' + p.selectionEnd + '/' + JSON.stringify(p.selectionText)", "0,0/2,3/\"x\\r\\nz\\r\\nend\"",
       "x|z|end"},
      {"p.selectRange(0, 0, 3, 0)", "false", "x|z|end"},
      {"p.selectAll(); p.selectionStart + '/' + p.selectionEnd", "2,3/0,0", "x|z|end"},
      {"p.content = 5", "5", ""},
      {"p.lines", "0", ""},
  };
  // Declared as a global, so the later scripts can use it.
  run("var p = document.getElementById('pt').plaintext;");
  for (auto& k : cases) {
    SCOPED_TRACE(k.script);
    EXPECT_EQ(run(k.script), k.answer);
    EXPECT_EQ(lines(u"pt"), k.lines);
  }
}

TEST_F(Plaintext, ContentCallsByNameKeepTheSelectionOffsets) {
  // Offset 6 lies beyond the break, so the selection spans both lines.
  tool::value r = call(u"pt", "setContent", {tool::value(u"ab\r\ncde"), tool::value(1), tool::value(6)});
  EXPECT_TRUE(r.get_bool());
  EXPECT_EQ(lines(u"pt"), "ab|cde");
  tool::value got = call(u"pt", "getContent", {});
  ASSERT_TRUE(got.is_array());
  EXPECT_EQ(tool::value_to_text(got.get_item(0)), tool::ustring(u"ab\r\ncde"));
  EXPECT_EQ(got.get_item(1).get_int(-1), 1);
  EXPECT_EQ(got.get_item(2).get_int(-1), 6);
  // Loading text empties the history; emptying the document leaves one empty line.
  EXPECT_TRUE(editor(u"pt")->undo_stack.is_empty());
  EXPECT_TRUE(call(u"pt", "emptyDocument", {}).get_bool());
  EXPECT_EQ(lines(u"pt"), "");
  EXPECT_EQ(by_id(u"pt")->children.length(), 1);
  EXPECT_EQ(tool::value_to_text(call(u"pt", "unknownCall", {})), tool::ustring(u"not handled"));
}

TEST_F(Plaintext, SavedDocumentsLoadBackAndWriteErrorsAreReported) {
  // mkdtemp writes the final name into this array, so it must be writable and is used as the path
  // afterwards.
  char dir_template[] = "/tmp/halvir-plaintext-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  std::string path = std::string(dir_template) + "/saved.txt";
  run("document.getElementById('pt').plaintext.content = 'first\\r\\nzweite \\u00fc\\n\\nlast'");
  tool::ustring wpath = tool::utf8_to_ustring(tool::chars(path.c_str(), path.size()));
  EXPECT_TRUE(call(u"pt", "saveDocument", {tool::value(wpath)}).get_bool());
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "first\r\nzweite \xC3\xBC\r\n\r\nlast");

  // Loaded into another editor through a request, the lines are the same.
  EXPECT_TRUE(call(u"filled", "loadDocument", {tool::value(tool::ustring(u"file://") + wpath)}).get_bool());
  // The text may arrive after the call returns, so this pumps for up to 20 rounds of 10 ms. The
  // check below names the text itself rather than comparing the two editors.
  for (int i = 0; i < 20 && lines(u"filled") != lines(u"pt"); ++i) {
    usleep(10000);
    pump();
  }
  EXPECT_EQ(lines(u"filled"), "first|zweite \xC3\xBC||last");

  // The first path fails on opening, as its directory is missing; the second opens but refuses the
  // written data as a full disk would.
  struct {
    const char* path;
  } unwritable[] = {{"/nonexistent-dir/x.txt"}, {"/dev/full"}};
  for (auto& k : unwritable) {
    SCOPED_TRACE(k.path);
    tool::value r = call(u"pt", "saveDocument", {tool::value(tool::utf8_to_ustring(tool::chars(k.path, strlen(k.path))))});
    EXPECT_TRUE(r.is_error_string());
    EXPECT_EQ(tool::value_to_text(r), tool::ustring(u"failed to save document"));
  }
  // The file goes first, since rmdir removes only an empty directory.
  std::remove(path.c_str());
  rmdir(dir_template);
}

}  // namespace
