// Interning pools: equal items are stored once and referred to by their index, which never
// changes while the pool lives. tool::pool holds plain items (strings, values); tool::handle_pool
// holds handles of shared objects.
//
// Lookups and insertions do not lock: callers that share a pool between threads serialise them
// with a lock of their own. The pool's own lock is taken only by its destruction.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/hash.h"
#include "base/resource.h"
#include "base/scope.h"

namespace tool {

template <typename T, typename Traits = pool_traits<T>>
class pool {
 public:
  static constexpr unsigned default_buckets = 36;

  explicit pool(unsigned buckets = default_buckets)
      : bucket_count_(buckets ? buckets : 1), buckets_(new array<slot>[bucket_count_]) {}
  pool(const pool&) = delete;
  pool& operator=(const pool&) = delete;
  virtual ~pool() {
    {
      critical_section::guard g(lock_);
      for (unsigned b = 0; b < bucket_count_; ++b) buckets_[b].clear();
      items_.clear();
      delete[] buckets_;
      buckets_ = nullptr;
    }
  }

  // Index of the item; when absent and `add` is set, a shared copy is stored and its new index
  // returned, otherwise -1.
  int string_hash_table_find(const T& item, bool add) {
    uint32_t h = Traits::hash(item);
    array<slot>& bucket = buckets_[h % bucket_count_];
    for (const slot& s : bucket)
      if (s.hash == h && Traits::equal(items_[int(s.index)], item)) return int(s.index);
    if (!add) return -1;
    int index = items_.push(item);
    if (index < 0) return -1;
    if (bucket.push(slot{h, uint32_t(index)}) < 0) {
      items_.pop();
      return -1;
    }
    return index;
  }
  int intern(const T& item) { return string_hash_table_find(item, true); }
  int index_of(const T& item) { return string_hash_table_find(item, false); }

  int size() const { return items_.length(); }
  unsigned bucket_count() const { return bucket_count_; }
  // Drops every item; indexes handed out before are void.
  void clear() {
    for (unsigned b = 0; b < bucket_count_; ++b) buckets_[b].clear();
    items_.clear();
  }
  // Item i; out of range: the shared default item.
  const T& operator[](int index) const { return items_[index]; }
  slice<T> items() const { return items_(); }

 private:
  struct slot {
    uint32_t hash;
    uint32_t index;
  };

  unsigned bucket_count_;
  array<slot>* buckets_;
  array<T> items_;
  critical_section lock_;
};

// Shared objects intern by their own hash and equality: hash_value(const T&) and ==.
template <typename T>
struct handle_pool_traits {
  static uint32_t hash(const handle<T>& h) { return h ? hash_value(*h) : 0; }
  static bool equal(const handle<T>& a, const handle<T>& b) {
    return a.ptr() == b.ptr() || (a && b && *a == *b);
  }
};

template <typename T, typename Traits = handle_pool_traits<T>>
class handle_pool : public pool<handle<T>, Traits> {
 public:
  using pool<handle<T>, Traits>::pool;
  // The pooled object equal to the given one (the given one itself when new); null on failure.
  handle<T> intern_object(T* object) {
    int i = this->intern(handle<T>(object));
    return i < 0 ? handle<T>() : (*this)[i];
  }
};

}  // namespace tool
