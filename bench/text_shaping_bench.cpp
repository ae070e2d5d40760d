// Analysing and shaping 1 MB (UTF-8 size) of mixed-script text with the Direct2D backend's text
// analysis: breaks, bidi levels, scripts, fonts with fallback and shaping, paragraph by paragraph;
// the same with the GDI+ backend's Uniscribe analysis; and, as the peer, HarfBuzz called directly
// (one shaping per paragraph in one font, no itemisation, breaks or fallback).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <hb.h>

#include "backends/direct2d/text_analysis.h"
#include "backends/gdiplus/text_analysis.h"
#include "sys/dwrite/font_store.h"
#include "sys/gdiplus/gdiplus.h"

namespace {

// Measures text shaping on mixed-script paragraphs built from this one sentence, which combines
// left-to-right and right-to-left scripts with emoji. The two backend benchmarks each set up one
// style, then give every paragraph a new analysis object and count the glyphs that come out. The
// HarfBuzz one shapes each paragraph as a single run. The three share the cached paragraphs, and
// fonts are created outside the timed loops.
const std::u16string sentence =
    u"Hello, Привет! 中文字符 and 日本語かな. مرحبا بالعالم שלום עולם 🦀🎉👍🏽 "
    u"done. ";

// Counts UTF-8 bytes without converting: 1 below 0x80, 2 below 0x800, otherwise 3, and 4 for a
// surrogate pair. So "H" adds 1, "П" 2, "中" 3 and the crab emoji 4. A high surrogate also skips
// the next unit, so the text must have well-formed pairs.
size_t utf8_size(const std::u16string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c < 0x80)
      n += 1;
    else if (c < 0x800)
      n += 2;
    else if (c >= 0xD800 && c <= 0xDBFF)
      n += 4, ++i;
    else
      n += 3;
  }
  return n;
}

// Paragraphs of four sentences, 1 MB of UTF-8 in all.
const std::vector<std::u16string>& paragraphs() {
  static std::vector<std::u16string> all = [] {
    std::vector<std::u16string> p;
    std::u16string para = sentence + sentence + sentence + sentence;
    size_t total = 0;
    // The last paragraph may carry the total past 1 MiB by less than its own size; the byte rates
    // still count exactly 1 << 20 per pass.
    while (total < (size_t(1) << 20)) {
      p.push_back(para);
      total += utf8_size(para);
    }
    return p;
  }();
  return all;
}

void BM_analyse_and_shape_1mb(benchmark::State& state) {
  d2d::application app;
  tool::handle<d2d::run_style> style(new d2d::run_style());
  // The family list has no emoji font by name, so parts of the sentence depend on font fallback.
  style->font_family = tool::ustring(u"Segoe UI, sans-serif");
  style->font = app.create_font(app.resolve_font_family(style->font_family), 16, 400, false, 1);
  size_t glyphs = 0;
  for (auto _ : state) {
    for (const std::u16string& p : paragraphs()) {
      d2d::text_analysis a(app);
      a.append_run(tool::wchars(p.data(), p.size()), style);
      d2d::shaped_text out;
      a.analyze(out);
      glyphs += size_t(out.glyphs.length());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) << 20);
  // glyphs adds up over the iterations, so it is divided to report one pass.
  state.counters["glyphs"] = double(glyphs) / double(state.iterations());
}
BENCHMARK(BM_analyse_and_shape_1mb)->Unit(benchmark::kMillisecond);

void BM_uniscribe_analyse_and_shape_1mb(benchmark::State& state) {
  ULONG_PTR token = 0;
  GdiplusStartupInput input;
  if (GdiplusStartup(&token, &input, nullptr) != Ok) {
    state.SkipWithError("GDI+ does not start");
    return;
  }
  {
    // The enclosing block ends before the shutdown calls, so the style and the font it holds are
    // released while GDI+ is still running.
    tool::handle<html::tflow::analysis_style> style(new html::tflow::analysis_style());
    style->font_family = tool::ustring(u"Segoe UI, sans-serif");
    style->font = gdi::fonts().create_font(gdi::fonts().resolve_font_family(style->font_family), 16, 400, false, 1);
    size_t glyphs = 0;
    for (auto _ : state) {
      for (const std::u16string& p : paragraphs()) {
        gdi::text_analysis a(gdi::fonts());
        a.append_run(tool::wchars(p.data(), p.size()), style);
        html::tflow::shaped_text out;
        a.analyze(out);
        glyphs += size_t(out.glyphs.length());
      }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) << 20);
    state.counters["glyphs"] = double(glyphs) / double(state.iterations());
  }
  // The store's fonts are dropped first, because GDI+ objects must not outlive GdiplusShutdown.
  gdi::fonts().drop_fonts();
  GdiplusShutdown(token);
}
BENCHMARK(BM_uniscribe_analyse_and_shape_1mb)->Unit(benchmark::kMillisecond);

void BM_harfbuzz_directly_1mb(benchmark::State& state) {
  d2d::application app;
  tool::handle<gool::font> font = app.create_font(tool::ustring(u"Segoe UI"), 16, 400, false, 1);
  sys::dwrite::face_data* face = font ? sys::dwrite::face_of(font->dwrite_face()) : nullptr;
  if (!face || !face->hb) {
    state.SkipWithError("no face");
    return;
  }
  hb_buffer_t* buf = hb_buffer_create();
  size_t glyphs = 0;
  for (auto _ : state) {
    for (const std::u16string& p : paragraphs()) {
      // One buffer serves all paragraphs. The reset clears its text and its segment properties, so
      // both have to be set again before each shaping.
      hb_buffer_reset(buf);
      hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(p.data()), int(p.size()), 0, int(p.size()));
      // Takes script and direction from the first character with a definite script. Here that is
      // the "H" of "Hello", so the whole paragraph, including its Arabic and Hebrew, is shaped as
      // one left-to-right Latin run.
      hb_buffer_guess_segment_properties(buf);
      hb_shape(face->hb, buf, nullptr, 0);
      glyphs += hb_buffer_get_length(buf);
    }
  }
  hb_buffer_destroy(buf);
  state.SetBytesProcessed(int64_t(state.iterations()) << 20);
  state.counters["glyphs"] = double(glyphs) / double(state.iterations());
}
BENCHMARK(BM_harfbuzz_directly_1mb)->Unit(benchmark::kMillisecond);

}  // namespace
