// Opening a document or URL with the desktop's default program.
//
// ShellExecuteExW starts the opener (xdg-open, or what a test installs) with an argument vector,
// never through a shell: the file text is one argument. The call returns once the opener has
// started; a reaper collects it. The working folder, parameters and SEE_MASK_NOCLOSEPROCESS are
// not supported (parameters fail with ERROR_NOT_SUPPORTED; no process handle is returned).
#pragma once

#include "sys/user/user_types.h"
#include "sys/wintypes.h"

inline constexpr ULONG SEE_MASK_DEFAULT = 0x00000000;
inline constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;

// hInstApp values of failure (success is above 32).
inline constexpr INT_PTR SE_ERR_FNF = 2;
inline constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
inline constexpr INT_PTR SE_ERR_OOM = 8;
inline constexpr INT_PTR SE_ERR_NOASSOC = 31;

inline constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCWSTR lpClass;
  void* hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;  // also hMonitor
  HANDLE hProcess;
};
typedef SHELLEXECUTEINFOW* LPSHELLEXECUTEINFOW;

// The verb is null or "open". A file path or "file:" URL must name an existing file or folder
// (else ERROR_FILE_NOT_FOUND). A text that starts with '-' is passed as "./" and the text, so the
// opener cannot take it for an option.
BOOL WINAPI ShellExecuteExW(LPSHELLEXECUTEINFOW info);

namespace sys {

// Test hook: the program started for "open" (looked up in PATH); null restores "xdg-open".
void set_shell_opener(const char* program);
// Test hook: waits until every opener started so far has exited.
void wait_for_shell_openers();

}  // namespace sys
