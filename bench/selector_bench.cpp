// Selector parsing over a large generated style sheet, and matching many selectors against a large
// element tree.
#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>
#include "base/symbol_table.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/element.h"
#include "dom/name_tables.h"
#include "dom/tag_table.h"
#include "style/selectors/selector.h"
#include "style/selectors/selector_match.h"
#include "style/syntax/css_tokenizer.h"

namespace {

// Measures the selector engine in three steps: splitting selectors into tokens, parsing them into
// a list, and testing parsed selectors against elements. Seeded generators build the input, so
// each run sees the same sheet, tree and selectors. The sheet and the match selectors come from
// random_selector, and the tree draws on the same class and id values, which is what lets
// selectors find elements. The name tables are built before input is made. Generation happens
// outside the timed loops.
const char* const tags[] = {"div",     "ul",     "li",    "p",     "a",  "span",
                            "section", "button", "input", "table", "td", "img"};
const char* const classes[] = {"item", "menu", "active", "card",     "header", "footer", "title", "icon",
                               "row",  "col",  "note",   "selected", "nav",    "list",   "big",   "small"};
const char* const states[] = {":hover",      ":focus",           ":checked",      ":disabled", ":first-child",
                              ":last-child", ":nth-child(2n+1)", ":not(.hidden)", ":expanded", ":current"};

// Builds one compound from a roll of ten: 0 to 3 give a tag alone, 4 and 5 a tag with a class, 6
// to 9 a class alone, so the text always has a tag or class to start with. The tag must come
// first, because a type selector cannot follow the other parts. Id, attribute and state are then
// added independently, with odds of 1 in 8, 1 in 6 and 1 in 4.
std::string random_compound(std::mt19937& rng) {
  std::string s;
  int shape = int(rng() % 10);
  if (shape < 6) s += tags[rng() % std::size(tags)];
  if (shape >= 4 || s.empty()) s += std::string(".") + classes[rng() % std::size(classes)];
  if (rng() % 8 == 0) s += "#id" + std::to_string(rng() % 500);
  if (rng() % 6 == 0) s += "[data-k=\"v" + std::to_string(rng() % 20) + "\"]";
  if (rng() % 4 == 0) s += states[rng() % std::size(states)];
  return s;
}

std::string random_selector(std::mt19937& rng) {
  // The descendant combinator fills three of the six slots, so it is picked about half the time.
  static const char* const combinators[] = {" ", " ", " ", " > ", " + ", " ~ "};
  int compounds = 1 + int(rng() % 4);
  std::string s = random_compound(rng);
  for (int i = 1; i < compounds; ++i) {
    s += combinators[rng() % std::size(combinators)];
    s += random_compound(rng);
  }
  return s;
}

// A sheet of realistic rules: one to three selectors each, a few declarations, comments now and then.
tool::ustring make_sheet(int rules) {
  // The fixed seed gives the token and parse benchmarks identical text. Reducing raw generator
  // output with % keeps the sequence the same across standard libraries, which the distribution
  // classes do not promise.
  std::mt19937 rng(7);
  std::string css;
  for (int r = 0; r < rules; ++r) {
    if (r % 50 == 0) css += "/* section " + std::to_string(r / 50) + " */\n";
    int group = 1 + int(rng() % 3);
    for (int i = 0; i < group; ++i) {
      if (i) css += ",\n";
      css += random_selector(rng);
    }
    css += " {\n  color: #336;\n  margin: 4px 8px;\n  border: 1px solid rgba(0,0,0,0.2);\n}\n";
  }
  return tool::utf8_to_ustring(tool::chars(css.data(), css.size()));
}

void ensure_tables() {
  // The static's initializer runs the build once per process, however many benchmarks call this.
  static bool once = (html::build_name_tables(true), true);
  (void)once;
}

// Walks the sheet rule by rule, reading the selectors with either the parser or the bare tokenizer
// and then skipping the declarations. The result is a number of selectors in the first mode and of
// tokens in the second, so the two are not comparable with each other.
int count_selectors(const tool::ustring& sheet, bool parse) {
  html::css_tokenizer t(sheet(), tool::string("bench.css"), 1);
  html::selector_list list;
  int count = 0;
  for (;;) {
    // Every rule ends in a newline, so space is skipped before the end test; otherwise the last
    // newline would start one more pass.
    t.skip_space();
    if (t.src.pos >= t.src.end) break;
    if (parse) {
      // A failed parse ends the walk, which shows up as a lower selector counter.
      if (!html::parse_selectors(t, list, html::selector_origin::style_sheet)) break;
      count += list.length();
    } else {
      // The first argument is true for a rule's first token only. The brace and the end token stop
      // the loop uncounted, and testing for the end keeps a rule without a brace from looping on.
      for (int c = t.next_selector_token(true, false); c != '{' && c != html::css_tokenizer::tk_end;
           c = t.next_selector_token(false, false))
        ++count;
    }
    // The generated declarations hold no inner braces, so the first closing brace ends the rule.
    t.scan_until(u"}");
  }
  return count;
}

void BM_TokenizeSelectors(benchmark::State& state) {
  ensure_tables();
  tool::ustring sheet = make_sheet(int(state.range(0)));
  int tokens = 0;
  for (auto _ : state) benchmark::DoNotOptimize(tokens = count_selectors(sheet, false));
  state.counters["tokens"] = tokens;
  // Throughput is counted in UTF-16 bytes, two per code unit, because that is the form the
  // tokenizer reads.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sheet.length() * sizeof(char16_t)));
}
BENCHMARK(BM_TokenizeSelectors)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ParseSelectors(benchmark::State& state) {
  ensure_tables();
  tool::ustring sheet = make_sheet(int(state.range(0)));
  int selectors = 0;
  for (auto _ : state) benchmark::DoNotOptimize(selectors = count_selectors(sheet, true));
  state.counters["selectors"] = selectors;
  // kIsRate divides by elapsed time, so the value handed in has to be the total over the
  // iterations and not one pass.
  state.counters["selectors/s"] =
      benchmark::Counter(double(selectors) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sheet.length() * sizeof(char16_t)));
}
BENCHMARK(BM_ParseSelectors)->Arg(5000)->Unit(benchmark::kMillisecond);

// A bare root that reports itself as the document, so a tree can be matched without loading a
// page.
class bench_document : public html::element {
 public:
  bench_document() : html::element(html::TAG_HTML) {}
  bool is_document() const override { return true; }
  html::element* get_document() const override { return const_cast<bench_document*>(this); }
};

// About `count` elements: sections of lists, paragraphs with links and spans, tables.
tool::handle<html::element> make_tree(int count) {
  std::mt19937 rng(11);
  tool::handle<html::element> doc(new bench_document());
  int made = 0;
  // Returns a raw pointer although its own handle ends here: the parent's reference keeps the
  // element alive, so the pointer is good while the tree is.
  auto add = [&](html::element* parent, const char* tag) {
    tool::handle<html::element> e(new html::element(uint32_t(html::tag::symbol(tool::string(tag), true))));
    if (rng() % 3 == 0) {
      std::string cls = classes[rng() % std::size(classes)];
      cls += ' ';
      cls += classes[rng() % std::size(classes)];
      e->attributes.set(html::ATTR_CLASS, tool::utf8_to_ustring(tool::chars(cls.c_str())));
    }
    // Ids come from the same 500 values as in random_compound and may repeat within the tree. No
    // data-k attribute is set, so compounds testing it find nothing.
    if (rng() % 20 == 0) {
      std::string id = "id" + std::to_string(rng() % 500);
      e->attributes.set(html::ATTR_ID, tool::utf8_to_ustring(tool::chars(id.c_str())));
    }
    if (rng() % 10 == 0) e->state |= html::state_bits::HOVER;
    parent->append_child(e, nullptr);
    ++made;
    return e.ptr();
  };
  html::element* body = add(doc, "body");
  // The target is tested between sections only, and each round adds 48 elements: 19 for the
  // section, div and list, 16 for the paragraphs and 13 for the table. With the body, a count of
  // 10000 gives 1 + 209 * 48 = 10033.
  while (made < count) {
    html::element* section = add(body, "section");
    html::element* div = add(section, "div");
    html::element* ul = add(div, "ul");
    for (int i = 0; i < 8; ++i) add(add(ul, "li"), "a");
    for (int i = 0; i < 4; ++i) {
      html::element* p = add(div, "p");
      add(p, "span");
      add(add(p, "a"), "img");
    }
    html::element* table = add(section, "table");
    for (int i = 0; i < 6; ++i) add(add(table, "td"), "button");
  }
  return doc;
}

// Appends the descendants in document order, leaving out e itself. The pointers are borrowed, so
// the tree must outlive the vector.
void collect(html::element* e, std::vector<html::element*>& out) {
  for (html::element* c = e->first_element_child(); c; c = c->next_element_sibling()) {
    out.push_back(c);
    collect(c, out);
  }
}

void BM_MatchSelectors(benchmark::State& state) {
  ensure_tables();
  tool::handle<html::element> doc = make_tree(int(state.range(0)));
  std::vector<html::element*> elements;
  collect(doc, elements);
  std::mt19937 rng(3);
  std::string group;
  for (int i = 0; i < state.range(1); ++i) {
    if (i) group += ',';
    group += random_selector(rng);
  }
  tool::ustring text = tool::utf8_to_ustring(tool::chars(group.data(), group.size()));
  html::css_tokenizer t(text(), tool::string(), 1);
  html::selector_list selectors;
  html::parse_selectors(t, selectors, html::selector_origin::style_sheet);
  int64_t matched = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter reports the matches of one pass.
    matched = 0;
    // Every selector is tried on every element without an index: 10033 elements and 1000 selectors
    // make about ten million tests per pass.
    for (html::element* e : elements)
      for (const tool::handle<html::style_def>& s : selectors) matched += html::match_rule(s, e, doc, false);
    benchmark::DoNotOptimize(matched);
  }
  state.counters["elements"] = double(elements.size());
  state.counters["selectors"] = selectors.length();
  state.counters["matches"] = double(matched);
  state.counters["tests/s"] =
      benchmark::Counter(double(elements.size()) * double(selectors.length()) * double(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MatchSelectors)->Args({10000, 1000})->Unit(benchmark::kMillisecond);

}  // namespace
