// SVG: a page of 500 inline SVG icons loaded, laid out and drawn as htmlpaint draws it, and one
// SVG file decoded and drawn at 64 x 64 pixels, against librsvg doing the same.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "graphics/image/bitmap.h"
#include "page_render.h"
#include "paint/svg_image.h"
#ifdef HALVIR_BENCH_LIBRSVG
#include <librsvg/rsvg.h>
#endif

namespace {

// Times SVG work at two scales, both built from these four shapes: a page with 500 small inline
// icons, and a single file that stacks the four in one 24 x 24 view box. The shapes are printf
// formats, expanded by icon_page and icon_file, which each build their text once and keep it. The
// page benchmark includes loading and painting, and the image benchmark decodes and rasterizes
// afresh on each pass. When librsvg is built in, it gets the same file and output size.
const char* const icon_shapes[] = {
    "<path d='M12 2 L15 9 L22 9 L16.5 13.5 L18.5 21 L12 16.5 L5.5 21 L7.5 13.5 L2 9 L9 9 Z' fill='gold' "
    "stroke='#a60'/>",
    "<path d='M4 12 a8 8 0 1 0 16 0 a8 8 0 1 0 -16 0' fill='none' stroke='#c00' stroke-width='2' "
    "stroke-dasharray='4 2'/>",
    "<defs><linearGradient id='g%d'><stop offset='0' stop-color='#fc0'/><stop offset='1' stop-color='#900'/>"
    "</linearGradient></defs><rect x='2' y='2' width='20' height='20' rx='4' fill='url(#g%d)'/>",
    "<path d='M2 20 Q6 2 12 12 T22 4' fill='none' stroke='navy' stroke-width='2'/><circle cx='12' cy='12' r='3'/>",
};

const std::string& icon_page() {
  static const std::string page = [] {
    std::string s = "<html><body style='margin:0'>";
    char buf[512];
    for (int i = 0; i < 500; ++i) {
      // Only the gradient shape contains %d, twice: for the id and for the reference to it. The
      // other formats ignore the extra arguments. Numbering by i gives each gradient its own id in
      // the page, such as g2, g6 and g10, so a fill refers to its own icon's gradient. A shape
      // that outgrew buf would be cut off.
      std::snprintf(buf, sizeof buf, icon_shapes[i % 4], i, i);
      s += "<svg width='24' height='24' viewBox='0 0 24 24'>" + std::string(buf) + "</svg>";
    }
    return s + "</body></html>";
  }();
  return page;
}

void BM_svg_inline_icons_load_and_draw(benchmark::State& state) {
  std::vector<uint8_t> data(icon_page().begin(), icon_page().end());
  for (auto _ : state) {
    // The page is made and destroyed inside the loop, so no layout carries over between passes.
    page_render::page pg(data, "icons.html", 800, 600);
    benchmark::DoNotOptimize(pg.paint());
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_svg_inline_icons_load_and_draw)->Unit(benchmark::kMillisecond);

const std::string& icon_file() {
  static const std::string svg = [] {
    std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24'>";
    char buf[512];
    for (int i = 0; i < 4; ++i) {
      std::snprintf(buf, sizeof buf, icon_shapes[i], i, i);
      s += buf;
    }
    return s + "</svg>";
  }();
  return svg;
}

void BM_svg_image_decode_and_draw(benchmark::State& state) {
  page_render::page installs("", 1, 1);  // the backend's application and the SVG images
  tool::bytes bytes(reinterpret_cast<const uint8_t*>(icon_file().data()), icon_file().size());
  for (auto _ : state) {
    tool::handle<html::svg_document> doc = html::svg_document_from_bytes(bytes, tool::string("icon.svg"));
    // A new image for each pass means that a bitmap kept by an earlier one cannot be reused.
    tool::handle<html::svg_image> img(new html::svg_image(doc));
    tool::handle<gool::bitmap> b = img->get_bitmap(nullptr, {64, 64});
    benchmark::DoNotOptimize(b.ptr());
  }
}
BENCHMARK(BM_svg_image_decode_and_draw)->Unit(benchmark::kMicrosecond);

#ifdef HALVIR_BENCH_LIBRSVG
void BM_librsvg_decode_and_draw(benchmark::State& state) {
  const std::string& svg = icon_file();
  for (auto _ : state) {
    GError* error = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* cr = cairo_create(surface);
    // Scales the 24-unit view box to 64 pixels, about 2.67 times, the size asked for in the other
    // benchmark.
    RsvgRectangle viewport{0, 0, 64, 64};
    rsvg_handle_render_document(h, cr, &viewport, &error);
    // Cairo requires a flush before the pixels are read directly, so that pending drawing is
    // finished and counted.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    // The context holds its own reference to the surface, so the pixels are freed only after both
    // are released.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(h);
  }
}
BENCHMARK(BM_librsvg_decode_and_draw)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
