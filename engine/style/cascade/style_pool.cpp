/*
 * Stores equal styles once: intern searches one bucket by hash, confirms with a full comparison,
 * and otherwise adds a copy. Items hold the records while buckets hold only hashes and indexes
 * into items, so both must be emptied or rebuilt together.
 */
#include "style/cascade/style_pool.h"

namespace html {

// At least one bucket is kept, because the hash is taken modulo the count.
style_pool::style_pool(unsigned buckets)
    : bucket_count_(buckets ? buckets : 1), buckets_(new tool::array<slot>[bucket_count_]) {}

style_pool::~style_pool() {
  clear();
  delete[] buckets_;
}

void style_pool::clear() {
  for (unsigned b = 0; b < bucket_count_; ++b) buckets_[b].clear();
  items_.clear();
  additions_ = 0;
}

const tool::handle<style>& style_pool::item(int index) const {
  static const tool::handle<style> none;
  return index >= 0 && index < items_.length() ? items_[index] : none;
}

int style_pool::intern(const style& record) {
  uint32_t h = record.hash();
  tool::array<slot>* bucket = &buckets_[h % bucket_count_];
  for (const slot& s : *bucket)
    if (s.hash == h && items_[int(s.index)]->equal(record)) return int(s.index);
  // Sweeping comes before the push, so the new index is taken from the compacted items.
  if (++additions_ > sweep_interval) {
    additions_ = 0;
    sweep();
  }
  tool::handle<style> copy = new style(record);
  copy->hash_cache = h;
  int index = items_.push(copy);
  bucket->push(slot{h, uint32_t(index)});
  return index;
}

// Only the pool holds a record whose count is 1.
void style_pool::sweep() {
  bool any_unused = false;
  for (const tool::handle<style>& s : items_)
    if (s->get_ref_count() == 1) {
      any_unused = true;
      break;
    }
  if (!any_unused) return;
  for (unsigned b = 0; b < bucket_count_; ++b) buckets_[b].clear();
  // Moving leaves the reference counts as they are; extra handles would lift unused records above
  // 1 and keep them.
  tool::array<tool::handle<style>> old = std::move(items_);
  items_ = tool::array<tool::handle<style>>();
  for (const tool::handle<style>& s : old) {
    if (s->get_ref_count() == 1) continue;
    uint32_t h = s->hash();
    int index = items_.push(s);
    buckets_[h % bucket_count_].push(slot{h, uint32_t(index)});
  }
}

}  // namespace html
