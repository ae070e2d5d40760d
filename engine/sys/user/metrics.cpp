/*
 * Answers metric queries from three sources tried in order: the virtual screen, the work area,
 * then a table of sizes at 96 dpi that are scaled on request. The system-resolution query and the
 * keyword lengths both go through the per-dpi lookup, so they share its rounding and its 0 for an
 * unknown index.
 */
#include "sys/user/metrics.h"

#include <algorithm>

#include "sys/user/dpi.h"
#include "sys/user/sysparams.h"

namespace {

struct metric_row {
  int index;
  int size_at_96;  // device pixels at 96 dots per inch
  bool scales;     // borders of one pixel stay one pixel at every resolution
};

// Searched from the top by index, so row order carries no meaning; an index without a row yields
// 0.
constexpr metric_row rows[] = {
    {SM_CXVSCROLL, 17, true},
    {SM_CYHSCROLL, 17, true},
    {SM_CYCAPTION, 23, true},
    {SM_CXBORDER, 1, false},
    {SM_CYBORDER, 1, false},
    {SM_CXFIXEDFRAME, 3, true},
    {SM_CYFIXEDFRAME, 3, true},
    {SM_CXSIZE, 36, true},
    {SM_CYSIZE, 22, true},
    {SM_CXSIZEFRAME, 4, true},
    {SM_CYSIZEFRAME, 4, true},
    {SM_CXEDGE, 2, true},
    {SM_CYEDGE, 2, true},
    {SM_CXSMICON, 16, true},
    {SM_CYSMICON, 16, true},
    {SM_CYSMCAPTION, 22, true},
    {SM_CXPADDEDBORDER, 4, true},
    {SM_CYVTHUMB, 17, true},
    {SM_CXHTHUMB, 17, true},
    {SM_CXICON, 32, true},
    {SM_CYICON, 32, true},
    {SM_CXCURSOR, 32, true},
    {SM_CYCURSOR, 32, true},
    {SM_CYMENU, 20, true},
    {SM_MOUSEPRESENT, 1, false},
    {SM_CYVSCROLL, 17, true},
    {SM_CXHSCROLL, 17, true},
    {SM_SWAPBUTTON, 0, false},
    {SM_CXMINTRACK, 136, true},
    {SM_CYMINTRACK, 39, true},
    {SM_CXDOUBLECLK, 4, false},
    {SM_CYDOUBLECLK, 4, false},
    {SM_CXDRAG, 4, false},
    {SM_CYDRAG, 4, false},
    {SM_PENWINDOWS, 0, false},
    {SM_SLOWMACHINE, 0, false},
    {SM_MOUSEWHEELPRESENT, 1, false},
    {SM_DIGITIZER, 0, false},
};

}  // namespace

int WINAPI GetSystemMetricsForDpi(int index, UINT dpi) {
  if (dpi == 0) dpi = USER_DEFAULT_SCREEN_DPI;
  int screen;
  // Screen metrics are returned as they come, with no dpi scaling.
  if (sys::user::screen_metric(index, &screen)) return screen;
  if (index == SM_CXFULLSCREEN || index == SM_CYFULLSCREEN) {
    RECT work{};
    if (!SystemParametersInfoForDpi(SPI_GETWORKAREA, 0, &work, 0, dpi)) return 0;
    if (index == SM_CXFULLSCREEN) return work.right - work.left;
    // The caption is scaled to the same dpi: a work area 1040 high at 96 gives 1040 - 23 = 1017. A
    // work area shorter than the caption gives 0, not a negative height.
    return std::max(0, int(work.bottom - work.top) - GetSystemMetricsForDpi(SM_CYCAPTION, dpi));
  }
  // Adding half of 96 before dividing rounds halves up: 17 at 144 dpi is (2448 + 48) / 96 = 26.
  // The 64-bit product cannot wrap at a large dpi.
  for (const metric_row& r : rows)
    if (r.index == index) {
      if (!r.scales) return r.size_at_96;
      // Rounded to the nearest pixel, as the desktop scales its metrics.
      return int((int64_t(r.size_at_96) * dpi + USER_DEFAULT_SCREEN_DPI / 2) / USER_DEFAULT_SCREEN_DPI);
    }
  return 0;
}

int WINAPI GetSystemMetrics(int index) { return GetSystemMetricsForDpi(index, GetDpiForSystem()); }

namespace sys {

int length_keyword_metric(int code, UINT dpi) {
  auto m = [dpi](int index) { return GetSystemMetricsForDpi(index, dpi); };
  switch (code) {
    case 19:
      return m(SM_CYHSCROLL);
    case 20:
      return m(SM_CXVSCROLL);
    case 21:
      // Each part is rounded before the sum: at 120 dpi this is 20 + 2 * 3 = 26, while scaling 20
      // in one step would give 25.
      return m(SM_CYSMICON) + 2 * m(SM_CYEDGE);
    case 22:
      return m(SM_CXSMICON) + 2 * m(SM_CXEDGE);
    case 23:
      return 1;
    case 24:
      return m(SM_CXEDGE);
    case 25:
      return m(SM_CYCAPTION);
    case 26:
      return m(SM_CYSIZE);
    case 27:
      return m(SM_CXSIZE);
    case 28:
      return m(SM_CXPADDEDBORDER) + m(SM_CXSIZEFRAME);
    default:
      return 10;
  }
}

}  // namespace sys
