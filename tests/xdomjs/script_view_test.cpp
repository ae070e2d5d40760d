// A view with its script side: documents loaded into it run their scripts before "ready", with
// timers, promise jobs, module loading through the view's requests and diagnostics on the view's
// debug output; bad scripts leave the view working.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include "base/utf.h"
#include "dom/document.h"
#include "dom/markup/istream.h"
#include "dom/tag_table.h"
#include "dom/ports/request.h"
#include "support/debug_capture.h"
#include "support/dom_fakes.h"
#include "support/fake_iwindow.h"
#include "sys/kernel/clock.h"
#include "view/host_view.h"
#include "view/ports/script_hook.h"
#include "xdomjs/conversions.h"
#include "xdomjs/runtime.h"
#include "xdomjs/xview.h"

namespace {

constexpr uint32_t ready_code = 195;

// One log of what the view says and raises, in order.
struct view_log : html::debug_output_sink {
  void output(int, int, tool::wchars text) override { lines += tool::ustring_to_utf8(text).c_str(); }
  std::string lines;
};

class logging_view : public html::host_view {
 public:
  bool send_event(html::event_behavior* e) override {
    if (e->code_without_prevented() == ready_code && log) log->lines += "<ready>\n";
    return host_view::send_event(e);
  }
  view_log* log = nullptr;
};

// Serves scripts and pages from a table, counting the requests per URL.
class table_loader : public html::request_loader {
 public:
  bool resolve_request(html::view* v, html::request* rq) override {
    rq->request_set_owner(v);
    std::string url = rq->url().c_str();
    ++requests[url];
    auto it = files.find(url);
    std::string body = it == files.end() ? std::string() : it->second;
    rq->data = tool::bytes(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    rq->complete_local(it != files.end(), it != files.end() ? 200 : 404);
    return true;
  }
  bool check_archive_data(html::view*, html::request*) override { return true; }
  std::map<std::string, std::string> files;
  std::map<std::string, int> requests;
};

class script_view : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(dom_test::test_null_style(), nullptr);
    qjs::install_script_views();
    html::install_request_loader(&loader);
    log = new view_log();
    view = new logging_view();
    view->log = log.ptr();
    view->window()->set_window(&window);
    view->attach(0x3000 + uintptr_t(this));
    view->set_debug_sink(log.ptr());
    view->set_language(tool::ustring(u"fr-CA"));
  }
  void TearDown() override {
    html::install_request_loader(nullptr);
    view->on_destroy();
    view->window()->set_window(nullptr);
    view = nullptr;
    html::install_script_hook(nullptr);
  }
  void load(const std::string& markup, const char* url = "file:///app/main.htm") {
    std::string bytes = "\xEF\xBB\xBF" + markup;
    html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                     tool::string(url));
    view->load_document(in);
  }
  // Runs the posted work (events, promise jobs) as the window's idle pass would.
  void pump() { view->call_in_view_scope(); }
  // Fires the window timers that are due on the clock, as the native window would.
  void fire_due_timers() {
    std::vector<UINT_PTR> ids;
    for (const auto& t : window.timers) ids.push_back(t.first);
    for (UINT_PTR id : ids)
      for (const auto& rec : view->timers())
        if (rec->id == id && int32_t(view->clock_ms() - uint32_t(rec->due)) >= 0) {
          view->window()->on_timer(id);
          break;
        }
  }
  html::document* doc() const { return static_cast<html::document*>(view->document()); }

  table_loader loader;
  test::fake_iwindow window;
  tool::handle<view_log> log;
  tool::handle<logging_view> view;
};

struct run_case {
  const char* name;
  std::map<std::string, std::string> files;
  const char* markup;
  const char* expected;  // the log after loading and one pump
};

TEST_F(script_view, DocumentScriptsRunBeforeReady) {
  const run_case cases[] = {
      {"inline script sees its document",
       {},
       "<script>console.log(document.url(), document.readyState)</script>",
       "file:///app/main.htm complete\n<ready>\n"},
      {"scripts in document order, src through the view's requests",
       {{"file:///app/a.js", "console.log('a')"}},
       "<script>console.log('first')</script><script "
       "src='a.js'></script><script>console.log('last')</script>",
       "first\na\nlast\n<ready>\n"},
      {"a missing src is reported and the next script runs",
       {},
       "<script src='gone.js'></script><script>console.log('next')</script>",
       "failed to load script file:///app/gone.js\nnext\n<ready>\n"},
      {"navigator speaks the view's language",
       {},
       "<script>console.log(navigator.language, navigator.platform, /^Mozilla.* "
       "Halvir\\/\\d/.test(navigator.userAgent))"
       "</script>",
       "fr-CA Linux true\n<ready>\n"},
      {"other types are not run", {}, "<script type='text/template'>console.log('no')</script>", "<ready>\n"},
      {"promise jobs run after the scripts",
       {},
       "<script>Promise.resolve().then(() => console.log('job')); console.log('sync')</script>",
       "sync\njob\n<ready>\n"},
      {"modules import once per document",
       {{"file:///app/m.js", "console.log('m runs'); export const n = 7;"}},
       "<script type='module'>import {n} from './m.js'; console.log('one', n)</script>"
       "<script type='module'>import {n} from './m.js'; console.log('two', n)</script>",
       "m runs\none 7\ntwo 7\n<ready>\n"},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.name);
    loader.files = c.files;
    log->lines.clear();
    load(c.markup);
    pump();
    EXPECT_EQ(log->lines, c.expected);
  }
}

TEST_F(script_view, ExceptionsGoToTheViewWithTheirStack) {
  load(
      "<script>function inner() { throw new Error('boom') }\nfunction outer() { inner() }\nouter()</script>"
      "<script>console.log('still running')</script>");
  EXPECT_NE(log->lines.find("Error: boom\n"), std::string::npos) << log->lines;
  EXPECT_NE(log->lines.find("at inner (file:///app/main.htm"), std::string::npos) << log->lines;
  EXPECT_NE(log->lines.find("at outer"), std::string::npos) << log->lines;
  EXPECT_NE(log->lines.find("still running\n"), std::string::npos) << log->lines;
}

TEST_F(script_view, DocumentWriteGoesAfterTheScript) {
  load(
      "<body><p id=a>a</p><script>document.write('<p id=w>', 'written'); document.writeln('</p>')</script>"
      "<p id=b>b</p></body>");
  html::element* w = doc()->find_by_id(u"w");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(tool::ustring_to_utf8(w->text_content()()), tool::string("written"));
  ASSERT_NE(w->next_element_sibling(), nullptr);
  EXPECT_EQ(w->next_element_sibling(), doc()->find_by_id(u"b"));
  // A script that writes without end is stopped, and what it wrote is dropped.
  pump();
  log->lines.clear();
  load(
      "<body><script>var s = '<p>' + 'x'.repeat(1 << 20);"
      "try { for (;;) document.write(s) } catch (e) { console.log(e.name) }</script><p id=b>b</p></body>");
  EXPECT_EQ(log->lines, "RangeError\n");
  EXPECT_EQ(doc()->find_by_id(u"b")->previous_element_sibling()->tag, html::TAG_SCRIPT);
  log->lines.clear();
  // Once the document is loaded there is nowhere sound for the markup to go.
  tool::handle<qjs::context> cx = static_cast<qjs::context*>(doc()->script.ptr());
  EXPECT_FALSE(cx->eval(tool::chars("document.write('<p>late</p>')"), tool::chars("late.js")));
  EXPECT_NE(log->lines.find("TypeError"), std::string::npos) << log->lines;
}

TEST_F(script_view, GlobalVariablesPassBetweenTheViewAndItsScripts) {
  // Set before there is a context: it waits for the next one.
  ASSERT_TRUE(view->set_global_variable(tool::chars("preset_from_view"), tool::value::make_int(5)));
  load(
      "<script>var answer = preset_from_view * 2 + 32;"
      "Object.defineProperty(globalThis, 'broken', {get() { throw new Error('no reading') }})</script>");
  tool::value v;
  ASSERT_TRUE(view->get_global_variable(tool::chars("answer"), v));
  EXPECT_EQ(v.get_int(), 42);
  ASSERT_TRUE(view->set_global_variable(tool::chars("answer"), tool::value::make_int(7)));
  tool::handle<qjs::context> cx = static_cast<qjs::context*>(doc()->script.ptr());
  JSValue r = JS_UNDEFINED;
  ASSERT_TRUE(cx->eval(tool::chars("answer + 1"), tool::chars("check.js"), &r));
  EXPECT_EQ(qjs::value_to_string(cx->ctx(), r), tool::string("8"));
  JS_FreeValue(cx->ctx(), r);
  EXPECT_FALSE(view->get_global_variable(tool::chars("broken"), v));
  EXPECT_NE(log->lines.find("Error: no reading"), std::string::npos) << log->lines;
  ASSERT_TRUE(view->get_global_variable(tool::chars("notDefined"), v));
  EXPECT_TRUE(v.is_undefined());
}

class script_view_clocked : public script_view {
 protected:
  script_view_clocked() : use(clock) {}
  sys::manual_clock clock;
  sys::scoped_clock use;
};

TEST_F(script_view_clocked, TimersAndFramesFireThroughTheView) {
  load(
      "<script>setTimeout(() => console.log('once'), 100);"
      "let n = 0; const id = setInterval(() => { console.log('every', ++n); if (n == 2) clearInterval(id) }, "
      "40);"
      "requestAnimationFrame(() => console.log('frame'))</script>");
  pump();
  log->lines.clear();
  for (int ms = 0; ms < 200; ms += 10) {
    clock.advance(10);
    fire_due_timers();
    pump();
  }
  EXPECT_EQ(log->lines, "frame\nevery 1\nevery 2\nonce\n");
}

TEST_F(script_view_clocked, ALoadedDocumentTakesItsTimersAndContextAlong) {
  load("<script>setTimeout(() => console.log('old timer'), 50)</script>");
  tool::handle<qjs::context> old_cx = static_cast<qjs::context*>(doc()->script.ptr());
  ASSERT_TRUE(old_cx);
  load("<script>console.log('new document')</script>", "file:///app/next.htm");
  EXPECT_NE(doc()->script.ptr(), old_cx.ptr());
  pump();
  log->lines.clear();
  clock.advance(100);
  fire_due_timers();
  pump();
  EXPECT_EQ(log->lines, "");
  // Its own timers still run when asked; what they say no longer goes to the view.
  test_support::debug_text elsewhere;
  EXPECT_EQ(old_cx->run_due_timers(), 1);
  EXPECT_EQ(log->lines, "");
  EXPECT_EQ(elsewhere.text, "old timer\n");
}

TEST_F(script_view_clocked, DestroyingTheViewWithWorkPendingIsSafe) {
  load("<script>setInterval(() => console.log('tick'), 20); Promise.resolve().then(() => 0)</script>");
  tool::handle<qjs::context> cx = static_cast<qjs::context*>(doc()->script.ptr());
  view->on_destroy();
  clock.advance(100);
  test_support::debug_text elsewhere;
  EXPECT_EQ(cx->run_due_timers(), 1);
  EXPECT_EQ(elsewhere.text, "tick\n");
  cx->run_jobs();
}

// Runaway and greedy scripts are stopped; the view reports it and goes on with the document.
TEST_F(script_view, BadScriptsAreStoppedAndTheViewGoesOn) {
  struct bad_case {
    const char* name;
    const char* script;
    const char* report;
  };
  const bad_case cases[] = {
      {"never ends", "for (;;) {}", "interrupted"},
      // Allocated in one step each (filling by element would meet the time limit first).
      {"allocates without bound", "var keep = []; for (;;) keep.push(new ArrayBuffer(1 << 20));", "out of memory"},
      {"never ends in a promise job", "Promise.resolve().then(() => { for (;;) {} })", "interrupted"},
  };
  tool::handle<qjs::runtime> rt = qjs::get_runtime();
  rt->set_time_limit(100);
  rt->set_memory_limit(size_t(64) << 20);
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name);
    log->lines.clear();
    load(std::string("<script>") + c.script + "</script><script>console.log('next script')</script>");
    pump();
    EXPECT_NE(log->lines.find(c.report), std::string::npos) << log->lines;
    EXPECT_NE(log->lines.find("next script\n"), std::string::npos) << log->lines;
    EXPECT_NE(log->lines.find("<ready>"), std::string::npos) << log->lines;
    load("<script>console.log('later', [1, 2, 3].map(x => x * 2).join())</script>", "file:///app/after.htm");
    EXPECT_NE(log->lines.find("later 2,4,6\n"), std::string::npos) << log->lines;
  }
  rt->set_time_limit(qjs::runtime::default_time_limit_ms);
  rt->set_memory_limit(qjs::runtime::default_memory_limit);
}

// Script handlers of elements, run by the view's dispatch before the controls.
TEST_F(script_view, ElementHandlersRunForDispatchedEvents) {
  load(R"(<ul id=list><li id=one><b id=inner>1</b></li><li id=two>2</li></ul><script>
    var list = document.getElementById('list'), one = document.getElementById('one');
    var log = [];
    list.on('click.mine mousedown.mine', function () { log.push('mine'); });
    list.off('.mine');
    one.dispatchEvent(new Event('click', {bubbles: true}));
    console.log('after off:', log.length);

    list.on('click', function () { log.push('first'); });
    list.on('click', function () { log.push('second'); return true; });
    one.dispatchEvent(new Event('click', {bubbles: true}));
    console.log('stopped:', log.join());

    class List extends Element {
      ['on click at li'](e, li) { console.log('method:', e.type, li.id, this === list); }
    }
    var plain = document.getElementById('two');
    plain.parentNode.off('click');
    Object.setPrototypeOf(list, List.prototype);
    document.getElementById('inner').dispatchEvent(new Event('click', {bubbles: true}));

    var runs = 0, a = function () { runs += 100; }, b = function () { runs += 10; };
    plain.on('ping', a); plain.on('ping', b);
    plain.on('ping', function () { runs += 1; plain.off(a); plain.off(b); });
    plain.dispatchEvent(new Event('ping'));
    console.log('each once:', runs);

    var depth = 0;
    plain.on('deep', function () {
      depth++;
      try { plain.dispatchEvent(new Event('deep')); } catch (e) { if (depth === 33) console.log('depth', depth, e.name, e.message); }
    });
    plain.dispatchEvent(new Event('deep'));
    plain.onclick = function (e) { console.log('onclick', e.currentTarget === plain, e.eventPhase); };
    plain.click();
  </script>)");
  pump();
  EXPECT_EQ(log->lines,
            "after off: 0\nstopped: second\nmethod: click one true\neach once: 1\n"
            "depth 33 RangeError cyclic event\nonclick true 2\nmethod: click two true\n<ready>\n");
}

}  // namespace


namespace {

// What a handler in the tests below does to the view in the middle of a dispatch.
logging_view* view_under_test = nullptr;

JSValue replace_document(JSContext*, JSValueConst, int, JSValueConst*) {
  std::string bytes = "\xEF\xBB\xBF<p>next</p>";
  html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                   tool::string("file:///app/next.htm"));
  view_under_test->load_document(in);
  return JS_UNDEFINED;
}

JSValue close_view(JSContext*, JSValueConst, int, JSValueConst*) {
  view_under_test->on_destroy();
  return JS_UNDEFINED;
}

}  // namespace

// A handler that unloads its document or closes the view ends the pass: no later handler of the
// element runs, and nothing of the old document is used afterwards.
TEST_F(script_view, AHandlerThatUnloadsItsDocumentEndsThePass) {
  const std::pair<const char*, JSCFunction*> cases[] = {{"replaces the document", &replace_document},
                                                        {"closes the view", &close_view}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    load(R"(<div id=a><b id=inner>x</b></div><script>
      var a = document.getElementById('a'), inner = document.getElementById('inner');
      a.on('click', function () { console.log('earlier subscription'); });
      a.on('click', function () { console.log('unloading'); unload(); });
      a.onclick = function () { console.log('on-name property'); };
      inner.on('click', function () { console.log('target'); });
    </script>)");
    pump();
    tool::handle<qjs::context> cx = static_cast<qjs::context*>(doc()->script.ptr());
    JSValue global = JS_GetGlobalObject(cx->ctx());
    JS_SetPropertyStr(cx->ctx(), global, "unload", JS_NewCFunction(cx->ctx(), c.second, "unload", 0));
    JS_FreeValue(cx->ctx(), global);
    view_under_test = view.ptr();
    log->lines.clear();
    tool::handle<html::element> inner = doc()->find_by_id(u"inner");
    tool::handle<html::event_behavior> click(new html::event_behavior(inner, inner, 22, 0));
    view->send_event(click);
    EXPECT_EQ(log->lines, "target\nunloading\n");
    if (c.second == &close_view) break;  // the fixture's view is gone
  }
}

// Window-level subscriptions run with their owner as `this`, for events of any element, and go
// when their owner leaves the document.
TEST_F(script_view, WindowLevelSubscriptionsFollowTheirOwner) {
  load(R"(<div id=a></div><div id=b></div><script>
    var a = document.getElementById('a'), b = document.getElementById('b');
    a.onGlobalEvent('ping', function (e) { console.log('global', this === a, e.target === b, e.type); });
    b.dispatchEvent(new Event('ping', {bubbles: true}));
    a.offGlobalEvent('pong');
    b.dispatchEvent(new Event('ping', {bubbles: true}));
    a.remove();
    b.dispatchEvent(new Event('ping', {bubbles: true}));
    console.log('after remove');
  </script>)");
  EXPECT_EQ(log->lines, "global true true ping\nglobal true true ping\nafter remove\n");
}

// Element timers run with the element as `this` until their function answers other than true; a
// function posted twice with the duplicate check runs once.
TEST_F(script_view_clocked, ElementTimersAndPostedFunctions) {
  load(R"(<p id=p></p><script>
    var p = document.getElementById('p'), ticks = 0;
    p.timer(30, function () { ticks++; console.log('tick', ticks, this === p); return ticks < 3; });
    function once() { console.log('posted', this === p); }
    p.post(once, true);
    p.post(once, true);
    var stopped = function () { console.log('a stopped timer ran'); };
    p.timer(20, stopped);
    p.timer(0, stopped);
    console.log('no function', p.timer(10, 5));
  </script>)");
  pump();
  for (int ms = 0; ms < 200; ms += 10) {
    clock.advance(10);
    fire_due_timers();
    pump();
  }
  EXPECT_EQ(log->lines, "no function false\nposted true\n<ready>\ntick 1 true\ntick 2 true\ntick 3 true\n");
}

// A step animation is an animation of the element: it calls its step at the start and every
// 1000 / FPS ms after with the rising progress and ends with 1; a step that answers false ends it
// early; a step that throws is reported and ends it; taking the element out of the document stops
// it; the promise and the ending callback learn that it ran. The element is animating meanwhile,
// and hears the start and the end.
TEST_F(script_view_clocked, StepAnimationsRunOnTheViewsClock) {
  load(R"(<p id=p></p><p id=q></p><p id=r></p><p id=s></p><script>
    var p = document.getElementById('p'), steps = [];
    p.on('animationstart', e => console.log('p animationstart'));
    p.on('animationend', e => console.log('p animationend'));
    p.animate(function (t) { steps.push(t); return this === p; }, { duration: 1000, FPS: 50 })
      .then(done => console.log('done', done, steps.length, steps[0], steps[1], steps[steps.length - 1], p.state.animating));
    console.log('animating', p.state.animating);
    var q = document.getElementById('q'), n = 0;
    q.animate(t => ++n < 3, { FPS: 100 }, ran => console.log('q ended', ran, n));
    document.getElementById('r').animate(t => { throw new Error('step failed') }, {}, ran => console.log('r ended', ran));
    var s = document.getElementById('s'), s_steps = 0;
    s.animate(t => { if (++s_steps == 3) s.remove(); return true; }, {}, ran => console.log('s ended', ran, s_steps));
    console.log('no function', p.animate(5));
  </script>)");
  pump();
  for (int ms = 0; ms < 1100; ms += 10) {
    clock.advance(10);
    view->on_animation_timer();
    fire_due_timers();
    pump();
  }
  EXPECT_NE(log->lines.find("animating true\n"), std::string::npos) << log->lines;
  EXPECT_NE(log->lines.find("done true 51 0 0.02 1 false\n"), std::string::npos) << log->lines;
  EXPECT_NE(log->lines.find("p animationstart\n"), std::string::npos) << log->lines;
  EXPECT_NE(log->lines.find("p animationend\n"), std::string::npos) << log->lines;
  EXPECT_NE(log->lines.find("q ended true 3\n"), std::string::npos) << log->lines;
  EXPECT_NE(log->lines.find("step failed"), std::string::npos) << log->lines;
  EXPECT_NE(log->lines.find("r ended true\n"), std::string::npos) << log->lines;
  EXPECT_NE(log->lines.find("s ended true 3\n"), std::string::npos) << log->lines;
  EXPECT_NE(log->lines.find("no function undefined\n"), std::string::npos) << log->lines;
  EXPECT_FALSE(view->has_animations());
}

// takeOff shows the element on its own at a point of the window with its top-left corner there
// (or the alignment's point); without options it goes back. An
// element without parent and bad options do no harm.
TEST_F(script_view, TakeOffAndBack) {
  window.origin = {100, 50};
  window.view = view->window();
  load("<body style='margin:0'><p id=a style='margin:0'>x</p><p id=b>y</p></body>");
  pump();
  tool::handle<qjs::context> cx = static_cast<qjs::context*>(doc()->script.ptr());
  auto run = [&](const char* code) {
    JSValue r = JS_UNDEFINED;
    std::string out = cx->eval(tool::chars(code), tool::chars("check.js"), &r) ? qjs::value_to_string(cx->ctx(), r).c_str() : "exception";
    JS_FreeValue(cx->ctx(), r);
    return out;
  };
  EXPECT_EQ(run("var a = document.getElementById('a');"
                "[a.takeOff({x: 10, y: 20, relativeTo: 'window', window: 'popup', width: 50, height: 30}), a.state.popup].join()"),
            "true,true");
  ASSERT_EQ(window.popups.size(), 1u);
  EXPECT_EQ(window.popups[0].screen.origin(), gool::point(110, 70));
  EXPECT_EQ(run("[a.takeOff(), a.state.popup].join()"), "true,false");
  EXPECT_TRUE(window.popups.empty());
  EXPECT_EQ(run("var b = document.getElementById('b');"
                "[b.takeOff({x: 300, y: 200, relativeTo: 'screen', alignment: 5}), b.state.popup].join()"),
            "true,true");
  ASSERT_EQ(window.popups.size(), 1u);
  gool::rect r = window.popups[0].screen;
  EXPECT_EQ(gool::point((r.left + r.right) / 2, (r.top + r.bottom) / 2), gool::point(300, 200)) << "centred on the point";
  EXPECT_EQ(run("[Element.create('p').takeOff({x: 1}), Element.create('p').state].join()"), "true,");
  EXPECT_EQ(run("try { b.takeOff({x: {valueOf() { throw new Error('no x') }}}) } catch (e) { e.message }"), "no x");
}

namespace {

// Names the behavior events that reach it.
class naming_control : public html::ctl {
 public:
  bool on_event(html::view*, html::element*, html::event_behavior* e) override {
    seen += tool::ustring_to_utf8(e->type_name()()).c_str();
    seen += ' ';
    return false;
  }
  std::string seen;
};

}  // namespace

// The element's controls see the events its script handlers leave: one a handler consumed does
// not reach them.
TEST_F(script_view, ControlsSeeWhatScriptHandlersLeave) {
  load(R"(<div id=a></div><script>
    var a = document.getElementById('a');
    a.on('ping', function () { return true; });
    a.on('pong', function () {});
  </script>)");
  tool::handle<naming_control> control(new naming_control());
  tool::handle<html::element> a = doc()->find_by_id(u"a");
  ASSERT_TRUE(a);
  a->attach_behavior(view, control);
  tool::handle<qjs::context> cx = static_cast<qjs::context*>(doc()->script.ptr());
  EXPECT_TRUE(cx->eval(tool::chars("a.dispatchEvent(new Event('ping')); a.dispatchEvent(new Event('pong'))"),
                       tool::chars("dispatch.js")));
  EXPECT_EQ(control->seen, "pong ");
  a->detach_all_behaviors(view);
}
