// System metrics: the sizes of the desktop's standard window parts (scroll bars, icons, edges,
// captions, frames) of a Windows 10 desktop, scaled to the system resolution or to a given one.
#pragma once

#include "sys/wintypes.h"

inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYFIXEDFRAME = 8;
inline constexpr int SM_CXSIZE = 30;
inline constexpr int SM_CYSIZE = 31;
inline constexpr int SM_CXSIZEFRAME = 32;
inline constexpr int SM_CYSIZEFRAME = 33;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_CXPADDEDBORDER = 92;

// The metric at the system resolution; 0 for an index the table does not know.
int WINAPI GetSystemMetrics(int index);
// The metric at the given resolution (96 when 0).
int WINAPI GetSystemMetricsForDpi(int index, UINT dpi);

namespace sys {
// Device pixels of the style-sheet length keywords 19 to 28 (scroll bars, small icons, borders,
// captions, frames) at a resolution; 10 for other codes.
int length_keyword_metric(int keyword_code, UINT dpi);
}  // namespace sys
