// B-tree indexes: typed keys mapped to stored objects, unique or not, in page objects that are
// copied on write like everything else. Pages come in two layouts: fixed-size keys (scalar) and
// variable-length keys (string and bytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/format.h"

namespace storage {

class dbObjectStore;

// A tree deeper than this is taken for a damaged file (a sound tree of 4 GiB stays far below).
inline constexpr uint32_t btree_max_height = 64;

// Read access to one page in either layout. Internal pages with n keys have n + 1 references.
class btree_page {
 public:
  btree_page(const uint8_t* page, int key_type)
      : p_(page), type_(key_type), k_(key_size(key_type)) {}
  uint32_t count() const { return load32(p_); }
  // Whether the counts and key places stay inside the page (for an internal page when `internal`).
  bool sound(bool internal) const;
  uint32_t ref(uint32_t i) const {
    return k_ ? load32(p_ + 4 * (1023 - i)) : load32(p_ + 8 + 8 * i);
  }
  const uint8_t* key(uint32_t i) const { return k_ ? p_ + 8 + i * uint32_t(k_) : p_ + 8 + load16(p_ + 8 + 8 * i + 6); }
  uint32_t key_length(uint32_t i) const { return k_ ? uint32_t(k_) : load16(p_ + 8 + 8 * i + 4); }
  // The first item whose key is >= key (or > key when `after`), in [0, count()].
  uint32_t lower_bound(const uint8_t* key, uint32_t length, bool after = false) const;

 private:
  const uint8_t* p_;
  int type_;
  int k_;
};

// Three-way comparison of two keys of one type.
int compare_keys(int key_type, const uint8_t* a, uint32_t a_length, const uint8_t* b, uint32_t b_length);

// A range cursor over one index; holds its own copies of the bounds and a stack that grows with
// the tree.
struct dbCursor {
  dbObjectStore* store = nullptr;
  uint32_t height = 0;
  int key_type = 0;
  std::string lower, upper;
  bool has_lower = false, has_upper = false;
  bool lower_inclusive = true, upper_inclusive = true, ascending = true;
  struct level {
    uint32_t page, position;
  };
  std::vector<level> stack;  // root first; empty when exhausted
  uint32_t leaf_count = 0;
  uint64_t leaves_left = 0;  // a bound on the leaves a walk may visit, against looping pages
};

// The index operations; each takes the store's lock and turns engine errors into its failure value.
uint32_t db_create_index(dbObjectStore* store, int key_type, bool unique);
bool db_index_insert(dbObjectStore* store, uint32_t index, const void* key, int key_type, uint32_t length,
                     uint32_t object, bool replace);
bool db_index_remove(dbObjectStore* store, uint32_t index, const void* key, int key_type, uint32_t length,
                     uint32_t object);
// Ids of the entries within [lower, upper] (both inclusive; a null bound is open) in key order; -1
// on failure.
int64_t db_index_find(dbObjectStore* store, uint32_t index, int key_type, const void* lower, uint32_t lower_length,
                      std::vector<uint32_t>& result, const void* upper, uint32_t upper_length);
bool db_index_unique(dbObjectStore* store, uint32_t index);
int db_index_type(dbObjectStore* store, uint32_t index);
bool db_index_clear(dbObjectStore* store, uint32_t index);
dbCursor* db_select(dbObjectStore* store, uint32_t index, int key_type, const void* lower, uint32_t lower_length,
                    bool lower_inclusive, const void* upper, uint32_t upper_length, bool upper_inclusive,
                    bool ascending);
uint32_t db_cursor_next(dbCursor* cursor);
void db_cursor_free(dbCursor* cursor);

// For checkers and tests: reads the index header {root, height, key type, unique}.
bool db_index_header(dbObjectStore* store, uint32_t index, index_header& out);

}  // namespace storage
