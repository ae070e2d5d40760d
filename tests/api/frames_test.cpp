// Frames as a page meets them: documents loaded from "src", from script and from followed links,
// a navigation history over them, frame sets whose splitters the mouse drags, forms that collect,
// set and submit their values (to HTTP servers of the test's own on 127.0.0.1), hyperlinks and
// style bags.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "base/symbol_table.h"
#include "controls/form.h"
#include "dom/attribute_names.h"
#include "controls/frame.h"
#include "controls/history.h"
#include "dom/svg_document.h"
#include "script_page.h"
#include "support/http_exchange.h"
#include "support/temp_dir.h"
#include "sys/nls/utf.h"
#include "sys/shell/dialogs.h"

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

  // Presses the main button on the middle of the element and moves it by (dx, dy) in five steps.
  void drag(const char16_t* id, int32_t dx, int32_t dy) {
    gool::rect grip = box_of(id);
    ASSERT_GT(grip.width(), 0);
    int32_t x = (grip.left + grip.right) / 2, y = (grip.top + grip.bottom) / 2;
    SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    for (int step = 1; step <= 5; ++step)
      SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + step * dx / 5, y + step * dy / 5));
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(x + dx, y + dy));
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

namespace {

// "cols" gives the panes their widths (a percentage as a share of the free space); the mouse drags
// the splitter between a fixed and a flexible pane, which changes only the fixed one; `state`
// reads the sizes and refuses a list of the wrong length.
TEST_F(Frames, FrameSetSplittersResizeFixedPanes) {
  open("<html><head><style>body { margin: 0 } frameset { width: 600px; height: 200px }</style></head><body>"
       "<frameset id=p cols='30%,200'><frame id=a></frame><frame id=b></frame></frameset>"
       "<frameset id=s cols='200,*'><frame id=c></frame><splitter id=grip></splitter><frame id=d></frame></frameset>"
       "</body></html>");
  ASSERT_TRUE(draw());
  EXPECT_EQ(run("document.$('#p').frameset.state.map(String).join()"), "0.3*,200ppx");
  EXPECT_EQ(run("document.$('#s').xcall('framesetState').map(String).join()"), "200ppx,1*");

  drag(u"grip", 50, 0);
  ASSERT_TRUE(draw());
  EXPECT_EQ(run("document.$('#s').frameset.state.map(String).join()"), "250ppx,1*");
  EXPECT_EQ(box_of(u"c").width(), 250);
  EXPECT_EQ(box_of(u"d").right, 600) << "the flexible pane takes up the rest";

  EXPECT_EQ(run("document.$('#s').frameset.state = ['100ppx']; document.$('#s').frameset.state.map(String).join()"),
            "250ppx,1*");
  EXPECT_EQ(run("document.$('#s').xcall('framesetState', [])"), "false");
  EXPECT_EQ(run("document.$('#s').frameset.state = ['120px', '2*']; document.$('#s').frameset.state.map(String).join()"),
            "120px,2*");
}

}  // namespace

namespace {

using html::behavior::form_ctl;

const char form_fields[] =
    "<input name=user value=ann><input type=checkbox name=agree checked>"
    "<input type=radio name=size value=s><input type=radio name=size value=m checked>"
    "<input type=radio name=size value=l><div name=group><input name=inner value=x></div>"
    "<button id=go name=go type=submit>Go</button><button name=other>Other</button>"
    "<input name=\"a'b]\" value=q>";

// The form's value: every named element (a named container as a nested map, a button only when it
// submits); setting a map sets each name (radios by their value text), a reset goes back to the
// values the form started with. Names with quotes and brackets are compared as they are.
TEST_F(Frames, FormsCollectSetAndReset) {
  open(std::string("<html><body><form id=f>") + form_fields + "</form></body></html>");
  ASSERT_TRUE(draw());
  const char* start = R"({"user":"ann","agree":true,"size":"m","group":{"inner":"x"},"a'b]":"q"})";
  EXPECT_EQ(run("globalThis.fm = document.$('#f'); JSON.stringify(fm.value)"), start);
  EXPECT_EQ(run("fm.value = {size: 'l', agree: false, \"a'b]\": 'z', group: {inner: 'y'}}; JSON.stringify(fm.value)"),
            R"({"user":"ann","agree":false,"size":"l","group":{"inner":"y"},"a'b]":"z"})");
  EXPECT_EQ(run("[...document.$$('[name=size]')].map(r => r.checked).join()"), "false,false,true");
  EXPECT_EQ(run("fm.value = {user: 'bob'}; document.$('[name=user]').value = 'zed'; fm.form.reset();"
                "document.$('[name=user]').value"),
            "bob")
      << "a reset returns to the last map set as a whole";

  auto* form = static_cast<form_ctl*>(by_id(u"f")->find_behavior(tool::chars("form")));
  ASSERT_NE(form, nullptr);
  tool::value with_submitter = form->collect_values(v, by_id(u"f"), by_id(u"go"));
  EXPECT_TRUE(with_submitter.get_item("go").get_bool()) << "the clicking submit button appears with true";
  EXPECT_TRUE(with_submitter.get_item("other").is_undefined());
}

// The request a submission makes: the verb by "method" (exactly "post") and the encoding, the
// frame "target" names as its owner, and nothing for actions that are not HTTP with a host.
TEST_F(Frames, FormSubmissionRequests) {
  dir.write("up.txt", "file bytes");
  open("<html><body><frame id=out name=out></frame><form id=f>" + std::string(form_fields) + "</form></body></html>");
  ASSERT_TRUE(draw());
  html::element* el = by_id(u"f");
  auto* form = static_cast<form_ctl*>(el->find_behavior(tool::chars("form")));
  ASSERT_NE(form, nullptr);
  struct row {
    const char* action;
    const char* method;
    const char* enctype;
    const char* target;
    const char* expected;  // verb, parameters or body type, owner; "none" for no request
  } rows[] = {
      {"http://127.0.0.1:9/a", "post", "", "out", "2 user=ann&agree=true frame out"},
      {"http://127.0.0.1:9/a", "POST", "", "", "1 user=ann&agree=true none"},
      {"http://127.0.0.1:9/a", "get", "multipart/form-data", "_top", "2 multipart none"},
      {"http://127.0.0.1:9/a", "post", "", "_parent", "2 user=ann&agree=true none"},
      {"http://127.0.0.1:9/a", "post", "", "missing']", "2 user=ann&agree=true none"},
      {"mailto:someone@example.com", "post", "", "", "none"},
      {"file:///tmp/x", "post", "", "", "none"},
      {"relative.htm", "post", "", "", "none"},
  };
  tool::value values = tool::value::make_map();
  values.set_prop("user", tool::value(tool::ustring(u"ann")));
  values.set_prop("agree", tool::value(true));
  values.set_prop("skipped", tool::value());
  for (const row& r : rows) {
    auto set = [&](const char* name, const char* text) {
      el->attributes.set(tool::intern_symbol(name), tool::utf8_to_ustring(tool::chars(text, strlen(text))));
    };
    set("action", r.action);
    set("method", r.method);
    set("enctype", r.enctype);
    set("target", r.target);
    tool::handle<html::element> owner;
    tool::handle<html::request> rq = form->make_request(v, el, values, owner);
    std::string got = "none";
    if (rq) {
      std::string params;
      for (const auto& p : rq->parameters)
        params += (params.empty() ? "" : "&") + std::string(tool::ustring_to_utf8(p.first()).c_str()) + "=" +
                  tool::ustring_to_utf8(p.second()).c_str();
      if (std::string(rq->mime_type.c_str()).rfind("multipart/form-data", 0) == 0) params = "multipart";
      tool::handle<html::element> frame = rq->for_element.lock();
      got = std::to_string(rq->verb) + " " + params + " " +
            (frame ? "frame " + std::string(tool::ustring_to_utf8(frame->attributes.find(html::ATTR_ID)()).c_str()) : "none");
    }
    EXPECT_EQ(got, r.expected) << r.action << " " << r.method << " " << r.target;
  }

  // Files go as file parts (one that vanished before the upload is left out), byte for byte.
  el->attributes.set(tool::intern_symbol("action"), tool::ustring(u"http://127.0.0.1:9/up"));
  el->attributes.set(tool::intern_symbol("enctype"), tool::ustring(u"multipart/form-data"));
  tool::value files = tool::value::make_map();
  files.set_prop("note", tool::value(tool::ustring(u"hi")));
  tool::value path = tool::value::make_string(tool::utf8_to_ustring(tool::chars((dir / "up.txt").c_str())), tool::string_kind::plain);
  path.set_units(html::behavior::FILE_PATH_STRING_UNIT);
  files.set_prop("doc", path);
  tool::value gone = tool::value::make_string(tool::utf8_to_ustring(tool::chars((dir / "gone.txt").c_str())), tool::string_kind::plain);
  gone.set_units(html::behavior::FILE_PATH_STRING_UNIT);
  files.set_prop("lost", gone);
  tool::handle<html::element> owner;
  tool::handle<html::request> rq = form->make_request(v, el, files, owner);
  ASSERT_TRUE(rq);
  EXPECT_EQ(rq->verb, 2);
  std::string type = rq->mime_type.c_str();
  std::string boundary = type.substr(type.find("boundary=") + 9);
  std::string expected = "--B\r\nContent-Disposition: form-data; name=\"note\"\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nhi\r\n"
                         "--B\r\nContent-Disposition: form-data; name=\"doc\"; filename=\"up.txt\"\r\nContent-Type: text/plain\r\n\r\nfile bytes\r\n"
                         "--B--\r\n\r\n";
  for (size_t at = 0; (at = expected.find("--B", at)) != std::string::npos; at += boundary.size() + 2)
    expected.replace(at, 3, "--" + boundary);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rq->data.begin()), size_t(rq->data.length())), expected);
}

// Clicking a submit button posts the form to the server; the answer shows in the target frame.
TEST_F(Frames, FormPostsToAServerAndShowsTheAnswerInItsTarget) {
  std::vector<http_request> seen;
  scripted_server server([&](int fd) {
    seen.push_back(read_http_request(fd));
    write_all(fd, http_response(200, "Content-Type: text/html\r\n", "<p>got " + seen.back().body + "</p>"));
  });
  std::string action = "http://127.0.0.1:" + std::to_string(server.port()) + "/post";
  open("<html><body><frame id=out name=out style='width:400px;height:60px'></frame>"
       "<form id=f method=post target=out action='" + action + "'>"
       "<input name=user value='a b+c'><button id=go name=go type=submit>Go</button></form></body></html>");
  ASSERT_TRUE(draw());
  ASSERT_NE(by_id(u"go"), nullptr) << run("document.body.innerHTML");
  activate(by_id(u"go"));
  for (int i = 0; i < 400 && text_in(u"out") == "no document"; ++i) {
    pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, "/post");
  EXPECT_EQ(seen[0].body, "user=a%20b%2Bc&go=true");
  EXPECT_EQ(text_in(u"out"), "got user=a%20b%2Bc&go=true");
}

}  // namespace

namespace {

// A style bag's text is a sheet of its document: registered once, gone while the bag is disabled,
// back when it is enabled again, replaced when its text changes.
TEST_F(Frames, StyleBagRulesFollowTheBag) {
  open("<html><body><p id=t>text</p>"
       "<div id=bag style='behavior:style-bag; display:none'>#t { color: rgb(0, 128, 0) }</div></body></html>");
  ASSERT_TRUE(draw());
  auto color = [&] {
    html::element* t = by_id(u"t");
    html::style* s = html::as_style_record(t->used_style_for(v));
    return std::string(tool::to_string(html::get_style_property(*s, html::css_property::PROP_COLOR)).c_str());
  };
  EXPECT_EQ(color(), "rgb(0,128,0)");
  html::element* bag = by_id(u"bag");
  ASSERT_NE(bag, nullptr);
  // A second control attached to the same element finds the rules there already.
  EXPECT_TRUE(bag->attach_behavior(v, html::create_behavior(bag, tool::chars("style-bag"))));
  struct step {
    bool disabled;
    const char* color;
  } steps[] = {{true, "windowtext"}, {false, "rgb(0,128,0)"}};
  for (const step& s : steps) {
    if (s.disabled)
      bag->state |= html::state_bits::DISABLED;
    else
      bag->state &= ~html::state_bits::DISABLED;
    tool::handle<html::event_behavior> e(new html::event_behavior(bag, bag, 18, 0));
    v->send_event(e);
    ASSERT_TRUE(draw());
    EXPECT_EQ(color(), s.color) << s.disabled;
  }
  EXPECT_EQ(run("document.$('#bag').xcall('deactivate')"), "undefined");
  ASSERT_TRUE(draw());
  EXPECT_EQ(color(), "windowtext");
  bag->behaviors->set_text(v, bag, u"#t { color: rgb(0, 0, 255) }");
  ASSERT_TRUE(draw());
  EXPECT_EQ(color(), "rgb(0,0,255)");
}

}  // namespace

namespace {

// The scripts of a document inside a frame run in a context of its own: `document` is the frame's
// document, its globals are its own, the page holding the frame is reached through the frame
// element, and the page reaches the frame's globals through the document's `globalThis`.
TEST_F(Frames, ScriptsOfAFrameDocumentRunInAContextOfTheirOwn) {
  dir.write("kid.htm", "<html><body><p id=k>kid</p><script>"
                       "globalThis.mine = document.$('#k').innerText;"
                       "globalThis.holder = document.parentNode.id;"
                       "document.parentNode.ownerDocument.globalThis.heard = mine;"
                       "document.$('#k').on('ping', function () { globalThis.pinged = document.$('#k').innerText });"
                       "</script></body></html>");
  open("<html><body><p id=k>page</p><frame id=f src='kid.htm' style='width:300px;height:100px'></frame></body></html>");
  settle();
  struct check {
    const char* code;
    const char* answer;
  } checks[] = {
      {"globalThis.f = document.$('#f').frame; f.document.globalThis.mine", "kid"},
      {"f.document.globalThis.holder", "f"},
      {"typeof globalThis.mine", "undefined"},  // the page's globals are not the frame's
      {"globalThis.heard", "kid"},
      {"f.document.globalThis.document === f.document", "true"},
      {"f.document.globalThis.Window.this === Window.this", "true"},  // one window holds both
      {"f.document.$('#k').dispatchEvent(new Event('ping')); f.document.globalThis.pinged", "kid"},
  };
  for (const check& c : checks) EXPECT_EQ(run(c.code), c.answer) << c.code;
}

// A frame document's timers run while it is shown or kept by a history, and stop with its context
// when it goes: replaced, its frame removed, dropped from a history as a forward entry, or with the
// history that kept it. Going back shows the kept document with the script state it had.
TEST_F(Frames, FrameDocumentScriptsLiveAsLongAsTheirDocument) {
  open("<html><body><div id=h style='behavior:history'><frame id=f style='width:300px;height:100px'></frame></div>"
       "<frame id=g style='width:300px;height:100px'></frame></body></html>");
  // T(key): markup whose script counts page.ticks[key] up on an interval.
  ASSERT_EQ(run("globalThis.ticks = {}; globalThis.f = document.$('#f').frame; globalThis.g = document.$('#g').frame;"
                "globalThis.h = document.$('#h').history;"
                "globalThis.T = k => '<p>ticking</p><input id=i><script>var page = document.parentNode.ownerDocument.globalThis;'"
                "  + 'globalThis.count = 1; setInterval(function () { page.ticks.' + k + ' = (page.ticks.' + k"
                "  + ' || 0) + 1 }, 16)</script>'; 'ok'"),
            "ok");
  // Whether the document's count of ticks moves within a while of pumping.
  auto ticking_now = [&](const std::string& key) {
    std::string before = run("String(ticks." + key + ")");
    for (int i = 0; i < 60; ++i) {
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (run("String(ticks." + key + ")") != before) return true;
    }
    return false;
  };

  ASSERT_EQ(run("f.loadHtml(T('back'), 't.htm') && (f.document.globalThis.count = 5)"), "5");
  html::element* input = in_child(u"f", u"i");
  ASSERT_NE(input, nullptr);
  v->set_focus(input);
  ASSERT_EQ(run("f.loadHtml('<p>two</p>', '2.htm')"), "true");
  settle();
  EXPECT_NE(v->focus_element(), input);
  EXPECT_TRUE(ticking_now("back")) << "a kept document's timers go on";
  ASSERT_EQ(run("h.back()"), "true");
  settle();
  EXPECT_EQ(run("f.document.globalThis.count"), "5");
  EXPECT_EQ(run("f.document.globalThis.document === f.document"), "true");
  EXPECT_EQ(v->focus_element(), input) << "back gives the focus to the element that had it";

  struct ending {
    const char* key;
    const char* setup;  // leaves the key's ticking document in a frame or a history
    const char* code;   // makes it go
  } endings[] = {
      {"replaced", "g.loadHtml(T('replaced'), 't.htm')", "g.loadHtml('<p>x</p>', 'x.htm')"},
      {"removed", "g.loadHtml(T('removed'), 't.htm')", "document.$('#g').remove()"},
      {"forward", "f.loadHtml('<p>a</p>', 'a.htm'); f.loadHtml(T('forward'), 't.htm'); h.back()",
       "f.loadHtml('<p>c</p>', 'c.htm')"},
      // The history goes once nothing holds it: its element left the tree and scripts let go of it.
      {"left", "f.loadHtml(T('left'), 't.htm'); f.loadHtml('<p>d</p>', 'd.htm')", "h = null; document.$('#h').remove()"},
  };
  for (const ending& e : endings) {
    run(e.setup);
    settle();
    EXPECT_TRUE(ticking_now(e.key)) << e.key;
    run(e.code);
    settle();
    EXPECT_FALSE(ticking_now(e.key)) << e.key;
  }
}

}  // namespace

namespace {

// A file input asks the platform's open-file dialog for a file (by the mouse or the keyboard),
// filtered by its "accept" extensions; the form holding it posts a multipart body with the file,
// whatever its method says, and leaves out a file that vanished before the upload. A page cannot
// put a path into the input itself.
TEST_F(Frames, FileInputsChooseAFileThatTheFormUploads) {
  std::string up = dir.write("up.txt", "file bytes");
  std::vector<http_request> seen;
  scripted_server server(
      [&](int fd) {
        seen.push_back(read_http_request(fd));
        write_all(fd, http_response(200, "Content-Type: text/html\r\n", "<p>stored</p>"));
      },
      2);
  std::string action = "http://127.0.0.1:" + std::to_string(server.port()) + "/up";
  open("<html><body><frame id=out name=out style='width:400px;height:60px'></frame>"
       "<form id=f target=out action='" + action + "'><input name=note value=hi>"
       "<input type=file id=pick name=doc accept='.txt, image/png,md,*'>"
       "<button id=go name=go type=submit>Go</button></form></body></html>");
  ASSERT_TRUE(draw());
  std::vector<std::u16string> answer;
  sys::file_dialog_request asked;
  int asked_times = 0;
  sys::install_file_dialog_provider([&](const sys::file_dialog_request& rq) {
    asked = rq;
    ++asked_times;
    return answer;
  });
  struct {
    const char* how;
    const char* answer;  // the dialog's answer ("" cancels)
    const char* value;   // the input's value after
  } picks[] = {
      {"mouse", "", "undefined"},
      {"mouse", "up.txt", "up.txt"},
      {"space", "", "up.txt"},  // a cancelled dialog keeps the file
  };
  html::element* pick = by_id(u"pick");
  ASSERT_NE(pick, nullptr);
  for (const auto& p : picks) {
    answer.clear();
    if (*p.answer)
      for (answer.emplace_back(); char c : dir / p.answer) answer.back() += char16_t(uint8_t(c));
    int before = asked_times;
    if (std::string(p.how) == "mouse") {
      activate(pick);
    } else {
      v->set_focus(pick);
      v->process_key_input(0, 32, 0, -1);
      v->process_key_input(1, 32, 0, -1);
    }
    settle();
    EXPECT_EQ(asked_times, before + 1) << p.how;
    std::string value = run("var x = document.$('#pick').value; x ? x.slice(x.lastIndexOf('/') + 1) : String(x)");
    EXPECT_EQ(value, p.value) << p.how << " " << p.answer;
  }
  ASSERT_EQ(asked.filters.size(), 2u);
  EXPECT_EQ(sys::to_utf8(asked.filters[0].second), "*.txt;*.md");
  EXPECT_EQ(sys::to_utf8(asked.filters[1].second), "*.*");
  EXPECT_NE(asked.owner, nullptr) << "the dialog belongs to the page's window";
  sys::install_file_dialog_provider(nullptr);
  EXPECT_EQ(run("document.$('#pick').$('caption').innerText"), "up.txt");
  EXPECT_EQ(run("document.$('#pick').value = '/etc/passwd'; var x = document.$('#pick').value; x.slice(x.lastIndexOf('/') + 1)"),
            "up.txt")
      << "a page cannot choose the file";

  std::string note = "Content-Disposition: form-data; name=\"note\"\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nhi\r\n";
  std::string file = "Content-Disposition: form-data; name=\"doc\"; filename=\"up.txt\"\r\nContent-Type: text/plain\r\n\r\n"
                     "file bytes\r\n";
  std::string go = "Content-Disposition: form-data; name=\"go\"\r\nContent-Type: text/plain; charset=utf-8\r\n\r\ntrue\r\n";
  struct {
    bool file_gone;
    std::vector<std::string> parts;
  } posts[] = {{false, {note, file, go}}, {true, {note, go}}};
  for (const auto& p : posts) {
    if (p.file_gone) std::filesystem::remove(up);
    size_t before = seen.size();
    activate(by_id(u"go"));
    for (int i = 0; i < 400 && seen.size() == before; ++i) {
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(seen.size(), before + 1) << p.file_gone;
    const http_request& rq = seen.back();
    EXPECT_EQ(rq.method, "POST");
    std::string type = rq.header("content-type");
    ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
    std::string boundary = type.substr(type.find('=') + 1);
    std::string expected;
    for (const std::string& part : p.parts) expected += "--" + boundary + "\r\n" + part;
    expected += "--" + boundary + "--\r\n\r\n";
    EXPECT_EQ(rq.body, expected) << p.file_gone;
  }
}

}  // namespace

namespace {

// Splitters dragged in a right-to-left column set (the pane before the splitter, on the right,
// takes the new width and the widest flexible pane the rest) and in a row set; a frame set made
// narrower than its panes need scales the fixed panes in proportion, and growing again leaves them.
TEST_F(Frames, FrameSetDragsAcrossDirectionsAndShrinking) {
  open("<html><head><style>body { margin: 0 } frameset { width: 600px; height: 300px }</style></head><body>"
       "<frameset id=r cols='200,*' style='direction: rtl'><frame id=r1></frame><splitter id=rg></splitter>"
       "<frame id=r2></frame></frameset>"
       "<frameset id=w rows='100,*'><frame id=w1></frame><splitter id=wg></splitter><frame id=w2></frame></frameset>"
       "<frameset id=p cols='200,100,*'><frame id=p1></frame><frame id=p2></frame><frame id=p3></frame></frameset>"
       "</body></html>");
  ASSERT_TRUE(draw());
  struct {
    const char16_t* grip;
    int32_t dx, dy;
    const char* set;
    const char* state;
    const char16_t* pane;
    int32_t edge;  // the pane's far edge after: right for the RTL columns, bottom for the rows
  } drags[] = {
      {u"rg", -50, 0, "r", "250ppx,1*", u"r1", 600},
      {u"wg", 0, 30, "w", "130ppx,1*", u"w1", 0},
  };
  for (const auto& d : drags) {
    int32_t top = box_of(d.pane).top;
    drag(d.grip, d.dx, d.dy);
    ASSERT_TRUE(draw());
    EXPECT_EQ(run(std::string("document.$('#") + d.set + "').frameset.state.map(String).join()"), d.state) << d.set;
    gool::rect pane = box_of(d.pane);
    if (d.dx) {
      EXPECT_EQ(pane.right, d.edge) << "the right-to-left set keeps its first pane on the right";
    }
    EXPECT_EQ(d.dx ? pane.width() : pane.height(), d.dx ? 250 : 130) << d.set;
    EXPECT_EQ(pane.top, top) << d.set;
  }

  struct {
    const char* width;
    const char* state;
  } sizes[] = {
      {"150px", "100ppx,50ppx,1*"},  // 200 and 100 scaled by 150 / 300
      {"600px", "100ppx,50ppx,1*"},
  };
  for (const auto& z : sizes) {
    run(std::string("document.$('#p').style.width = '") + z.width + "'");
    ASSERT_TRUE(draw());
    EXPECT_EQ(run("document.$('#p').frameset.state.map(String).join()"), z.state) << z.width;
  }
}

// Enter and keypad Enter press the form's default button and Escape its cancel button, whatever
// the modifiers; other keys press nothing.
TEST_F(Frames, FormKeysPressTheDefaultAndCancelButtons) {
  open("<html><body><form id=f><input name=a id=a>"
       "<button id=ok role=default-button>OK</button><button id=no role=cancel-button>Cancel</button></form>"
       "<script>globalThis.log = '';"
       "document.$('#ok').on('click', () => log += 'ok ');"
       "document.$('#no').on('click', () => log += 'cancel ');</script></body></html>");
  ASSERT_TRUE(draw());
  struct {
    uint32_t key, modifiers;
    const char* log;
  } keys[] = {
      {257, 0, "ok "}, {335, 0, "ok "}, {257, 2, "ok "}, {256, 0, "cancel "}, {65, 0, ""},
  };
  for (const auto& k : keys) {
    run("log = ''");
    v->set_focus(by_id(u"a"));
    v->process_key_input(0, k.key, k.modifiers, -1);
    v->process_key_input(1, k.key, k.modifiers, -1);
    settle();
    EXPECT_EQ(run("log"), k.log) << k.key << " " << k.modifiers;
  }
}

}  // namespace

namespace {

// Links of the page itself: a target or an anchor name holding quotes and brackets is compared as
// it is, so the link loads the frame of that name or scrolls to the element of that name rather
// than replacing the page.
TEST_F(Frames, PageLinksCompareTargetsAndAnchorsAsTheyAre) {
  dir.write("side.htm", "<p>side page</p>");
  std::string odd = "o']x[\\\"";
  open("<html><body><frame id=other name=\"o']x[\\&quot;\" style='width:300px;height:100px'></frame>"
       "<frame id=plain name=plain style='width:300px;height:100px'></frame><a id=near href=side.htm target=plain>near</a>"
       "<a id=there href=side.htm target=\"o']x[\\&quot;\">there</a>"
       "<a id=jump href=\"#a']b[\">jump</a><div style='height:3000px'></div><p name=\"a']b[\">down</p></body></html>");
  ASSERT_TRUE(draw());
  html::element* page = v->document();
  ASSERT_EQ(run("document.$('#other').getAttribute('name')"), odd);
  // A local page answers at once; it reaches the frame all the same.
  for (const char16_t* link : {u"near", u"there"}) {
    activate(by_id(link));
    settle();
    EXPECT_EQ(v->document(), page) << "the page stays";
  }
  EXPECT_EQ(text_in(u"plain"), "side page");
  EXPECT_EQ(text_in(u"other"), "side page");
  int32_t before = page->scroll_position().y;
  activate(by_id(u"jump"));
  settle();
  ASSERT_TRUE(draw());
  EXPECT_EQ(v->document(), page) << "the page stays";
  EXPECT_GT(page->scroll_position().y, before + 1000) << "scrolled to the named element";
}

}  // namespace
