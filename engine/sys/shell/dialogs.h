// The common file and folder dialogs: GetOpenFileNameW, GetSaveFileNameW and SHBrowseForFolderW.
//
// There is no dialog of our own: the installed provider answers. The default provider runs zenity
// when windows show on X11 and zenity is on the PATH, and cancels otherwise (the dialog then reads
// as cancelled, CommDlgExtendedError 0). Tests install a provider with scripted answers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sys/user/user_types.h"
#include "sys/wintypes.h"

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

// CommDlgExtendedError: the buffer was too small for the answer (its first WORD holds the size
// needed, in characters).
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_MEMALLOCFAILURE = 0x0009;

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;  // pairs of description and pattern, each NUL-ended, then a NUL
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;  // in: the start file name; out: the answer
  DWORD nMaxFile;    // characters
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};

// One chosen file: its full path. Several (OFN_ALLOWMULTISELECT | OFN_EXPLORER): the folder, then
// each file name, each NUL-ended, then a NUL. FALSE when cancelled or on error.
BOOL WINAPI GetOpenFileNameW(OPENFILENAMEW* ofn);
BOOL WINAPI GetSaveFileNameW(OPENFILENAMEW* ofn);
DWORD WINAPI CommDlgExtendedError();

// Item id lists name one file-system path here (made by the folder dialog; CoTaskMemFree frees them).
struct ITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x00000001;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x00000040;

struct BROWSEINFOW {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;  // here: the folder the dialog starts in
  LPWSTR pszDisplayName;  // MAX_PATH characters: the chosen folder's name
  LPCWSTR lpszTitle;
  UINT ulFlags;
  void* lpfn;
  LPARAM lParam;
  int iImage;
};

// The chosen folder, or null when cancelled.
PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(BROWSEINFOW* info);
// A list naming the path (CoTaskMemFree frees it); null for a path too long.
PIDLIST_ABSOLUTE WINAPI ILCreateFromPathW(LPCWSTR path);
// The list's path into `path` (MAX_PATH characters); FALSE for a list that names no path.
BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path);

namespace sys {

// What a dialog asks, in the platform's terms: the caption, the filter's (description, pattern)
// pairs, the start folder and file name, the default extension. The printer dialog (PRINTER) asks
// for one of `choices`, the printers' names, starting at `file_name`, the current one; its answer
// is the chosen name.
struct file_dialog_request {
  enum kind_t { OPEN, SAVE, FOLDER, PRINTER } kind = OPEN;
  std::vector<std::u16string> choices;
  bool multiple = false;
  std::u16string title;
  std::vector<std::pair<std::u16string, std::u16string>> filters;
  std::u16string folder, file_name, default_extension;
  HWND owner = nullptr;
};

// The chosen paths (absolute, '/' separated); none: cancelled.
using file_dialog_provider = std::function<std::vector<std::u16string>(const file_dialog_request&)>;

// Installs the provider (null: the default, zenity under X11 when installed, else a cancel).
void install_file_dialog_provider(file_dialog_provider provider);
// The default provider's answer.
std::vector<std::u16string> zenity_file_dialog(const file_dialog_request& request);
// The installed provider's answer (the default's without one), for the other dialogs of the layer.
std::vector<std::u16string> ask_dialog_provider(const file_dialog_request& request);
// What CommDlgExtendedError answers next on this thread.
void set_dialog_error(DWORD error);

}  // namespace sys
