// Dictionary lookup of existing keys against std::unordered_map, for 3, 6 and 1000 keys.
#include <benchmark/benchmark.h>
#include <string>
#include <unordered_map>
#include <vector>
#include "base/dictionary.h"
#include "base/string.h"
#include "base/value.h"

namespace {

// Fills a tool::dictionary and a std::unordered_map with the same keys, then times finding keys
// that are known to be present. Each benchmark keeps its probe keys in a vector beside the
// container and steps through them in insertion order, one lookup per iteration. Text keys come
// from this function, which widens ASCII names such as "property-12", and integer keys are
// multiples of 7. Filling is done before the timed loop.
std::u16string key_text(int i) {
  std::string n = "property-" + std::to_string(i);
  return std::u16string(n.begin(), n.end());
}

void BM_dictionary_ustring_lookup(benchmark::State& state) {
  int n = int(state.range(0));
  tool::dictionary<tool::ustring, int> d;
  std::vector<tool::ustring> keys;
  for (int i = 0; i < n; ++i) {
    std::u16string k = key_text(i);
    keys.emplace_back(tool::wchars(k.data(), k.size()));  // separate blocks from the stored keys
    d[tool::ustring(tool::wchars(k.data(), k.size()))] = i;
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.index_of(keys[i]));
    // Wrapping by comparison keeps a division out of the timed loop.
    if (++i == keys.size()) i = 0;
  }
}

void BM_unordered_map_u16string_lookup(benchmark::State& state) {
  int n = int(state.range(0));
  std::unordered_map<std::u16string, int> m;
  std::vector<std::u16string> keys;
  for (int i = 0; i < n; ++i) {
    keys.push_back(key_text(i));
    // The key text is built a second time, so the stored key and the probe key are separate
    // strings and a hit has to compare characters.
    m[key_text(i)] = i;
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.find(keys[i]));
    if (++i == keys.size()) i = 0;
  }
}

void BM_dictionary_int_value_lookup(benchmark::State& state) {
  int n = int(state.range(0));
  tool::dictionary<tool::value, tool::value> d;
  std::vector<tool::value> keys;
  for (int i = 0; i < n; ++i) {
    // With three keys these are 0, 7 and 14. Keys and results are both wrapped in tool::value
    // here, while the unordered_map counterpart uses bare ints.
    keys.emplace_back(i * 7);
    d[tool::value(i * 7)] = tool::value(i);
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.index_of(keys[i]));
    if (++i == keys.size()) i = 0;
  }
}

void BM_unordered_map_int_lookup(benchmark::State& state) {
  int n = int(state.range(0));
  std::unordered_map<int, int> m;
  std::vector<int> keys;
  for (int i = 0; i < n; ++i) {
    keys.push_back(i * 7);
    m[i * 7] = i;
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.find(keys[i]));
    if (++i == keys.size()) i = 0;
  }
}

}  // namespace

BENCHMARK(BM_dictionary_ustring_lookup)->Arg(3)->Arg(6)->Arg(1000);
BENCHMARK(BM_unordered_map_u16string_lookup)->Arg(3)->Arg(6)->Arg(1000);
BENCHMARK(BM_dictionary_int_value_lookup)->Arg(3)->Arg(6)->Arg(1000);
BENCHMARK(BM_unordered_map_int_lookup)->Arg(3)->Arg(6)->Arg(1000);
