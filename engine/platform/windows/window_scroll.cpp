// The view window's own scroll bars, and their requests as scroll events of the root element.
#include "platform/windows/window.h"
#include "sys/user/scroll.h"
#include "sys/user/window.h"

namespace mswin {
namespace {

// One bar: range and page (the client extent along the bar); a client area narrower or lower than
// 2 pixels gets an empty bar, not redrawn.
void set_bar(HWND hwnd, int bar, uint64_t range, bool keep_shown, int page) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | (keep_shown ? SIF_DISABLENOSCROLL : 0);
  RECT c{0, 0, 0, 0};
  GetClientRect(hwnd, &c);
  bool tiny = c.right - c.left < 2 || c.bottom - c.top < 2;
  si.nMin = tiny ? 0 : int32_t(uint32_t(range));
  si.nMax = tiny ? 0 : int32_t(uint32_t(range >> 32));
  si.nPage = tiny ? 0 : UINT(page > 0 ? page : 0);
  SetScrollInfo(hwnd, bar, &si, tiny ? FALSE : TRUE);
}

gool::size client_of(HWND hwnd) {
  RECT c{0, 0, 0, 0};
  GetClientRect(hwnd, &c);
  return {c.right - c.left, c.bottom - c.top};
}

bool bar_needed(HWND hwnd, int bar, bool& needed) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_PAGE | SIF_RANGE;
  if (!GetScrollInfo(hwnd, bar, &si)) return false;
  needed = int64_t(si.nPage) < int64_t(si.nMax) - si.nMin;
  return true;
}

}  // namespace

// A horizontal bar takes height from the client area, a vertical one width: the answer is whether
// that extent changed.
bool window::set_scroll_bar(int bar, uint64_t range, bool keep_shown, gool::size& client) {
  if (!hwnd_) return false;
  gool::size before = client_of(hwnd_);
  set_bar(hwnd_, bar, range, keep_shown, bar == SB_HORZ ? before.x : before.y);
  cached_client_ = {0, 0};
  client = client_of(hwnd_);
  return bar == SB_HORZ ? client.y != before.y : client.x != before.x;
}

bool window::set_hscroll(uint64_t range, bool keep_shown, gool::size& client) {
  return set_scroll_bar(SB_HORZ, range, keep_shown, client);
}

bool window::set_vscroll(uint64_t range, bool keep_shown, gool::size& client) {
  return set_scroll_bar(SB_VERT, range, keep_shown, client);
}

gool::point window::scroll_pos() {
  gool::point p{0, 0};
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_POS;
  if (hwnd_ && GetScrollInfo(hwnd_, SB_HORZ, &si)) p.x = si.nPos;
  si.nPos = 0;
  if (hwnd_ && GetScrollInfo(hwnd_, SB_VERT, &si)) p.y = si.nPos;
  return p;
}

int window::set_scroll_pos(gool::point pos) {
  if (!hwnd_) return 0;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_POS;
  si.nPos = pos.y;
  int v = SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
  si.nPos = pos.x;
  int h = SetScrollInfo(hwnd_, SB_HORZ, &si, TRUE);
  if ((v || h) && view_) {
    // The document moved under the window: lay it out at the client size and show it again.
    gool::size s = client_size();
    view_->on_size(s.x, s.y);
    refresh();
  }
  return h;
}

bool window::hscroll_needed(bool& needed) { return hwnd_ && bar_needed(hwnd_, SB_HORZ, needed); }
bool window::vscroll_needed(bool& needed) { return hwnd_ && bar_needed(hwnd_, SB_VERT, needed); }

bool window::on_scroll_message(bool vertical, WPARAM wparam, int* handled) {
  static const int codes[] = {3, 2, 5, 4, -1, 6, 0, 1};  // by request, SB_LINEUP to SB_BOTTOM
  int request = LOWORD(wparam);
  int code = request >= 0 && request < 8 ? codes[request] : -1;
  if (code < 0 || !view_ || !view_->root()) return false;
  int position = HIWORD(wparam);
  if (request == SB_THUMBTRACK) {
    // The message's word holds 16 bits; the bar knows the whole position.
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_TRACKPOS;
    if (GetScrollInfo(hwnd_, vertical ? SB_VERT : SB_HORZ, &si)) position = si.nTrackPos;
  }
  bool r = view_->on_scroll(vertical, code, position);
  *handled = r ? 1 : 0;
  return r;
}

}  // namespace mswin
