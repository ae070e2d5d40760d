// Start-up cost of scripting per view: a script context made for a document and a small script run
// in it, against a bare engine context running the same script (the engine's own floor); a
// document with that script loaded into a view, with and without the view's script side; and the
// timers of a context, set and fired or set and cleared by the thousand.
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include "dom/document.h"
#include "dom/tag_table.h"
#include "null_script_host.h"
#include "quickjs.h"
#include "dom/markup/istream.h"
#include "style/sheets/style_engine.h"
#include "sys/kernel/clock.h"
#include "view/host_view.h"
#include "view/ports/script_hook.h"
#include "xdomjs/context.h"
#include "xdomjs/xview.h"

namespace {

const char small_script[] =
    "var items = [];\n"
    "for (var i = 0; i < 100; ++i) items.push({ id: i, text: 'item ' + i });\n"
    "var total = items.reduce((s, it) => s + it.id, 0);\n"
    "var node = JSX('div', { id: 'a' }, [String(total)]);\n";

using null_host = bench::null_script_host;

void BM_ContextCreate(benchmark::State& state) {
  null_host host;
  tool::handle<qjs::runtime> rt = qjs::get_runtime();
  tool::handle<html::document> doc = new html::document(tool::chars("http://example.com/"), html::TAG_HTML);
  for (auto _ : state) {
    tool::handle<qjs::context> cx = new qjs::context(doc, &host, rt);
    benchmark::DoNotOptimize(cx->ctx());
  }
}
BENCHMARK(BM_ContextCreate);

void BM_ContextCreateAndRun(benchmark::State& state) {
  null_host host;
  tool::handle<qjs::runtime> rt = qjs::get_runtime();
  tool::handle<html::document> doc = new html::document(tool::chars("http://example.com/"), html::TAG_HTML);
  for (auto _ : state) {
    tool::handle<qjs::context> cx = new qjs::context(doc, &host, rt);
    bool ok = cx->eval(tool::chars(small_script, sizeof(small_script) - 1), tool::chars("bench.js"));
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_ContextCreateAndRun);

// The peer: the engine's own context with its standard intrinsics, running the same script (with
// JSX as a plain function).
void BM_BareEngineCreateAndRun(benchmark::State& state) {
  JSRuntime* rt = JS_NewRuntime();
  for (auto _ : state) {
    JSContext* ctx = JS_NewContext(rt);
    static const char jsx[] = "function JSX(t, p, k) { return [t, p, k]; }";
    JS_FreeValue(ctx, JS_Eval(ctx, jsx, sizeof(jsx) - 1, "jsx.js", JS_EVAL_TYPE_GLOBAL));
    JSValue r = JS_Eval(ctx, small_script, sizeof(small_script) - 1, "bench.js", JS_EVAL_TYPE_GLOBAL);
    benchmark::DoNotOptimize(r);
    JS_FreeValue(ctx, r);
    JS_FreeContext(ctx);
  }
  JS_FreeRuntime(rt);
}
BENCHMARK(BM_BareEngineCreateAndRun);

// n timers set by a script with delays spread over a second, then fired by the host's pump (mode
// 0), or cleared in the order they were set (mode 1); mode 2 is the floor: the same script making
// and keeping the callbacks without setting timers. Setting, clearing and firing cost O(log n) a
// timer, so the time per timer stays nearly flat from 1,000 to 100,000.
void BM_Timers(benchmark::State& state) {
  const int64_t n = state.range(0);
  const int64_t mode = state.range(1);
  null_host host;
  sys::manual_clock clock;
  sys::scoped_clock use_clock(clock);
  tool::handle<qjs::runtime> rt = qjs::get_runtime();
  tool::handle<html::document> doc = new html::document(tool::chars("http://example.com/"), html::TAG_HTML);
  tool::handle<qjs::context> cx = new qjs::context(doc, &host, rt);
  const char* set = mode == 2 ? "ids.push([() => fired++, 16 + (i * 7919) % 1000])"
                              : "ids.push(setTimeout(() => fired++, 16 + (i * 7919) % 1000))";
  std::string code = "var fired = 0, ids = []; for (var i = 0; i < " + std::to_string(n) + "; i++) " + set + ";";
  if (mode == 1) code += "for (var i = 0; i < ids.length; i++) clearTimeout(ids[i]);";
  for (auto _ : state) {
    bool ok = cx->eval(tool::chars(code.c_str(), code.size()), tool::chars("timers.js"));
    clock.advance(1100);
    int fired = cx->run_due_timers();
    if (!ok || fired != (mode == 0 ? n : 0)) state.SkipWithError("timers lost");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Timers)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1, 2}})
    ->ArgNames({"timers", "mode"})
    ->Unit(benchmark::kMillisecond);

// A small page with the script, loaded into a fresh view: arg 1 with the script side installed.
void BM_ViewLoadPage(benchmark::State& state) {
  html::install_style();
  if (state.range(0))
    qjs::install_script_views();
  else
    html::install_script_hook(nullptr);
  std::string page =
      std::string("<html><body><h1>Hello</h1><p>Text</p><script>") + small_script + "</script></body></html>";
  for (auto _ : state) {
    tool::handle<html::host_view> v = new html::host_view();
    html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(page.data()), page.size()),
                     tool::string("file:///bench/page.html"));
    v->load_document(in);
    benchmark::DoNotOptimize(v->document());
    v->on_destroy();
  }
  html::install_script_hook(nullptr);
}
BENCHMARK(BM_ViewLoadPage)->Arg(0)->Arg(1);

}  // namespace
