// Debug output: written to standard error as UTF-8, or handed to a sink a test installs.
#pragma once

#include "sys/wintypes.h"

void WINAPI OutputDebugStringW(LPCWSTR text);
// The text is in the ANSI code page, which is UTF-8.
void WINAPI OutputDebugStringA(LPCSTR text);

namespace sys {

// Receives each OutputDebugString call's text as UTF-16 (without a terminator). Calls are
// serialised; a sink must not itself call OutputDebugString.
typedef void (*debug_output_sink)(void* context, const char16_t* text, size_t length);

// Null restores standard error.
void set_debug_output_sink(debug_output_sink sink, void* context = nullptr);

}  // namespace sys
