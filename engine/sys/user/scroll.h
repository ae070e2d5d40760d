// A window's own scroll bars (WS_HSCROLL, WS_VSCROLL): their range, page and position. A bar shows
// while its range is larger than its page (or, with SIF_DISABLENOSCROLL, always); showing or hiding
// one changes the client area, and the window hears of it as of any other resize.
#pragma once

#include "sys/user/user_types.h"

inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;

// Requests of WM_HSCROLL / WM_VSCROLL (LOWORD of wParam).
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;

inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};

// Answers the bar's position afterwards (0 without a window or for SB_CTL).
int WINAPI SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
// FALSE without a window, for SB_CTL or when the bar has never been given a range.
BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);

namespace sys::headless {

// The user drags a bar's thumb to a position: the window gets WM_HSCROLL / WM_VSCROLL with
// SB_THUMBTRACK (the word of wParam holds the low 16 bits; GetScrollInfo the whole track position).
void drag_scroll_thumb(HWND hwnd, int bar, int position);
// How often a bar was redrawn by SetScrollInfo (tests).
int scroll_redraws(HWND hwnd, int bar);

}  // namespace sys::headless
