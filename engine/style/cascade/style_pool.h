// The pool in which a style bag interns computed styles: equal records are stored once and shared
// by every element that computes them. Records no holder uses any more are dropped by a sweep that
// runs at most once per 101 additions, and only when something can be freed; a sweep compacts the
// items, so indexes may change.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "style/cascade/style.h"

namespace html {

class style_pool {
 public:
  static constexpr unsigned default_buckets = 128;
  static constexpr int sweep_interval = 100;

  explicit style_pool(unsigned buckets = default_buckets);
  style_pool(const style_pool&) = delete;
  style_pool& operator=(const style_pool&) = delete;
  ~style_pool();

  // The index of a pooled record equal to the given one, adding a copy when there is none. The
  // given record is only read (its hash is cached in it).
  int intern(const style& record);
  // The pooled record at the index; a shared null handle out of range.
  const tool::handle<style>& item(int index) const;

  int size() const { return items_.length(); }
  void clear();

 private:
  struct slot {
    uint32_t hash;
    uint32_t index;
  };
  void sweep();

  unsigned bucket_count_;
  tool::array<slot>* buckets_;
  tool::array<tool::handle<style>> items_;
  int additions_ = 0;
};

}  // namespace html
