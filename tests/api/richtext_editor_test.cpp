// The rich-text editor as a page meets it: an htmlarea edited with keys and commands, the script
// class "richtext" loading, converting and saving its content, its modified state through undo,
// and loaded content that stays data (its scripts never run).
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "dom/bookmark.h"
#include "editing/richtext_ctl.h"
#include "script_page.h"
#include "support/temp_dir.h"
#include "view/clipboard.h"
#include "view/event.h"

namespace {

class RichtextEditor : public test_api::ScriptPage {
 protected:
  void open(const std::string& content) {
    load("<html><body><htmlarea id=e style='width:300px;height:150px'>" + content + "</htmlarea></body></html>");
    fit_to_window();
    pump();
    run("globalThis.e = document.$('#e'); globalThis.r = e.richtext;");
  }
  html::behavior::richtext_ctl* editor() {
    html::element* el = by_id(u"e");
    return el ? dynamic_cast<html::behavior::richtext_ctl*>(el->find_behavior(tool::chars("richtext"))) : nullptr;
  }
  void focus() {
    v->set_focus(by_id(u"e"));
    pump();
  }
  void key(uint32_t code, uint32_t state = 0) {
    v->process_key_input(0, code, state, -1);
    pump();
  }
  void type(const char* text) {
    for (const char* c = text; *c; ++c) v->process_key_input(2, uint32_t(uint8_t(*c)), 0, -1);
    pump();
  }
  // The content's body as markup, without the new-line indentation of new blocks.
  std::string body() {
    std::string s = run("r.body.innerHTML");
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
        for (i += 2; i < s.size() && s[i] == '\t';) ++i;
        --i;
        continue;
      }
      out += s[i];
    }
    return out;
  }
  test_support::temp_dir dir;
};

TEST_F(RichtextEditor, KeysTypeFormatAndBreakBlocks) {
  open("");
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(run("r.load('<p>one</p><ul><li>item</li></ul><pre>ab</pre>', 'about:blank')"), "true");
  focus();
  // Ctrl+B at a collapsed caret makes the next typed text bold; a second Ctrl+B cancels it.
  ASSERT_EQ(run("var s = r.contentToSource(); var i = s[0].indexOf('one') + 3; r.sourceToContent(s[0], s[1], i, i)"),
            "true");
  key('B', html::CONTROL_KEY_PRESSED);
  EXPECT_EQ(run("e.queryCommand('format:toggle-span:b|strong')"), "1");
  type("X");
  key('B', html::CONTROL_KEY_PRESSED);
  key('B', html::CONTROL_KEY_PRESSED);
  type("Y");
  EXPECT_EQ(body(), "<p>one<b>XY</b></p><ul><li>item</li></ul><pre>ab</pre>");
}

TEST_F(RichtextEditor, EnterInListsAndPreformattedText) {
  open("");
  struct enter_case {
    const char* source;  // with | for the caret
    const char* after;
  };
  const enter_case cases[] = {
      {"<ul><li>item|</li></ul>", "<ul><li>item</li><li></li></ul>"},
      {"<ul><li>a</li><li>|</li></ul>", "<ul><li>a</li></ul><p></p>"},
      {"<pre>a|b</pre>", "<pre>a\nb</pre>"},
  };
  for (const enter_case& c : cases) {
    SCOPED_TRACE(c.source);
    std::string src = c.source;
    size_t at = src.find('|');
    src.erase(at, 1);
    std::string html = "<html><body>" + src + "</body></html>";
    int offset = int(at + 12);
    ASSERT_EQ(run("r.sourceToContent('" + html + "', 'about:blank', " + std::to_string(offset) + ", " +
                  std::to_string(offset) + ")"),
              "true");
    focus();
    key(257);
    EXPECT_EQ(body(), c.after);
  }
}

// Text typed into a block that Enter made after the last layout is measured again: the range up
// to each typed character ends further right than the one before.
TEST_F(RichtextEditor, TypingIntoANewBlockIsLaidOutAgain) {
  open("<p style='font: 20px monospace'>one</p>");
  focus();
  ASSERT_EQ(run("var s = r.contentToSource(); var i = s[0].indexOf('one') + 3; r.sourceToContent(s[0], s[1], i, i)"),
            "true");
  key(257);
  type("xyz");
  html::bookmark caret = editor()->caret();
  ASSERT_TRUE(caret.node && caret.node->is_text());
  EXPECT_EQ(std::string(tool::ustring_to_utf8(caret.node->chars()).c_str()), "xyz");
  gool::rect to_x = html::range_rect(v, html::bookmark(caret.node, 0, false), html::bookmark(caret.node, 0, true));
  gool::rect to_y = html::range_rect(v, html::bookmark(caret.node, 0, false), html::bookmark(caret.node, 1, true));
  ASSERT_FALSE(to_x.empty());
  EXPECT_GT(to_y.right, to_x.right);
}

// A picture alone on the clipboard pastes as an IMG with a "data:" URL, one undo step; as text
// there is nothing to paste.
TEST_F(RichtextEditor, AClipboardPicturePastesAsADataImage) {
  open("<p>ab</p>");
  focus();
  ASSERT_EQ(run("var s = r.contentToSource(); var i = s[0].indexOf('ab') + 1; r.sourceToContent(s[0], s[1], i, i)"),
            "true");
  std::string before = body();
  tool::handle<gool::bitmap> picture(new gool::bitmap(gool::size(2, 1), true, true));
  picture->pixels()[0] = 0xFF112233;
  tool::handle<html::clipboard::data> d(new html::clipboard::data());
  d->set_item(new html::clipboard::image_item(picture.ptr()));
  ASSERT_TRUE(d->put());
  EXPECT_EQ(run("e.execCommand('edit:paste-text')"), "false");
  EXPECT_EQ(body(), before);
  EXPECT_EQ(run("e.execCommand('edit:paste')"), "true");
  std::string after = body();
  EXPECT_EQ(after.rfind("<p>a<img src=\"data:image/png;base64,", 0), 0u) << after;
  EXPECT_NE(after.find("\"/>b</p>"), std::string::npos) << after;
  EXPECT_EQ(run("e.execCommand('edit:undo')"), "true");
  EXPECT_EQ(body(), before);
}

// Left and Right step one character from wherever the caret stands, the end of a line included.
TEST_F(RichtextEditor, ArrowKeysStepOneCharacter) {
  open("");
  struct step_case {
    const char* source;  // with | for the caret
    std::vector<uint32_t> keys;
    const char* after;
  };
  constexpr uint32_t right = 262, left = 263, end = 269;
  const step_case cases[] = {
      {"<p>abc|</p>", {left}, "<p>ab|c</p>"},
      {"<p>ab|c</p>", {left}, "<p>a|bc</p>"},
      {"<p>a|bc</p>", {right}, "<p>ab|c</p>"},
      {"<p>ab|c</p>", {right}, "<p>abc|</p>"},
      {"<p>abc</p><p>|de</p>", {left}, "<p>abc|</p><p>de</p>"},
      {"<p>|abc</p>", {end, left}, "<p>ab|c</p>"},
      {"<p>|abc</p>", {right, right, right, left}, "<p>ab|c</p>"},
      {"<p>|abc def</p>", {end, left, left}, "<p>abc d|ef</p>"},
  };
  for (const step_case& c : cases) {
    SCOPED_TRACE(c.source);
    std::string src = c.source;
    size_t at = src.find('|');
    src.erase(at, 1);
    std::string html = "<html><body>" + src + "</body></html>";
    int offset = int(at + 12);
    ASSERT_EQ(run("r.sourceToContent('" + html + "', 'about:blank', " + std::to_string(offset) + ", " +
                  std::to_string(offset) + ")"),
              "true");
    focus();
    for (uint32_t k : c.keys) key(k);
    EXPECT_EQ(run("var t = r.contentToSource(); var b = t[0].indexOf('<body>') + 6; "
                  "var x = t[0].substring(b, t[0].indexOf('</body>')); var k = t[2] - b; "
                  "(x.substring(0, k) + '|' + x.substring(k)).replace(/\\r\\n\\t*/g, '')"),
              c.after);
  }
}

TEST_F(RichtextEditor, ScriptClassLoadsConvertsAndSaves) {
  open("<p>own content</p>");
  EXPECT_EQ(run("r.body === e"), "true") << "nothing loaded: the editor edits its own element";
  EXPECT_EQ(run("r.loadEmpty()"), "true");
  EXPECT_EQ(run("r.isModified"), "false");
  EXPECT_EQ(run("r.url"), "about:blank");
  EXPECT_EQ(run("e.execCommand('edit:insert-text', 'abc')"), "true");
  EXPECT_EQ(run("r.isModified"), "true");
  EXPECT_EQ(run("e.execCommand('edit:undo')"), "true");
  EXPECT_EQ(run("r.isModified"), "false");
  EXPECT_EQ(run("e.execCommand('edit:redo')"), "true");
  EXPECT_EQ(run("e.execCommand('edit:redo')"), "false") << "nothing left to redo";

  // Error values.
  EXPECT_EQ(run("r.load(42)"), "html,url expected");
  EXPECT_EQ(run("r.bytesToContent('text', 'x.htm')"), "bad source");
  EXPECT_EQ(run("r.bytesToContent(new ArrayBuffer(2), 42)"), "bad document url");

  // Source with the selection in it comes back with the selection.
  ASSERT_EQ(run("r.load('<p>alpha beta gamma</p>', 'doc.htm')"), "true");
  EXPECT_EQ(run("r.isModified"), "false");
  ASSERT_EQ(run("var s = r.contentToSource(); var i = s[0].indexOf('beta'); "
                "r.sourceToContent(s[0], s[1], i + 4, i)"),
            "true");
  EXPECT_EQ(run("var t = r.contentToSource(); t[0].substring(t[2], t[3])"), "beta");
  ASSERT_EQ(run("var u = r.contentToSource(); r.sourceToContent(u[0], u[1], u[2], u[3])"), "true");
  EXPECT_EQ(run("var w = r.contentToSource(); [w[0] === u[0], w[2] === u[2], w[3] === u[3]].join()"),
            "true,true,true");

  // Bytes: no byte-order mark out; save writes one and declares the content clean.
  EXPECT_EQ(run("new Uint8Array(r.contentToBytes())[0]"), "60");
  run("e.execCommand('edit:insert-text', 'x')");
  EXPECT_EQ(run("r.isModified"), "true");
  std::string file = dir / "saved.htm";
  EXPECT_EQ(run("r.save('" + file + "')"), "true");
  EXPECT_EQ(run("r.isModified"), "false");
  std::ifstream in(file, std::ios::binary);
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(saved.find("alpha"), std::string::npos);
  // A file that cannot be written keeps the content modified.
  run("e.execCommand('edit:insert-text', 'y')");
  EXPECT_EQ(run("r.save('" + (dir / "no-such-folder/x.htm") + "')"), "false");
  EXPECT_EQ(run("r.isModified"), "true");
}

// Content loaded or pasted into the editor is data: its scripts never run.
TEST_F(RichtextEditor, LoadedAndPastedScriptsNeverRun) {
  open("");
  run("globalThis.ran = 0;");
  EXPECT_EQ(run("r.load('<p>text</p><script>globalThis.ran = 1;</script>', 'about:blank')"), "true");
  pump();
  EXPECT_EQ(run("ran"), "0");
  EXPECT_EQ(run("typeof r"), "object") << "the page's own context stays in place";
  EXPECT_EQ(run("e.execCommand('edit:insert-html', '<p>pasted</p><script>globalThis.ran = 2;</script>')"), "true");
  pump();
  EXPECT_EQ(run("ran"), "0");
  EXPECT_NE(body().find("pasted"), std::string::npos);
}

}  // namespace
