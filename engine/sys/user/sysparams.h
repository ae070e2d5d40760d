// System parameters: SystemParametersInfoW over a table of the desktop's settings (work area,
// non-client metrics, wheel and keyboard settings, ...), each answered at the system resolution or
// at a given one.
#pragma once

#include "sys/user/user_types.h"

inline constexpr UINT SPI_GETBEEP = 0x0001;
inline constexpr UINT SPI_GETKEYBOARDSPEED = 0x000A;
inline constexpr UINT SPI_GETKEYBOARDDELAY = 0x0016;
inline constexpr UINT SPI_GETWORKAREA = 0x0030;
inline constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
inline constexpr UINT SPI_GETICONTITLELOGFONT = 0x001F;
inline constexpr UINT SPI_GETFONTSMOOTHING = 0x004A;
inline constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
inline constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
inline constexpr UINT SPI_GETMENUSHOWDELAY = 0x006A;
inline constexpr UINT SPI_GETWHEELSCROLLCHARS = 0x006C;
inline constexpr UINT SPI_GETCLIENTAREAANIMATION = 0x1042;
inline constexpr UINT SPI_GETCARETWIDTH = 0x2006;
inline constexpr UINT SPI_GETFOCUSBORDERWIDTH = 0x200E;
inline constexpr UINT SPI_GETFONTSMOOTHINGTYPE = 0x200A;
inline constexpr UINT SPI_GETMOUSEHOVERTIME = 0x0066;
inline constexpr UINT SPI_GETMOUSEHOVERWIDTH = 0x0062;
inline constexpr UINT SPI_GETMOUSEHOVERHEIGHT = 0x0064;
inline constexpr UINT SPI_GETHIGHCONTRAST = 0x0042;
inline constexpr UINT SPI_GETSCREENREADER = 0x0046;
inline constexpr DWORD HCF_HIGHCONTRASTON = 0x00000001;

struct HIGHCONTRASTW {
  UINT cbSize;
  DWORD dwFlags;
  WCHAR* lpszDefaultScheme;
};

// LOGFONTW comes with the device contexts (sys/gdi/gdi.h).

struct NONCLIENTMETRICSW {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTW lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTW lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTW lfMenuFont;
  LOGFONTW lfStatusFont;
  LOGFONTW lfMessageFont;
  int iPaddedBorderWidth;
};
static_assert(sizeof(NONCLIENTMETRICSW) == 504);

// Integer settings write an int (or a BOOL) to `out`; SPI_GETWORKAREA a RECT; SPI_GETNONCLIENTMETRICS
// a NONCLIENTMETRICSW whose cbSize is 504 (or 500, without the padded border); SPI_GETHIGHCONTRAST a
// HIGHCONTRASTW whose cbSize is set (high contrast is off, no scheme). No screen reader runs.
// Unknown actions fail.
BOOL WINAPI SystemParametersInfoW(UINT action, UINT param, void* out, UINT win_ini);
BOOL WINAPI SystemParametersInfoForDpi(UINT action, UINT param, void* out, UINT win_ini, UINT dpi);
