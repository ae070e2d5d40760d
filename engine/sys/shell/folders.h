// Special folders: the user's folders from the XDG user directories, $HOME and the XDG base
// directories; the system folder is the layer's folder of modules.
//
//   CSIDL_DESKTOP, CSIDL_DESKTOPDIRECTORY  XDG_DESKTOP_DIR (default ~/Desktop)
//   CSIDL_PERSONAL                         XDG_DOCUMENTS_DIR (~/Documents)
//   CSIDL_MYMUSIC, CSIDL_MYVIDEO, CSIDL_MYPICTURES  XDG_MUSIC_DIR, XDG_VIDEOS_DIR, XDG_PICTURES_DIR
//   FOLDERID_Downloads                     XDG_DOWNLOAD_DIR (~/Downloads)
//   CSIDL_APPDATA                          $XDG_DATA_HOME (~/.local/share)
//   CSIDL_PROFILE                          $HOME (else the password database's home)
//   CSIDL_PROGRAM_FILES                    /opt
//   CSIDL_SYSTEM                           sys::system_folder()
// The user directories are read from $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs).
// Virtual folders such as CSIDL_DRIVES have no path and fail.
#pragma once

#include "sys/wintypes.h"

inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_MYMUSIC = 0x000D;
inline constexpr int CSIDL_MYVIDEO = 0x000E;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_DRIVES = 0x0011;
inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_SYSTEM = 0x0025;
inline constexpr int CSIDL_PROGRAM_FILES = 0x0026;
inline constexpr int CSIDL_MYPICTURES = 0x0027;
inline constexpr int CSIDL_PROFILE = 0x0028;

inline constexpr DWORD KF_FLAG_DEFAULT = 0x00000000;
inline constexpr DWORD KF_FLAG_CREATE = 0x00008000;

// {374DE290-123F-4565-9164-39C4925E467B}
inline constexpr KNOWNFOLDERID FOLDERID_Downloads = {
    0x374DE290, 0x123F, 0x4565, {0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B}};

// `path` holds MAX_PATH characters. With `create` a missing folder is made.
BOOL WINAPI SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create);
// The path is allocated with CoTaskMemAlloc; the caller frees it with CoTaskMemFree (also on
// failure, when it is null). Only FOLDERID_Downloads is known; others give E_INVALIDARG.
HRESULT WINAPI SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, LPWSTR* path);
