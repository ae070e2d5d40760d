// The text inputs as a page meets them: the master style sheet makes input and textarea elements
// editors, keys and characters reach them through the view, and scripts read back the text, the
// selection and the notifications.
#include <gtest/gtest.h>

#include <string>
#include "base/utf.h"
#include "controls/edit_forms.h"
#include "controls/text_filter.h"
#include "dom/attribute_names.h"
#include "dom/element.h"
#include "dom/ports/application.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "host_document.h"
#include "view/event.h"
#include "sys/user/beep.h"
#include "view/clipboard.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"

namespace {

using html::behavior::textarea_ctl;

constexpr uint32_t KEY_CHAR = 2, KEY_DOWN = 0;
constexpr uint32_t BACKSPACE = 259, LEFT = 263, RIGHT = 262, HOME = 268, END = 269, ENTER = 257;
constexpr uint32_t CTRL = 1, SHIFT = 2, ALT = 4;

const char text_inputs_page[] = R"(<html><head><style>
  body { margin: 0; font-family: sans-serif; font-size: 16px }
  #log { display: none }
</style></head><body>
<textarea id=ta></textarea>
<textarea id=sized cols=20 rows=3></textarea>
<input id=in type=text value="hello world">
<input id=size0 size=0>
<input id=digits filter="-+.,0~9">
<input id=nodigits filter="^0~9">
<input id=pw type=password value="secret12345">
<input id=lim maxlength=5>
<div id=log></div>
<script>
  const log = document.getElementById("log");
  for (const id of ["ta", "in"]) {
    const el = document.getElementById(id);
    el.addEventListener("input", (e) => { log.textContent += "input " + id + " " + e.reason + ";"; });
  }
</script></body></html>)";

class TextInputs : public test_api::HostDocument {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    load(text_inputs_page);
    ASSERT_TRUE(draw());
  }
  textarea_ctl* editor(const char16_t* id) {
    html::element* e = by_id(id);
    for (html::ctl* c = e ? e->behaviors.ptr() : nullptr; c; c = c->next.ptr())
      if (auto* t = dynamic_cast<textarea_ctl*>(c)) return t;
    return nullptr;
  }
  void focus(const char16_t* id, int cause = 1) {
    ASSERT_TRUE(v->set_focus(by_id(id), cause, false));
    pump();
  }
  void type(const std::u16string& text) {
    for (char16_t c : text) v->process_key_input(KEY_CHAR, c, 0, -1);
    pump();
  }
  void key(uint32_t k, uint32_t state = 0) {
    v->process_key_input(KEY_DOWN, k, state, -1);
    pump();
  }
  std::string value(const char* id) { return run(std::string("document.getElementById('") + id + "').value"); }
  std::string selection(const char* id, const char* cls = "edit") {
    return run(std::string("var c = document.getElementById('") + id + "')." + cls +
               "; c.selectionStart + '..' + c.selectionEnd");
  }
  unsigned beeps() { return sys::user::beep_count(MB_ICONWARNING); }
};

TEST_F(TextInputs, MasterSheetMakesEditorsOfInputsAndTextareas) {
  struct {
    const char16_t* id;
    int type_code;
    const char* value;
  } cases[] = {
      {u"ta", html::CTL_TEXTAREA, ""},
      {u"in", html::CTL_EDIT, "hello world"},
      {u"pw", html::CTL_PASSWORD, "secret12345"},
  };
  for (auto& c : cases) {
    textarea_ctl* e = editor(c.id);
    ASSERT_NE(e, nullptr) << tool::ustring_to_utf8(tool::wchars(c.id, std::char_traits<char16_t>::length(c.id))).c_str();
    EXPECT_EQ(e->type_code(), c.type_code);
    tool::value val;
    e->get_value(v, by_id(c.id), val);
    EXPECT_EQ(std::string(tool::ustring_to_utf8(val.get_chars()).c_str()), c.value);
  }
  // The textarea keeps its text and a closing line feed; the single-line forms one text node.
  html::element* ta = by_id(u"ta");
  ASSERT_EQ(ta->children.length(), 2);
  EXPECT_EQ(ta->children[1]->chars(), tool::wchars(u"\n", 1));
  EXPECT_EQ(by_id(u"in")->children.length(), 1);
}

TEST_F(TextInputs, IntrinsicSizesFollowColsRowsAndSize) {
  struct {
    const char16_t* id;
    bool width;
    int32_t expected;
  } cases[] = {
      {u"sized", true, 240},  // 16 px x 20 cols x 3/4
      {u"sized", false, 64},  // 16 px x 3 rows x 4/3, no line height
      {u"ta", true, 300},
      {u"ta", false, 150},
      {u"in", true, 216},  // "size" absent: 18
      {u"size0", true, 150},
  };
  for (auto& c : cases) {
    html::element* el = by_id(c.id);
    int32_t out = -1;
    ASSERT_TRUE(c.width ? editor(c.id)->intrinsic_width(v, el, out) : editor(c.id)->intrinsic_height(v, el, out));
    EXPECT_EQ(out, c.expected) << (c.width ? "width " : "height ") << tool::ustring_to_utf8(tool::wchars(c.id, 5)).c_str();
  }
}

// Laid out on a page, the editors take the size their controls give; a size the page sets wins.
class EditorSizes : public TextInputs {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    load(R"(<html><head><style>body { margin: 0; font-family: sans-serif; font-size: 16px }</style></head><body>
<input id=plain><input id=ten size=10><input id=none size=0><input id=pw type=password size=4>
<textarea id=cols cols=20 rows=3></textarea><textarea id=short rows=2></textarea>
<textarea id=tall rows=5></textarea><textarea id=bare></textarea>
<input id=styled size=10 style="width: 100px"><textarea id=fixed rows=9 style="height: 30px"></textarea>
</body></html>)");
    ASSERT_TRUE(draw());
  }
};

TEST_F(EditorSizes, LayoutTakesTheControlsIntrinsicSizes) {
  // Client sizes: the single-line editors' content boxes; the textareas scroll, so theirs count
  // the master sheet's 2 px and 1 px paddings as well.
  struct {
    const char* id;
    const char* metric;
    const char* expected;
  } cases[] = {
      {"plain", "clientWidth", "216"},  // 18 x 16 x 3/4
      {"ten", "clientWidth", "120"},    // 10 x 16 x 3/4
      {"none", "clientWidth", "150"},   // "size" 0
      {"pw", "clientWidth", "48"},
      {"cols", "clientWidth", "244"},   // 16 x 20 x 3/4
      {"cols", "clientHeight", "66"},   // 16 x 3 x 4/3
      {"short", "clientHeight", "44"},  // 16 x 2 x 4/3
      {"tall", "clientHeight", "108"},  // 16 x 5 x 4/3
      {"bare", "clientWidth", "304"},
      {"bare", "clientHeight", "152"},
      {"styled", "clientWidth", "100"},
      {"fixed", "clientHeight", "30"},
  };
  for (auto& c : cases)
    EXPECT_EQ(run(std::string("document.getElementById('") + c.id + "')." + c.metric), c.expected)
        << c.id << " " << c.metric;
  // A single-line editor is as tall as one line of its font, whatever its size.
  EXPECT_EQ(run("document.getElementById('ten').clientHeight"), run("document.getElementById('plain').clientHeight"));
  // Changing "rows" sizes the textarea again.
  run("document.getElementById('short').setAttribute('rows', '5'); 1");
  ASSERT_TRUE(draw());
  EXPECT_EQ(run("document.getElementById('short').clientHeight"), "108");
}

TEST_F(TextInputs, WrongWhiteSpaceRefusesTheEditor) {
  struct sink : html::debug_output_sink {
    void output(int, int, tool::wchars t) override { text += tool::ustring_to_utf8(t).c_str(); }
    std::string text;
  };
  tool::handle<sink> s(new sink());
  v->set_debug_sink(s.ptr());
  run("var d = document.createElement('div'); d.id = 'normal'; d.style.setProperty('white-space', 'normal');"
      "d.style.setProperty('behavior', 'textarea'); d.textContent = 'x'; document.body.appendChild(d); 1");
  ASSERT_TRUE(draw());
  v->set_debug_sink(nullptr);
  EXPECT_NE(s->text.find("behavior:textarea requires white-space:pre or pre-wrap\n"), std::string::npos) << s->text;
  EXPECT_EQ(editor(u"normal"), nullptr);
}

TEST(TextFilter, CompilesItemsRangesEscapesAndNegation) {
  struct {
    const char16_t* pattern;
    const char16_t* admitted;
    const char16_t* refused;
  } cases[] = {
      {u"-+.,0~9", u"0123456789-+.,", u"a /e"},
      {u"^0~9", u"aZ -", u"05"},
      {u"^<>", u"ab", u"<>"},
      {u"a~", u"a~", u"b"},         // a "~" at the end is a character
      {u"ab\\", u"ab", u"\\"},      // a closing backslash is dropped
      {u"\\^a", u"^a", u"b\\"},     // an escaped caret is a character
      {u"\\~x", u"\\ax", u"~y"},    // a backslash before a tilde starts a range
      {u"z~a", u"", u"amz"},        // a range running backwards adds nothing
  };
  for (auto& c : cases) {
    html::behavior::char_filter f;
    f.compile(tool::wchars(c.pattern, std::char_traits<char16_t>::length(c.pattern)));
    for (const char16_t* p = c.admitted; *p; ++p) EXPECT_TRUE(f.contains(*p)) << int(*p);
    for (const char16_t* p = c.refused; *p; ++p) EXPECT_FALSE(f.contains(*p)) << int(*p);
  }
}

TEST_F(TextInputs, FilterDecidesWhatIsTypedAndPasted) {
  focus(u"digits");
  type(u"1a-+x.,9");
  EXPECT_EQ(value("digits"), "1-+.,9");
  focus(u"nodigits");
  unsigned before = beeps();
  type(u"a5b");
  EXPECT_EQ(value("nodigits"), "ab");
  EXPECT_EQ(beeps(), before + 1) << "one beep for the refused digit";

  // A typed tab is refused; a pasted one stays without a filter and goes with one.
  before = beeps();
  EXPECT_FALSE(editor(u"ta")->accepts_char(u'\t', true));
  EXPECT_EQ(beeps(), before + 1);
  focus(u"ta");
  run("document.getElementById('ta').execCommand('edit:paste', 'a\\tb'); 1");
  EXPECT_EQ(value("ta"), "a\tb");
  focus(u"nodigits");
  key(END);
  run("document.getElementById('nodigits').execCommand('edit:paste', 'c\\td'); 1");
  EXPECT_EQ(value("nodigits"), "abcd");
}

// "maxlength", "filter" and "password-char" come from the element's attribute, else from the
// values of those names its style sets; an attribute wins over the style.
class StyledEditors : public TextInputs {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    load(R"(<html><head><style>
  .short { -maxlength: 3 } .digits { -filter: "0~9" } .stars { -password-char: "*" }
</style></head><body>
<input id=smax class=short><input id=amax class=short maxlength=5><input id=bmax class=short maxlength="">
<input id=sfilter class=digits><input id=afilter class=digits filter="a~z">
<input id=smask type=password class=stars value=abc><input id=amask type=password class=stars password-char="#" value=abc>
<textarea id=tmax class="short digits"></textarea>
</body></html>)");
    ASSERT_TRUE(draw());
  }
};

TEST_F(StyledEditors, NamedValuesComeFromAttributesThenStyle) {
  struct {
    const char16_t* id;
    const char* expected;
  } typed[] = {
      {u"smax", "ab1"},          // the style's limit
      {u"amax", "ab1cd"},        // the attribute's limit
      {u"bmax", "ab1"},          // an attribute that reads as no value leaves the limit to the style
      {u"sfilter", "12"},        // the style's filter
      {u"afilter", "abcdefgh"},  // the attribute's filter
      {u"tmax", "12"},       // both from the style, on a textarea
  };
  for (auto& c : typed) {
    focus(c.id);
    type(u"ab1cd2efgh");
    std::string id = tool::ustring_to_utf8(tool::wchars(c.id, std::char_traits<char16_t>::length(c.id))).c_str();
    EXPECT_EQ(value(id.c_str()), c.expected) << id;
  }
  EXPECT_EQ(by_id(u"smask")->children[0]->chars(), tool::wchars(u"***", 3));
  EXPECT_EQ(by_id(u"amask")->children[0]->chars(), tool::wchars(u"###", 3));
}

TEST_F(TextInputs, UndoTakesBackOneUserStep) {
  focus(u"ta");
  type(u"abc");
  EXPECT_EQ(value("ta"), "abc");
  EXPECT_EQ(logged(), "input ta 0;input ta 0;input ta 0;");
  run("document.getElementById('ta').execCommand('edit:undo'); 1");
  EXPECT_EQ(value("ta"), "") << "typing a word undoes in one step";

  type(u"abc");
  for (int i = 0; i < 3; ++i) key(BACKSPACE);
  EXPECT_EQ(value("ta"), "");
  run("document.getElementById('ta').execCommand('edit:undo'); 1");
  EXPECT_EQ(value("ta"), "abc");
  EXPECT_EQ(selection("ta", "textarea"), "0..3") << "the restored characters are selected";

  // Typing over a selection: one undo brings the selection's text back.
  type(u"X");
  EXPECT_EQ(value("ta"), "X");
  run("document.getElementById('ta').execCommand('edit:undo'); 1");
  EXPECT_EQ(value("ta"), "abc");

  // "edit:redo" is never available and changes nothing.
  EXPECT_EQ(run("document.getElementById('ta').queryCommand('edit:redo')"), "2");
}

TEST_F(TextInputs, ChangingHandlerRewritesTheInsertedText) {
  run("document.getElementById('ta').addEventListener('changing', (e) => { if (e.data === 'q') e.data = 'QU'; }); 1");
  focus(u"ta");
  type(u"aq");
  EXPECT_EQ(value("ta"), "aQU");
}

TEST_F(TextInputs, SelectionByScriptAndByKeys) {
  struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"var c = document.getElementById('in').edit; c.selectRange(5, 2); c.selectionStart + '..' + c.selectionEnd + ' ' + c.selectionText",
       "2..5 llo"},
      {"var c = document.getElementById('in').edit; c.selectRange(-1, 0); c.selectionStart", "0"},
      {"var c = document.getElementById('in').edit; c.selectRange('x', 3); c.selectionEnd", "0"},
      {"var c = document.getElementById('in').edit; c.selectAll(); c.selectionText", "hello world"},
      {"var e = document.getElementById('in'); e.xcall('setSelection', 0, 5); e.xcall('selectionText')", "hello"},
      // The element's Selection reads the editor's own selection.
      {"var e = document.getElementById('in'); e.edit.selectRange(2, 5); var s = e.selection;"
       "[s.isCollapsed, s.type, s.rangeCount, String(s)].join()",
       "false,Selection,1,llo"},
      {"var e = document.getElementById('in'); e.edit.selectRange(3, 3); var s = e.selection; [s.isCollapsed, s.type].join()",
       "true,Caret"},
  };
  for (auto& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;

  // Tab into a single-line input selects all; focus leaving clears the selection.
  focus(u"in", 2);
  EXPECT_EQ(selection("in"), "0..11");
  focus(u"ta");
  EXPECT_EQ(run("document.getElementById('in').edit.selectionText"), "");
  // Shift+arrows extend, a plain arrow collapses to the earlier end, Ctrl+Home/End reach the ends.
  focus(u"in");
  key(END, CTRL);
  key(LEFT, SHIFT);
  key(LEFT, SHIFT);
  EXPECT_EQ(selection("in"), "9..11");
  key(LEFT);
  EXPECT_EQ(selection("in"), "9..9");
  key(HOME, CTRL | SHIFT);
  EXPECT_EQ(selection("in"), "0..9");
  // Enter types nothing into a single-line input; Alt+letter types nothing.
  key(ENTER);
  v->process_key_input(KEY_CHAR, u'z', ALT, -1);
  EXPECT_EQ(value("in"), "hello world");
}

// Content changed behind the editor (as a control that writes into its caption does) is taken up
// when the element tells its controls: the text is read again and the selection collapses.
TEST_F(TextInputs, ContentRefreshTakesUpTextChangedBehindTheEditor) {
  focus(u"in");
  run("document.getElementById('in').edit.selectRange(2, 7); 1");
  html::element* in = by_id(u"in");
  static_cast<html::text*>(in->children[0].ptr())->characters = tool::ustring(u"hello there, world");
  in->notify_controls(v);
  pump();
  EXPECT_EQ(value("in"), "hello there, world");
  EXPECT_EQ(selection("in"), "7..7");
  EXPECT_EQ(run("document.getElementById('in').state.empty"), "false");
  // The caret stays within a text that became shorter.
  static_cast<html::text*>(in->children[0].ptr())->characters = tool::ustring(u"hi");
  in->notify_controls(v);
  pump();
  EXPECT_EQ(selection("in"), "2..2");
}

TEST_F(TextInputs, PasswordShowsMaskAndKeepsTheClipboard) {
  html::element* pw = by_id(u"pw");
  EXPECT_EQ(pw->children[0]->chars(), tool::wchars(u"\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF", 11));
  html::clipboard::clipboard_put_text(tool::wchars(u"kept", 4));
  focus(u"pw");
  run("document.getElementById('pw').edit.selectAll(); 1");
  unsigned before = beeps();
  EXPECT_EQ(run("document.getElementById('pw').queryCommand('edit:copy')"), "2");
  run("document.getElementById('pw').execCommand('edit:copy'); 1");
  EXPECT_EQ(beeps(), before + 1);
  tool::ustring clip;
  ASSERT_TRUE(html::clipboard::clipboard_get_text(clip));
  EXPECT_EQ(clip, u"kept");
  EXPECT_EQ(run("document.getElementById('pw').edit.selectionText.length"), "11");
}

// Characters outside the basic plane take two units: the mask shows one character for them, edits
// never split them, and a length limit cuts before a pair.
TEST_F(TextInputs, SurrogatePairsStayWhole) {
  const std::u16string face = u"\U0001F600";
  focus(u"pw");
  run("var e = document.getElementById('pw'); e.value = ''; 1");
  type(u"a" + face + u"b");
  EXPECT_EQ(value("pw").size(), std::string("a\U0001F600b").size());
  EXPECT_EQ(by_id(u"pw")->children[0]->chars().length, 3u) << "one mask character per character";
  key(LEFT);
  key(BACKSPACE);  // deletes the whole pair before the caret
  EXPECT_EQ(value("pw"), "ab");

  // A limit of 5 units with "abcd" typed: a pair does not fit and is not cut in half.
  focus(u"lim");
  type(u"abcd");
  run("document.getElementById('lim').edit.insertText('\\u{1F600}'); 1");
  EXPECT_EQ(value("lim"), "abcd");
  run("document.getElementById('lim').value = 'xyzw\\u{1F600}'; 1");
  EXPECT_EQ(value("lim"), "xyzw");
}

TEST_F(TextInputs, BadInputIsHandledWithoutLoss) {
  focus(u"lim");
  unsigned before = beeps();
  run("document.getElementById('lim').execCommand('edit:paste', 'x'.repeat(100000)); 1");
  EXPECT_EQ(value("lim"), "xxxxx");
  EXPECT_EQ(beeps(), before + 1);
  // A composition whose cursor lies beyond its text, then its result.
  focus(u"ta");
  std::u16string comp = u"ni";
  v->process_composition(0, tool::wchars(comp.data(), comp.size()), -1, -1, 50);
  pump();
  v->process_composition(1, tool::wchars(u"\u4F60", 1), -1, -1, 0);
  pump();
  EXPECT_EQ(value("ta"), "\xE4\xBD\xA0");
  // Script insertion into a read-only input works; typing into it does not.
  run("var r = document.getElementById('in'); r.setAttribute('readonly', ''); r.edit.selectRange(0, 0);"
      "r.edit.insertText('!'); 1");
  focus(u"in");
  type(u"?");
  EXPECT_NE(value("in").find('!'), std::string::npos);
  EXPECT_EQ(value("in").find('?'), std::string::npos);
  // A detached input's script object answers without crashing.
  EXPECT_NE(run("var d = document.getElementById('in'); var c = d.edit; d.remove(); c.insertText('z')"), "exception");
}

}  // namespace

namespace {

// A misspelled word is marked when the spell-check timer fires, its suggestions open the context
// menu followed by a separator, and choosing one replaces the word.
TEST_F(TextInputs, MisspelledWordGetsMarkAndSuggestions) {
  if (!html::application_port::current() || !html::application_port::current()->spell_checker(v->language()))
    GTEST_SKIP() << "no dictionary for " << tool::ustring_to_utf8(v->language()()).c_str();
  focus(u"ta");
  type(u"the helo ");
  textarea_ctl* ta = editor(u"ta");
  ta->on_timer(v, by_id(u"ta"), html::behavior::TIMER_SPELLCHECK, 1);
  html::node* text = by_id(u"ta")->children[0];
  EXPECT_FALSE(text->has_char_mark(1, tool::chars("misspell")));
  EXPECT_TRUE(text->has_char_mark(5, tool::chars("misspell")));

  key(LEFT);
  key(LEFT);  // inside "helo"
  tool::handle<html::element> menu(new html::element(html::TAG_MENU));
  menu->append_child(new html::element(html::TAG_LI), nullptr);
  tool::handle<html::event_behavior> setup(
      new html::event_behavior(menu.ptr(), by_id(u"ta"), html::behavior::CONTEXT_MENU_SETUP, 0));
  setup->data = tool::value::make_map();
  v->send_event(setup);
  ASSERT_GE(menu->children.length(), 3);
  html::element* first = static_cast<html::element*>(menu->children[0].ptr());
  EXPECT_EQ(first->tag, html::TAG_LI);
  EXPECT_EQ(first->attributes.find(html::ATTR_CLASS), u"replacement");
  int hr = -1;
  for (int i = 0; i < menu->children.length(); ++i)
    if (menu->children[i]->is_element() && static_cast<html::element*>(menu->children[i].ptr())->tag == html::TAG_HR) hr = i;
  EXPECT_EQ(hr, menu->children.length() - 2) << "the separator follows the suggestions";
  EXPECT_EQ(selection("ta", "textarea"), "4..8") << "the word is selected";

  std::string choice = tool::ustring_to_utf8(first->text_content()()).c_str();
  tool::handle<html::event_behavior> click(
      new html::event_behavior(first, by_id(u"ta"), html::behavior::MENU_ITEM_CLICK, 0));
  v->send_event(click);
  EXPECT_EQ(value("ta"), "the " + choice + " ");
}

}  // namespace
