// The cascade end to end: computed styles for every element of a 10,000-element document under a
// 2,000-rule sheet (tag, class, id, descendant and child selectors with a few declarations each),
// with the master sheet and tag defaults. There is no peer in-process; the figure is a baseline.
#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include "base/utf.h"
#include "dom/document.h"
#include "dom/tag_table.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "net/builtin_archive.h"
#include "style/sheets/document_sheets.h"
#include "style/sheets/element_cascade.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/style_engine.h"
#include "style/values/property_values.h"

namespace {

// Generates a style sheet and a page from seeded random numbers, parses them once, and then times
// ensure_child_styles over the whole document. The markup carries the sheet in its own style
// element, which add_style_elements picks up after the parse. Each iteration first clears every
// element's styles with the timer paused, so the timed call has to compute them all again. The
// names in these arrays are shared by the sheet and the markup, which is what lets the rules match
// elements.
const char* const tags[] = {"div", "p", "span", "ul", "li", "a", "section", "em"};
const char* const decls[] = {
    "color: #336699",         "margin: 2px 4px",   "padding: 1px",          "width: 50%",
    "display: block",         "font-weight: bold", "border: 1px solid red", "text-align: right",
    "background-color: #eee", "line-height: 1.4"};

// Cycles through five selector shapes by i % 5, so 2,000 rules give 400 of each. The constant seed
// makes repeated runs of one build work on the same sheet.
std::string make_sheet(int rules) {
  std::mt19937 rng(11);
  std::string css;
  for (int i = 0; i < rules; ++i) {
    switch (i % 5) {
      case 0:
        css += std::string(tags[rng() % 8]) + ".c" + std::to_string(rng() % 400);
        break;
      case 1:
        css += ".c" + std::to_string(rng() % 400) + " " + tags[rng() % 8];
        break;
      case 2:
        // About one id in ten drawn here matches nothing, because make_markup gives its outer
        // sections no id and so skips e0, e10, e20 and so on.
        css += "#e" + std::to_string(rng() % 10000);
        break;
      case 3:
        css += std::string(tags[rng() % 8]) + " > .c" + std::to_string(rng() % 400);
        break;
      default:
        css += ".c" + std::to_string(rng() % 400) + ".c" + std::to_string(rng() % 400);
        break;
    }
    css += " { ";
    // The three declarations are drawn independently, so a rule may set the same property twice.
    for (int d = 0; d < 3; ++d) css += std::string(decls[rng() % 10]) + "; ";
    css += "}\n";
  }
  return css;
}

// Nested sections of 10 children, 10,000 elements in all.
std::string make_markup(int elements) {
  std::mt19937 rng(5);
  std::string body;
  int made = 0;
  // Each pass adds one outer section and up to nine children. The section counts as an element
  // too, so 10,000 elements come out as 1,000 sibling sections.
  while (made < elements) {
    body += "<section class=c" + std::to_string(rng() % 400) + ">";
    ++made;
    // Both the child index and the total are checked, so a count that isn't a multiple of ten ends
    // in a shorter section instead of overshooting.
    for (int i = 0; i < 9 && made < elements; ++i, ++made) {
      const char* t = tags[rng() % 8];
      body += std::string("<") + t + " id=e" + std::to_string(made) + " class=\"c" +
              std::to_string(rng() % 400) + " c" + std::to_string(rng() % 400) + "\">x</" + t + ">";
    }
    body += "</section>";
  }
  return "<html><head><style>" + make_sheet(2000) + "</style></head><body>" + body + "</body></html>";
}

// Puts the shared null style back on an element and, by recursion, on every element below it.
// Nodes that aren't elements, such as text, are skipped.
void clear_styles(html::element* e) {
  e->computed_style = html::null_style();
  e->used_style = html::null_style();
  for (const tool::handle<html::node>& n : e->children)
    if (html::element* c = html::as_element(n)) clear_styles(c);
}

void BM_CascadeDocument(benchmark::State& state) {
  html::install_builtin_archive();
  html::install_style();
  std::string markup = make_markup(10000);
  tool::handle<html::document> doc(new html::document(tool::chars("file:///bench.html"), html::TAG_HTML));
  doc->style_store = new html::doc_style_bag();
  html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(markup.data()), markup.size()),
                   doc->document_url());
  html::parse_html(nullptr, in, doc, doc.ptr());
  // This has to follow the parse, since the style element isn't in the tree before it.
  html::add_style_elements(doc);
  for (auto _ : state) {
    // Clearing walks the whole tree, so it is kept out of the measured time.
    state.PauseTiming();
    clear_styles(doc);
    state.ResumeTiming();
    html::ensure_child_styles(doc, nullptr, doc);
  }
  // The 10000 repeats the argument given to make_markup and must change with it. The html, head,
  // style and body elements aren't counted.
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CascadeDocument)->Unit(benchmark::kMillisecond);

}  // namespace
