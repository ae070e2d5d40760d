/*
 * Turns positioned reads and writes on one address space into Win32 calls on one or more files.
 * The segmented classes cut each transfer into parts with a template walker, which passes file,
 * file position, buffer offset and length to a lambda that calls dbFile's own read or write. A
 * segment list is parsed and checked in full before the first segment is opened, and its contents
 * decide which class comes back. A segmented transfer stops at the first part that fails, leaving
 * earlier parts done.
 */
#include "storage/db_file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "storage/format.h"
#include "sys/kernel/error.h"
#include "sys/nls/codepage.h"

namespace storage {

dbFile::dbFile() { InitializeCriticalSection(&cs_); }

dbFile::~dbFile() {
  dbFile::close();
  DeleteCriticalSection(&cs_);
}

// The length -1 makes the conversion include the terminator, so a path that needs more than 260
// wide characters with it fails here. A writable open shares the file with nobody, while a
// read-only open admits other readers. Read-only also wins over file_truncate: the file must exist
// and is left as it is.
int dbFile::open(const char* path, int flags) {
  WCHAR wide[261];
  int n = MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, 260);
  if (n <= 0) return int(GetLastError() ? GetLastError() : ERROR_INVALID_NAME);
  wide[260] = 0;
  DWORD access = GENERIC_READ | ((flags & file_read_only) ? 0 : GENERIC_WRITE);
  DWORD share = (flags & file_read_only) ? FILE_SHARE_READ : 0;
  DWORD disposition = (flags & file_read_only) ? OPEN_EXISTING : (flags & file_truncate) ? CREATE_ALWAYS : OPEN_ALWAYS;
  DWORD attributes = (flags & file_sequential) ? FILE_FLAG_SEQUENTIAL_SCAN : FILE_FLAG_RANDOM_ACCESS;
  if (flags & file_no_buffering) attributes |= FILE_FLAG_NO_BUFFERING;
  handle_ = CreateFileW(wide, access, share, nullptr, disposition, attributes, nullptr);
  return handle_ == INVALID_HANDLE_VALUE ? int(GetLastError()) : 0;
}

int dbFile::write(uint64_t position, const void* buffer, uint32_t length) {
  // The OVERLAPPED carries the 64-bit position in two halves, so no separate seek is needed before
  // the transfer.
  OVERLAPPED at{};
  at.Offset = DWORD(position);
  at.OffsetHigh = DWORD(position >> 32);
  DWORD done = 0;
  if (!WriteFile(handle_, buffer, length, &done, &at)) return int(GetLastError());
  return done == length ? 0 : -1;
}

int dbFile::read(uint64_t position, void* buffer, uint32_t length) {
  OVERLAPPED at{};
  at.Offset = DWORD(position);
  at.OffsetHigh = DWORD(position >> 32);
  DWORD done = 0;
  if (!ReadFile(handle_, buffer, length, &done, &at)) {
    DWORD error = GetLastError();
    // Reading from a position at or past the end is reported like a short read, so callers see one
    // value, -1, for both.
    return error == ERROR_HANDLE_EOF ? -1 : int(error);
  }
  return done == length ? 0 : -1;
}

int dbFile::flush() { return FlushFileBuffers(handle_) ? 0 : int(GetLastError()); }

int dbFile::close() {
  // The handle is reset before CloseHandle, so a second close, such as the destructor's after an
  // explicit one, does nothing and returns 0.
  if (handle_ == INVALID_HANDLE_VALUE) return 0;
  HANDLE h = handle_;
  handle_ = INVALID_HANDLE_VALUE;
  return CloseHandle(h) ? 0 : int(GetLastError());
}

int dbFile::set_size(uint64_t size) {
  LONG high = LONG(size >> 32);
  // INVALID_SET_FILE_POINTER is also a valid low half of a position, so only GetLastError tells
  // failure from success. SetEndOfFile then cuts or extends the file at the pointer just set,
  // which is why the order matters.
  if (SetFilePointer(handle_, LONG(DWORD(size)), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != ERROR_SUCCESS)
    return int(GetLastError());
  return SetEndOfFile(handle_) ? 0 : int(GetLastError());
}

// ---- segments laid end to end ----

dbMultiFile::~dbMultiFile() { dbMultiFile::close(); }

// Finds the segment holding `a`, then walks forward. With sizes 8192, 8192 and a last segment, 400
// bytes at 8000 become 192 bytes at 8000 in the first and 208 bytes at 0 in the second. A nonzero
// length needs at least one segment, so no transfer may follow close(), which empties the list.
template <typename Op>
int dbMultiFile::each_part(uint64_t a, uint32_t n, Op op) {
  size_t i = 0;
  // The search stops at the last segment whatever its size, so positions beyond the sized ones
  // land there.
  for (; i + 1 < segments_.size() && a >= segments_[i]->size; ++i) a -= segments_[i]->size;
  uint32_t done = 0;
  while (done < n) {
    segment& s = *segments_[i];
    bool last = i + 1 == segments_.size();
    uint32_t part = n - done;
    // The last segment is not clipped, so its size field is not consulted and may be 0.
    if (!last && a + part > s.size) part = uint32_t(s.size - a);
    if (int rc = op(s.file, s.offset + a, done, part)) return rc;
    done += part;
    a = 0;
    ++i;
  }
  return 0;
}

int dbMultiFile::write(uint64_t position, const void* buffer, uint32_t length) {
  const char* p = static_cast<const char*>(buffer);
  return each_part(position, length,
                   [&](dbFile& f, uint64_t at, uint32_t from, uint32_t n) { return f.write(at, p + from, n); });
}

int dbMultiFile::read(uint64_t position, void* buffer, uint32_t length) {
  char* p = static_cast<char*>(buffer);
  return each_part(position, length,
                   [&](dbFile& f, uint64_t at, uint32_t from, uint32_t n) { return f.read(at, p + from, n); });
}

// Every segment is flushed even after a failure. The walk runs from the last to the first, so the
// error returned is that of the highest-numbered failing segment.
int dbMultiFile::flush() {
  int first = 0;
  for (size_t i = segments_.size(); i-- > 0;)
    if (int rc = segments_[i]->file.flush(); rc && !first) first = rc;
  return first;
}

int dbMultiFile::close() {
  int first = 0;
  for (size_t i = segments_.size(); i-- > 0;)
    if (int rc = segments_[i]->file.close(); rc && !first) first = rc;
  // Dropping the segments makes a repeated close, including the one in the destructor, a harmless
  // walk over an empty list.
  segments_.clear();
  return first;
}

// ---- striped segments ----

template <typename Op>
int dbRaidFile::each_block(uint64_t a, uint32_t n, Op op) {
  // Segment sizes play no part in striping. With 3 segments and 1 MiB blocks, position 7 MiB is
  // block 7: it goes to segment 1 (7 mod 3), 2 MiB past that segment's offset, since two full rows
  // lie before it.
  uint64_t s = segments_.size();
  uint32_t done = 0;
  while (done < n) {
    uint64_t block = a / block_size_, within = a % block_size_;
    uint32_t part = uint32_t(std::min<uint64_t>(n - done, block_size_ - within));
    segment& seg = *segments_[block % s];
    if (int rc = op(seg.file, seg.offset + a / (s * block_size_) * block_size_ + within, done, part)) return rc;
    done += part;
    a += part;
  }
  return 0;
}

int dbRaidFile::write(uint64_t position, const void* buffer, uint32_t length) {
  const char* p = static_cast<const char*>(buffer);
  return each_block(position, length,
                    [&](dbFile& f, uint64_t at, uint32_t from, uint32_t n) { return f.write(at, p + from, n); });
}

int dbRaidFile::read(uint64_t position, void* buffer, uint32_t length) {
  char* p = static_cast<char*>(buffer);
  return each_block(position, length,
                    [&](dbFile& f, uint64_t at, uint32_t from, uint32_t n) { return f.read(at, p + from, n); });
}

// ---- the segment list ----

namespace {

constexpr size_t max_token = 1023;  // the reader's token buffer holds 1024 bytes
constexpr size_t max_segments = 64;

// A cursor over the list text, which it holds by reference, so the text must outlive it. token()
// and integer() advance the same position, which lets the caller read a path and then try for its
// size.
struct list_reader {
  const std::string& text;
  size_t at = 0;

  void skip_space() {
    while (at < text.size() && isspace(static_cast<unsigned char>(text[at]))) ++at;
  }
  // A whitespace-delimited token; false at the end. `too_long` when it passes the buffer.
  bool token(std::string& out, bool& too_long) {
    skip_space();
    size_t start = at;
    while (at < text.size() && !isspace(static_cast<unsigned char>(text[at]))) ++at;
    out.assign(text, start, at - start);
    too_long = out.size() > max_token;
    return at > start;
  }
  // An optional signed decimal integer; nothing is consumed when none follows.
  bool integer(int64_t& out) {
    skip_space();
    size_t p = at;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    size_t digits = p;
    uint64_t v = 0;
    while (p < text.size() && isdigit(static_cast<unsigned char>(text[p]))) {
      // The cap survives further digits: ten times 2^62 wraps to 2^63 in 64 bits, which is above
      // the cap again.
      v = v * 10 + uint64_t(text[p++] - '0');
      if (v > (uint64_t(1) << 62)) v = uint64_t(1) << 62;  // far past any sane size; refused below
    }
    if (p == digits) return false;
    at = p;
    out = negative ? -int64_t(v) : int64_t(v);
    return true;
  }
};

struct entry {
  std::string path;
  uint64_t offset = 0;
  uint64_t size = 0;
  // Keeps "no size given" apart from a size; `size` is 0 in that case.
  bool sized = false;
};

}  // namespace

std::unique_ptr<dbFile> open_segment_list(const char* path, int flags, std::string& error) {
  FILE* f = fopen(path, "rb");
  if (!f) {
    error = "Failed to open database configuration file";
    return nullptr;
  }
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() < (16u << 20)) text.append(chunk, n);
  fclose(f);

  list_reader in{text};
  std::vector<entry> entries;
  // previous_sized starts true so that it describes no missing size before the first entry.
  bool striping = false, previous_sized = true, first = true;
  uint64_t block_size = 1u << 20;
  std::string token;
  bool too_long = false;
  while (in.token(token, too_long)) {
    if (too_long) {
      error = "Failed to open database configuration file";
      return nullptr;
    }
    int64_t number = 0;
    bool sized = in.integer(number);
    if (sized && number <= 0) {
      error = "Invalid segment size";
      return nullptr;
    }
    // This also catches .RaidBlockSize once striping is on, so the setting cannot be repeated or
    // follow a first path that has no size.
    if (sized && striping) {
      error = "segment size should not be specified for raid";
      return nullptr;
    }
    if (token == ".RaidBlockSize") {
      if (!sized) {
        error = "Invalid segment size";  // a block size of 0 cannot stripe anything
        return nullptr;
      }
      // Taken in bytes, whereas a segment's size is counted in pages.
      block_size = uint64_t(number);
      striping = true;
      first = false;
      continue;
    }
    if (!sized) {
      // A first path without a size starts a stripe set, so "a b c" is striped. "a 100 b" stays a
      // plain list with an open-ended last segment, and "a 100 b c" is refused at c.
      if (first) {
        striping = true;
      } else if (!striping && !previous_sized) {
        error = "Segment size was not specified";
        return nullptr;
      }
    }
    if (entries.size() == max_segments) {
      error = "Too much segments";
      return nullptr;
    }
    entry e;
    // "data.db[4096]" opens data.db with its part starting at byte 4096. Without a bracket the
    // whole token is the path, and a negative offset becomes 0.
    size_t bracket = token.find('[');
    e.path = token.substr(0, bracket);
    if (bracket != std::string::npos) e.offset = uint64_t(std::max<long long>(0, atoll(token.c_str() + bracket + 1)));
    e.sized = sized;
    e.size = sized ? uint64_t(uint32_t(uint64_t(number) * page_size)) : 0;
    if (sized && e.size == 0) {
      error = "Invalid segment size";
      return nullptr;
    }
    entries.push_back(std::move(e));
    previous_sized = sized;
    first = false;
  }
  if (entries.empty()) {
    error = "File should have at least one segment";
    return nullptr;
  }
  // Only the last segment of a plain list may go without a size.
  if (!striping || entries.size() == 1)
    for (size_t i = 0; i + 1 < entries.size(); ++i)
      if (!entries[i].sized) {
        // Catches what the loop lets through, such as "a 100 b c 200": c has a size and passes,
        // but b is left without one in the middle.
        error = "Segment size was not specified";
        return nullptr;
      }

  std::vector<std::unique_ptr<dbMultiFile::segment>> segments(entries.size());
  for (size_t i = entries.size(); i-- > 0;) {
    segments[i] = std::make_unique<dbMultiFile::segment>();
    segments[i]->size = entries[i].size;
    segments[i]->offset = entries[i].offset;
    if (segments[i]->file.open(entries[i].path.c_str(), flags) != 0) {
      segments.clear();  // closes the ones already open
      error = "Failed to create database file";
      return nullptr;
    }
  }
  // One segment has nothing to stripe over, so it becomes a dbMultiFile even though a lone path
  // without a size turned striping on.
  if (segments.size() > 1 && striping) return std::make_unique<dbRaidFile>(std::move(segments), block_size);
  return std::make_unique<dbMultiFile>(std::move(segments));
}

}  // namespace storage
