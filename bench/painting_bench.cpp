// Painting speed of the Direct2D surface on a 1920 x 1080 memory target: 10,000 rounded rectangles
// filled with a linear gradient, and 10,000 dashed lines. Beside each, the same drawing made
// straight on the layer's render target (one cached brush, one stroke style), which is the floor
// the surface's bookkeeping adds to. The GDI+ surface draws the same gradient rounded rectangles
// and dashed borders into an engine bitmap, beside cairo called directly on an image surface (the
// library the GDI+ family draws with).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <random>
#include <vector>

#include "backends/direct2d/graphics.h"
#include "backends/gdiplus/graphics.h"
#include "graphics/image/bitmap.h"
#include "sys/gdiplus/gdiplus.h"
#include "graphics/brush.h"

namespace {

// Both targets and the random positions are sized from these, and k_count is also the item count
// given to the benchmark, so the reported rate is shapes per second for every benchmark here.
constexpr int k_width = 1920;
constexpr int k_height = 1080;
constexpr int k_count = 10000;

// Top-left corner, size, corner radius, then the start and end colours of the gradient. The line
// and border benchmarks use only the position and size.
struct shape {
  float x, y, w, h, r;
  gool::argb a, b;
};

// The seed is fixed, so each benchmark draws the same shapes in the same order and their times can
// be compared. Changing the order of the draws from rng changes every shape.
std::vector<shape> shapes() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(0, k_width - 80), y(0, k_height - 60), s(8, 80), r(0, 12);
  std::vector<shape> out;
  for (int i = 0; i < k_count; ++i) {
    // Heights run from 6 to 60 and widths from 8 to 80. With x below 1840 and y below 1020, every
    // shape stays within 1920 x 1080.
    float w = s(rng), h = s(rng) * 0.75f;
    // A few hundred distinct gradients, as painting sees: many elements share their style.
    uint8_t k = uint8_t(rng() % 200);
    // Both colours come from k alone, so there are at most 200 colour pairs among the 10,000
    // shapes: k = 10 gives (10, 40, 245) to (245, 200, 10).
    out.push_back({x(rng), y(rng), w, h, r(rng), gool::argb(k, 40, 255 - k), gool::argb(255 - k, 200, k)});
  }
  return out;
}

// Binds a surface to a memory target of its own. The target is public because the benchmarks call
// BeginDraw and EndDraw on it themselves, around the surface's drawing calls.
class bench_surface : public d2d::graphics {
 public:
  bench_surface() : graphics(false) {
    sys::d2d::create_memory_render_target(k_width, k_height, rt.put());
    // The target has to exist before it is handed to the base class, so it is created on the line
    // above.
    set_render_target(rt.get());
    clip_ = gool::rect(0, 0, k_width, k_height);
  }
  sys::com_ptr<ID2D1RenderTarget> rt;
};

// The brush and its two stops are built anew for every shape inside the timed loop, so their cost
// is part of the result.
void BM_SurfaceGradientRoundRects(benchmark::State& state) {
  tool::handle<bench_surface> s(new bench_surface());
  std::vector<shape> all = shapes();
  for (auto _ : state) {
    s->rt->BeginDraw();
    for (const shape& sh : all) {
      tool::handle<gool::linear_brush> g(new gool::linear_brush(sh.x, sh.y, sh.x + sh.w, sh.y + sh.h));
      g->add_stop(sh.a, 0);
      g->add_stop(sh.b, 1);
      s->set_fill_brush(g);
      gool::sizef r(sh.r, sh.r);
      s->rounded_rect(gool::pointf(sh.x, sh.y), gool::sizef(sh.w, sh.h), r, r, r, r, false, true);
    }
    // Direct2D batches drawing calls and EndDraw flushes them, so it belongs inside the loop:
    // without it the time would leave out rendering work.
    s->rt->EndDraw(nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * k_count);
}
BENCHMARK(BM_SurfaceGradientRoundRects)->Unit(benchmark::kMillisecond);

// Only the brush is made per shape here. All brushes share one red to blue stop collection made
// before timing, so this floor holds no cost for making stops.
void BM_TargetGradientRoundRects(benchmark::State& state) {
  sys::com_ptr<ID2D1RenderTarget> rt;
  sys::d2d::create_memory_render_target(k_width, k_height, rt.put());
  std::vector<shape> all = shapes();
  D2D1_GRADIENT_STOP stops[] = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
  sys::com_ptr<ID2D1GradientStopCollection> c;
  rt->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, c.put());
  for (auto _ : state) {
    rt->BeginDraw();
    for (const shape& sh : all) {
      sys::com_ptr<ID2D1LinearGradientBrush> b;
      D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES p{{sh.x, sh.y}, {sh.x + sh.w, sh.y + sh.h}};
      rt->CreateLinearGradientBrush(&p, nullptr, c.get(), b.put());
      D2D1_ROUNDED_RECT rr{{sh.x, sh.y, sh.x + sh.w, sh.y + sh.h}, sh.r, sh.r};
      rt->FillRoundedRectangle(&rr, b.get());
    }
    rt->EndDraw(nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * k_count);
}
BENCHMARK(BM_TargetGradientRoundRects)->Unit(benchmark::kMillisecond);

// Colour, width and dash pattern are set once per iteration and shared by all the lines, unlike
// the borders below, which pass their style with each call.
void BM_SurfaceDashedLines(benchmark::State& state) {
  tool::handle<bench_surface> s(new bench_surface());
  std::vector<shape> all = shapes();
  float dashes[] = {6, 4};
  for (auto _ : state) {
    s->rt->BeginDraw();
    s->set_stroke_color(gool::argb(20, 20, 160));
    s->set_stroke_width(2);
    s->set_dash_pattern(tool::slice<float>(dashes, 2), 0);
    // Lines are twice as wide as the shape, so x + 2w can reach 2000 and some run past the right
    // edge at 1920.
    for (const shape& sh : all) s->line(gool::pointf(sh.x, sh.y), gool::pointf(sh.x + sh.w * 2, sh.y + sh.h));
    s->rt->EndDraw(nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * k_count);
}
BENCHMARK(BM_SurfaceDashedLines)->Unit(benchmark::kMillisecond);

// Dashed borders as painting draws them: a stroke style made for every line.
void BM_SurfaceDashedBorders(benchmark::State& state) {
  tool::handle<bench_surface> s(new bench_surface());
  std::vector<shape> all = shapes();
  for (auto _ : state) {
    s->rt->BeginDraw();
    for (const shape& sh : all) {
      // The casts cut coordinates to whole pixels: x = 10.7, y = 20.2 and w = 30 give 10, 20, 70
      // and 23.
      gool::rect r(int(sh.x), int(sh.y), int(sh.x + sh.w * 2), int(sh.y) + 3);
      // BM_GdiplusSurfaceDashedBorders makes this call with the same arguments; change both
      // together or the two surfaces no longer compare.
      s->draw_styled_hline(r, gool::argb(160, 20, 20), 9, 15, 0);
    }
    s->rt->EndDraw(nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * k_count);
}
BENCHMARK(BM_SurfaceDashedBorders)->Unit(benchmark::kMillisecond);

void BM_TargetDashedLines(benchmark::State& state) {
  sys::com_ptr<ID2D1RenderTarget> rt;
  sys::d2d::create_memory_render_target(k_width, k_height, rt.put());
  std::vector<shape> all = shapes();
  D2D1_COLOR_F c{0.08f, 0.08f, 0.6f, 1};
  sys::com_ptr<ID2D1SolidColorBrush> brush;
  rt->CreateSolidColorBrush(&c, nullptr, brush.put());
  // The custom dash style is what makes Direct2D read the dash array passed to CreateStrokeStyle.
  D2D1_STROKE_STYLE_PROPERTIES p{D2D1_CAP_STYLE_FLAT,
                                 D2D1_CAP_STYLE_FLAT,
                                 D2D1_CAP_STYLE_FLAT,
                                 D2D1_LINE_JOIN_MITER,
                                 10,
                                 D2D1_DASH_STYLE_CUSTOM,
                                 0};
  // Direct2D counts dashes in stroke widths: at width 2, {3, 2} gives 6 on and 4 off, the numbers
  // passed to the surface in BM_SurfaceDashedLines.
  float dashes[] = {3, 2};
  sys::com_ptr<ID2D1StrokeStyle> style;
  d2d::d2d_factory()->CreateStrokeStyle(&p, dashes, 2, style.put());
  for (auto _ : state) {
    rt->BeginDraw();
    for (const shape& sh : all)
      rt->DrawLine({sh.x, sh.y}, {sh.x + sh.w * 2, sh.y + sh.h}, brush.get(), 2, style.get());
    rt->EndDraw(nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * k_count);
}
BENCHMARK(BM_TargetDashedLines)->Unit(benchmark::kMillisecond);

// GDI+ runs for the whole benchmark process.
bool gdiplus_for_bench() {
  // A static local is initialised once, so later calls only return the first result. The token is
  // not kept, as nothing here shuts GDI+ down.
  static bool started = [] {
    GdiplusStartupInput input;
    ULONG_PTR token = 0;
    return GdiplusStartup(&token, &input, nullptr) == Ok;
  }();
  return started;
}

void BM_GdiplusSurfaceGradientRoundRects(benchmark::State& state) {
  if (!gdiplus_for_bench()) return state.SkipWithError("GDI+ did not start");
  tool::handle<gool::bitmap> b(new gool::bitmap(gool::size(k_width, k_height), true, true));
  std::vector<shape> all = shapes();
  for (auto _ : state) {
    // The bitmap is reused, but the surface over it is made and released in every iteration, so
    // that set-up counts in the time.
    tool::handle<gdi::bitmap_bits_graphics> s = gdi::bitmap_bits_graphics::make(b, gool::argb(255, 255, 255), 0);
    for (const shape& sh : all) {
      tool::handle<gool::linear_brush> g(new gool::linear_brush(sh.x, sh.y, sh.x + sh.w, sh.y + sh.h));
      g->add_stop(sh.a, 0);
      g->add_stop(sh.b, 1);
      s->set_fill_brush(g);
      gool::sizef r(sh.r, sh.r);
      s->rounded_rect(gool::pointf(sh.x, sh.y), gool::sizef(sh.w, sh.h), r, r, r, r, false, true);
    }
  }
  state.SetItemsProcessed(state.iterations() * k_count);
}
BENCHMARK(BM_GdiplusSurfaceGradientRoundRects)->Unit(benchmark::kMillisecond);

void BM_GdiplusSurfaceDashedBorders(benchmark::State& state) {
  if (!gdiplus_for_bench()) return state.SkipWithError("GDI+ did not start");
  tool::handle<gool::bitmap> b(new gool::bitmap(gool::size(k_width, k_height), true, true));
  std::vector<shape> all = shapes();
  for (auto _ : state) {
    tool::handle<gdi::bitmap_bits_graphics> s = gdi::bitmap_bits_graphics::make(b, gool::argb(255, 255, 255), 0);
    for (const shape& sh : all) {
      gool::rect r(int(sh.x), int(sh.y), int(sh.x + sh.w * 2), int(sh.y) + 3);
      s->draw_styled_hline(r, gool::argb(160, 20, 20), 9, 15, 0);
    }
  }
  state.SetItemsProcessed(state.iterations() * k_count);
}
BENCHMARK(BM_GdiplusSurfaceDashedBorders)->Unit(benchmark::kMillisecond);

// The floor under the GDI+ family: cairo itself, one pattern per shape, antialiased.
void BM_CairoGradientRoundRects(benchmark::State& state) {
  // Surface and context are made once and not cleared between iterations. The shapes are opaque,
  // so painting over the last round costs the same work.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, k_width, k_height);
  cairo_t* cr = cairo_create(surface);
  std::vector<shape> all = shapes();
  for (auto _ : state) {
    for (const shape& sh : all) {
      cairo_pattern_t* p = cairo_pattern_create_linear(sh.x, sh.y, sh.x + sh.w, sh.y + sh.h);
      // Cairo takes colour parts from 0 to 1, so 51 becomes 0.2.
      cairo_pattern_add_color_stop_rgb(p, 0, sh.a.red / 255.0, sh.a.green / 255.0, sh.a.blue / 255.0);
      cairo_pattern_add_color_stop_rgb(p, 1, sh.b.red / 255.0, sh.b.green / 255.0, sh.b.blue / 255.0);
      cairo_new_sub_path(cr);
      double x0 = sh.x, y0 = sh.y, x1 = sh.x + sh.w, y1 = sh.y + sh.h, r = sh.r;
      // Angles grow clockwise, as y points down. Cairo joins each arc to the previous end with a
      // straight line, which forms the sides: with x1 = 100, y0 = 20 and r = 5 this arc runs from
      // (95, 20) to (100, 25), and the next one adds the right side.
      cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2, 0);
      cairo_arc(cr, x1 - r, y1 - r, r, 0, M_PI / 2);
      cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2, M_PI);
      cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr);
      cairo_set_source(cr, p);
      // Filling also clears the path, so the next shape starts empty.
      cairo_fill(cr);
      // The context holds its own reference to its source, so this drops only ours.
      cairo_pattern_destroy(p);
    }
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  state.SetItemsProcessed(state.iterations() * k_count);
}
BENCHMARK(BM_CairoGradientRoundRects)->Unit(benchmark::kMillisecond);

}  // namespace
