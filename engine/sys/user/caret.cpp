/*
 * Keeps the caret as a plain thread-local record, so calls touch only the calling thread's caret
 * and need no lock. A null owner means there is no caret, and the position calls then return
 * FALSE.
 */
#include "sys/user/caret.h"

#include "sys/user/window.h"

namespace {

struct caret {
  HWND owner = nullptr;
  int width = 0, height = 0;
  POINT at{0, 0};
};

thread_local caret current;

}  // namespace

BOOL WINAPI CreateCaret(HWND window, HBITMAP, int width, int height) {
  // A bad window leaves any earlier caret in place.
  if (!IsWindow(window)) return FALSE;
  current = caret{window, width, height, POINT{0, 0}};
  return TRUE;
}

BOOL WINAPI DestroyCaret() {
  if (!current.owner) return FALSE;
  current = caret{};
  return TRUE;
}

BOOL WINAPI SetCaretPos(int x, int y) {
  if (!current.owner) return FALSE;
  current.at = POINT{x, y};
  return TRUE;
}

BOOL WINAPI GetCaretPos(LPPOINT point) {
  if (!point || !current.owner) return FALSE;
  *point = current.at;
  return TRUE;
}

namespace sys::user {
HWND caret_owner() { return current.owner; }
}  // namespace sys::user
