// The generational fallback cache (see fallback_cache.h).
#include "backends/direct2d/fallback_cache.h"

#include <functional>
#include <string_view>

namespace d2d {

namespace {

// Folds one more value into a running hash. The result depends on the order, so swapping the
// family list and the locale gives a different hash in general.
size_t mix(size_t h, size_t v) { return h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2)); }

}  // namespace

// Copies the strings and the base font's fields, so a stored key depends neither on the caller's
// strings nor on the font staying alive.
fallback_cache::key fallback_cache::make_key(const tool::ustring& family_list, const gool::font& base,
                                             const tool::ustring& locale, int script_class,
                                             uint32_t code_point) {
  key k;
  k.family_list.assign(family_list.c_str(), family_list.length());
  k.locale.assign(locale.c_str(), locale.length());
  k.code_point = code_point;
  k.script_class = script_class;
  k.size = base.size;
  k.weight = base.weight;
  k.design_metrics = base.design_metrics;
  k.italic = base.italic;
  return k;
}

size_t fallback_cache::key_hash::operator()(const key& k) const {
  size_t h = std::hash<std::u16string_view>()(k.family_list);
  h = mix(h, std::hash<std::u16string_view>()(k.locale));
  h = mix(h, k.code_point);
  h = mix(h, size_t(uint32_t(k.script_class)));
  h = mix(h, std::hash<float>()(k.size));
  // The slant takes the lowest bit under the weight: 700 italic gives 1401, 700 upright 1400.
  h = mix(h, size_t(uint32_t(k.weight)) << 1 | (k.italic ? 1 : 0));
  return mix(h, size_t(uint32_t(k.design_metrics)));
}

bool fallback_cache::find(const key& k, answer& out) {
  std::lock_guard<std::mutex> g(lock_);
  if (auto it = young_.find(k); it != young_.end()) {
    out = it->second;
    return true;
  }
  auto it = old_.find(k);
  if (it == old_.end()) return false;
  out = it->second;
  // With a full young generation of 2048, a hit in the old one leaves 2048 old entries and 1
  // young. The rest of the previous old generation is dropped.
  if (young_.size() >= generation_size_) {
    old_ = std::move(young_);
    young_ = map();
    young_.emplace(k, out);  // `it` died with the old generation; the copy in `out` lives on
    return true;
  }
  young_.emplace(k, out);
  // Erased so that size() does not count the moved entry twice.
  old_.erase(it);
  return true;
}

void fallback_cache::store(const key& k, const answer& a, uint64_t generation) {
  std::lock_guard<std::mutex> g(lock_);
  // The caller reads generation() before working out its answer. If it read 3 and a clear() made
  // it 4 meanwhile, the answer is discarded.
  if (generation != generation_) return;
  if (young_.size() >= generation_size_) {
    old_ = std::move(young_);
    // A moved-from map has no guaranteed contents, so a fresh one is assigned before inserting.
    young_ = map();
  }
  young_.insert_or_assign(k, a);
}

void fallback_cache::clear() {
  std::lock_guard<std::mutex> g(lock_);
  young_.clear();
  old_.clear();
  // Raised under the same lock that empties the maps, so store() cannot see one change without the
  // other.
  ++generation_;
}

uint64_t fallback_cache::generation() const {
  std::lock_guard<std::mutex> g(lock_);
  return generation_;
}

size_t fallback_cache::size() const {
  std::lock_guard<std::mutex> g(lock_);
  return young_.size() + old_.size();
}

}  // namespace d2d
