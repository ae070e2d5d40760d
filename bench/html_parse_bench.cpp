// Parsing a multi-megabyte HTML document into a tree, against gumbo on the same bytes, and the
// memory a parsed 16 MB page (and 1 MB of "<" characters) takes in each.
#include <benchmark/benchmark.h>
#include <string>
#include "peak_memory.h"
#include "base/debug_output.h"
#include "dom/element.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/name_tables.h"
#include "dom/tag_table.h"
#ifdef HALVIR_BENCH_GUMBO
#include <gumbo.h>
#endif

namespace {

// Megabytes of UTF-8 markup as a web page has it: nested sections and cards with attributes,
// paragraphs with inline markup and references, lists, tables, forms, comments, scripts, styles
// and a little non-ASCII text.
std::string make_page(size_t megabytes) {
  std::string s =
      "\xEF\xBB\xBF<!DOCTYPE html>\n<html lang=en><head><meta charset=utf-8><title>Benchmark</title>\n"
      "<style>div.card > p { margin: 0 } a:hover { color: red }</style>\n"
      "<script>function f(a, b) { return a < b && b > 0 ? a : b; }</script></head><body>\n"
      "<header class=top><nav><ul><li><a href=/>Home</a><li><a href=/about>About</a></ul></nav></header>\n";
  for (int i = 0; s.size() < megabytes * 1024 * 1024; ++i) {
    std::string n = std::to_string(i);
    if (i % 20 == 0) s += "<section id=s" + n + "><h1>Section " + n + "</h1>\n";
    s += "<div class=\"card item-" + n + "\" id=\"c" + n + "\" data-index=" + n + " title='Card " + n +
         "'>\n  <h2>Lorem ipsum " + n +
         "</h2>\n  <p>Lorem ipsum dolor sit amet, <em>consectetur</em> "
         "adipiscing elit &amp; sed do eiusmod tempor &copy; &#169; caf\xC3\xA9 na\xC3\xAFve. "
         "<b>Ut enim</b> ad minim <a href=\"/page/" +
         n +
         "?a=1&amp;b=2\">veniam</a>, quis nostrud.</p>\n"
         "  <p>Duis aute irure dolor in <span class=hl>reprehenderit</span> in voluptate<br>velit esse.\n";
    if (i % 4 == 0) s += "  <table class=grid><tr><th>A<th>B<tr><td>1<td>2<tr><td>3<td>4</table>\n";
    if (i % 5 == 0) s += "  <!-- card " + n + " ends here -->\n";
    if (i % 6 == 0) s += "  <ul><li>one<li>two <i>2</i><li>three</ul>\n";
    if (i % 7 == 0)
      s += "  <form action=/send><label>Name <input type=text name=n" + n +
           " value=\"x\"></label><input type=checkbox checked><button>Send</button></form>\n";
    s += "</div>\n";
    if (i % 20 == 19) s += "</section>\n";
  }
  return s + "<footer><p>&copy; 2024</p></footer></body></html>\n";
}

const std::string& sample_document() {
  static const std::string doc = make_page(4);
  return doc;
}

// The pages of the memory runs, made before any of them.
const std::string& large_page() {
  static const std::string doc = make_page(16);
  return doc;
}
const std::string& less_than_signs() {
  static const std::string doc(1024 * 1024, '<');
  return doc;
}

void halvir_memory(benchmark::State& state, const std::string& doc) {
  tool::set_debug_output(nullptr, nullptr);
  html::build_name_tables(true);
  tool::bytes bytes(reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
  bench_memory::report(state, [&](const std::function<void()>& measure_held) {
    html::istream in(bytes, tool::string("bench.htm"));
    tool::handle<html::element> root(new html::element(html::TAG_HTML));
    html::parse_result r = html::parse_html(nullptr, in, root, nullptr);
    measure_held();
    benchmark::DoNotOptimize(r.has_root);
  });
}
void BM_MemoryHalvirPage16MB(benchmark::State& state) { halvir_memory(state, large_page()); }
void BM_MemoryHalvirLessThanSigns1MB(benchmark::State& state) { halvir_memory(state, less_than_signs()); }
// The memory runs come first, before any parse has left freed memory in the process.
BENCHMARK(BM_MemoryHalvirPage16MB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryHalvirLessThanSigns1MB)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef HALVIR_BENCH_GUMBO
void gumbo_memory(benchmark::State& state, const std::string& doc) {
  bench_memory::report(state, [&](const std::function<void()>& measure_held) {
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, doc.data(), doc.size());
    measure_held();
    benchmark::DoNotOptimize(out->root);
    gumbo_destroy_output(&kGumboDefaultOptions, out);
  });
}
void BM_MemoryGumboPage16MB(benchmark::State& state) { gumbo_memory(state, large_page()); }
void BM_MemoryGumboLessThanSigns1MB(benchmark::State& state) { gumbo_memory(state, less_than_signs()); }
BENCHMARK(BM_MemoryGumboPage16MB)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryGumboLessThanSigns1MB)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

// Parses the markup into a fresh tree once per iteration.
void parse_each_iteration(benchmark::State& state, const std::string& doc) {
  html::build_name_tables(true);
  tool::bytes bytes(reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
  for (auto _ : state) {
    html::istream in(bytes, tool::string("bench.htm"));
    tool::handle<html::element> root(new html::element(html::TAG_HTML));
    html::parse_result r = html::parse_html(nullptr, in, root, nullptr);
    benchmark::DoNotOptimize(r.has_root);
  }
}

void BM_HalvirParse(benchmark::State& state) {
  // the page has misplaced items and cells; their warnings go nowhere, as gumbo's errors do
  tool::set_debug_output(nullptr, nullptr);
  parse_each_iteration(state, sample_document());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample_document().size()));
}
BENCHMARK(BM_HalvirParse)->Unit(benchmark::kMillisecond);

// One tag with n distinct attributes: the time should grow with n, not with its square.
void BM_HalvirManyAttributes(benchmark::State& state) {
  std::string doc = "<p";
  for (int64_t i = 0; i < state.range(0); ++i) doc += " a" + std::to_string(i) + "=1";
  parse_each_iteration(state, doc + ">x</p>");
}
BENCHMARK(BM_HalvirManyAttributes)->Arg(10000)->Arg(200000)->Unit(benchmark::kMillisecond);

#ifdef HALVIR_BENCH_GUMBO
void BM_GumboParse(benchmark::State& state) {
  const std::string& doc = sample_document();
  for (auto _ : state) {
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, doc.data(), doc.size());
    benchmark::DoNotOptimize(out->root);
    gumbo_destroy_output(&kGumboDefaultOptions, out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_GumboParse)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
