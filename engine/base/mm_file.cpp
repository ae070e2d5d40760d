/*
 * Maps a file for reading in three stages, each needing the one before: file handle, mapping
 * object, view. open() first turns its argument into a local path, and a failure once the file is
 * open goes through close(), which copes with whichever stages were reached and also serves the
 * destructor.
 */
#include "base/mm_file.h"
#include "base/func_proxy.h"
#include "base/url.h"
#include "sys/windows.h"

namespace tool {
namespace {

mswin::func_proxy<DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD)> g_get_final_path_name(
    u"kernel32.dll", "GetFinalPathNameByHandleW");

// The final path without the "\\?\" prefix; empty when the call fails.
ustring final_path_of(HANDLE file) {
  ustring path;
  DWORD size = MAX_PATH;
  // Paths longer than the first buffer are fetched again in one of the size asked for.
  for (int tries = 0; tries < 2; ++tries) {
    if (!path.set_length(size, false)) return ustring();
    DWORD n = g_get_final_path_name(file, path.buffer(), size, 0);
    if (n == 0) return ustring();
    // On success n leaves out the terminator and is below size; for a short buffer it is the size
    // needed, terminator included, which the second try uses.
    if (n < size) return ustring(path(4, n));
    size = n;
  }
  return ustring();
}

}  // namespace

mm_file::~mm_file() { close(); }

const uint8_t* mm_file::open(wchars url_or_path) {
  read_only = true;
  ustring local = url::file_url_to_path(url_or_path);
  file = mapping = INVALID_HANDLE_VALUE;
  data = nullptr;
  size = 0;
  if (local.is_empty()) {
    SetLastError(url_or_path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_BAD_PATHNAME);
    return nullptr;
  }
  file = CreateFileW(local.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;

  path = g_get_final_path_name.bind() ? final_path_of(file) : local;

  LARGE_INTEGER length;
  if (!GetFileSizeEx(file, &length)) {
    close();
    return nullptr;
  }
  if (uint64_t(length.QuadPart) > SIZE_MAX) {
    close();
    SetLastError(ERROR_FILE_TOO_LARGE);
    return nullptr;
  }
  size = uint64_t(length.QuadPart);
  // Zero sizes mean the whole file. An empty file cannot be mapped, so data stays null.
  mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping) data = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  if (!data) {
    // The calls in close() may overwrite the last error, so it is carried across them.
    DWORD error = GetLastError();
    close();
    SetLastError(error);
    return nullptr;
  }
  return data;
}

void mm_file::close() {
  if (data) {
    UnmapViewOfFile(data);
    data = nullptr;
  }
  // A failed CreateFileW gives INVALID_HANDLE_VALUE, a failed CreateFileMappingW null; both mean
  // nothing to close.
  if (mapping && mapping != INVALID_HANDLE_VALUE) CloseHandle(mapping);
  mapping = nullptr;
  if (file && file != INVALID_HANDLE_VALUE) CloseHandle(file);
  file = nullptr;
  size = 0;
}

}  // namespace tool
