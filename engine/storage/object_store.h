// One open database: the file and its page pool, the header with the committed and the working
// root, class descriptors and the current transaction. Every change goes to a copy; a commit
// writes the working root and switches the header's current root, so a crash at any moment leaves
// the last commit readable.
//
// Operations span object_store.cpp (open, ids, copy on write, commit, close), allocator.cpp
// (space allocation and garbage collection) and btree.cpp (indexes).
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "storage/db_file.h"
#include "storage/format.h"
#include "storage/page_buffer.h"
#include "sys/kernel/sync.h"

namespace storage {

// Thrown inside the engine; every entry point catches it and answers its failure value.
struct dbException {
  std::string message;
  int code;
};

struct dbDescriptor {
  uint32_t id = 0;
  std::string record;  // the whole descriptor record
  std::string content;  // class name and field names, each zero-terminated
  std::string class_name;
  std::vector<std::string> fields;
};

// Places in a commit where a test may stop the process (see set_commit_hook).
enum commit_step { commit_before_header = 4, commit_before_flush = 5, commit_before_switch = 6 };

class dbObjectStore {
 public:
  using error_handler = std::function<void(int code, const char* message)>;

  explicit dbObjectStore(bool writable);
  ~dbObjectStore();
  dbObjectStore(const dbObjectStore&) = delete;
  dbObjectStore& operator=(const dbObjectStore&) = delete;

  bool open(const char* path);
  bool close();  // commits first; false when a write failed
  void commit();
  bool opened() const { return opened_; }
  bool writable() const { return writable_; }

  void set_error_handler(error_handler handler) { handler_ = std::move(handler); }
  void set_initial_index_capacity(uint32_t entries) { initial_index_capacity_ = entries; }
  // Called at the numbered commit steps (before each runs); crash tests stop the process there.
  void set_commit_hook(std::function<void(int step)> hook) { commit_hook_ = std::move(hook); }

  // Ids and objects (working state).
  uint32_t new_id();
  void free_id(uint32_t id);
  uint32_t get_entry(uint32_t id);
  void set_entry(uint32_t id, uint32_t entry);
  uint32_t committed_entry(uint32_t id);
  // Opens `handle` on the record (or page) of id in the working index; raises on a bad entry.
  const uint8_t* get_object(dbReadHandle& handle, uint32_t id);
  const uint8_t* get_page(dbReadHandle& handle, uint32_t id);
  uint8_t* get_object_for_update(dbWriteHandle& handle, uint32_t id);
  uint8_t* get_page_for_update(dbWriteHandle& handle, uint32_t id);
  uint32_t create_object(const void* record, uint32_t size);
  // Writes a whole record under id (made by an object writer), copying on write as needed.
  void store_record(uint32_t id, std::string& body, const std::string& descriptor_content);
  uint32_t new_page();
  void free_page_object(uint32_t id);
  void set_root_object(uint32_t id);
  uint32_t root_object() const { return working().root_object; }
  const dbDescriptor* descriptor(uint32_t id) const;

  void mark_modified();
  void extend(uint32_t end);
  [[noreturn]] void raise_error(int code, const char* message);
  void report(int code, const char* message);

  // Space (allocator.cpp).
  uint32_t allocate(uint32_t size, uint32_t copy_from = 0);
  void free_space(uint32_t position, uint32_t size);
  void prepare_free(uint32_t position, uint32_t size);
  void collect_garbage();
  bool collected() const { return collected_; }

  // Indexes (btree.cpp) use these for the tree walks of the collection.
  void clear_index_tree(uint32_t index_id);
  void drop_index(uint32_t index_id);

  // State for tools and tests.
  const root_record& working() const { return header_->root[1 - committed_root_]; }
  const root_record& committed() const { return header_->root[committed_root_]; }
  root_record& working() { return header_->root[1 - committed_root_]; }
  const file_header& header() const { return *header_; }
  uint32_t working_used() const { return working_used_; }
  uint32_t committed_used() const { return committed_used_; }
  dbPageBuffer& pool() { return pool_; }
  CRITICAL_SECTION& lock() { return lock_; }
  bool bitmap_bit(uint32_t quantum_index, bool committed_state);

 private:
  friend class dbAllocator;
  void reset_transaction();
  bool fail_open(const char* message);
  bool create_file();
  void recover();
  void load_descriptors();
  void add_descriptor(uint32_t id, const uint8_t* record, uint32_t size, bool front);
  void write_header(int code, const char* message);
  void mark_index_page(uint32_t id) { dirty_index_pages_[id >> 10 >> 3] |= uint8_t(1u << ((id >> 10) & 7)); }
  bool index_page_dirty(uint32_t page) const { return dirty_index_pages_[page >> 3] & (1u << (page & 7)); }
  uint32_t record_size_at(uint32_t entry);
  void check_id(uint32_t id) const;
  void hook(int step) {
    if (commit_hook_) commit_hook_(step);
  }

  // Allocation (allocator.cpp).
  struct range_node {
    uint32_t position, size;
    range_node* next;
  };
  bool overlaps_in_progress(uint32_t position, uint32_t size) const;
  uint32_t take_range(uint32_t position, uint32_t need, uint32_t copy_from);
  void set_bits(uint32_t position, uint32_t need, bool value);
  uint32_t grow_bitmap(uint32_t need, uint32_t carry, uint32_t copy_from);
  void copy_into(uint32_t position, uint32_t need, uint32_t copy_from);
  void mark_value_refs(const uint8_t* at, const uint8_t* end, std::vector<uint32_t>& to_visit);
  void mark_tree(uint32_t page_id, uint32_t height, int key_type, std::vector<uint32_t>& to_visit,
                 std::vector<uint32_t>& seen_pages);

  bool writable_;
  uint32_t bitmap_growth_minimum_ = 524288;
  uint32_t initial_index_capacity_ = default_index_capacity;
  file_header* header_ = nullptr;  // page 0, page-aligned
  std::vector<uint8_t> dirty_index_pages_;
  bool modified_ = false;
  uint32_t committed_root_ = 0;
  struct cursor {
    uint32_t page_id, byte;
  } small_cursor_{3, 0}, page_cursor_{3, 0};
  range_node* in_progress_ = nullptr;
  std::vector<int32_t> hints_;
  uint32_t committed_used_ = 0, working_used_ = 0;
  std::vector<std::unique_ptr<dbDescriptor>> descriptors_;  // newest first
  std::unique_ptr<dbFile> file_;
  CRITICAL_SECTION lock_;
  dbPageBuffer pool_;
  bool opened_ = false;
  std::unordered_map<uint32_t, dbDescriptor*> by_id_;
  std::unordered_map<std::string, dbDescriptor*> by_content_;
  std::vector<uint32_t> visit_, visited_;  // collection marks, one bit per quantum
  bool collected_ = false;
  error_handler handler_;
  std::function<void(int)> commit_hook_;
};

// Holds the store's lock for a scope.
class store_lock {
 public:
  explicit store_lock(dbObjectStore* s) : s_(s) { EnterCriticalSection(&s_->lock()); }
  ~store_lock() { LeaveCriticalSection(&s_->lock()); }
  store_lock(const store_lock&) = delete;
  store_lock& operator=(const store_lock&) = delete;

 private:
  dbObjectStore* s_;
};

}  // namespace storage
