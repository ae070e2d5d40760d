// A 1920 x 1080 window whose document runs 1,000 keyframe animations at once, each turning and
// moving its box (transform) and changing its colours, on the manual clock. One tick steps every
// animation and brings the styles and layout up to date; a painted frame is a tick followed by
// drawing the window onto the Direct2D backend's memory target. The frame budget at 60 frames a
// second is 16.7 ms. No peer library animates documents; the budget is the yardstick.
#include <benchmark/benchmark.h>

#include <string>

#include "api/halvir.h"
#include "sys/d2d/d2d1.h"
#include "sys/kernel/clock.h"
#include "sys/user/window.h"
#include "view/host_view.h"

namespace {

std::string animated_page() {
  std::string m =
      "<html><head><style>"
      "@keyframes spin { from { transform: rotate(0deg) translate(0px, 0px); background-color: #3a7;"
      "  color: #000 } to { transform: rotate(360deg) translate(10px, 5px); background-color: #e85; color: #fff } }"
      "div.a { position: absolute; width: 40px; height: 24px; animation: spin 2000ms linear infinite }"
      "</style></head><body style='margin:0'>";
  for (int i = 0; i < 1000; ++i) {
    int x = (i % 40) * 48, y = (i / 40) * 43;
    m += "<div class=a style='left:" + std::to_string(x) + "px;top:" + std::to_string(y) + "px'>" +
         std::to_string(i) + "</div>";
  }
  return m + "</body></html>";
}

struct animated_window {
  sys::manual_clock clock;
  sys::scoped_clock scoped{clock};
  HWINDOW w = nullptr;
  tool::handle<html::host_view> v;
  sys::com_ptr<ID2D1RenderTarget> target;

  bool open() {
    const halvir_host_api* api = HalvirAPI();
    w = api->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
    if (!w) return false;
    v = html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(w)));
    std::string page = animated_page();
    if (!v || api->load_html(w, reinterpret_cast<const uint8_t*>(page.data()), uint32_t(page.size()),
                             u"file:///bench/") != 1)
      return false;
    ShowWindow(w, SW_SHOW);
    v->window()->on_size(1920, 1080);
    if (FAILED(sys::d2d::create_memory_render_target(1920, 1080, target.put()))) return false;
    return paint() && v->has_animations();
  }
  void tick() {
    clock.advance(16);
    v->window()->on_animation_tick();
  }
  bool paint() {
    target->BeginDraw();
    int ok = HalvirAPI()->render_on_d2d_target(w, target.get());
    return SUCCEEDED(target->EndDraw(nullptr, nullptr)) && ok == 1;
  }
  ~animated_window() {
    v = nullptr;
    if (w) DestroyWindow(w);
  }
};

void BM_tick_1000_animations(benchmark::State& state) {
  animated_window aw;
  if (!aw.open()) {
    state.SkipWithError("no window");
    return;
  }
  for (auto _ : state) aw.tick();
  state.counters["animating"] = double(aw.v->animating_elements().length());
}

void BM_painted_frame_1000_animations(benchmark::State& state) {
  animated_window aw;
  if (!aw.open()) {
    state.SkipWithError("no window");
    return;
  }
  for (auto _ : state) {
    aw.tick();
    benchmark::DoNotOptimize(aw.paint());
  }
}

BENCHMARK(BM_tick_1000_animations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_painted_frame_1000_animations)->Unit(benchmark::kMillisecond);

}  // namespace

