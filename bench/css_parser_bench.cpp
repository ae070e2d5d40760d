// The style-sheet parser over the master sheet repeated into about 100 KB, and the built-in
// archive's lookups by path.
#include <benchmark/benchmark.h>
#include <fstream>
#include <iterator>
#include <string>
#include "base/utf.h"
#include "dom/document.h"
#include "dom/name_tables.h"
#include "dom/tag_table.h"
#include "net/builtin_archive.h"
#include "style/sheets/css_parser.h"
#include "style/sheets/style_bag.h"

namespace {

// Times two separate things: parsing a long style sheet and finding one built-in resource by its
// path. The sheet is made of whole copies of the master sheet, added until it reaches 100,000
// bytes, so the master resource must not be empty. It is widened to UTF-16 once, before the timed
// loop.
tool::ustring sheet_text() {
  tool::bytes master = html::master_style_resource();
  std::string one(reinterpret_cast<const char*>(master.start), master.length), all;
  while (all.size() < 100000) all += one;
  return tool::utf8_to_ustring(tool::chars(all.data(), all.size()));
}

void parse_sheet(benchmark::State& state) {
  html::build_name_tables(true);
  tool::ustring text = sheet_text();
  for (auto _ : state) {
    // A new document and style bag for each iteration keep rules from piling up across parses;
    // creating them is part of the time.
    tool::handle<html::document> doc(new html::document(tool::chars("file:///b.html"), html::TAG_HTML));
    doc->style_store = new html::doc_style_bag();
    html::css_parser parser(tool::string("1"), text(), doc, tool::string("file:///b.css"), 1);
    parser.parse_style_sheet(tool::wchars(), false, nullptr);
    benchmark::DoNotOptimize(doc->style_store.ptr());
  }
  // The factor 2 turns UTF-16 code units into bytes.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.length()) * 2);
}
BENCHMARK(parse_sheet);

void archive_lookup(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(html::builtin_archive_resource(tool::wchars(u"./UX-Master.css")));
}
BENCHMARK(archive_lookup);

}  // namespace
