// The process command line as Windows gives it: one text (GetCommandLineW, from the program's
// arguments, each quoted when it holds blanks), split again by CommandLineToArgvW with the shell's
// quoting rules; the array is freed with LocalFree. Tests replace the text.
#pragma once

#include <string>

#include "sys/wintypes.h"

typedef HANDLE HLOCAL;

LPWSTR WINAPI GetCommandLineW();
// One block holding the pointers and the texts; null on failure. *count gets the number.
LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR command_line, int* count);
HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL WINAPI LocalFree(HLOCAL memory);

namespace sys {
// Replaces the command line (an empty text restores the program's own).
void set_command_line(const std::u16string& text);
}  // namespace sys
