// Applying a span across 10,000 paragraphs, undoing it and redoing it, through the rich-text
// editor's operations on a document without layout. The peer is headless Chromium's
// execCommand("bold") over the same content (bench/editing_peer.html).
#include <benchmark/benchmark.h>
#include <string>
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/tag_table.h"
#include "editing/range_ops.h"
#include "editing/richtext_ctl.h"

namespace {

using html::bookmark;
using namespace html::behavior;

struct bold_fixture {
  tool::handle<html::document> doc;
  tool::handle<richtext_ctl> editor;

  explicit bold_fixture(int paragraphs) {
    html::tag::register_builtin_tags();
    html::intern_attribute_names();
    std::string bytes = "\xEF\xBB\xBF<html><body>";
    for (int i = 0; i < paragraphs; ++i) bytes += "<p>Paragraph " + std::to_string(i) + " of the document.</p>";
    bytes += "</body></html>";
    doc = new html::document(tool::chars("file:///bench.html"), html::TAG_HTML);
    html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), doc->document_url());
    html::parse_html(nullptr, in, doc, doc.ptr());
    editor = new richtext_ctl();
    editor->attach(nullptr, doc->body());
  }
  ~bold_fixture() { editor->detach(nullptr, doc->body()); }
  void select_all() {
    html::element* body = doc->body();
    editor->set_selection(nullptr, last_text_position(body), first_text_position(body));
  }
};

void BM_ApplyBoldAcrossParagraphs(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    bold_fixture f(int(state.range(0)));
    f.select_all();
    state.ResumeTiming();
    benchmark::DoNotOptimize(f.editor->apply_span(nullptr, html::TAG_B, html::attribute_list()));
    state.PauseTiming();
  }
}

void BM_UndoBoldAcrossParagraphs(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    bold_fixture f(int(state.range(0)));
    f.select_all();
    f.editor->apply_span(nullptr, html::TAG_B, html::attribute_list());
    state.ResumeTiming();
    benchmark::DoNotOptimize(f.editor->undo(nullptr));
    state.PauseTiming();
  }
}

void BM_RedoBoldAcrossParagraphs(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    bold_fixture f(int(state.range(0)));
    f.select_all();
    f.editor->apply_span(nullptr, html::TAG_B, html::attribute_list());
    f.editor->undo(nullptr);
    state.ResumeTiming();
    benchmark::DoNotOptimize(f.editor->redo(nullptr));
    state.PauseTiming();
  }
}

}  // namespace

BENCHMARK(BM_ApplyBoldAcrossParagraphs)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UndoBoldAcrossParagraphs)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RedoBoldAcrossParagraphs)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
