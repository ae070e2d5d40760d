// tool::mm_file: read access to a whole file as one block of memory.
#pragma once
#include <cstdint>
#include "base/slice.h"
#include "base/string.h"
#include "sys/wintypes.h"

namespace tool {

class mm_file {
 public:
  HANDLE file = nullptr;  // INVALID_HANDLE_VALUE after a failed open
  HANDLE mapping = nullptr;
  const uint8_t* data = nullptr;
  uint64_t size = 0;  // the whole length, also past 4 GiB
  bool read_only = true;
  ustring path;  // the final path when the system gives it, else the path that was opened

  mm_file() = default;
  mm_file(const mm_file&) = delete;
  mm_file& operator=(const mm_file&) = delete;
  virtual ~mm_file();

  // Maps a whole file named by a path or a "file://" or "home://" URL. Null on failure (missing,
  // unreadable or empty file, a refused URL, a file larger than the address space), with the
  // last error set and no handle left open.
  const uint8_t* open(wchars url_or_path);
  // Safe to call repeatedly.
  void close();

  bytes content() const { return bytes(data, size_t(size)); }
};

}  // namespace tool
