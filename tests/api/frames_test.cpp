// Frames as a page meets them: documents loaded from "src", from script and from followed links,
// a navigation history over them, frame sets whose splitters the mouse drags, forms that collect,
// set and submit their values (to HTTP servers of the test's own on 127.0.0.1), hyperlinks and
// style bags.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "controls/form.h"
#include "controls/frame.h"
#include "controls/history.h"
#include "dom/svg_document.h"
#include "script_page.h"
#include "support/http_exchange.h"
#include "support/temp_dir.h"

namespace {

using html::behavior::frame_ctl;
using test_support::http_request;
using test_support::http_response;
using test_support::read_http_request;
using test_support::scripted_server;
using test_support::write_all;

class Frames : public test_api::ScriptPage {
 protected:
  // Writes the page into the test's folder and loads it from there.
  void open(const std::string& html) {
    std::string file = dir.write("page.htm", html);
    std::u16string base = u"file://";
    for (char c : file) base += char16_t(uint8_t(c));
    ASSERT_EQ(api()->load_html(w, reinterpret_cast<const uint8_t*>(html.data()), uint32_t(html.size()), base.c_str()), 1);
    fit_to_window();
  }
  std::string file_url(const std::string& name) { return "file://" + (dir / name); }
  void settle() {
    for (int i = 0; i < 4; ++i) {
      pump();
      fit_to_window();
    }
  }
  html::document* child(const char16_t* frame_id) { return frame_ctl::child_document(by_id(frame_id)); }
  // The text of the frame's document, "no document" without one.
  std::string text_in(const char16_t* frame_id) {
    html::document* d = child(frame_id);
    return d ? std::string(tool::ustring_to_utf8(d->text_content()()).c_str()) : "no document";
  }
  std::string url_in(const char16_t* frame_id) {
    html::document* d = child(frame_id);
    return d ? std::string(d->url().compose().c_str()) : "no document";
  }
  // Activates the element as a click call does.
  void activate(html::element* el) {
    ASSERT_NE(el, nullptr);
    html::call_record click(0);
    el->dispatch_to_behaviors(v, click);
  }
  html::element* in_child(const char16_t* frame_id, const char16_t* id) {
    html::document* d = child(frame_id);
    return d ? d->find_by_id(tool::wchars(id, std::char_traits<char16_t>::length(id))) : nullptr;
  }

  test_support::temp_dir dir;
};

// A frame loads its "src" after attach returns; script loads markup, bytes and nothing into it,
// and serialises its content behind a byte-order mark.
TEST_F(Frames, LoadsFromSourceAndFromScript) {
  dir.write("one.htm", "<html><body><p>first page</p></body></html>");
  open("<html><body><frame id=f src='one.htm' style='width:300px;height:200px'></frame></body></html>");
  EXPECT_EQ(text_in(u"f"), "no document") << "the first load is queued, not run inside attach";
  settle();
  EXPECT_EQ(text_in(u"f"), "first page");
  EXPECT_EQ(url_in(u"f"), file_url("one.htm"));

  EXPECT_EQ(run("globalThis.f = document.$('#f').frame; f.loadEmpty()"), "true");
  EXPECT_EQ(run("f.url"), "about:blank");
  EXPECT_EQ(run("[...new Uint8Array(f.saveBytes()).slice(0, 3)].join(' ')"), "239 187 191");
  EXPECT_EQ(run("String.fromCharCode(...new Uint8Array(f.saveBytes()).slice(3))"),
            "<html><body></body></html>");

  EXPECT_EQ(run("f.loadHtml('<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"5\" height=\"5\"/></svg>', 'pic.svg')"),
            "true");
  EXPECT_NE(dynamic_cast<html::svg_document*>(child(u"f")), nullptr) << "SVG markup makes an SVG document";
  EXPECT_EQ(url_in(u"f"), file_url("pic.svg"));

  EXPECT_EQ(run("f.loadHtml('<p>from text</p>', 'a b.htm')"), "true");
  EXPECT_EQ(text_in(u"f"), "from text");
  EXPECT_EQ(url_in(u"f"), file_url("a%20b.htm")) << "the URL is escaped and resolved against the page";
  EXPECT_EQ(run("f.loadHtml(42, 'x.htm')"), "false");
  EXPECT_EQ(text_in(u"f"), "from text");
  EXPECT_EQ(run("document.$('#f').xcall('loadDocument', 42)"), "string or bytes expected");
}

}  // namespace

namespace {

// Documents a frame replaces go into the history around it, which steps back and forward by
// swapping the very document objects in and out, with their scroll position.
TEST_F(Frames, HistoryKeepsTheDocumentsThemselves) {
  open("<html><body><div id=h style='behavior:history'>"
       "<frame id=f style='width:300px;height:100px'></frame></div></body></html>");
  std::string tall = "<div style=\"height:2000px\">tall</div><p id=end>end</p>";
  ASSERT_EQ(run("globalThis.f = document.$('#f').frame; globalThis.h = document.$('#h').history;"
                "[f.loadHtml('<p>one</p>', '1.htm'), f.loadHtml('" + tall + "', '2.htm')].join()"),
            "true,true");
  settle();
  html::document* second = child(u"f");
  ASSERT_NE(second, nullptr);
  tool::handle<html::document> keep(second);
  second->set_scroll_position(v, {0, 150});
  int32_t scrolled = second->scroll_position().y;
  ASSERT_EQ(run("f.loadHtml('<p>three</p>', '3.htm')"), "true");
  settle();

  struct step {
    const char* code;
    const char* answer;
    const char* lengths;  // length, forwardLength
    const char* shown;
  } steps[] = {
      {"true", "true", "2,0", "three"},
      {"h.forward()", "false", "2,0", "three"},
      {"h.back()", "true", "1,1", "tall end"},
      {"h.back()", "true", "0,2", "one"},
      {"h.back()", "false", "0,2", "one"},
      {"h.go(1)", "true", "1,1", "tall end"},
      // A step count is kept within the entries: the state after the last one is forward's.
      {"h.go(5)", "false", "1,1", "tall end"},
      {"h.forward()", "true", "2,0", "three"},
      {"h.go(-1)", "true", "1,1", "tall end"},
  };
  for (const step& s : steps) {
    EXPECT_EQ(run(s.code), s.answer) << s.code;
    settle();
    EXPECT_EQ(run("[h.length, h.forwardLength].join()"), s.lengths) << s.code;
    std::string shown = text_in(u"f");
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' ')) shown.pop_back();
    EXPECT_EQ(shown.substr(0, 4) == "tall" ? "tall end" : shown, s.shown) << s.code;
  }
  EXPECT_EQ(child(u"f"), second) << "back shows the same document object";
  EXPECT_EQ(second->scroll_position().y, scrolled) << "with its scroll position";

  // A new load drops what lay ahead.
  ASSERT_EQ(run("f.loadHtml('<p>four</p>', '4.htm')"), "true");
  settle();
  EXPECT_EQ(run("[h.length, h.forwardLength].join()"), "2,0");
  EXPECT_EQ(text_in(u"f"), "four");
}

// Alt+Left and Alt+Right step back and forward; with Ctrl as well nothing happens.
TEST_F(Frames, HistoryFollowsAltArrows) {
  open("<html><body><div id=h style='behavior:history'>"
       "<frame id=f style='width:300px;height:100px'></frame></div></body></html>");
  ASSERT_EQ(run("globalThis.f = document.$('#f').frame; globalThis.h = document.$('#h').history;"
                "[f.loadHtml('<p>one</p>', '1.htm'), f.loadHtml('<p>two</p>', '2.htm')].join()"),
            "true,true");
  settle();
  struct press {
    uint32_t key, modifiers;
    const char* shown;
  } presses[] = {
      {263, 4, "one"},      // Alt+Left
      {263, 4 | 1, "one"},  // Ctrl+Alt+Left: nothing
      {262, 4, "two"},      // Alt+Right
      {262, 0, "two"},      // Right alone
  };
  for (const press& p : presses) {
    v->set_focus(by_id(u"f"));
    v->process_key_input(0, p.key, p.modifiers, -1);
    v->process_key_input(1, p.key, p.modifiers, -1);
    settle();
    EXPECT_EQ(text_in(u"f"), p.shown) << p.key << " " << p.modifiers;
  }
}

}  // namespace

namespace {

// A link followed inside a frame: "#" does nothing, a bare fragment scrolls to the element of that
// id or name (one history step), a target starting with "_" is left to others, another target
// loads the frame of that id or name from the nearest history, and no target loads this frame.
// Names with quotes and brackets are compared as they are.
TEST_F(Frames, LinksLoadIntoTheFramesTheyName) {
  dir.write("next.htm", "<p>next page</p>");
  dir.write("side.htm", "<p>side page</p>");
  open("<html><body><div id=h style='behavior:history'>"
       "<frame id=f style='width:300px;height:100px'></frame>"
       "<frame id=other name=\"o']x\" style='width:300px;height:100px'></frame></div></body></html>");
  std::string links = "<a id=none href=\"#\">none</a><a id=under href=\"_blank.htm\" target=_blank>new</a>"
                      "<a id=here href=\"next.htm\">here</a><a id=there href=\"side.htm\" target=\"o']x\">there</a>"
                      "<a id=lost href=\"next.htm\" target=\"" + std::string(3000, 'q') + "']\">lost</a>"
                      "<a id=jump href=\"#down\">jump</a><div style=\"height:900px\"></div><p name=down>down</p>";
  dir.write("links.htm", "<html><body>" + links + "</body></html>");
  auto reload = [&] {
    ASSERT_EQ(run("globalThis.f = document.$('#f').frame; globalThis.h = document.$('#h').history;"
                  "f.loadFile('links.htm')"),
              "true");
    settle();
  };
  reload();
  std::string before = run("h.length");
  struct link {
    const char16_t* id;
    const char* in_f;      // the text the frame shows after
    const char* in_other;  // the text the other frame shows after
    int steps;             // history entries added
  } cases[] = {
      {u"none", "nonenew", "no document", 0},
      {u"under", "nonenew", "no document", 0},
      {u"jump", "nonenew", "no document", 1},
      {u"jump", "nonenew", "no document", 0},  // already in view: the step is taken back
      {u"there", "nonenew", "side page", 0},
      {u"lost", "next page", "side page", 1},
  };
  int expected_length = std::stoi(before);
  for (const link& c : cases) {
    activate(in_child(u"f", c.id));
    settle();
    std::string shown = text_in(u"f");
    EXPECT_EQ(shown.substr(0, std::string(c.in_f).size()), c.in_f) << tool::ustring_to_utf8(tool::wchars(c.id, 5)).c_str();
    EXPECT_EQ(text_in(u"other").substr(0, 9), std::string(c.in_other).substr(0, 9));
    expected_length += c.steps;
    EXPECT_EQ(run("h.length"), std::to_string(expected_length));
  }
  reload();
  activate(in_child(u"f", u"here"));
  settle();
  EXPECT_EQ(text_in(u"f"), "next page");
}

// A request of the child document for "parent:..." is resolved against the page holding the frame.
TEST_F(Frames, ParentUrlsResolveAgainstTheHoldingPage) {
  std::filesystem::create_directories(dir / "sub");
  dir.write("look.css", "#t { color: rgb(0, 128, 0) }");
  dir.write("sub/look.css", "#t { color: rgb(255, 0, 0) }");
  dir.write("sub/child.htm", "<html><head><link rel=stylesheet href='parent:look.css'></head>"
                             "<body><p id=t>text</p></body></html>");
  open("<html><body><frame id=f src='sub/child.htm' style='width:300px;height:100px'></frame></body></html>");
  settle();
  html::element* t = in_child(u"f", u"t");
  ASSERT_NE(t, nullptr);
  html::style* s = html::as_style_record(t->used_style_for(v));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(tool::to_string(html::get_style_property(*s, html::css_property::PROP_COLOR)).c_str()),
            "rgb(0,128,0)");
}

// A page that frames itself nests down to a fixed depth and stops; removing a frame while its
// document loads leaves nothing behind.
TEST_F(Frames, SelfFramingStopsAndRemovedFramesLoadNothing) {
  std::string self = "<html><body><frame id=f src='page.htm' style='width:200px;height:150px'></frame></body></html>";
  open(self);
  for (int i = 0; i < 40; ++i) pump();
  int depth = 0;
  for (html::document* d = child(u"f"); d; d = frame_ctl::child_document(d->find_by_id(tool::wchars(u"f", 1))))
    ++depth;
  EXPECT_GE(depth, 2);
  EXPECT_LE(depth, html::behavior::MAX_FRAME_NESTING);

  open("<html><body><frame id=g src='page.htm'></frame></body></html>");
  html::element* g = by_id(u"g");
  ASSERT_NE(g, nullptr);
  tool::handle<html::element> held(g);
  g->detach(1, v);
  settle();
  EXPECT_EQ(frame_ctl::child_document(held), nullptr);
}

// Saving writes the content behind a byte-order mark; a write that does not get every byte to the
// disk is a failure, not a partial success.
TEST_F(Frames, SavingReportsShortWrites) {
  open("<html><body><frame id=f style='width:300px;height:100px'></frame></body></html>");
  ASSERT_EQ(run("globalThis.f = document.$('#f').frame; f.loadHtml('<p>saved</p>', 's.htm')"), "true");
  std::string out = dir / "out.htm";
  EXPECT_EQ(run("f.saveFile('" + out + "')"), "true");
  std::ifstream in(out, std::ios::binary);
  std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(written.find("<p>saved</p>"), std::string::npos) << written;
  struct target {
    const char* path;
    const char* file_answer;
    const char* document_answer;
  } targets[] = {
      {"/dev/full", "file I/O failure", "false"},
      {"/nonexistent-folder/x.htm", "file I/O failure", "false"},
  };
  for (const target& t : targets) {
    EXPECT_EQ(run(std::string("f.saveFile('") + t.path + "')"), t.file_answer) << t.path;
    EXPECT_EQ(run(std::string("document.$('#f').xcall('saveDocument', '") + t.path + "')"), t.document_answer) << t.path;
  }
  EXPECT_EQ(run("document.$('#f').xcall('saveDocument', 7)"), "path is not a string");
}

}  // namespace
