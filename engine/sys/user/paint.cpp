#include "sys/user/paint.h"

#include "sys/kernel/error.h"
#include "sys/user/driver.h"
#include "sys/user/message.h"
#include "sys/user/window.h"
#include "sys/user/window_manager.h"

using namespace sys::user;

namespace {

using guard = std::lock_guard<std::recursive_mutex>;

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
    if (rect && !IntersectRect(&r, rect, &box)) return TRUE;
    if (IsRectEmpty(&r)) return TRUE;
    UnionRect(&w->update, w->has_update ? &w->update : &r, &r);
    w->has_update = true;
    if (erase) w->erase = true;
  }
  // Children that the rectangle covers are painted too.
  std::vector<HWND> children;
  {
    guard g(lock());
    children = w->children;
  }
  for (HWND c : children) {
    auto cw = find(c);
    if (!cw) continue;
    RECT cr = cw->rect, hit;
    if (!rect || IntersectRect(&hit, &cr, rect)) {
      RECT local = rect ? hit : cr;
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
  if (w->has_update && IsWindowVisible(hwnd)) SendMessageW(hwnd, WM_PAINT, 0, 0);
  std::vector<HWND> children;
  {
    guard g(lock());
    children = w->children;
  }
  for (HWND c : children) UpdateWindow(c);
  return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, void*, UINT flags) {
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
  ps->fErase = erase ? (SendMessageW(hwnd, WM_ERASEBKGND, WPARAM(dc), 0) ? FALSE : TRUE) : FALSE;
  return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  auto w = find(hwnd);
  if (!w || !ps) return FALSE;
  {
    guard g(lock());
    if (w->paint_dc == ps->hdc) w->paint_dc = nullptr;
  }
  DeleteDC(ps->hdc);
  current_driver().window_painted(hwnd, ps->rcPaint);
  return TRUE;
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  COLORREF color;
  if (!rect || !sys::brush_color(brush, &color)) return 0;
  return sys::fill_dc(dc, rect->left, rect->top, rect->right, rect->bottom, color) ? 1 : 0;
}
