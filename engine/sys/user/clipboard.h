// The clipboard (user32 on Windows): one store per process holding data blocks by format, opened by one thread at a
// time. It synthesises formats as Windows does (CF_TEXT beside CF_UNICODETEXT and back, CF_BITMAP
// beside CF_DIB and back), listed after the formats that were set. When a bridge is installed (the
// X11 driver installs one), writing the clipboard claims the desktop's clipboard, and opening it
// while another program owns that reads the other program's text and HTML first.
#pragma once

#include <string>
#include <vector>

#include "sys/kernel/global_memory.h"
#include "sys/user/user_types.h"

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_OEMTEXT = 7;
inline constexpr UINT CF_DIB = 8;
inline constexpr UINT CF_UNICODETEXT = 13;
inline constexpr UINT CF_HDROP = 15;

// Fails (ERROR_ACCESS_DENIED) while another thread has it open; consults the failure injection.
BOOL WINAPI OpenClipboard(HWND owner);
BOOL WINAPI CloseClipboard();
// Frees the data; the caller's thread must have the clipboard open.
BOOL WINAPI EmptyClipboard();
// The clipboard takes the handle (a global block, or an HBITMAP for CF_BITMAP) and frees it when
// emptied; null when the clipboard is not open by this thread.
HANDLE WINAPI SetClipboardData(UINT format, HANDLE data);
// The data (owned by the clipboard) or null; synthesised formats are made on first request.
HANDLE WINAPI GetClipboardData(UINT format);
BOOL WINAPI IsClipboardFormatAvailable(UINT format);
// The format after `format` (0: the first); 0 at the end. Needs the clipboard open.
UINT WINAPI EnumClipboardFormats(UINT format);
int WINAPI CountClipboardFormats();
// Ids from 0xC000 up; the same name (any case) gives the same id. 0 for an empty name.
UINT WINAPI RegisterClipboardFormatW(LPCWSTR name);
int WINAPI GetClipboardFormatNameW(UINT format, LPWSTR buffer, int size);
DWORD WINAPI GetClipboardSequenceNumber();

namespace sys::clipboard {

// What carries the clipboard to other programs.
class bridge {
 public:
  virtual ~bridge() = default;
  // The engine wrote the clipboard: it now owns the desktop's clipboard.
  virtual void claim() = 0;
  // The text (UTF-8) and HTML of the program that owns the desktop's clipboard, when that is not
  // the engine; false when the engine owns it, nobody does or nothing could be read.
  virtual bool fetch(std::string& text, std::string& html, bool& has_text, bool& has_html) = 0;
};
// Installs the bridge (null: none); the store forgets any foreign owner.
void set_bridge(bridge* b);
// What the bridge offers other programs: the text as UTF-8 and the HTML without the "HTML Format"
// header; false when the store has none.
bool text_for_bridge(std::string& utf8);
bool html_for_bridge(std::string& html);

// Empties the store and closes it (tests); registered names stay, as callers keep their ids.
void reset();

}  // namespace sys::clipboard
