// Failure injection: tests tell the layer to fail a named call, so the callers' fallback paths run.
//
// Calls that consult it (by their Windows name): MultiByteToWideChar, WideCharToMultiByte, GetCPInfo,
// TlsAlloc, CoCreateGuid, CreateFileW, CreateFileMappingW, MapViewOfFile, VirtualAlloc,
// GetFinalPathNameByHandleW, FlushFileBuffers, CreateDIBSection, DWriteCreateFactory, GetSystemFontCollection,
// CreateTextAnalyzer (the last three fail with E_FAIL); the Direct2D calls EndDraw, IsSupported and
// CreateBitmap (see sys/d2d/d2d1.h), and "cairo": a drawing call of a render target that cairo
// refuses; D3D11CreateDevice and GdiplusStartup (see their headers); AccessibleObjectFromWindow (E_FAIL) and
// SafeArrayCreateVector (null).
// An injected failure returns the call's failure value with the given last error.
#pragma once

#include "sys/wintypes.h"

namespace sys {

// The next `count` calls of `function` (from any thread) fail with `error`. Replaces what was
// pending for that function; a count of 0 cancels it.
void fail_next(const char* function, DWORD error, int count = 1);

// Cancels every pending failure.
void fail_clear();

// For the layer: true when this call of `function` is to fail; the last error is then set.
bool injected_failure(const char* function);

}  // namespace sys
