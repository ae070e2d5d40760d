// System metrics: the sizes of the desktop's standard window parts (scroll bars, icons, edges,
// captions, frames) of a Windows 10 desktop, scaled to the system resolution or to a given one.
#pragma once

#include "sys/wintypes.h"

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYFIXEDFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_MOUSEPRESENT = 19;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_SWAPBUTTON = 23;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXSIZEFRAME = 32;
inline constexpr int SM_CYSIZEFRAME = 33;
inline constexpr int SM_CXFRAME = SM_CXSIZEFRAME;
inline constexpr int SM_CYFRAME = SM_CYSIZEFRAME;
inline constexpr int SM_CXMINTRACK = 34;
inline constexpr int SM_CYMINTRACK = 35;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_PENWINDOWS = 41;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_SLOWMACHINE = 73;
inline constexpr int SM_MOUSEWHEELPRESENT = 75;
inline constexpr int SM_CYDRAG = 69;
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;
inline constexpr int SM_CXPADDEDBORDER = 92;
inline constexpr int SM_DIGITIZER = 94;
// SM_DIGITIZER bits.
inline constexpr int NID_INTEGRATED_TOUCH = 0x01;
inline constexpr int NID_EXTERNAL_TOUCH = 0x02;
inline constexpr int NID_INTEGRATED_PEN = 0x04;
inline constexpr int NID_EXTERNAL_PEN = 0x08;
inline constexpr int NID_MULTI_INPUT = 0x40;

// The screen metrics (0, 1, 76 to 80) come from the monitors of the virtual screen; the full-screen
// client size (16, 17) is the primary work area less a caption. No pen, touch or slow machine.
// The metric at the system resolution; 0 for an index the table does not know.
int WINAPI GetSystemMetrics(int index);
// The metric at the given resolution (96 when 0).
int WINAPI GetSystemMetricsForDpi(int index, UINT dpi);

namespace sys {
namespace user {
// The virtual screen's metrics (sys/user/monitor.cpp); false for other indexes.
bool screen_metric(int index, int* value);
}  // namespace user
// Device pixels of the style-sheet length keywords 19 to 28 (scroll bars, small icons, borders,
// captions, frames) at a resolution; 10 for other codes.
int length_keyword_metric(int keyword_code, UINT dpi);
}  // namespace sys
