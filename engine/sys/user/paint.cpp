/*
 * Keeps one pending update rectangle per window and gets pixels into the windows' surfaces.
 * Invalidating grows the rectangle and wakes the window's thread; BeginPaint takes and clears it
 * and hands out a DC on the surface; EndPaint deletes that DC and tells the driver which area was
 * painted. Layered updates and presents bypass this cycle: they write to the surface directly and
 * then notify the driver. Window state is changed under the window manager's lock, while messages
 * and driver notifications go out after it is released.
 */
#include "sys/user/paint.h"

#include <algorithm>
#include <cstring>

#include "sys/gdi/gdi.h"
#include "sys/kernel/error.h"
#include "sys/user/driver.h"
#include "sys/user/message.h"
#include "sys/user/window.h"
#include "sys/user/window_manager.h"

using namespace sys::user;

namespace {

using guard = std::lock_guard<std::recursive_mutex>;

// Moves the client rectangle to the origin: 10, 30, 110, 80 becomes 0, 0, 100, 50.
RECT client_box(const window& w) {
  return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
}

}  // namespace

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  auto w = find(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  {
    guard g(lock());
    RECT box = client_box(*w), r = box;
    // A rectangle wholly outside the client area is a success that marks nothing, visits no
    // children and wakes no thread.
    if (rect && !IntersectRect(&r, rect, &box)) return TRUE;
    if (IsRectEmpty(&r)) return TRUE;
    // With no update pending, the new rectangle is joined with itself so that old contents of the
    // field do not count. Otherwise the box grows: 0, 0, 10, 10 and 50, 50, 60, 60 give 0, 0, 60,
    // 60.
    UnionRect(&w->update, w->has_update ? &w->update : &r, &r);
    w->has_update = true;
    // An erase request sticks: a later call without it does not cancel it.
    if (erase) w->erase = true;
  }
  // Children that the rectangle covers are painted too.
  std::vector<HWND> children;
  {
    guard g(lock());
    // Copied so that the recursion below walks a stable list without holding the lock.
    children = w->children;
  }
  for (HWND c : children) {
    auto cw = find(c);
    if (!cw) continue;
    RECT cr = cw->rect, hit;
    if (!rect || IntersectRect(&hit, &cr, rect)) {
      RECT local = rect ? hit : cr;
      // Converts from the parent's client coordinates to the child's. For a borderless child at
      // 100, 50, a hit of 100, 50, 150, 80 becomes 0, 0, 50, 30.
      OffsetRect(&local, -cw->client.left, -cw->client.top);
      InvalidateRect(c, rect ? &local : nullptr, erase);
    }
  }
  wake(*w->thread);
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
  auto w = find(hwnd);
  if (!w) return FALSE;
  guard g(lock());
  if (!rect) {
    w->has_update = false;
    w->erase = false;
    w->update = RECT{0, 0, 0, 0};
    return TRUE;
  }
  // A bounding box can only shrink when the rectangle covers it whole along one side.
  RECT u = w->update;
  // With an update of 0, 0, 100, 100, validating 0, 0, 100, 40 leaves 0, 40, 100, 100, but
  // validating 0, 0, 50, 40 spans neither direction and changes nothing. Covering the whole box
  // pushes its edges past each other, which the empty check below turns into no update.
  if (rect->left <= u.left && rect->right >= u.right) {
    if (rect->top <= u.top) u.top = std::max(u.top, rect->bottom);
    if (rect->bottom >= u.bottom) u.bottom = std::min(u.bottom, rect->top);
  }
  if (rect->top <= u.top && rect->bottom >= u.bottom) {
    if (rect->left <= u.left) u.left = std::max(u.left, rect->right);
    if (rect->right >= u.right) u.right = std::min(u.right, rect->left);
  }
  w->update = u;
  if (IsRectEmpty(&u)) {
    w->has_update = false;
    w->erase = false;
  }
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  auto w = find(hwnd);
  if (!w) return FALSE;
  guard g(lock());
  if (rect) *rect = w->has_update ? w->update : RECT{0, 0, 0, 0};
  return w->has_update ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  auto w = find(hwnd);
  if (!w) return FALSE;
  // Sent directly rather than posted, so the painting is done before this returns. A hidden window
  // keeps its update pending.
  if (w->has_update && IsWindowVisible(hwnd)) SendMessageW(hwnd, WM_PAINT, 0, 0);
  std::vector<HWND> children;
  {
    guard g(lock());
    // A WM_PAINT handler may create or destroy children, so the list is read after the message and
    // copied. A handle that has since gone stale fails the lookup in the recursive call.
    children = w->children;
  }
  for (HWND c : children) UpdateWindow(c);
  return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, void*, UINT flags) {
  // Invalidation comes first so that an immediate update in the same call sees the new area.
  if (flags & RDW_INVALIDATE) InvalidateRect(hwnd, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
  if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
  return IsWindow(hwnd);
}

HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  auto w = find(hwnd);
  if (!w || !ps) return nullptr;
  bool erase;
  RECT area;
  HDC dc;
  {
    guard g(lock());
    fit_surface(*w);
    area = w->has_update ? w->update : RECT{0, 0, 0, 0};
    erase = w->erase;
    ++w->paints_begun;
    // The update is cleared at the start of the paint, not the end, so whatever is invalidated
    // while the window draws stays pending for another paint.
    w->has_update = false;
    w->erase = false;
    w->update = RECT{0, 0, 0, 0};
    dc = CreateCompatibleDC(nullptr);
    if (w->surface) SelectObject(dc, w->surface);
    if (w->paint_dc) DeleteDC(w->paint_dc);  // a paint that never ended
    w->paint_dc = dc;
  }
  ps->hdc = dc;
  ps->rcPaint = area;
  ps->fRestore = FALSE;
  ps->fIncUpdate = FALSE;
  // Tells the caller whether it must still erase: TRUE only when an erase was pending and the
  // WM_ERASEBKGND handler answered 0.
  ps->fErase = erase ? (SendMessageW(hwnd, WM_ERASEBKGND, WPARAM(dc), 0) ? FALSE : TRUE) : FALSE;
  return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  auto w = find(hwnd);
  if (!w) {
    DeleteDC(ps->hdc);  // the window went during its paint: its DC goes all the same
    return FALSE;
  }
  {
    guard g(lock());
    // Cleared only if it is still this DC, because a nested BeginPaint may have put a newer one
    // there.
    if (w->paint_dc == ps->hdc) w->paint_dc = nullptr;
  }
  DeleteDC(ps->hdc);
  current_driver().window_painted(hwnd, ps->rcPaint);
  return TRUE;
}

BOOL WINAPI UpdateLayeredWindow(HWND hwnd, HDC, const POINT* dst, const SIZE* size, HDC src,
                                const POINT* src_point, COLORREF, const BLENDFUNCTION*, DWORD flags) {
  auto w = find(hwnd);
  if (!w || !(w->ex_style & WS_EX_LAYERED) || !(flags & ULW_ALPHA)) return FALSE;
  RECT r;
  GetWindowRect(hwnd, &r);
  // A missing position or size means the window's present one, and the window is moved only when
  // something differs.
  POINT at = dst ? *dst : POINT{r.left, r.top};
  SIZE s = size ? *size : SIZE{r.right - r.left, r.bottom - r.top};
  if (s.cx <= 0 || s.cy <= 0) return FALSE;
  if (at.x != r.left || at.y != r.top || s.cx != r.right - r.left || s.cy != r.bottom - r.top)
    SetWindowPos(hwnd, nullptr, at.x, at.y, s.cx, s.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  uint8_t* bits = nullptr;
  LONG sw = 0, sh = 0, stride = 0;
  if (!src || !sys::dc_dib_bits(src, &bits, &sw, &sh, &stride)) return FALSE;
  POINT from = src_point ? *src_point : POINT{0, 0};
  {
    guard g(lock());
    // The surface is fetched after the move, since a new size may call for a different one.
    fit_surface(*w);
    BITMAP bm{};
    if (!w->surface || !GetObjectW(w->surface, sizeof bm, &bm) || !bm.bmBits) return FALSE;
    // The layered window's pixels are the source's, alpha included (premultiplied).
    for (LONG y = 0; y < bm.bmHeight; ++y) {
      auto* out = static_cast<uint8_t*>(bm.bmBits) + size_t(y) * size_t(bm.bmWidthBytes);
      // Pixels with no source stay zero, which is fully transparent. With a source 50 wide read
      // from x = 10, columns 0 to 39 are copied and the rest stay clear.
      std::memset(out, 0, size_t(bm.bmWidth) * 4);
      LONG sy = from.y + y;
      if (sy < 0 || sy >= sh) continue;
      for (LONG x = 0; x < bm.bmWidth; ++x) {
        LONG sx = from.x + x;
        if (sx >= 0 && sx < sw)
          std::memcpy(out + size_t(x) * 4, bits + size_t(sy) * size_t(stride) + size_t(sx) * 4, 4);
      }
    }
  }
  RECT c;
  GetClientRect(hwnd, &c);
  current_driver().window_painted(hwnd, c);
  return TRUE;
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  COLORREF color;
  if (!rect || !sys::brush_color(brush, &color)) return 0;
  return sys::fill_dc(dc, rect->left, rect->top, rect->right, rect->bottom, color) ? 1 : 0;
}

namespace sys {

bool present_to_window(HWND hwnd, const uint8_t* bits, LONG width, LONG height, LONG stride) {
  auto w = find(hwnd);
  // Rows must hold at least 4 bytes per pixel, so a width of 100 needs a stride of 400 or more.
  // Negative strides fail here too.
  if (!w || !bits || width <= 0 || height <= 0 || stride < width * 4) return false;
  {
    guard g(lock());
    fit_surface(*w);
    BITMAP bm{};
    if (!w->surface || !GetObjectW(w->surface, sizeof bm, &bm) || !bm.bmBits) return false;
    LONG rows = std::min(height, bm.bmHeight), columns = std::min(width, bm.bmWidth);
    for (LONG y = 0; y < rows; ++y)
      std::memcpy(static_cast<uint8_t*>(bm.bmBits) + size_t(y) * size_t(bm.bmWidthBytes),
                  bits + size_t(y) * size_t(stride), size_t(columns) * 4);
  }
  RECT c;
  GetClientRect(hwnd, &c);
  current_driver().window_painted(hwnd, c);
  return true;
}

}  // namespace sys
