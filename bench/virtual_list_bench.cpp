// Paging through a virtual list of 1,000,000 rows: the list scrolls by its own height to the end
// and back to the start, its handler making the rows it is asked for and the list trimming what
// falls out of its window; every page is laid out and drawn. The peer is
// bench/virtual_list_peer.html, a windowed list written in script in headless Chromium.
#include <benchmark/benchmark.h>
#include <string>
#include "api/halvir.h"
#include "dom/element.h"
#include "peak_memory.h"
#include "sys/d2d/d2d1.h"
#include "sys/user/window.h"
#include "view/host_view.h"
#include "view/window_view.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"

namespace {

const char page[] = R"(<html><head><style>
  body { margin: 0 } #list { behavior: virtual-list; height: 600px; width: 400px; overflow: auto }
  #list > div { height: 20px; white-space: nowrap }
</style></head><body><div id=list></div>
<script>
  const TOTAL = 1000000;
  const list = document.getElementById("list");
  const row = (i) => { const r = document.createElement("div"); r.textContent = "row " + i; return r; };
  list.addEventListener("contentrequired", (e) => {
    const d = e.data;
    const first = list.firstElementChild ? +list.firstElementChild.textContent.slice(4) : 0;
    const last = list.lastElementChild ? +list.lastElementChild.textContent.slice(4) : -1;
    if (d.where == 0) {
      const from = d.start ?? 0, to = Math.min(TOTAL, from + d.length);
      list.innerHTML = "";
      for (let i = from; i < to; ++i) list.append(row(i));
      d.morebefore = from; d.moreafter = TOTAL - to;
    } else if (d.where == 1) {
      const to = Math.min(TOTAL, last + 1 + d.length);
      for (let i = last + 1; i < to; ++i) list.append(row(i));
      d.morebefore = first; d.moreafter = TOTAL - to;
    } else {
      const from = Math.max(0, first - d.length);
      for (let i = first - 1; i >= from; --i) list.prepend(row(i));
      d.morebefore = from; d.moreafter = TOTAL - 1 - last;
    }
    return true;
  });
</script></body></html>)";

struct window {
  const halvir_host_api* api = HalvirAPI();
  HWINDOW w = api->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  tool::handle<html::host_view> v = html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(w)));
  sys::com_ptr<ID2D1RenderTarget> target;
  ~window() {
    v = nullptr;
    if (w) DestroyWindow(w);
  }
  bool load() {
    if (!v || api->load_html(w, reinterpret_cast<const uint8_t*>(page), uint32_t(sizeof page - 1), u"file:///b/") != 1)
      return false;
    v->window()->on_size(400, 600);
    if (FAILED(sys::d2d::create_memory_render_target(400, 600, target.put()))) return false;
    settle();
    return true;
  }
  void settle() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    v->call_in_view_scope();
    v->update_now(false);
  }
  void draw() {
    target->BeginDraw();
    api->render_on_d2d_target(w, target.get());
    target->EndDraw(nullptr, nullptr);
  }
  std::string run(const char* code) {
    auto* cx = static_cast<qjs::context*>(static_cast<html::document*>(v->document())->script.ptr());
    JSValue r = JS_UNDEFINED;
    std::string text = "exception";
    if (cx->eval(tool::chars(code), tool::chars("bench.js"), &r)) text = qjs::value_to_string(cx->ctx(), r).c_str();
    JS_FreeValue(cx->ctx(), r);
    return text;
  }
};

// One iteration pages down to the last row and back up to the first; time per page is the
// iteration time over the pages counted.
void BM_VirtualListPagesThroughAMillionRows(benchmark::State& state) {
  window win;
  if (!win.load()) {
    state.SkipWithError("no window");
    return;
  }
  long rss_before = bench_memory::status_kb("VmRSS:");
  int64_t pages = 0;
  for (auto _ : state) {
    for (int dir : {1, -1}) {
      const char* step = dir > 0 ? "list.vlist.scrollBy(600)" : "list.vlist.scrollBy(-600)";
      while (win.run(step) == "true") {
        win.settle();
        win.draw();
        ++pages;
      }
    }
  }
  if (win.run("list.vlist.firstVisibleItemIndex") != "0") state.SkipWithError("did not return to the start");
  state.counters["pages"] = double(pages) / double(state.iterations());
  state.counters["time_per_page"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["rss_growth_MB"] = double(bench_memory::status_kb("VmRSS:") - rss_before) / 1024;
  state.counters["peak_rss_MB"] = double(bench_memory::status_kb("VmHWM:")) / 1024;
  state.counters["children"] = std::stod(win.run("list.children.length"));
}

BENCHMARK(BM_VirtualListPagesThroughAMillionRows)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
