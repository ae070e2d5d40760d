// Interning computed styles: 100,000 working records of which 1,000 are distinct, as elements of a
// large document produce them, looked up in one style pool. The baseline keeps the same records in
// a std::unordered_set keyed by the record's hash and equality.
#include <benchmark/benchmark.h>
#include <unordered_set>
#include <vector>
#include "style/cascade/style_pool.h"

namespace {

constexpr int total = 100000;
constexpr int distinct = 1000;

// The n-th kind of record: a handful of fields set, as a small rule set gives them.
void fill(html::style& s, int n) {
  s.rect_style::display = 3;
  s.color = uint64_t(n % 37);
  s.font_size = html::length_triple::make(12 + n % 5, tool::px);
  s.width = html::length_triple::make(n / 37, tool::px);
  s.padding[0] = html::length_triple::make(n % 3, tool::px);
  s.font_family = tool::ustring(u"Segoe UI");
  s.white_space = n % 2;
}

void BM_StylePoolIntern(benchmark::State& state) {
  for (auto _ : state) {
    html::style_pool pool;
    std::vector<tool::handle<html::style>> held;  // the elements that use the records
    held.reserve(total);
    for (int i = 0; i < total; ++i) {
      html::style working;
      fill(working, (i * 7919) % distinct);
      held.push_back(pool.item(pool.intern(working)));
    }
    if (pool.size() != distinct) state.SkipWithError("wrong number of records");
    benchmark::DoNotOptimize(held.data());
  }
  state.SetItemsProcessed(state.iterations() * total);
}
BENCHMARK(BM_StylePoolIntern)->Unit(benchmark::kMillisecond);

struct record_hash {
  size_t operator()(const tool::handle<html::style>& s) const { return s->hash(); }
};
struct record_equal {
  bool operator()(const tool::handle<html::style>& a, const tool::handle<html::style>& b) const {
    return a->equal(*b);
  }
};

void BM_UnorderedSetIntern(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_set<tool::handle<html::style>, record_hash, record_equal> set;
    std::vector<tool::handle<html::style>> held;
    held.reserve(total);
    for (int i = 0; i < total; ++i) {
      tool::handle<html::style> working = new html::style();
      fill(*working, (i * 7919) % distinct);
      held.push_back(*set.insert(working).first);
    }
    if (int(set.size()) != distinct) state.SkipWithError("wrong number of records");
    benchmark::DoNotOptimize(held.data());
  }
  state.SetItemsProcessed(state.iterations() * total);
}
BENCHMARK(BM_UnorderedSetIntern)->Unit(benchmark::kMillisecond);

}  // namespace
