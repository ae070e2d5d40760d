/*
 * Answers system parameter queries from fixed values, the monitor table and DPI-dependent metrics.
 * The simple integer settings are looked up first; the remaining actions fill a structure chosen
 * by the action. The variant without a DPI argument forwards with the system's DPI.
 */
#include "sys/user/sysparams.h"

#include <cstring>

#include "sys/user/dpi.h"
#include "sys/user/metrics.h"
#include "sys/user/monitor.h"

namespace {

// Integer settings of a Windows 10 desktop.
struct int_setting {
  UINT action;
  int value;
  bool boolean;  // written as a BOOL
};
// These values do not vary with the DPI. An action found here is answered before the switch is
// reached.
constexpr int_setting int_settings[] = {
    {SPI_GETBEEP, 1, true},
    {SPI_GETKEYBOARDSPEED, 31, false},
    {SPI_GETKEYBOARDDELAY, 1, false},
    {SPI_GETFONTSMOOTHING, 1, true},
    {SPI_GETDRAGFULLWINDOWS, 1, true},
    {SPI_GETWHEELSCROLLLINES, 3, false},
    {SPI_GETMENUSHOWDELAY, 400, false},
    {SPI_GETWHEELSCROLLCHARS, 3, false},
    {SPI_GETCLIENTAREAANIMATION, 1, true},
    {SPI_GETCARETWIDTH, 1, false},
    {SPI_GETFOCUSBORDERWIDTH, 1, false},
    {SPI_GETFONTSMOOTHINGTYPE, 2, false},
    {SPI_GETMOUSEHOVERTIME, 400, false},
    {SPI_GETMOUSEHOVERWIDTH, 4, false},
    {SPI_GETMOUSEHOVERHEIGHT, 4, false},
    {SPI_GETSCREENREADER, 0, true},
};

// 9 points at the resolution, as a negative (character) height.
LOGFONTW ui_font(UINT dpi, int points) {
  LOGFONTW f{};
  // Adding 36, half of 72, rounds to the nearest pixel before the sign is flipped: 9 points at 96
  // DPI is 900 / 72, giving -12, and at 144 DPI 1332 / 72, giving -18.
  f.lfHeight = -int((int64_t(points) * dpi + 36) / 72);
  f.lfWeight = 400;
  f.lfCharSet = 1;  // DEFAULT_CHARSET
  f.lfQuality = 5;  // CLEARTYPE_QUALITY
  const char16_t name[] = u"Segoe UI";
  // The size of the array includes the terminator, so the face name is ended properly.
  std::memcpy(f.lfFaceName, name, sizeof name);
  return f;
}

}  // namespace

BOOL WINAPI SystemParametersInfoForDpi(UINT action, UINT, void* out, UINT, UINT dpi) {
  if (!out) return FALSE;
  // A DPI of 0 means the default one.
  if (dpi == 0) dpi = USER_DEFAULT_SCREEN_DPI;
  for (const int_setting& s : int_settings)
    if (s.action == action) {
      *static_cast<int*>(out) = s.value;
      return TRUE;
    }
  auto m = [dpi](int index) { return GetSystemMetricsForDpi(index, dpi); };
  switch (action) {
    case SPI_GETWORKAREA: {
      MONITORINFO mi{sizeof(MONITORINFO), {}, {}, 0};
      // Picks the monitor containing the origin, or entry 0 if none does. The work area is
      // returned as stored, without scaling to the requested DPI.
      if (!GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi)) return FALSE;
      *static_cast<RECT*>(out) = mi.rcWork;
      return TRUE;
    }
    case SPI_GETHIGHCONTRAST: {
      auto* h = static_cast<HIGHCONTRASTW*>(out);
      if (h->cbSize != sizeof(HIGHCONTRASTW)) return FALSE;
      h->dwFlags = 0;
      h->lpszDefaultScheme = nullptr;
      return TRUE;
    }
    case SPI_GETICONTITLELOGFONT:
      *static_cast<LOGFONTW*>(out) = ui_font(dpi, 9);
      return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
      auto* n = static_cast<NONCLIENTMETRICSW*>(out);
      UINT size = n->cbSize;
      // Accepts the structure with or without its last int, the padded border width. The caller's
      // size must be set beforehand, as it selects the form.
      if (size != sizeof(NONCLIENTMETRICSW) && size != sizeof(NONCLIENTMETRICSW) - sizeof(int)) return FALSE;
      NONCLIENTMETRICSW v{};
      v.cbSize = size;
      v.iBorderWidth = 1;
      v.iScrollWidth = m(SM_CXVSCROLL);
      v.iScrollHeight = m(SM_CYHSCROLL);
      v.iCaptionWidth = m(SM_CXSIZE);
      v.iCaptionHeight = m(SM_CYSIZE);
      v.lfCaptionFont = ui_font(dpi, 9);
      v.iSmCaptionWidth = m(SM_CXSIZE);
      v.iSmCaptionHeight = m(SM_CYSMCAPTION);
      v.lfSmCaptionFont = ui_font(dpi, 9);
      v.iMenuWidth = m(SM_CXSIZE);
      v.iMenuHeight = m(SM_CYMENU) - 1;
      v.lfMenuFont = ui_font(dpi, 9);
      v.lfStatusFont = ui_font(dpi, 9);
      v.lfMessageFont = ui_font(dpi, 9);
      v.iPaddedBorderWidth = m(SM_CXPADDEDBORDER);
      // The full structure is built locally and only the caller's size is copied, so the shorter
      // form is not written past its end.
      std::memcpy(n, &v, size);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

BOOL WINAPI SystemParametersInfoW(UINT action, UINT param, void* out, UINT win_ini) {
  return SystemParametersInfoForDpi(action, param, out, win_ini, GetDpiForSystem());
}
