// Modules and their functions: the layer's own functions listed under the Windows library that
// exports them, so code that binds functions at run time finds them by name.
//
// Libraries load only from the system folder (or by bare name); the table of modules can be
// thinned by tests to make a library or one of its functions absent.
#pragma once

#include "sys/wintypes.h"

inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
inline constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;

// A missing module fails with ERROR_MOD_NOT_FOUND. A name without an extension gets ".dll".
HMODULE WINAPI LoadLibraryW(LPCWSTR file_name);
HMODULE WINAPI LoadLibraryExW(LPCWSTR file_name, HANDLE reserved, DWORD flags);
// Null gives the executable. Only modules that are loaded are found.
HMODULE WINAPI GetModuleHandleW(LPCWSTR module_name);
// A missing function fails with ERROR_PROC_NOT_FOUND. A name below 0x10000 is an ordinal, found
// among the table's exports named "#<ordinal>".
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
BOOL WINAPI FreeLibrary(HMODULE module);
// The executable's path for null; the text is cut to the buffer, which then holds size - 1
// characters and a terminator, with ERROR_INSUFFICIENT_BUFFER.
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

namespace sys {

// The folder that holds the layer's modules (what CSIDL_SYSTEM names).
const char16_t* system_folder();

// Test hooks. Module names compare without regard to ASCII case. Handles of loaded modules
// stay valid across every change.
void remove_module(const char16_t* file_name);
void remove_function(const char16_t* file_name, const char* function);
// Adds a function (and its module when there is none).
void add_function(const char16_t* file_name, const char* function, FARPROC address);
// The layer's own table back.
void restore_modules();
// How many times a library of that name was asked for, found or not.
int library_load_attempts(const char16_t* file_name);

}  // namespace sys
