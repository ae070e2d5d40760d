// Applying a span across 10,000 paragraphs, undoing it and redoing it, through the rich-text
// editor's operations on a document without layout. The peer is headless Chromium's
// execCommand("bold") over the same content (bench/editing_peer.html).
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>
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

// The documents are made before the timed loop (one per iteration) and dropped after it, so the
// figures hold the operation alone. `stage` 0 applies, 1 undoes, 2 redoes.
void run_bold_stage(benchmark::State& state, int stage) {
  std::vector<std::unique_ptr<bold_fixture>> docs;
  for (int64_t i = 0; i < state.max_iterations; ++i) {
    auto f = std::make_unique<bold_fixture>(int(state.range(0)));
    f->select_all();
    if (stage >= 1) f->editor->apply_span(nullptr, html::TAG_B, html::attribute_list());
    if (stage >= 2) f->editor->undo(nullptr);
    docs.push_back(std::move(f));
  }
  size_t next = 0;
  for (auto _ : state) {
    bold_fixture& f = *docs[next++];
    if (stage == 0)
      benchmark::DoNotOptimize(f.editor->apply_span(nullptr, html::TAG_B, html::attribute_list()));
    else if (stage == 1)
      benchmark::DoNotOptimize(f.editor->undo(nullptr));
    else
      benchmark::DoNotOptimize(f.editor->redo(nullptr));
  }
}

void BM_ApplyBoldAcrossParagraphs(benchmark::State& state) { run_bold_stage(state, 0); }
void BM_UndoBoldAcrossParagraphs(benchmark::State& state) { run_bold_stage(state, 1); }
void BM_RedoBoldAcrossParagraphs(benchmark::State& state) { run_bold_stage(state, 2); }

}  // namespace

BENCHMARK(BM_ApplyBoldAcrossParagraphs)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UndoBoldAcrossParagraphs)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RedoBoldAcrossParagraphs)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
