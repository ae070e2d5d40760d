/*
 * Answers questions about the system and its paths through Win32 calls, turning failures into
 * empty strings, false or the path as given. The version level comes from a series of "at least
 * this version" checks, and os_name keeps it in an atomic. Folder names become indexes, which
 * get_special_folder turns into paths. Both path::split overloads and the executable's folder go
 * through one template that cuts text without asking the file system.
 */
#include "base/os.h"
#include <atomic>
#include "base/func_proxy.h"
#include "sys/shell/shell.h"
#include "sys/windows.h"

namespace tool {
namespace {

// Looked up by name at run time; computer_name and get_special_folder test bind() before calling
// through these two proxies.
mswin::func_proxy<BOOL(WINAPI*)(COMPUTER_NAME_FORMAT, LPWSTR, LPDWORD)> g_get_computer_name_ex(
    u"kernel32.dll", "GetComputerNameExW");
mswin::func_proxy<HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, LPWSTR*)> g_get_known_folder_path(
    u"shell32.dll", "SHGetKnownFolderPath");

// 0 means not computed yet, which works because os_version never returns 0. Relaxed order is
// enough: threads that race here store the same number, and no other data depends on it.
std::atomic<int> g_os_level{0};

// Compares the build number alone, so it means something only once the major version is known;
// os_version asks after the 10.0 check.
bool build_at_least(DWORD build) {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  info.dwBuildNumber = build;
  return VerifyVersionInfoW(&info, VER_BUILDNUMBER, VerSetConditionMask(0, VER_BUILDNUMBER, VER_GREATER_EQUAL));
}

template <typename C>
bool is_separator(C c) {
  return c == C('/') || c == C('\\');
}

// The four parts joined in order give the path back. "c:/docs/a.tar.gz" has its last separator at
// 7, so name_at is 8: drive "c:", folder "/docs/", name "a.tar", extension ".gz".
template <typename S>
void split_path(slice<typename S::char_type> path, S& drive, S& folder, S& name, S& extension) {
  using C = typename S::char_type;
  size_t at = 0;
  if (path.length >= 2 && path[1] == C(':')) at = 2;
  drive = path.sub(0, at);
  size_t name_at = at;
  for (size_t i = at; i < path.length; ++i)
    if (is_separator(path[i])) name_at = i + 1;
  folder = path.sub(at, name_at);
  slice<C> file = path.sub(name_at);
  // Searched in the file name only, so a dot in a folder name never starts an extension.
  // ".profile" has an empty name and is all extension.
  int dot = file.last_index_of(C('.'));
  if (dot < 0) dot = int(file.length);
  name = file.sub(0, size_t(dot));
  extension = file.sub(size_t(dot));
}

}  // namespace

bool is_windows_version_or_greater(WORD major, WORD minor, WORD service_pack_major) {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  info.dwMajorVersion = major;
  info.dwMinorVersion = minor;
  info.wServicePackMajor = service_pack_major;
  // Windows compares these fields in order of weight: the minor version counts only when the
  // majors are equal. So 10.0 passes a check for 6.1 although its minor number is lower.
  DWORDLONG mask =
      VerSetConditionMask(VerSetConditionMask(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL),
                                              VER_MINORVERSION, VER_GREATER_EQUAL),
                          VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) != FALSE;
}

int os_version() {
  // Each check also accepts everything newer, so the order must run from newest to oldest; with
  // 6.0 first, Windows 7 would give 288. Windows fails checks for 6.3 and 10.0 in a program whose
  // manifest does not declare support for them, and the level then stops at 320.
  if (!is_windows_version_or_greater(10, 0, 0)) {
    if (is_windows_version_or_greater(6, 3, 0)) return 321;
    if (is_windows_version_or_greater(6, 2, 0)) return 320;
    if (is_windows_version_or_greater(6, 1, 1)) return 305;
    if (is_windows_version_or_greater(6, 1, 0)) return 304;
    if (is_windows_version_or_greater(6, 0, 0)) return 288;
    if (is_windows_version_or_greater(5, 1, 0)) return 275;
    return 274;
  }
  if (build_at_least(18362)) return 338;
  if (build_at_least(17134)) return 337;
  return 336;
}

const char* os_level_name(int level) {
  switch (level) {
    case 274:
      return "Windows-2000";
    case 275:
      return "Windows-XP";
    case 288:
      return "Windows-Vista";
    case 304:
      return "Windows-7";
    case 305:
      return "Windows-7.1";
    case 320:
      return "Windows-8";
    case 321:
      return "Windows-8.1";
    case 336:
      return "Windows-10";
    case 337:
      return "Windows-10.1";
    case 338:
      return "Windows-10.2";
    default:
      return "Unknown";
  }
}

const char* os_name() {
  int level = g_os_level.load(std::memory_order_relaxed);
  if (!level) {
    level = os_version();
    g_os_level.store(level, std::memory_order_relaxed);
  }
  return os_level_name(level);
}

int special_folder_index(chars name) {
  static const struct {
    const char* name;
    int index;
  } names[] = {
      {"applications", 1},   {"appdata", 2}, {"appData", 2},   {"USER_APPDATA", 2}, {"home", 3},
      {"USER_HOME", 3},      {"desktop", 4}, {"downloads", 5}, {"DOWNLOADS", 5},    {"documents", 6},
      {"USER_DOCUMENTS", 6}, {"music", 7},   {"videos", 8},    {"pictures", 9},     {"root", 10},
  };
  for (const auto& n : names)
    if (name == chars(n.name)) return n.index;
  return 0;
}

ustring get_special_folder(int index) {
  // Downloads has no CSIDL constant, so it needs the known-folder call.
  if (index == 5) {
    if (!g_get_known_folder_path.bind()) return ustring();
    LPWSTR path = nullptr;
    ustring result;
    if (SUCCEEDED(g_get_known_folder_path(FOLDERID_Downloads, 0, nullptr, &path)) && path) result = path;
    // Needed after a failed call too; a null pointer is accepted.
    CoTaskMemFree(path);
    return result;
  }
  // The position is the index from special_folder_index, so "music", 7, picks CSIDL_MYMUSIC. Slot
  // 5 only holds the place of Downloads, handled above; the two tables must change together.
  static const int csidl[] = {CSIDL_DESKTOP,
                              CSIDL_PROGRAM_FILES,
                              CSIDL_APPDATA,
                              CSIDL_PROFILE,
                              CSIDL_DESKTOPDIRECTORY,
                              0,
                              CSIDL_PERSONAL,
                              CSIDL_MYMUSIC,
                              CSIDL_MYVIDEO,
                              CSIDL_MYPICTURES,
                              CSIDL_DRIVES};
  int which = index > 0 && index <= 10 ? csidl[index] : CSIDL_DESKTOP;
  WCHAR path[MAX_PATH];
  // FALSE asks that a folder which does not exist is not created.
  if (!SHGetSpecialFolderPathW(nullptr, path, which, FALSE)) return ustring();
  return ustring(path);
}

ustring get_executable_folder(wchars file_name) {
  WCHAR module[2048];
  DWORD n = GetModuleFileNameW(nullptr, module, 2048);
  ustring drive, folder, name, extension;
  // If the module name cannot be read, n is 0, every part is empty and the result is just
  // `file_name`.
  path::split(wchars(module, n), drive, folder, name, extension);
  return drive + folder + file_name;
}

namespace path {

void split(wchars path, ustring& drive, ustring& folder, ustring& name, ustring& extension) {
  split_path(path, drive, folder, name, extension);
}

void split(chars path, string& drive, string& folder, string& name, string& extension) {
  split_path(path, drive, folder, name, extension);
}

ustring full(wchars path) {
  ustring given(path);
  ustring result;
  // Paths longer than MAX_PATH are resolved in a buffer of the size asked for.
  DWORD size = MAX_PATH;
  for (int tries = 0; tries < 3; ++tries) {
    if (!result.set_length(size, false)) return given;
    DWORD n = GetFullPathNameW(given.c_str(), size, result.buffer(), nullptr);
    if (n == 0) return given;
    // On success n excludes the final 0 and is below size; otherwise it is the room needed, the 0
    // included. A 299-character result first answers 300 against 260, then fits on the second try
    // with 299.
    if (n < size) {
      result.set_length(n);
      break;
    }
    size = n;
    if (tries == 2) return given;
  }
  result.replace_char(u'\\', u'/');
  // Adds the '/' only when the result lacks it, so it is never doubled.
  if (path.length && path.last() == u'/' && result.length() && result[result.length() - 1] != u'/')
    result += u'/';
  return result;
}

}  // namespace path

bool file_exists(wchars path) {
  // A slice need not end in a 0, which the Win32 call requires.
  ustring text(path);
  WIN32_FIND_DATAW data;
  HANDLE found = FindFirstFileW(text.c_str(), &data);
  if (found == INVALID_HANDLE_VALUE) return false;
  FindClose(found);
  return !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

ustring computer_name(bool dns_name) {
  // If the DNS name cannot be had, control falls through to the NetBIOS name.
  if (dns_name && g_get_computer_name_ex.bind()) {
    WCHAR name[1024];
    // Goes in as the room in characters and, on success, comes back as the length without the
    // final 0.
    DWORD size = 1024;
    if (g_get_computer_name_ex(ComputerNameDnsFullyQualified, name, &size)) return ustring(name, size);
  }
  WCHAR name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return ustring();
  return ustring(name, size);
}

bool shell_open(wchars path_or_url) {
  ustring file(path_or_url);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.lpVerb = u"open";
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteExW(&info);
  // ShellExecuteExW reports errors here as values up to 32. The field starts at 0, so if left
  // untouched it also counts as failure.
  return reinterpret_cast<INT_PTR>(info.hInstApp) > 32;
}

}  // namespace tool
