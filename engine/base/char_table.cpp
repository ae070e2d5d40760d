/*
 * Answers which classes a code point belongs to, what its upper and lower case are, and which
 * script group it falls in, by binary search in sorted tables. Class queries go through one
 * process-wide cache, guarded by a lock, that condenses the range lists into a pair of bit masks
 * per code point. Case and script queries search their tables directly. ASCII takes shortcuts:
 * arithmetic for case, and a class table built at compile time.
 */
#include "base/char_table.h"

#include <algorithm>
#include "base/array.h"
#include "base/scope.h"

namespace tool::char_table {

namespace {

// Both ends belong to the range. The search needs lists in ascending order without overlaps.
struct code_range {
  uint32_t first, last;
};
struct range_list {
  const code_range* ranges;
  size_t count;
};
// {key, second, third}: upper letters {upper, lower, title}, lower letters {lower, upper, title},
// title letters {title, upper, lower}.
struct case_triple {
  uint32_t key, second, third;
};

#include "base/unicode_tables.inc"

// Finds the first range that ends at or after cp; cp is in the list only if that range also starts
// at or before it.
bool in_ranges(const range_list& list, uint32_t cp) {
  const code_range* end = list.ranges + list.count;
  const code_range* r =
      std::lower_bound(list.ranges, end, cp, [](const code_range& x, uint32_t c) { return x.last < c; });
  return r != end && r->first <= cp;
}

// Null when cp has no entry, which the case functions take as no match in this table.
template <size_t N>
const case_triple* find_triple(const case_triple (&table)[N], uint32_t cp) {
  const case_triple* r =
      std::lower_bound(table, table + N, cp, [](const case_triple& t, uint32_t c) { return t.key < c; });
  return r != table + N && r->key == cp ? r : nullptr;
}

// One bit per class: class n below 32 is bit n of first_mask, later ones are bit n - 32 of
// second_mask, so class 40 is bit 8 there.
struct char_table_rec {
  uint32_t first_mask, second_mask;
};

char_table_rec compute_masks(uint32_t cp) {
  char_table_rec rec{0, 0};
  for (unsigned n = 0; n < CLASS_COUNT; ++n) {
    if (!in_ranges(class_ranges[n], cp)) continue;
    if (n < 32)
      rec.first_mask |= uint32_t(1) << n;
    else
      rec.second_mask |= uint32_t(1) << (n - 32);
  }
  return rec;
}

// Masks are computed once per character: the lookup over 51 range lists is far dearer than a
// hashed probe. Bounded by the code space (at most 0x110000 entries).
class class_cache {
  static constexpr uint32_t bucket_count = 8037;
  // Refers to its record by index, which stays valid when recs_ grows.
  struct entry {
    uint32_t hash, cp, index;
  };
  critical_section lock_;
  array<entry> buckets_[bucket_count];
  array<char_table_rec> recs_;

  static uint32_t hash(uint32_t k) {
    k += ~(k << 16);
    k ^= k >> 5;
    k += k << 3;
    k ^= k >> 13;
    k += ~(k << 9);
    k ^= k >> 17;
    return k;
  }

 public:
  static class_cache& instance() {
    static class_cache* cache = new class_cache;  // never destroyed: static destructors may still ask
    return *cache;
  }

  char_table_rec get(uint32_t cp) {
    uint32_t h = hash(cp);
    // Held during the computation too, so two threads asking for the same new character cannot
    // both add it.
    critical_section::guard g(lock_);
    array<entry>& bucket = buckets_[h % bucket_count];
    for (const entry& e : bucket)
      if (e.hash == h && e.cp == cp) return recs_[int(e.index)];
    char_table_rec rec = compute_masks(cp);
    int index = recs_.push(rec);
    // If the record could not be stored, the caller still gets its masks and the next query
    // computes them again.
    if (index >= 0) bucket.push(entry{h, cp, uint32_t(index)});
    return rec;
  }
};

struct script_range {
  uint32_t first, last;
  int group;
};
// Must stay ascending and free of overlaps for the binary search in script_group.
const script_range script_ranges[] = {
    {0x0400, 0x04FF, SCRIPT_CYRILLIC}, {0x0590, 0x05FF, SCRIPT_HEBREW},    {0x0600, 0x06FF, SCRIPT_ARABIC},
    {0x1100, 0x11FF, SCRIPT_KOREAN},   {0x25FB, 0x25FE, SCRIPT_SYMBOLS},   {0x2600, 0x27EF, SCRIPT_SYMBOLS},
    {0x2B00, 0x2BFF, SCRIPT_SYMBOLS},  {0x3040, 0x30FF, SCRIPT_KANA},      {0x3130, 0x318F, SCRIPT_KOREAN},
    {0x31F0, 0x31FF, SCRIPT_KANA},     {0x3200, 0x32FF, SCRIPT_KOREAN},    {0x3400, 0x4DBF, SCRIPT_HAN},
    {0x4E00, 0x9FFF, SCRIPT_HAN},      {0xA960, 0xA97F, SCRIPT_KOREAN},    {0xAC00, 0xD7AF, SCRIPT_KOREAN},
    {0xD7B0, 0xD7FF, SCRIPT_KOREAN},   {0xF900, 0xFAFF, SCRIPT_HAN},       {0xFF00, 0xFF64, SCRIPT_HAN},
    {0xFF65, 0xFF9F, SCRIPT_KANA},     {0xFFA0, 0xFFDC, SCRIPT_KOREAN},    {0xFFE0, 0xFFEE, SCRIPT_HAN},
    {0x1B000, 0x1B001, SCRIPT_KANA},   {0x1F000, 0x1FFFF, SCRIPT_SYMBOLS}, {0x20000, 0x2A6DF, SCRIPT_HAN},
    {0x2F800, 0x2FA1F, SCRIPT_HAN},
};

}  // namespace

// One shared bit in either mask is enough. Empty masks answer false without taking the lock.
bool is_class(uint32_t cp, uint32_t first_mask, uint32_t second_mask) {
  if (first_mask == 0 && second_mask == 0) return false;
  char_table_rec rec = class_cache::instance().get(cp);
  return (rec.first_mask & first_mask) != 0 || (rec.second_mask & second_mask) != 0;
}

uint32_t to_lower(uint32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
  if (const case_triple* t = find_triple(upper_letters, cp)) return t->second;
  // In a title letter's triple the lower form is third, not second: U+01C5 becomes U+01C6.
  if (const case_triple* t = find_triple(title_letters, cp)) return t->third;
  return cp;
}

uint32_t to_upper(uint32_t cp) {
  if (cp < 0x80) return cp >= 'a' && cp <= 'z' ? cp - 32 : cp;
  if (const case_triple* t = find_triple(lower_letters, cp)) return t->second;
  // Here second is the upper form, as it is for lower letters.
  if (const case_triple* t = find_triple(title_letters, cp)) return t->second;
  return cp;
}

// 0x3042 lies in 0x3040 to 0x30FF and gives SCRIPT_KANA. For 0x3105 the search stops at the range
// starting at 0x3130, which begins too late, so the answer is SCRIPT_OTHER.
int script_group(uint32_t cp) {
  const script_range* end = std::end(script_ranges);
  const script_range* r = std::lower_bound(std::begin(script_ranges), end, cp,
                                           [](const script_range& x, uint32_t c) { return x.last < c; });
  return r != end && r->first <= cp ? r->group : SCRIPT_OTHER;
}

namespace detail {
namespace {
// Bits combine: 'B' gets c_alpha and c_xdigit, '7' gets c_digit and c_xdigit, 'g' only c_alpha.
constexpr class_table make_ascii_classes() {
  class_table t{};
  for (unsigned c = 0; c < 128; ++c) {
    uint8_t k = 0;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) k |= c_alpha;
    if (c >= '0' && c <= '9') k |= c_digit | c_xdigit;
    if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) k |= c_xdigit;
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) k |= c_space;
    t.v[c] = k;
  }
  return t;
}
}  // namespace
// constinit guarantees the table is filled before any static constructor runs, so those may use
// it.
constinit const class_table ascii_classes = make_ascii_classes();
}  // namespace detail

}  // namespace tool::char_table
