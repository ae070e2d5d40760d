// The file layer under a database: one file (dbFile), several files laid end to end (dbMultiFile)
// or several files striped in blocks (dbRaidFile), chosen by a segment list. Transfers are
// positioned and take no lock; the store above serialises them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sys/kernel/file.h"
#include "sys/kernel/sync.h"

namespace storage {

// Open flags: bit 0 read-only, bit 1 create afresh, bit 2 sequential scan, bit 3 unbuffered.
inline constexpr int file_read_only = 1;
inline constexpr int file_truncate = 2;
inline constexpr int file_sequential = 4;
inline constexpr int file_no_buffering = 8;

class dbFile {
 public:
  dbFile();
  virtual ~dbFile();
  dbFile(const dbFile&) = delete;
  dbFile& operator=(const dbFile&) = delete;

  // 0, -1 when fewer bytes went through (or the end of the file was reached), or the system error.
  virtual int write(uint64_t position, const void* buffer, uint32_t length);
  virtual int read(uint64_t position, void* buffer, uint32_t length);
  virtual int flush();
  virtual int close();
  virtual int set_size(uint64_t size);

  // The path is UTF-8. 0 or the system error code.
  int open(const char* path, int flags);
  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  CRITICAL_SECTION cs_;
};

// Segments laid end to end: each but the last has a size; the last takes whatever reaches it.
class dbMultiFile : public dbFile {
 public:
  struct segment {
    dbFile file;
    uint64_t size = 0;    // bytes of the address space it holds
    uint64_t offset = 0;  // where its part starts in its file
  };
  explicit dbMultiFile(std::vector<std::unique_ptr<segment>> segments) : segments_(std::move(segments)) {}
  ~dbMultiFile() override;

  int write(uint64_t position, const void* buffer, uint32_t length) override;
  int read(uint64_t position, void* buffer, uint32_t length) override;
  int flush() override;
  int close() override;
  int set_size(uint64_t) override { return 0; }

 protected:
  template <typename Op>
  int each_part(uint64_t position, uint32_t length, Op op);
  std::vector<std::unique_ptr<segment>> segments_;
};

// Segments striped in blocks: block b lives in segment b mod s.
class dbRaidFile : public dbMultiFile {
 public:
  dbRaidFile(std::vector<std::unique_ptr<segment>> segments, uint64_t block_size)
      : dbMultiFile(std::move(segments)), block_size_(block_size) {}

  int write(uint64_t position, const void* buffer, uint32_t length) override;
  int read(uint64_t position, void* buffer, uint32_t length) override;

 private:
  template <typename Op>
  int each_block(uint64_t position, uint32_t length, Op op);
  uint64_t block_size_;
};

// Reads the segment list in the file `path` ("@" included) and opens its segments with `flags`.
// Null with `error` set to the message on failure.
std::unique_ptr<dbFile> open_segment_list(const char* path, int flags, std::string& error);

}  // namespace storage
