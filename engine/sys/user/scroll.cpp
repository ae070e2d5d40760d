/*
 * Stores the range, page and position of a window's own scroll bars and keeps the scroll style
 * bits in step with them. Setting values clamps them first, then decides whether the bar shows,
 * and changes the frame only if that differs from before. A simulated thumb drag records the track
 * position and then sends the scroll message.
 */
#include "sys/user/scroll.h"

#include <algorithm>

#include "sys/user/message.h"
#include "sys/user/window.h"
#include "sys/user/window_manager.h"

namespace {

using guard = std::lock_guard<std::recursive_mutex>;

// A window already being destroyed counts as no window.
std::shared_ptr<sys::user::window> live_scroll_window(HWND hwnd) {
  auto w = sys::user::find(hwnd);
  return w && !w->destroying ? w : nullptr;
}

}  // namespace

int WINAPI SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  auto w = live_scroll_window(hwnd);
  if (!w || !info || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  DWORD style_bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  bool was_shown = false, shown = false;
  int pos = 0;
  {
    guard g(sys::user::lock());
    sys::user::scroll_bar& b = w->bars[bar];
    if (info->fMask & SIF_RANGE) {
      b.min = info->nMin;
      b.max = std::max(info->nMin, info->nMax);
      b.set = true;
    }
    if (info->fMask & SIF_PAGE) b.page = info->nPage;
    int64_t span = int64_t(b.max) - b.min + 1;
    // The page never exceeds the number of positions in the range.
    if (int64_t(b.page) > span) b.page = UINT(span);
    if (info->fMask & SIF_POS) b.pos = info->nPos;
    // The last position leaves a full page in view: range 0 to 99 with page 10 gives 90, so a
    // request for 95 becomes 90. This runs on every call, so shrinking the range also pulls in an
    // old position.
    int64_t last = int64_t(b.max) - std::max<int64_t>(int64_t(b.page) - 1, 0);
    b.pos = int(std::clamp<int64_t>(b.pos, b.min, std::max<int64_t>(last, b.min)));
    pos = b.pos;
    bool needed = b.max > b.min && (b.page == 0 || int64_t(b.page) < span);
    was_shown = w->style & style_bit;
    shown = needed || (info->fMask & SIF_DISABLENOSCROLL);
    if (shown)
      w->style |= style_bit;
    else
      w->style &= ~style_bit;
    if (redraw) ++b.redraws;
  }
  // Done outside the lock and only on a change; the frame flag has the client area recalculated.
  if (shown != was_shown)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return pos;
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  auto w = live_scroll_window(hwnd);
  if (!w || !info || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
  guard g(sys::user::lock());
  const sys::user::scroll_bar& b = w->bars[bar];
  if (!b.set) return FALSE;
  if (info->fMask & SIF_RANGE) {
    info->nMin = b.min;
    info->nMax = b.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = b.page;
  if (info->fMask & SIF_POS) info->nPos = b.pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b.track;
  return TRUE;
}

namespace sys::headless {

void drag_scroll_thumb(HWND hwnd, int bar, int position) {
  auto w = live_scroll_window(hwnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return;
  {
    guard g(sys::user::lock());
    // Stored before the message goes out, so the handler can read the full value: position 70000
    // arrives in the message as just 4464.
    w->bars[bar].track = position;
  }
  SendMessageW(hwnd, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
               WPARAM(SB_THUMBTRACK | ((position & 0xFFFF) << 16)), 0);
}

int scroll_redraws(HWND hwnd, int bar) {
  auto w = live_scroll_window(hwnd);
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  guard g(sys::user::lock());
  return w->bars[bar].redraws;
}

}  // namespace sys::headless
