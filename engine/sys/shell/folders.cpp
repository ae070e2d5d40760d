/*
 * Maps folder ids to paths taken from the environment, the user-dirs.dirs file, the password
 * database or fixed places, and hands them out as UTF-16. The lookups work in UTF-8 and return an
 * empty string when there is no path, which the two exported functions turn into a path-not-found
 * error. Folders are created on request, before the path is converted and returned.
 */
#include "sys/shell/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sys/kernel/error.h"
#include "sys/kernel/module.h"
#include "sys/nls/utf.h"
#include "sys/ole/task_memory.h"

namespace {

// An empty HOME counts as unset and falls through to the password database.
std::string home_folder() {
  const char* home = getenv("HOME");
  if (home && *home) return home;
  if (passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return std::string();
}

std::string base_folder(const char* variable, const char* fallback) {
  const char* value = getenv(variable);
  // A relative value is ignored and the fallback under the home folder is used.
  if (value && *value == '/') return value;
  std::string home = home_folder();
  return home.empty() ? std::string() : home + fallback;
}

// One XDG user directory: the line `NAME="$HOME/..."` or `NAME="/..."` of user-dirs.dirs, else
// ~/fallback.
std::string user_folder(const char* name, const char* fallback) {
  std::string home = home_folder();
  if (home.empty()) return std::string();
  std::string config = base_folder("XDG_CONFIG_HOME", "/.config");
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line, prefix = std::string(name) + "=\"";
  while (std::getline(file, line)) {
    // The prefix includes the equals sign and opening quote, so commented lines do not match. The
    // first matching line decides.
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    size_t end = line.find('"', prefix.size());
    if (end == std::string::npos) break;
    std::string value = line.substr(prefix.size(), end - prefix.size());
    // With home "/home/ann", "$HOME/Music" becomes "/home/ann" + "/Music". A value that is neither
    // this nor absolute ends the search, and the fallback is used.
    if (value.compare(0, 5, "$HOME") == 0)
      value = home + value.substr(5);
    else if (value.empty() || value[0] != '/')
      break;
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    return value;
  }
  return home + "/" + fallback;
}

std::string folder_of(int csidl) {
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
      return user_folder("XDG_DESKTOP_DIR", "Desktop");
    case CSIDL_PERSONAL:
      return user_folder("XDG_DOCUMENTS_DIR", "Documents");
    case CSIDL_MYMUSIC:
      return user_folder("XDG_MUSIC_DIR", "Music");
    case CSIDL_MYVIDEO:
      return user_folder("XDG_VIDEOS_DIR", "Videos");
    case CSIDL_MYPICTURES:
      return user_folder("XDG_PICTURES_DIR", "Pictures");
    case CSIDL_APPDATA:
      return base_folder("XDG_DATA_HOME", "/.local/share");
    case CSIDL_PROFILE:
      return home_folder();
    case CSIDL_PROGRAM_FILES:
      return "/opt";
    case CSIDL_SYSTEM:
      return sys::to_utf8(sys::system_folder());
    default:
      return std::string();
  }
}

// mkdir -p.
bool make_folders(const std::string& path) {
  // Starting at 1 keeps a leading slash from giving an empty first part: "/a/b" makes "/a" at
  // index 2 and "/a/b" at index 4, the end.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    // Parents that already exist report EEXIST and are passed over. On other errors errno is left
    // for the caller to translate.
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

BOOL WINAPI SHGetSpecialFolderPathW(HWND /*owner*/, LPWSTR path, int csidl, BOOL create) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Set early so that the failures below leave an empty string in the buffer.
  path[0] = 0;
  std::string folder = folder_of(csidl);
  if (folder.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (create && csidl != CSIDL_SYSTEM && !make_folders(folder)) {
    SetLastError(sys::error_from_errno(errno));
    return FALSE;
  }
  std::u16string wide = sys::to_utf16(folder);
  // The limit counts UTF-16 units, not UTF-8 bytes, and leaves one place for the NUL.
  if (wide.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  // copy writes no terminator, so the next line adds it.
  wide.copy(path, wide.size());
  path[wide.size()] = 0;
  return TRUE;
}

HRESULT WINAPI SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE /*token*/, LPWSTR* path) {
  if (!path) return E_INVALIDARG;
  *path = nullptr;
  if (!(id == FOLDERID_Downloads)) return E_INVALIDARG;
  std::string folder = user_folder("XDG_DOWNLOAD_DIR", "Downloads");
  if (folder.empty()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  if ((flags & KF_FLAG_CREATE) && !make_folders(folder))
    return HRESULT_FROM_WIN32(sys::error_from_errno(errno));
  std::u16string wide = sys::to_utf16(folder);
  // The block is sized to the path, so MAX_PATH does not apply here: the 19 characters of
  // "/home/ann/Downloads" take 20 * 2 = 40 bytes.
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(WCHAR)));
  if (!out) return E_OUTOFMEMORY;
  wide.copy(out, wide.size());
  out[wide.size()] = 0;
  *path = out;
  return S_OK;
}
