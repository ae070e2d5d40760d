// The script context of a document: its scripts and modules, exceptions and their reports, the
// built-in modules, and the limits that stop runaway and greedy scripts.
#include <gtest/gtest.h>
#include "script_fixture.h"
#include "xdomjs/globals.h"
#include "xdomjs/om_error.h"

using script_test::script_fixture;

namespace {

// A plain substring search, so the tests below can look for one fragment of a report and leave the
// text around it open.
bool contains(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

// The template script must leave no trace: 'head' is set first, then the body script pushes 'body'
// and the readyState it sees, giving "head,body,complete" with no "template" in between.
TEST_F(script_fixture, DocumentScriptsRunInOrderWithDocumentDefined) {
  load(
      "<html><head><script>var order = ['head']; console.log('url', document.url());</script></head>"
      "<body><script type='text/template'>order.push('template')</script>"
      "<script>order.push('body', document.readyState)</script></body></html>");
  EXPECT_TRUE(cx->run_document_scripts());
  EXPECT_EQ(run("order.join()"), "head,body,complete");
  // The whole output is compared, not a fragment, so an unexpected error report would fail here
  // too. The arguments of console.log are parted by one space and end with a line break.
  EXPECT_EQ(out.text, std::string("url ") + script_test::document_url + "\n");
  EXPECT_EQ(doc->load_state, html::DOC_LOADED);
  EXPECT_EQ(run("document.readyState"), "complete");
}

TEST_F(script_fixture, ScriptsBySourceLoadThroughTheHost) {
  // The host is asked by full address: 'lib/./a.js' has to be resolved against the document and
  // lose its "./" before this entry is found.
  host.files["http://example.com/app/lib/a.js"] = "var fromFile = 1 + 1;";
  load(
      "<script src='lib/./a.js'></script><script src='missing.js'></script><script>var after = "
      "true</script>");
  EXPECT_FALSE(cx->run_document_scripts()) << "the missing script counts as a failure";
  // fromFile is 1 + 1 as the loaded file computed it, and after is set by the script that follows
  // the missing one, so a failed load does not end the run.
  EXPECT_EQ(run("fromFile + ',' + after"), "2,true");
  EXPECT_TRUE(contains(out.text, "missing.js"));
}

TEST_F(script_fixture, AnExceptionIsReportedWithItsStackAndTheScriptsGoOn) {
  // The throw is two calls deep, so the report has to list both functions. The second script is an
  // element of its own, since the rest of a script that throws is lost.
  load(
      "<script>function inner() { throw new Error('boom'); }\nfunction outer() { inner(); "
      "}\nouter();</script>"
      "<script>var second = 'ran'</script>");
  EXPECT_FALSE(cx->run_document_scripts());
  EXPECT_TRUE(contains(out.text, "Error: boom")) << out.text;
  EXPECT_TRUE(contains(out.text, "at inner")) << out.text;
  EXPECT_TRUE(contains(out.text, "at outer")) << out.text;
  EXPECT_EQ(out.last_severity, 2u);
  EXPECT_EQ(run("second"), "ran");
}

TEST_F(script_fixture, ReportsNameTheLinesOfTheDocument) {
  // A syntax error on line 4 of the file, in a script that starts on line 3; an exception thrown
  // in a function written on one line (7), called from another (8), called on line 9.
  load(
      "<html>\n<body>\n<script>var ok = 1;\nvar broken = ;\n</script>\n<script>\n"
      "function thrower() { throw new Error('deep'); }\nfunction caller() { thrower(); }\ncaller();\n"
      "</script></body></html>");
  EXPECT_FALSE(cx->run_document_scripts());
  const std::string url = script_test::document_url;
  EXPECT_TRUE(contains(out.text, "SyntaxError")) << out.text;
  // The two "at" entries include the closing bracket, so the line number must be exact with no
  // column after it. The bare ":4" and ":9" accept any text that follows.
  for (const std::string& at : {url + ":4", "at thrower (" + url + ":7)", "at caller (" + url + ":8)", url + ":9"})
    EXPECT_TRUE(contains(out.text, at)) << at << " in " << out.text;
}

TEST_F(script_fixture, ConsoleWritesValuesWithTheirContents) {
  struct row {
    const char* code;
    const char* written;
  } rows[] = {
      {"console.log({a: 2}, [3])", "{a: 2} [3]\n"},
      {"console.log('text', 1.5, true, null, undefined, 10n)", "text 1.5 true null undefined 10\n"},
      {"console.log({s: 'q\"uote\\n', n: {m: [1, {}]}, 'odd key': []})",
       "{s: \"q\\\"uote\\n\", n: {m: [1, {}]}, \"odd key\": []}\n"},
      {"var c = {name: 'c'}; c.self = c; console.log(c)", "{name: \"c\", self: [Circular]}\n"},
      {"console.log(function named() {}, () => 0)", "[Function: named] [Function (anonymous)]\n"},
      {"console.log({get g() { throw 1 }, set s(v) {}})", "{g: [Getter], s: [Setter]}\n"},
      {"console.log(new Error('bad'), [new TypeError('t')])", "Error: bad [TypeError: t]\n"},
      {"console.log([1, , 3], Symbol('s'))", "[1, <empty>, 3] Symbol(s)\n"},
      {"class P { constructor() { this.x = 1 } } console.log(new P(), Object.create(null))", "P {x: 1} {}\n"},
      {"console.log({a: {b: {c: {d: {e: 1}}}}})", "{a: {b: {c: {d: [Object]}}}}\n"},
      {"console.log(new Uint8Array([1, 2]), new ArrayBuffer(3))", "Uint8Array(2) [1, 2] ArrayBuffer { byteLength: 3 }\n"},
      {"console.log(Array.from({length: 102}, (_, i) => i).slice(99))", "[99, 100, 101]\n"},
      {"console.log(new Array(1e6))", "[<empty>"},
      {"console.log(new URL('http://example.com/x'))", "http://example.com/x\n"},
  };
  // All rows run in one context, so variables and classes declared by a row remain for the later
  // ones; only the captured text starts afresh.
  for (const row& r : rows) {
    out.text.clear();
    run(r.code);
    // Only as much output as the row lists is compared. That lets the row with a million holes
    // check just its start, "[<empty>", while rows ending in a line break still fix their full
    // line.
    EXPECT_EQ(out.text.substr(0, std::string(r.written).size()), r.written) << r.code;
  }
  // Very many entries and very long texts are cut.
  out.text.clear();
  // Of the 1000000 entries the first 100 are written and the rest are counted: 1000000 - 100 =
  // 999900.
  run("console.log(new Array(1e6).fill(0))");
  EXPECT_TRUE(contains(out.text, ", ... 999900 more items]")) << out.text.substr(0, 400);
  out.text.clear();
  run("console.log({long: 'x'.repeat(200000)})");
  // The text alone has 200000 characters, so staying below 70000 bytes proves the cut, and the
  // ellipsis shows that the cut is marked.
  EXPECT_LT(out.text.size(), size_t(70000));
  EXPECT_TRUE(contains(out.text, "\u2026")) << out.text.substr(out.text.size() - 20);
}

TEST_F(script_fixture, TheUnhandledExceptionHandlerTakesReports) {
  // The handler stores the message on globalThis because a module's own variables cannot be seen
  // by the code that run() evaluates later.
  ASSERT_TRUE(
      cx->eval_module(tool::chars("import * as debug from '@debug';"
                                  "debug.setUnhandledExceptionHandler(e => globalThis.caught = e.message);"),
                      tool::chars("http://example.com/app/m0.js")));
  // The handler takes over the report, not the failure: run() still answers "exception", while
  // nothing reaches the console output.
  EXPECT_EQ(run("throw new TypeError('oops')"), "exception");
  EXPECT_EQ(run("caught"), "oops");
  EXPECT_EQ(out.text, "");
  // Rejections nobody handles are reported too.
  run("Promise.reject(new Error('later'))");
  // The promise has no handler when the jobs run, so its reason goes the same way as a thrown
  // error, and "later" replaces the "oops" stored above.
  cx->run_jobs();
  EXPECT_EQ(run("caught"), "later");
}

TEST_F(script_fixture, AModuleImportsOncePerContext) {
  // This counter tells how often the module body is evaluated, while host.loads at the end tells
  // how often the file is fetched. Both must stay at 1 across a script element, two import
  // statements and a native import.
  host.files["http://example.com/app/m.js"] =
      "globalThis.loads = (globalThis.loads || 0) + 1; export const x = 7;";
  host.files["http://example.com/app/uses.js"] = "import { x } from './m.js'; globalThis.seen = x;";
  load(
      "<script type=module src='m.js'></script><script type=module src='uses.js'></script>"
      "<script type=module>import { x } from './m.js'; globalThis.inline = x;</script>");
  EXPECT_TRUE(cx->run_document_scripts());
  // The namespace and the property read from it are references owned by the caller, so each is
  // freed once it has been checked.
  JSValue ns = cx->import_module(tool::chars("http://example.com/app/m.js"));
  ASSERT_TRUE(JS_IsObject(ns));
  JSValue x = JS_GetPropertyStr(ctx(), ns, "x");
  EXPECT_EQ(qjs::value_to_string(ctx(), x), tool::string("7"));
  JS_FreeValue(ctx(), x);
  JS_FreeValue(ctx(), ns);
  EXPECT_EQ(run("loads + ',' + seen + ',' + inline"), "1,7,7");
  EXPECT_EQ(host.loads["http://example.com/app/m.js"], 1);
}

TEST_F(script_fixture, AFailedModuleLoadGivesNullWithTheExceptionPending) {
  JSValue ns = cx->import_module(tool::chars("http://example.com/app/nowhere.js"));
  // Failure is told by null rather than by QuickJS's exception value, so a caller has to test for
  // null and then fetch the pending exception.
  EXPECT_TRUE(JS_IsNull(ns));
  // Fetching the exception also clears it from the context, so the second failure below is judged
  // by its own exception and not by this one.
  JSValue ex = JS_GetException(ctx());
  EXPECT_TRUE(contains(qjs::value_to_string(ctx(), ex).c_str(), "nowhere.js"));
  JS_FreeValue(ctx(), ex);
  // This file is found but does not parse: a compile error has to come back the same way as a
  // failed load.
  host.files["http://example.com/app/bad.js"] = "export const = ;";
  ns = cx->import_module(tool::chars("http://example.com/app/bad.js"));
  EXPECT_TRUE(JS_IsNull(ns));
  ex = JS_GetException(ctx());
  EXPECT_TRUE(contains(qjs::value_to_string(ctx(), ex).c_str(), "SyntaxError"));
  JS_FreeValue(ctx(), ex);
}

// The launcher is installed as a plain function pointer, so it can capture nothing. It accepts a
// single target, which lets the test see both that the text arrives unchanged and that a refusal
// gets back to the script.
bool launched_ok(const char16_t* target, size_t length) {
  return std::u16string(target, length) == u"file:///tmp/readme.txt";
}

TEST_F(script_fixture, EnvLaunchGoesToTheInstalledLauncher) {
  ASSERT_TRUE(
      cx->eval_module(tool::chars("import * as env from '@env';"
                                  "globalThis.r = [env.launch('file:///tmp/readme.txt'), env.launch()];"),
                      tool::chars("http://example.com/app/m1.js")));
  EXPECT_EQ(run("r.join()"), "false,false") << "no launcher installed";
  qjs::set_env_launcher(&launched_ok);
  // The first target is accepted and gives true; 'x' reaches the launcher as well, and its refusal
  // gives false.
  ASSERT_TRUE(
      cx->eval_module(tool::chars("import * as env from '@env';"
                                  "globalThis.r = [env.launch('file:///tmp/readme.txt'), env.launch('x')];"),
                      tool::chars("http://example.com/app/m2.js")));
  // The launcher is set without naming a context, so it is taken out again for the tests that
  // follow. The results are already stored in r.
  qjs::set_env_launcher(nullptr);
  EXPECT_EQ(run("r.join()"), "true,false");
}

// ---- the native boundary ------------------------------------------------------------------------

JSValue throwing_native(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  // C++ exceptions must not unwind through QuickJS's C frames, so the body runs inside guarded,
  // which turns each one into a script exception.
  return qjs::om::guarded(ctx, [&]() -> JSValue {
    int32_t kind = 0;
    // Without an argument kind stays 0, which is the TypeError case.
    if (argc > 0) JS_ToInt32(ctx, &kind, argv[0]);
    switch (kind) {
      case 0:
        throw qjs::om::type_error("wrong type");
      case 1:
        throw qjs::om::range_error("out of range");
      case 2:
        throw qjs::om::assertion_error("broken");
      case 3:
        // Here the script exception is raised first and js_error carries no message of its own:
        // the pending SyntaxError has to survive as it is.
        JS_ThrowSyntaxError(ctx, "already pending");
        throw qjs::om::js_error();
      default:
        throw std::bad_alloc();
    }
  });
}

TEST_F(script_fixture, NativeErrorsBecomeScriptExceptions) {
  JSValue global = JS_GetGlobalObject(ctx());
  // Setting the property takes over the reference to the new function, so only the global object
  // is left to free.
  JS_SetPropertyStr(ctx(), global, "native", JS_NewCFunction(ctx(), throwing_native, "native", 1));
  JS_FreeValue(ctx(), global);
  // Indexed by kind, in the order of the switch; 4 has no case of its own and reaches the
  // bad_alloc in the default branch. An assertion_error shows up under the plain name "Error".
  const char* expected[] = {"TypeError:wrong type", "RangeError:out of range", "Error:broken",
                            "SyntaxError:already pending", "InternalError:out of memory"};
  for (int kind = 0; kind < 5; ++kind)
    EXPECT_EQ(run("try { native(" + std::to_string(kind) + ") } catch (e) { e.name + ':' + e.message }"),
              expected[kind]);
}

// ---- limits ---------------------------------------------------------------------------------------

class script_limits : public script_fixture {
 protected:
  // The time limit runs on the real clock.
  void SetUp() override {
    sys::set_clock(nullptr);
    script_fixture::SetUp();
  }
};

TEST_F(script_limits, ARunawayScriptIsStoppedAndTheContextLivesOn) {
  // Loops in the interpreter, in the regular-expression matcher and in built-in methods that walk
  // an object's length: each stops near the limit, and a catch clause cannot keep it going.
  const char* runaways[] = {
      "for (;;) {}",
      "/(a+)+$/.test('a'.repeat(31) + 'b')",
      "try { /(x+x+)+y/.exec('x'.repeat(40)) } catch (e) { 'caught' }",
      "Array.prototype.indexOf.call({length: 1e10}, 1)",
      "Array.prototype.lastIndexOf.call({length: 1e10}, 1)",
      "Array.prototype.includes.call({length: 1e10}, 1)",
      "Array.prototype.join.call({length: 1e10})",
      "Array.prototype.reverse.call({length: 1e10})",
      "Array.prototype.copyWithin.call({length: 1e10}, 0, 1)",
      "Array.prototype.concat.call([], {length: 1e10, [Symbol.isConcatSpreadable]: true})",
  };
  // 50 milliseconds for each piece of code keeps the whole list short.
  cx->rt().set_time_limit(50);
  for (const char* code : runaways) {
    out.text.clear();
    // The third script would give 'caught' if its catch clause ran, so "exception" shows that
    // script code cannot catch the interruption.
    EXPECT_EQ(run(code), "exception") << code;
    EXPECT_TRUE(contains(out.text, "InternalError: interrupted")) << code << ": " << out.text;
    // A new script gets its own time, and no leftover of the interruption fails it.
    EXPECT_EQ(run("1 + 1"), "2") << code;
  }
  // Matching and searching that end by themselves are not disturbed.
  EXPECT_EQ(run("/(a+)+$/.test('a'.repeat(31)) + ',' + [1, 2, 3].indexOf(3)"), "true,2");
  cx->rt().set_time_limit(qjs::runtime::default_time_limit_ms);
}

TEST_F(script_limits, UnboundedAllocationHitsTheMemoryLimit) {
  // The limit is 64 MiB and each buffer takes 1 MiB, so the endless loop fails before it holds 64
  // of them.
  cx->rt().set_memory_limit(size_t(64) << 20);
  // Allocated in one step each: filling by element would meet the time limit first on a slow machine.
  EXPECT_EQ(run("var keep = []; for (;;) keep.push(new ArrayBuffer(1 << 20));"), "exception");
  EXPECT_TRUE(contains(out.text, "out of memory")) << out.text;
  // The global still holds the buffers after the failure; until it lets go, the collection below
  // could not free them and the next script would stay short of memory.
  run("keep = null");
  JS_RunGC(JS_GetRuntime(ctx()));
  EXPECT_EQ(run("[1, 2, 3].map(x => x * 2).join()"), "2,4,6");
  cx->rt().set_memory_limit(qjs::runtime::default_memory_limit);
}

}  // namespace
