/*
 * Splits a length over segments: fixed ones keep their base size, and flexible ones share the rest
 * by weight, held between base and maximum. add() fills the segments and the running totals,
 * distribute() writes the values, and value_at() reads them back in the order of adding.
 * distribute() uses up weights as it goes, so a list is filled afresh before another total is
 * shared.
 */
#include "layout/flex_list.h"
#include <algorithm>
#include <vector>
#include "layout/layout_style.h"

namespace html {

namespace {

// The lower bound stays two above INT32_MIN, so that a sum cannot turn into one of the two
// markers, undefined or defined zero.
int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN + 2, INT32_MAX)); }

}  // namespace

flex_list::flex_list(int32_t capacity) {
  if (capacity > 0) segments.reserve(capacity);
}

void flex_list::add(int32_t base, const int32_t& max, int32_t weight) {
  segment s;
  s.base_size = base;
  s.weight = std::max(weight, 0);
  s.max_size = max;
  // A maximum below the base is raised to the base, so freezing at the limit cannot cut under it:
  // base 30 with maximum 20 is kept as 30.
  if (max != UNDEF) {
    int32_t m = max == DEFINED_ZERO ? 0 : max;
    if (m < base) s.max_size = base;
  }
  s.value = base;
  segments.push_back(s);
  total_weight = clamp32(int64_t(total_weight) + s.weight);
  total_base = clamp32(int64_t(total_base) + base);
  int32_t contribution;
  if (s.max_size == UNDEF)
    contribution = s.weight ? 32000 : base;
  else
    contribution = s.max_size == DEFINED_ZERO ? 0 : s.max_size;
  total_max = clamp32(int64_t(total_max) + contribution);
}

int32_t flex_list::distribute(int32_t total, bool weight_floor) {
  free_space = total;
  if (total_weight <= 0 || total == 0) {
    free_space = clamp32(int64_t(total) - total_base);
    return total_base;
  }
  bool floored = false;
  // With one segment of weight 500 and 200 to share, the floor gives it 200 * 500 / 1000 = 100 and
  // leaves 100 free.
  if (weight_floor && total_weight < 1000) {
    total_weight = 1000;
    floored = true;
  }
  std::vector<segment*> flexible;
  for (segment& s : segments) {
    s.value = s.base_size;
    if (s.weight <= 0)
      free_space = clamp32(int64_t(free_space) - s.base_size);
    else
      flexible.push_back(&s);
  }
  bool all_equal = std::all_of(flexible.begin(), flexible.end(),
                               [&](const segment* s) { return s->weight == flexible.front()->weight; });
  if (!all_equal)
    std::stable_sort(flexible.begin(), flexible.end(),
                     [](const segment* a, const segment* b) { return a->weight > b->weight; });

  // Segments freeze from the front of the list in most sweeps: each sweep starts past the frozen
  // ones there, so that a list of many items that all stop at a limit is shared in linear time.
  size_t first_live = 0;
  // A sweep freezes at most one segment, then the rest is shared again without it. For 100 between
  // two equal weights, the first limited to 20, one sweep freezes 20 and the next gives the other
  // 80.
  for (size_t sweep = 0; sweep < flexible.size() && total_weight > 0; ++sweep) {
    int64_t f = free_space, e = total_weight;
    bool frozen = false;
    while (first_live < flexible.size() && flexible[first_live]->weight == 0) ++first_live;
    for (size_t i = first_live; i < flexible.size(); ++i) {
      segment* s = flexible[i];
      int32_t g = s->weight;
      if (!g) continue;
      // Shares are formed in 64 bits: pixel totals times weights overflow 32 bits at large sizes.
      int64_t l = e > 0 ? f * g / e : 0;
      s->value = clamp32(l);
      if (s->max_size != UNDEF) {
        int32_t m = s->max_size == DEFINED_ZERO ? 0 : s->max_size;
        if (l >= m) {
          s->value = m;
          free_space = clamp32(int64_t(free_space) - m);
          total_weight -= g;
          s->weight = 0;
          frozen = true;
          break;
        }
      }
      if (l <= s->base_size) {
        s->value = s->base_size;
        free_space = clamp32(int64_t(free_space) - s->base_size);
        total_weight -= g;
        s->weight = 0;
        frozen = true;
        break;
      }
      // Taking each share out of the remainder absorbs the rounding: 100 over three equal weights
      // gives 33, 33 and 34.
      f -= l;
      e -= g;
    }
    if (!frozen) {
      free_space = clamp32(f);
      total_weight = int32_t(e);
      break;
    }
    (void)floored;
  }
  return clamp32(int64_t(total) - free_space);
}

int32_t flex_list::value_at(int32_t i) const {
  if (i < 0 || size_t(i) >= segments.size()) return 0;
  return segments[i].value;
}

}  // namespace html
