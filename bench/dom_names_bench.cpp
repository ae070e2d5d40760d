// Name lookups of the document registries against std::unordered_map over the same names: tags
// (a hash probe of the lower-cased name, under the global lock) and style properties (an unlocked
// tree walk).
#include <benchmark/benchmark.h>
#include <string>
#include <unordered_map>
#include <vector>
#include "dom/css_property.h"
#include "dom/name_tables.h"
#include "dom/tag_table.h"

namespace {

// Collects names from the tag and property registries by walking their ids, then times looking
// those same names up again. A std::unordered_map over the same list gives the figure to compare
// with. Both collectors build the name tables first, since the names are read from them. All
// conversion to the string type a lookup takes happens before the timed loop, which then cycles
// through the names one per iteration.
std::vector<std::string> tag_names() {
  html::build_name_tables(true);
  std::vector<std::string> out;
  // Ids run from 1 to TAG_TOTAL - 1; id 0 is left out.
  for (int id = 1; id < int(html::TAG_TOTAL); ++id) out.emplace_back(html::tag::name_chars(id));
  return out;
}

std::vector<std::string> property_names() {
  html::build_name_tables(true);
  std::vector<std::string> out;
  // The bound is written out as a number, so only ids 0 to 248 are covered, and it has to be kept
  // in step with the property table.
  for (int id = 0; id < 249; ++id) {
    tool::string n = html::css_property::name(id);
    out.emplace_back(n.c_str(), n.length());
  }
  return out;
}

void BM_tag_symbol(benchmark::State& state) {
  // The names are turned into tool::string up front, so the loop doesn't pay for creating them.
  std::vector<tool::string> names;
  for (const std::string& n : tag_names()) names.emplace_back(n.c_str());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(html::tag::symbol(names[i], false));
    if (++i == names.size()) i = 0;
  }
}

void BM_property_lookup(benchmark::State& state) {
  std::vector<std::string> names = property_names();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(html::css_property::lookup(tool::chars(names[i].c_str(), names[i].size())));
    if (++i == names.size()) i = 0;
  }
}

// Shared by the tag and property variants. The list is bound by reference to the caller's
// temporary, which lives until this call returns.
void unordered_map_lookup(benchmark::State& state, const std::vector<std::string>& names) {
  std::unordered_map<std::string, int> m;
  for (size_t k = 0; k < names.size(); ++k) m[names[k]] = int(k);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.find(names[i]));
    if (++i == names.size()) i = 0;
  }
}

void BM_unordered_map_tags(benchmark::State& state) { unordered_map_lookup(state, tag_names()); }
void BM_unordered_map_properties(benchmark::State& state) { unordered_map_lookup(state, property_names()); }

}  // namespace

BENCHMARK(BM_tag_symbol);
BENCHMARK(BM_unordered_map_tags);
BENCHMARK(BM_property_lookup);
BENCHMARK(BM_unordered_map_properties);
