// Ordered {symbol, value} entries with a cached hash: a computed style's custom properties and
// variables. Changes through set and merge keep one entry per symbol.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/value.h"

namespace html {

struct symbol_value {
  uint32_t symbol = 0;
  tool::value value;
};

class symbol_value_list {
 public:
  int length() const { return entries_.length(); }
  bool is_empty() const { return entries_.length() == 0; }
  const symbol_value& operator[](int i) const { return entries_[i]; }

  // Index of the symbol's entry; -1 when absent.
  int index_of(uint32_t symbol) const;
  // The value under the symbol; undefined when absent.
  tool::value get(uint32_t symbol) const;
  // Replaces the value under the symbol or appends an entry. False (nothing changes, the cached hash
  // stays) when the stored value is already equal.
  bool set(uint32_t symbol, const tool::value& v);
  // Entries of the source from the last to the first: a symbol already here takes the source's
  // value, others are appended.
  void merge(const symbol_value_list& source);
  // Resizes to n entries; new entries are undefined, dropped ones release their values.
  void resize(int n);
  void clear() {
    entries_.clear();
    hash_ = 0;
  }

  // Forgets the cached hash (after changes made from outside, such as copying).
  void forget_hash() { hash_ = 0; }
  // The cached hash; 0 until hash() computes it.
  uint32_t cached_hash() const { return hash_; }
  uint32_t hash() const;
  // Same entries in the same order (cached hashes compared first when both are known).
  friend bool operator==(const symbol_value_list& a, const symbol_value_list& b);

 private:
  tool::array<symbol_value> entries_;
  mutable uint32_t hash_ = 0;
};

// Symbols 0xFFFFFFFE and 0xFFFFFFFF count as 0 when compared.
constexpr uint32_t fold_symbol(uint32_t s) { return s >= 0xFFFFFFFEu ? 0 : s; }

}  // namespace html
