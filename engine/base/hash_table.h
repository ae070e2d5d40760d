// tool::hash_table: keys mapped to dense indexes into a value array. The bucket count is fixed at
// construction and the table never rehashes, so the index handed out for a key stays valid for
// the table's life.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/hash.h"

namespace tool {

template <typename K, typename V>
class hash_table {
 public:
  explicit hash_table(unsigned buckets = 32)
      : bucket_count_(buckets ? buckets : 1), buckets_(new array<slot>[bucket_count_]) {}
  hash_table(const hash_table&) = delete;
  hash_table& operator=(const hash_table&) = delete;
  virtual ~hash_table() { delete[] buckets_; }

  unsigned bucket_count() const { return bucket_count_; }
  int size() const { return values_.length(); }
  bool is_empty() const { return values_.length() == 0; }

  // Index of the key's value; when absent and `add` is set, an empty value is appended and its
  // index returned, otherwise -1.
  int get_index(const K& key, bool add) {
    uint32_t h = hash_value(key);
    array<slot>& bucket = buckets_[h % bucket_count_];
    for (const slot& s : bucket)
      if (s.hash == h && s.key == key) return int(s.index);
    if (!add) return -1;
    int index = values_.length();
    if (!values_.size(index + 1)) return -1;
    if (bucket.push(slot{h, key, uint32_t(index)}) < 0) {
      values_.size(index);
      return -1;
    }
    return index;
  }
  int index_of(const K& key) const {
    uint32_t h = hash_value(key);
    for (const slot& s : buckets_[h % bucket_count_])
      if (s.hash == h && s.key == key) return int(s.index);
    return -1;
  }
  bool exists(const K& key) const { return index_of(key) >= 0; }
  bool find(const K& key, V& out) const {
    int i = index_of(key);
    if (i < 0) return false;
    out = values_[i];
    return true;
  }
  // The key's value, added empty when new (`added` tells which). The values live in one array:
  // the reference is valid until the next key is added.
  V& get_or_add(const K& key, bool* added = nullptr) {
    int before = values_.length();
    int i = get_index(key, true);
    if (added) *added = i >= before;
    return values_[i];
  }

  // Value i; out of range: the shared default (reads) or a scratch item (writes).
  V& operator[](int index) { return values_[index]; }
  const V& operator[](int index) const { return values_[index]; }
  slice<V> values() const { return values_(); }

  // Offers each (key, value) to fn in index order, that is in the order the keys were added.
  template <typename F>
  void each(const F& fn) const {
    array<const K*> keys;
    keys.size(values_.length());
    for (unsigned b = 0; b < bucket_count_; ++b)
      for (const slot& s : buckets_[b]) keys[int(s.index)] = &s.key;
    for (int i = 0, n = values_.length(); i < n; ++i)
      if (keys[i]) fn(*keys[i], values_[i]);
  }

  // Empties every bucket and releases every value.
  void clear() {
    for (unsigned b = 0; b < bucket_count_; ++b) buckets_[b].clear();
    values_.clear();
  }

 private:
  struct slot {
    uint32_t hash;
    K key;
    uint32_t index;
  };

  unsigned bucket_count_;
  array<slot>* buckets_;
  array<V> values_;
};

}  // namespace tool
