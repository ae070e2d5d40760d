// 10,000 rectangle paths filled and stroked per frame by a script through Graphics, against the
// same calls made straight on the drawing surface. Both draw onto an 800 x 600 bitmap through a
// surface made for each frame; the script's frame is Graphics.Image's update with a painter.
#include <benchmark/benchmark.h>

#include <string>
#include "api/halvir.h"
#include "graphics/graphics.h"
#include "graphics/image/bitmap.h"
#include "graphics/path.h"
#include "graphics/ports/application.h"
#include "sys/user/window.h"
#include "view/host_view.h"
#include "xdomjs/context.h"

namespace {

// Times one 800 x 600 frame of 10,000 small rectangles drawn in two ways. Both benchmarks first
// construct a page, which starts the engine. The script benchmark installs its painter once and
// then evaluates one update call per iteration, while the native one loops over the same grid in
// C++. Positions, colours and line width are written out in both the painter text and the native
// loop, and this count must equal the script's 10000, or the two times stop being comparable.
constexpr int k_paths = 10000;

// The grid is 100 columns by 100 rows: i = 9999 gives x = 792 and y = 594, so the last 6 x 4
// rectangle still ends inside the bitmap at 798, 598. The "| 0" truncates as integer division does
// in the native loop. The closing 1 makes the script's result a plain number.
const char painter_setup[] =
    "globalThis.img = new Graphics.Image(800, 600, function () {});"
    "globalThis.painter = function (g) {"
    "  g.fillStyle = '#33aa77'; g.strokeStyle = '#204080'; g.lineWidth = 1;"
    "  for (let i = 0; i < 10000; ++i) {"
    "    const x = (i % 100) * 8, y = ((i / 100) | 0) * 6;"
    "    g.beginPath(); g.rect(x, y, 6, 4); g.fill(); g.stroke();"
    "  }"
    "}; 1";

// Each step of the constructor leaves cx null when it fails, and eval then returns false, so
// callers need only test eval.
struct page {
  HWINDOW w = nullptr;
  tool::handle<html::host_view> v;
  qjs::context* cx = nullptr;
  page() {
    const halvir_host_api* api = HalvirAPI();
    w = api->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
    if (!w) return;
    std::string html = "<html><body></body></html>";
    api->load_html(w, reinterpret_cast<const uint8_t*>(html.data()), uint32_t(html.size()), u"file:///bench/");
    v = html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(w)));
    html::element* d = v ? v->document() : nullptr;
    cx = d ? static_cast<qjs::context*>(static_cast<html::document*>(d)->script.ptr()) : nullptr;
  }
  ~page() {
    // Members are destroyed after this body, so the view handle is cleared by hand to release it
    // before its window is destroyed.
    v = nullptr;
    if (w) DestroyWindow(w);
  }
  bool eval(const char* code) {
    // Starting from undefined makes the free below harmless when eval does not store a result.
    JSValue r = JS_UNDEFINED;
    bool ok = cx && cx->eval(tool::chars(code), tool::chars("bench.js"), &r);
    if (cx) JS_FreeValue(cx->ctx(), r);
    return ok;
  }
};

void BM_PathsThroughScriptGraphics(benchmark::State& state) {
  page pg;
  if (!pg.eval(painter_setup)) {
    state.SkipWithError("no script context");
    return;
  }
  for (auto _ : state)
    if (!pg.eval("img.update(painter)")) state.SkipWithError("painter failed");
  state.SetItemsProcessed(state.iterations() * k_paths);
}
BENCHMARK(BM_PathsThroughScriptGraphics)->Unit(benchmark::kMillisecond);

void BM_PathsStraightOnTheSurface(benchmark::State& state) {
  page pg;  // the engine started as for the script frame
  gool::application* app = gool::get_application();
  tool::handle<gool::bitmap> b(new gool::bitmap(gool::size(800, 600), true, true));
  if (!app) {
    state.SkipWithError("no graphics application");
    return;
  }
  for (auto _ : state) {
    tool::handle<gool::graphics> s = app->surface_for(b, gool::argb::from_value(0x00AFAFAF), false);
    if (!s) {
      state.SkipWithError("no surface");
      return;
    }
    s->set_fill_color(gool::argb(0x33, 0xaa, 0x77));
    s->set_stroke_color(gool::argb(0x20, 0x40, 0x80));
    s->set_stroke_width(1);
    for (int i = 0; i < k_paths; ++i) {
      float x = float((i % 100) * 8), y = float((i / 100) * 6);
      tool::handle<gool::path> p = app->create_path();
      p->add_rect({x, y}, {6, 4});
      s->draw_path(p, false, true);
      s->draw_path(p, true, false);
    }
  }
  state.SetItemsProcessed(state.iterations() * k_paths);
}
BENCHMARK(BM_PathsStraightOnTheSurface)->Unit(benchmark::kMillisecond);

}  // namespace
