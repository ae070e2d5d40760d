// The system caret: one per thread, owned by a window, with a size and a position in its client
// area. Nothing draws it here; input methods and accessibility read where it is.
#pragma once

#include "sys/gdi/gdi.h"
#include "sys/user/user_types.h"

// Replaces the thread's caret (hidden, at 0,0); the bitmap is not used.
BOOL WINAPI CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
BOOL WINAPI DestroyCaret();
BOOL WINAPI SetCaretPos(int x, int y);
BOOL WINAPI GetCaretPos(LPPOINT point);

namespace sys::user {
// The window owning the thread's caret, or null.
HWND caret_owner();
}  // namespace sys::user
