// Id lookups of a document (its id cache, checked on every hit) against an uncached subtree walk
// and a plain std::unordered_map, and the once-only propagation of a style reset through a wide
// and a narrow element.
#include <benchmark/benchmark.h>
#include <string>
#include <unordered_map>
#include <vector>
#include "base/string.h"
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/name_tables.h"
#include "dom/tag_table.h"

namespace {

// Holds one document tree together with two indexes over it: the ids in creation order and a plain
// map from id to element. The three lookup benchmarks share a single instance and cycle through
// the same ids, so they differ only in how the element is found. The map stores raw pointers,
// which stay valid because the document kept beside it owns the elements. The style reset
// benchmark builds a small tree of its own instead.
struct sample {
  tool::handle<html::document> doc;
  std::vector<tool::ustring> ids;
  std::unordered_map<std::u16string, html::element*> plain;
};

// 20 sections of 10 groups of 10 items, every element with an id.
sample& shared_sample() {
  // Built on the first call and then shared, so later benchmarks don't pay for it. The tree has 20
  // + 200 + 2,000 = 2,220 elements below the document.
  static sample s = [] {
    html::build_name_tables(true);
    sample out;
    out.doc = new html::document(tool::chars("http://example.com/"), html::TAG_HTML);
    // Creates an element, records its id in both indexes and returns a raw pointer. The pointer
    // outlives the local handle because the parent's child list holds its own. The id is set
    // before the element joins the tree.
    auto add = [&out](html::element* parent, const std::u16string& id) {
      tool::handle<html::element> e(new html::element(html::TAG_DIV));
      e->attributes.set(html::ATTR_ID, tool::ustring(tool::wchars(id.data(), id.size())));
      parent->append_child(e, nullptr);
      out.ids.emplace_back(tool::wchars(id.data(), id.size()));
      out.plain[id] = e;
      return e.ptr();
    };
    // Adds a kind letter and an index letter to the parent's id, which keeps ids unique: section 0
    // is "sa", its group 1 is "sagb" and item 2 of that is "sagbic". An index above 25 would run
    // past 'z'.
    auto name = [](std::u16string base, char16_t kind, int n) {
      base.push_back(kind);
      base.push_back(char16_t(u'a' + n));
      return base;
    };
    for (int a = 0; a < 20; ++a) {
      std::u16string sa = name(std::u16string(), u's', a);
      html::element* section = add(out.doc, sa);
      for (int b = 0; b < 10; ++b) {
        std::u16string sb = name(sa, u'g', b);
        html::element* group = add(section, sb);
        for (int c = 0; c < 10; ++c) add(group, name(sb, u'i', c));
      }
    }
    return out;
  }();
  return s;
}

void BM_document_find_by_id(benchmark::State& state) {
  sample& s = shared_sample();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.doc->find_by_id(s.ids[i]()));
    if (++i == s.ids.size()) i = 0;
  }
}

void BM_subtree_walk_find_by_id(benchmark::State& state) {
  sample& s = shared_sample();
  size_t i = 0;
  for (auto _ : state) {
    // The qualified name calls the element version directly and so bypasses the document's own
    // find_by_id with its cache.
    benchmark::DoNotOptimize(s.doc->html::element::find_by_id(s.ids[i](), false, true));
    if (++i == s.ids.size()) i = 0;
  }
}

void BM_unordered_map_find(benchmark::State& state) {
  sample& s = shared_sample();
  // Keys are converted to std::u16string before timing, so the loop measures the map alone.
  std::vector<std::u16string> keys;
  for (const tool::ustring& id : s.ids) keys.emplace_back(id.chars(), id.length());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.plain.find(keys[i]));
    if (++i == keys.size()) i = 0;
  }
}

void BM_reset_style_propagation(benchmark::State& state) {
  html::build_name_tables(true);
  tool::handle<html::element> root(new html::element(html::TAG_DIV));
  for (int i = 0; i < state.range(0); ++i)
    root->append_child(tool::handle<html::element>(new html::element(html::TAG_SPAN)), nullptr);
  // Nothing restores the tree between iterations, so from the second one on the reset meets
  // elements that were already reset.
  for (auto _ : state) root->reset_style(nullptr, false);
  // Counts the children only, not the root.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_document_find_by_id);
BENCHMARK(BM_subtree_walk_find_by_id);
BENCHMARK(BM_unordered_map_find);
BENCHMARK(BM_reset_style_propagation)->Arg(4)->Arg(64);
