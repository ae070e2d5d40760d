// Files and paths over POSIX.
//
// Paths take '\' and '/' alike. Sharing modes are accepted and not enforced. An OVERLAPPED given
// to ReadFile or WriteFile carries the position of a synchronous positioned transfer (the file
// pointer stays where it is); a read at or past the end then fails with ERROR_HANDLE_EOF. Nothing
// runs asynchronously. FILE_FLAG_NO_BUFFERING bypasses the system cache (O_DIRECT) where the file
// system allows it and falls back to buffered I/O where it does not; as on Windows, unbuffered
// transfers want aligned buffers, positions and sizes. Opening a folder fails with
// ERROR_ACCESS_DENIED unless FILE_FLAG_BACKUP_SEMANTICS is given.
#pragma once

#include "sys/kernel/handle.h"
#include "sys/wintypes.h"

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;

inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD FILE_SHARE_DELETE = 0x00000004;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
inline constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
inline constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;

inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;

// GetFinalPathNameByHandleW flags.
inline constexpr DWORD FILE_NAME_NORMALIZED = 0x0;
inline constexpr DWORD VOLUME_NAME_DOS = 0x0;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  union {
    struct {
      DWORD Offset;
      DWORD OffsetHigh;
    };
    PVOID Pointer;
  };
  HANDLE hEvent;
};
typedef OVERLAPPED* LPOVERLAPPED;

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;

HANDLE WINAPI CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE template_file);
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped);
// The low 32 bits; the high ones go to *high when it is given. INVALID_FILE_SIZE with the last
// error set on failure.
DWORD WINAPI GetFileSize(HANDLE file, LPDWORD high);
BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
// The new position's low 32 bits (the high ones in and out through *high when it is given);
// INVALID_SET_FILE_POINTER with the last error set on failure.
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method);
// Cuts or extends the file to the file pointer's position.
BOOL WINAPI SetEndOfFile(HANDLE file);
// Writes the file's data and metadata to the device (fsync).
BOOL WINAPI FlushFileBuffers(HANDLE file);
BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method);
BOOL WINAPI DeleteFileW(LPCWSTR path);

// Hidden: a name starting with '.'; read-only: no write permission for this process.
DWORD WINAPI GetFileAttributesW(LPCWSTR path);

// The last path element may hold the wildcards '*' and '?'. The creation time is the status-change time.
HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL WINAPI FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
BOOL WINAPI FindClose(HANDLE find);

// The absolute path with '/' separators. `file_part` (optional) points at the last element.
DWORD WINAPI GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* file_part);
// The opened file's path with links resolved, after the "\\?\" prefix Windows gives it.
DWORD WINAPI GetFinalPathNameByHandleW(HANDLE file, LPWSTR buffer, DWORD size, DWORD flags);
// $TMPDIR or /tmp, with a trailing '/'.
DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer);

namespace sys {

// For the layer: the descriptor behind a file handle, or -1 with the last error set.
int file_descriptor(HANDLE file);

}  // namespace sys
