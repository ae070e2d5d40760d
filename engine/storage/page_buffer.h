// The page pool: 1024 page frames over the database file, found by position through a hash
// table, reused least recently released first. Changed frames stay until a flush writes them in
// position order (or a frame is taken for another page). Handles give the store pointers to
// records, with a heap copy for a record that crosses a page boundary.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/db_file.h"

namespace storage {

class dbObjectStore;

class dbPageBuffer {
 public:
  static constexpr int frame_count = 1024;

  dbPageBuffer() = default;
  ~dbPageBuffer() { close(); }
  dbPageBuffer(const dbPageBuffer&) = delete;
  dbPageBuffer& operator=(const dbPageBuffer&) = delete;

  // False when the frame memory cannot be had. Errors later go to the store's raise_error.
  bool open(dbFile* file, uint32_t file_end, dbObjectStore* store);
  bool is_open() const { return memory_ != nullptr; }
  // A pinned pointer to the page at `position` (a multiple of 4096); release it when done.
  uint8_t* get(uint32_t position, bool for_write);
  void release(const void* pointer);
  // Writes every changed frame in position order, then flushes the file.
  void flush();
  void copy(uint32_t destination, uint32_t source, uint32_t length);
  void write(uint32_t position, const void* data, uint32_t length);
  void read(uint32_t position, void* data, uint32_t length);
  // Frees the tables and the frames; unflushed changes are dropped.
  void close();

 private:
  struct frame {
    int32_t next = 0, prev = 0;  // the unpinned list, frame 0 its head
    int32_t hash_next = 0;
    int32_t pins = 0;
    uint32_t position = 0;
    int32_t dirty_index = -1;
    int32_t flags = 0;  // bit 0 changed, bit 1 being read
  };
  enum { changed = 1, being_read = 2 };

  uint8_t* data(int f) const { return memory_ + size_t(f - 1) * 4096; }
  void unlink(int f);
  void push_front(int f);
  void unhash(int f);
  void write_frame(int f);

  std::vector<frame> frames_;
  std::vector<int32_t> buckets_;
  uint32_t mask_ = 0;
  int32_t free_head_ = 0;
  int32_t used_ = 0;
  dbFile* file_ = nullptr;
  dbObjectStore* store_ = nullptr;
  uint8_t* memory_ = nullptr;
  uint64_t file_end_ = 0;
  std::vector<int32_t> dirty_;
  bool flushing_ = false;
};

// A read-only view of the record at a position: into the frame when the record lies in one page,
// else a heap copy. The record's length comes from its second word and must stay below `limit`.
class dbReadHandle {
 public:
  dbReadHandle() = default;
  ~dbReadHandle() { release(); }
  dbReadHandle(const dbReadHandle&) = delete;
  dbReadHandle& operator=(const dbReadHandle&) = delete;
  // `whole_page`: a page object of 4096 bytes without a record header.
  const uint8_t* open(dbPageBuffer* pool, uint32_t position, uint32_t limit, bool whole_page = false);
  const uint8_t* pointer() const { return pointer_; }
  uint32_t length() const { return length_; }
  void release();

 private:
  dbPageBuffer* pool_ = nullptr;
  const uint8_t* pointer_ = nullptr;
  bool pinned_ = false;
  std::vector<uint8_t> copy_;
  uint32_t length_ = 0;
};

// A writable view; a heap copy of a record that crosses pages is written back at release.
class dbWriteHandle {
 public:
  dbWriteHandle() = default;
  ~dbWriteHandle() {
    try {
      release();
    } catch (...) {  // the failure was reported; the transaction is lost either way
    }
  }
  dbWriteHandle(const dbWriteHandle&) = delete;
  dbWriteHandle& operator=(const dbWriteHandle&) = delete;
  uint8_t* open(dbPageBuffer* pool, uint32_t id, uint32_t position, uint32_t length);
  uint8_t* pointer() const { return pointer_; }
  void release();

 private:
  dbPageBuffer* pool_ = nullptr;
  uint8_t* pointer_ = nullptr;
  bool pinned_ = false;
  std::vector<uint8_t> copy_;
  uint32_t position_ = 0;
  uint32_t id_ = 0;
};

}  // namespace storage
