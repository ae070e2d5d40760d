/*
 * Carries out the Windows file calls with POSIX ones. CreateFileW translates path and flags, opens
 * the file and puts the descriptor behind a handle; the calls that take a file handle get the
 * descriptor back through file_descriptor. A search works differently: FindFirstFileW gathers the
 * whole result list at once and FindNextFileW only steps through it. When a system call fails, its
 * errno is turned into the thread's last error before other calls can change it.
 */
#include "sys/kernel/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "sys/fail.h"
#include "sys/kernel/error.h"
#include "sys/kernel/path.h"
#include "sys/nls/utf.h"

namespace {

// Owns the descriptor: destroying the object closes it, so nothing else may close fd.
struct file_object : sys::kernel_object {
  int fd;
  explicit file_object(int f) : fd(f) {}
  ~file_object() override { ::close(fd); }
};

struct find_entry {
  std::string name;
  struct stat info;
};

// The results of one search, fixed when it starts; files created or removed later do not change
// the list. The index next points to the entry to hand out next.
struct find_object : sys::kernel_object {
  std::vector<find_entry> entries;
  size_t next = 0;
};

void set_errno_error() { SetLastError(sys::error_from_errno(errno)); }

// ENOENT from a path whose folder is missing is ERROR_PATH_NOT_FOUND on Windows.
void set_open_error(const std::string& path) {
  // Saved first, because the stat below overwrites errno.
  int err = errno;
  if (err == ENOENT) {
    size_t slash = path.find_last_of('/');
    // "a/b" gives "a", "/b" gives "/", and a bare "b" gives the current folder.
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat info;
    if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return;
    }
  }
  SetLastError(sys::error_from_errno(err));
}

FILETIME to_filetime(const timespec& t) {
  // Seconds from 1601 to 1970.
  uint64_t ticks = (uint64_t(t.tv_sec) + 11644473600ull) * 10'000'000ull + uint64_t(t.tv_nsec) / 100;
  // The low half comes first in FILETIME.
  return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

DWORD attributes_of(const std::string& name, const struct stat& info, const char* path) {
  DWORD attributes = 0;
  if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  // A leading dot is how Unix hides a file; "." and ".." are folder links and stay visible.
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  // A null path skips the write check, as fill_find_data does. The check asks whether this process
  // may write, not what the mode bits say.
  if (path && access(path, W_OK) != 0 && errno != ENOENT) attributes |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL stands alone: it is given only when no other attribute applies.
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

std::string last_element(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Windows wildcards: '*' any run, '?' one character; nothing else is special.
bool wildcard_match(const char* name, const char* pattern) {
  for (; *pattern; ++pattern, ++name) {
    // Tries the rest of the pattern at each position of the name. For "*.txt" and "ab.txt" it
    // fails at "ab.txt" and "b.txt" and matches at ".txt". A star at the end matches whatever is
    // left, even nothing.
    if (*pattern == '*') {
      while (pattern[1] == '*') ++pattern;
      if (!pattern[1]) return true;
      for (; *name; ++name)
        if (wildcard_match(name, pattern + 1)) return true;
      return false;
    }
    if (!*name || (*pattern != '?' && *pattern != *name)) return false;
  }
  // The pattern is used up, so the name must be too: "ab" does not match "abc".
  return !*name;
}

void fill_find_data(const find_entry& entry, LPWIN32_FIND_DATAW data) {
  *data = WIN32_FIND_DATAW{};
  data->dwFileAttributes = attributes_of(entry.name, entry.info, nullptr);
  data->ftCreationTime = to_filetime(entry.info.st_ctim);
  data->ftLastAccessTime = to_filetime(entry.info.st_atim);
  data->ftLastWriteTime = to_filetime(entry.info.st_mtim);
  uint64_t size = S_ISDIR(entry.info.st_mode) ? 0 : uint64_t(entry.info.st_size);
  // A size of 5368709120 bytes splits into high 1 and low 1073741824.
  data->nFileSizeHigh = DWORD(size >> 32);
  data->nFileSizeLow = DWORD(size);
  std::u16string name = sys::to_utf16(entry.name);
  // Longer names are cut to leave room for the terminator.
  size_t n = name.size() < MAX_PATH - 1 ? name.size() : MAX_PATH - 1;
  name.copy(data->cFileName, n);
  data->cFileName[n] = 0;
}

}  // namespace

namespace sys {

// Gives -1 when the handle holds no file object, such as a search handle; callers then return
// their failure value at once.
int file_descriptor(HANDLE file) {
  file_object* object = object_of<file_object>(file);
  return object ? object->fd : -1;
}

}  // namespace sys

HANDLE WINAPI CreateFileW(LPCWSTR path, DWORD access, DWORD /*share*/, LPSECURITY_ATTRIBUTES /*security*/,
                          DWORD disposition, DWORD flags, HANDLE /*template_file*/) {
  if (!path || !*path) {
    SetLastError(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (sys::injected_failure("CreateFileW")) return INVALID_HANDLE_VALUE;
  std::string native = sys::native_path(path);
  // Without GENERIC_WRITE the file is opened for reading, even when no access was asked for at
  // all.
  int mode = (access & GENERIC_WRITE) ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
  int open_flags = mode | O_CLOEXEC;
  switch (disposition) {
    case CREATE_NEW:
      open_flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      open_flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      open_flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      open_flags |= O_TRUNC;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  bool existed = false;
  // Must be looked up before the open, since afterwards the file exists either way.
  if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) {
    struct stat info;
    existed = stat(native.c_str(), &info) == 0;
  }
  int fd = -1;
  // Unbuffered I/O where the file system allows it (tmpfs and some others refuse O_DIRECT).
  if (flags & FILE_FLAG_NO_BUFFERING) {
    fd = open(native.c_str(), open_flags | O_DIRECT, 0666);
    // Only EINVAL goes on to the buffered open below; any other error is final.
    if (fd < 0 && errno != EINVAL) {
      set_open_error(native);
      return INVALID_HANDLE_VALUE;
    }
  }
  if (fd < 0) fd = open(native.c_str(), open_flags, 0666);
  if (fd < 0) {
    set_open_error(native);
    return INVALID_HANDLE_VALUE;
  }
  struct stat info;
  // Linux lets a directory be opened for reading, so it has to be turned away here, after the
  // open. The descriptor has no owner yet and must be closed by hand.
  if (fstat(fd, &info) != 0 || (S_ISDIR(info.st_mode) && !(flags & FILE_FLAG_BACKUP_SEMANTICS))) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Only a hint to the kernel, so its result is ignored. Sequential wins when both flags are set.
  if (!S_ISDIR(info.st_mode) && (flags & (FILE_FLAG_RANDOM_ACCESS | FILE_FLAG_SEQUENTIAL_SCAN)))
    posix_fadvise(fd, 0, 0, (flags & FILE_FLAG_SEQUENTIAL_SCAN) ? POSIX_FADV_SEQUENTIAL : POSIX_FADV_RANDOM);
  // Set on success too, which is how a caller learns that the file was already there.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return sys::make_handle(new file_object(fd));
}

namespace {

off_t overlapped_position(const OVERLAPPED* overlapped) {
  // OffsetHigh 1 with Offset 16 is position 4294967312. The high word is widened before the shift,
  // or its bits would be lost.
  return off_t((uint64_t(overlapped->OffsetHigh) << 32) | overlapped->Offset);
}

// One transfer, positioned when `at` is not negative. A file opened unbuffered whose file system
// turns down this transfer (EINVAL) goes on buffered, so the caller's data still gets through.
template <typename Call>
ssize_t transfer(int fd, Call call) {
  // The call may run several times, so it must describe the same transfer each time. A signal that
  // interrupts it before any data moved only causes a repeat.
  ssize_t n;
  do n = call();
  while (n < 0 && errno == EINTR);
  if (n < 0 && errno == EINVAL) {
    int fl = fcntl(fd, F_GETFL);
    // Clearing O_DIRECT lasts, so later transfers on this file are buffered as well. If the flag
    // was not set, EINVAL has another cause and goes back to the caller.
    if (fl >= 0 && (fl & O_DIRECT) && fcntl(fd, F_SETFL, fl & ~O_DIRECT) == 0) {
      do n = call();
      while (n < 0 && errno == EINTR);
    }
  }
  return n;
}

}  // namespace

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  // Cleared before any check, so a failed call does not leave an old count behind.
  if (read) *read = 0;
  if (!buffer && size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int fd = sys::file_descriptor(file);
  if (fd < 0) return FALSE;
  char* p = static_cast<char*>(buffer);
  DWORD done = 0;
  if (overlapped) {
    // Positioned: read until the size or the end of the file, like a synchronous handle does.
    off_t at = overlapped_position(overlapped);
    while (done < size) {
      // pread leaves the file position where it was. Each round continues after the bytes already
      // read.
      ssize_t n = transfer(fd, [&] { return ::pread(fd, p + done, size - done, at + off_t(done)); });
      if (n < 0) {
        set_errno_error();
        // Bytes read before the error are still counted.
        if (read) *read = done;
        return FALSE;
      }
      if (n == 0) break;
      done += DWORD(n);
    }
    overlapped->Internal = 0;
    overlapped->InternalHigh = done;
    if (read) *read = done;
    // Only a read that got nothing fails at the end of the file. Asking for 100 bytes with 40 left
    // returns TRUE and 40.
    if (done == 0 && size > 0) {
      SetLastError(ERROR_HANDLE_EOF);
      return FALSE;
    }
    return TRUE;
  }
  // Without OVERLAPPED this is one read from the current position, which may return fewer bytes
  // than asked; zero bytes with TRUE means the end.
  ssize_t n = transfer(fd, [&] { return ::read(fd, buffer, size); });
  if (n < 0) {
    set_errno_error();
    return FALSE;
  }
  if (read) *read = DWORD(n);
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  if (!buffer && size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int fd = sys::file_descriptor(file);
  if (fd < 0) return FALSE;
  const char* p = static_cast<const char*>(buffer);
  // Here -1 means no position was given, and the write goes to the current one and advances it.
  off_t at = overlapped ? overlapped_position(overlapped) : -1;
  DWORD done = 0;
  // One write may take only part of the data, so the loop goes on until all is written or an error
  // occurs. A size of 0 succeeds without a system call.
  while (done < size) {
    ssize_t n = transfer(fd, [&] {
      return at >= 0 ? ::pwrite(fd, p + done, size - done, at + off_t(done)) : ::write(fd, p + done, size - done);
    });
    if (n < 0) {
      set_errno_error();
      if (written) *written = done;
      return FALSE;
    }
    done += DWORD(n);
  }
  if (overlapped) {
    overlapped->Internal = 0;
    overlapped->InternalHigh = done;
  }
  if (written) *written = done;
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE file) {
  int fd = sys::file_descriptor(file);
  if (fd < 0) return FALSE;
  if (sys::injected_failure("FlushFileBuffers")) return FALSE;
  // Waits until the kernel has passed the file's data and metadata to the device.
  if (fsync(fd) != 0) {
    set_errno_error();
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE file) {
  int fd = sys::file_descriptor(file);
  if (fd < 0) return FALSE;
  // A move by 0 only reads the position, which becomes the new length. ftruncate cuts a longer
  // file and fills a shorter one up with zeros.
  off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0 || ftruncate(fd, at) != 0) {
    set_errno_error();
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method) {
  LARGE_INTEGER move;
  // With a high word, the low one must be taken as unsigned, or its sign would overwrite the high
  // bits: high 1 and distance -1 give 8589934591. Without a high word the distance is signed, so
  // -10 moves back ten bytes.
  move.QuadPart = high ? (LONGLONG(*high) << 32) | LONGLONG(DWORD(distance)) : LONGLONG(distance);
  LARGE_INTEGER at;
  if (!SetFilePointerEx(file, move, &at, method)) return INVALID_SET_FILE_POINTER;
  if (high) *high = LONG(at.QuadPart >> 32);
  // A low word of FFFFFFFF is a valid position but equals INVALID_SET_FILE_POINTER; the cleared
  // error tells them apart.
  SetLastError(ERROR_SUCCESS);
  return DWORD(at.QuadPart);
}

BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  int fd = sys::file_descriptor(file);
  if (fd < 0) return FALSE;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    set_errno_error();
    return FALSE;
  }
  // Directories report 0 here, as they do in search results, instead of the file system's own
  // figure.
  if (size) size->QuadPart = S_ISDIR(info.st_mode) ? 0 : LONGLONG(info.st_size);
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD high) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
  if (high) *high = DWORD(uint64_t(size.QuadPart) >> 32);
  // A low word that equals INVALID_FILE_SIZE is told apart by a cleared last error.
  SetLastError(ERROR_SUCCESS);
  return size.LowPart;
}

BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method) {
  int fd = sys::file_descriptor(file);
  if (fd < 0) return FALSE;
  // The SEEK constants are not negative, so -1 can mark an unknown method.
  int whence = method == FILE_BEGIN     ? SEEK_SET
               : method == FILE_CURRENT ? SEEK_CUR
               : method == FILE_END     ? SEEK_END
                                        : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  off_t at = lseek(fd, off_t(distance.QuadPart), whence);
  if (at < 0) {
    // The method is known to be valid by now, so EINVAL is taken to mean a target before the start
    // of the file.
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : sys::error_from_errno(errno));
    return FALSE;
  }
  if (position) position->QuadPart = LONGLONG(at);
  return TRUE;
}

BOOL WINAPI DeleteFileW(LPCWSTR path) {
  std::string native = sys::native_path(path);
  struct stat info;
  // lstat does not follow links, so a link to a directory passes this check and the link itself is
  // removed.
  if (lstat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(native.c_str()) != 0) {
    set_open_error(native);
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR path) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string native = sys::native_path(path);
  struct stat info;
  // stat follows links, so the attributes describe the target, while the hidden flag comes from
  // the name in the path.
  if (stat(native.c_str(), &info) != 0) {
    set_open_error(native);
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributes_of(last_element(native), info, native.c_str());
}

HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!pattern || !*pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string native = sys::native_path(pattern);
  std::string name = last_element(native);
  std::string folder = native.substr(0, native.size() - name.size());
  auto* found = new find_object;
  // Without wildcards a single lookup is enough and the folder is not read.
  if (name.find_first_of("*?") == std::string::npos) {
    find_entry entry{name, {}};
    if (!name.empty() && stat(native.c_str(), &entry.info) == 0)
      found->entries.push_back(entry);
    else
      set_open_error(native);
  } else if (DIR* dir = opendir(folder.empty() ? "." : folder.c_str())) {
    while (dirent* item = readdir(dir)) {
      if (!wildcard_match(item->d_name, name.c_str())) continue;
      find_entry entry{item->d_name, {}};
      // Entries that cannot be examined, such as links to missing targets, are left out.
      if (stat((folder + entry.name).c_str(), &entry.info) == 0) found->entries.push_back(entry);
    }
    closedir(dir);
    if (found->entries.empty()) SetLastError(ERROR_FILE_NOT_FOUND);
  } else {
    // The trailing slash makes set_open_error check the folder itself, so a missing folder gives
    // ERROR_PATH_NOT_FOUND.
    set_open_error(folder);
  }
  if (found->entries.empty()) {
    delete found;
    return INVALID_HANDLE_VALUE;
  }
  // Handing out the first entry also advances the index, so FindNextFileW starts with the second.
  fill_find_data(found->entries[found->next++], data);
  return sys::make_handle(found);
}

BOOL WINAPI FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
  find_object* found = sys::object_of<find_object>(find);
  if (!found) return FALSE;
  if (found->next >= found->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  fill_find_data(found->entries[found->next++], data);
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE find) {
  // Checks the kind of handle first, so a file handle passed here by mistake is not closed.
  if (!sys::object_of<find_object>(find)) return FALSE;
  return CloseHandle(find);
}

DWORD WINAPI GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* file_part) {
  if (file_part) *file_part = nullptr;
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string full = sys::absolute_path(sys::native_path(path));
  if (full.empty()) {
    set_errno_error();
    return 0;
  }
  std::u16string wide = sys::to_utf16(full);
  DWORD n = sys::copy_path_out(wide, buffer, size);
  // The pointer is set only when the returned count equals the length of the text; for any other
  // count it stays null. For "/a/b.txt" it points at index 3, the "b". A path ending in a slash
  // has no file part.
  if (n == wide.size() && file_part && wide.back() != u'/') *file_part = buffer + wide.find_last_of(u'/') + 1;
  return n;
}

DWORD WINAPI GetFinalPathNameByHandleW(HANDLE file, LPWSTR buffer, DWORD size, DWORD flags) {
  if (flags != (FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (sys::injected_failure("GetFinalPathNameByHandleW")) return 0;
  int fd = sys::file_descriptor(file);
  if (fd < 0) return 0;
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::vector<char> target(PATH_MAX);
  ssize_t n;
  // readlink cuts a long target without an error, so a completely filled buffer may be incomplete
  // and is doubled for another try. A failure returns -1 and ends the loop.
  while ((n = readlink(link.c_str(), target.data(), target.size())) >= ssize_t(target.size()))
    target.resize(target.size() * 2);
  if (n < 0) {
    set_errno_error();
    return 0;
  }
  // readlink adds no terminator, so the length has to come from n.
  std::u16string wide = u"\\\\?\\" + sys::to_utf16(std::string_view(target.data(), size_t(n)));
  return sys::copy_path_out(wide, buffer, size);
}

DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer) {
  const char* dir = getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string path = dir && *dir ? dir : "/tmp";
  // The result ends in exactly the separator callers need to append a file name: "/var/tmp"
  // becomes "/var/tmp/".
  if (path.back() != '/') path += '/';
  return sys::copy_path_out(sys::to_utf16(path), buffer, size);
}
