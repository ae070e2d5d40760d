// Painting a laid-out 1920 x 1080 page through element_draw onto the Direct2D backend's memory
// target: 2,000 boxes (coloured, bordered, rounded, dashed, half transparent) and 20,000 glyphs of
// text in 100 text blocks. Layout runs once before timing; each iteration paints the whole page.
// The frame budget at 60 frames a second is 16.7 ms. The body fills the viewport, as a window's
// does: an empty body would clip the boxes away and report their painting as free.
#include <benchmark/benchmark.h>

#include <string>
#include "dom/element.h"
#include "page_render.h"
#include "paint/hit_tester.h"

namespace {

const char* const page_start = "<html style='margin:0'><body style='margin:0;height:1080px'>";

std::string boxes_page() {
  std::string m = page_start;
  // 2,000 positioned boxes in a 50 x 40 grid.
  for (int i = 0; i < 2000; ++i) {
    int x = (i % 50) * 38, y = (i / 50) * 26;
    const char* extra = i % 4 == 0   ? "border-radius:6px;"
                        : i % 4 == 1 ? "border:2px dashed;border-color:#204080;"
                        : i % 4 == 2 ? "opacity:0.5;"
                                     : "border:1px solid;border-color:#333;";
    m += "<div style='position:absolute;left:" + std::to_string(x) + "px;top:" + std::to_string(y) +
         "px;width:32px;height:20px;background-color:#" +
         (i % 3 == 0   ? "3a7"
          : i % 3 == 1 ? "e85"
                       : "58c") +
         ";" + extra + "'></div>";
  }
  return m;
}

std::string text_page() {
  std::string m = page_start;
  // 100 blocks of 200 characters: 20,000 glyphs.
  std::string words;
  while (words.size() < 200) words += "painting glyphs ";
  words.resize(200);
  for (int i = 0; i < 100; ++i)
    m += std::string("<div style='width:940px;font-size:13px;") +
         (i % 5 == 0 ? "text-decoration:underline;" : "") + "'>" + words + "</div>";
  return m;
}

void paint_page(benchmark::State& state, const std::string& markup) {
  page_render::page pg(markup, 1920, 1080);
  if (!pg.paint()) {
    state.SkipWithError("no memory target");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(pg.paint());
}

// The parts alone and the whole page: the page should cost about the sum of its parts.
void BM_paint_2000_boxes(benchmark::State& state) { paint_page(state, boxes_page()); }
void BM_paint_20000_glyphs(benchmark::State& state) { paint_page(state, text_page()); }
void BM_paint_boxes_and_glyphs(benchmark::State& state) {
  std::string a = boxes_page(), b = text_page();
  paint_page(state, a + b.substr(b.find("<div")));
}

// A wheel step over 20,000 paragraphs (a div with a paragraph, bold text and a link each) in a
// scrolling 1920 x 1080 list: scroll by 40px, paint the window and find the element under the
// mouse, as the window does for the hover after a step. Each step should fit a frame (16.7 ms).
void BM_wheel_step_20000_paragraphs(benchmark::State& state) {
  std::string m = std::string(page_start) + "<div id=list style='height:1080px;overflow:auto'>";
  for (int i = 0; i < 20000; ++i)
    m += "<div><p style='margin:4px 0'>Paragraph " + std::to_string(i) +
         " with <b>bold text</b> and <a href='#'>a link</a>.</p></div>";
  m += "</div>";
  page_render::page pg(m, 1920, 1080);
  if (!pg.paint()) {
    state.SkipWithError("no memory target");
    return;
  }
  int32_t offset = 200000;
  for (auto _ : state) {
    offset += 40;
    pg.scroll("list", 0, offset);
    benchmark::DoNotOptimize(pg.paint());
    benchmark::DoNotOptimize(html::element_at_point(pg.root(), nullptr, gool::pointf(400, 500)));
  }
}

BENCHMARK(BM_paint_2000_boxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_paint_20000_glyphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_paint_boxes_and_glyphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_wheel_step_20000_paragraphs)->Unit(benchmark::kMillisecond);

}  // namespace
