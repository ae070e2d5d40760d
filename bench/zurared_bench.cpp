// Updating a 1,000-row keyed list from script: patching it from a new VNode in which one row moved
// to the front and one row's text changed, against rebuilding the list through `content` from the
// same VNode. Both rounds make the VNodes anew, as a page's render would.
#include <benchmark/benchmark.h>
#include <string>
#include "dom/document.h"
#include "dom/name_tables.h"
#include "dom/tag_table.h"
#include "null_script_host.h"
#include "quickjs.h"
#include "xdomjs/context.h"

namespace {

const char setup[] = R"(
  var rows = [];
  for (var i = 0; i < 1000; ++i) rows.push({id: 'r' + i, text: 'row ' + i});
  // The other state: row 500 moved to the front, row 10's text changed.
  var moved = rows.slice();
  moved.unshift(moved.splice(500, 1)[0]);
  moved[10] = {id: moved[10].id, text: 'changed'};
  function list(rs) { return <ul>{rs.map(r => <li key={r.id}>{r.text}</li>)}</ul>; }
  var host = Element.create('div');
  host.content(list(rows));
  var flip = false;
  function next() { flip = !flip; return list(flip ? moved : rows); }
  function patchRound() { host.firstChild.patch(next()); }
  function rebuildRound() { host.content(next()); }
)";

void run_rounds(benchmark::State& state, const char* call) {
  html::build_name_tables(true);  // as the engine does at start: keys are the fixed "key" attribute
  bench::null_script_host host;
  tool::handle<html::document> doc = new html::document(tool::chars("http://example.com/"), html::TAG_HTML);
  tool::handle<qjs::context> cx = new qjs::context(doc, &host);
  if (!cx->eval(tool::chars(setup, sizeof(setup) - 1), tool::chars("bench.js"))) {
    state.SkipWithError("setup failed");
    return;
  }
  JSContext* ctx = cx->ctx();
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue fn = JS_GetPropertyStr(ctx, global, call);
  for (auto _ : state) {
    JSValue r = JS_Call(ctx, fn, JS_UNDEFINED, 0, nullptr);
    if (JS_IsException(r)) {
      state.SkipWithError("round failed");
      break;
    }
    JS_FreeValue(ctx, r);
  }
  JS_FreeValue(ctx, fn);
  JS_FreeValue(ctx, global);
  state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_PatchKeyedList(benchmark::State& state) { run_rounds(state, "patchRound"); }
void BM_RebuildThroughContent(benchmark::State& state) { run_rounds(state, "rebuildRound"); }

BENCHMARK(BM_PatchKeyedList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildThroughContent)->Unit(benchmark::kMillisecond);

}  // namespace
