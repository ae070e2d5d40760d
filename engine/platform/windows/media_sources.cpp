/*
 * Collects display, device, accessibility and theme facts from the system into a plain struct,
 * then turns such a struct into named media variables. The two steps are separate calls, so a
 * caller can fill in resolution and capabilities between them. Facts that can't be read keep the
 * struct's defaults or fall back to a related value, and the writing step has its own fallbacks
 * for zero sizes and unset settings.
 */
#include "platform/windows/media_sources.h"

#include <algorithm>
#include <atomic>

#include "base/func_proxy.h"
#include "base/os.h"
#include "base/utf.h"
#include "sys/gdi/gdi.h"
#include "sys/kernel/registry.h"
#include "sys/kernel/error.h"
#include "sys/user/metrics.h"
#include "sys/user/syscolor.h"
#include "sys/user/sysparams.h"
#include "sys/user/window.h"

namespace mswin {
namespace {

// Resolved at run time; when the function is missing, composition reads as off.
func_proxy<BOOL(WINAPI*)()> is_composition_active(u"uxtheme.dll", "IsCompositionActive");

// The personal theme key stays open for the life of the process once it opened; a key that is
// missing is looked for again next time, so settings written later are still seen.
HKEY personalize_key() {
  static std::atomic<HKEY> key{nullptr};
  if (HKEY k = key.load()) return k;
  HKEY k = nullptr;
  // KEY_WOW64_64KEY makes a 32-bit process read the same registry view as a 64-bit one.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                    0, KEY_READ | KEY_WOW64_64KEY, &k) != LONG(ERROR_SUCCESS))
    return nullptr;
  HKEY none = nullptr;
  // A failed exchange stores the other thread's key in none, so both callers end up with the same
  // handle and the extra one is closed.
  if (!key.compare_exchange_strong(none, k)) {
    RegCloseKey(k);  // another thread opened it first
    return none;
  }
  return k;
}

// The result is wider than a DWORD so that -1 can mean "not readable" without clashing with any
// stored value, 0xFFFFFFFF included. A null key and a value of another type also give -1.
int64_t read_dword(HKEY key, const char16_t* name) {
  DWORD type = 0, value = 0, size = sizeof value;
  if (!key ||
      RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          LONG(ERROR_SUCCESS) ||
      type != REG_DWORD)
    return -1;
  return value;
}

// Lengths are held in thousandths: 800 pixels become 800000. The product fits up to 2147483
// pixels.
tool::value px(int pixels) { return tool::value::make_thousandths(int32_t(pixels) * 1000, tool::px); }

}  // namespace

media_sources gather_media_sources(HWND hwnd) {
  media_sources s;
  s.full_width = GetSystemMetrics(SM_CXFULLSCREEN);
  s.full_height = GetSystemMetrics(SM_CYFULLSCREEN);
  RECT work{};
  // The work area leaves out the taskbar, so it can be smaller than the screen.
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    s.device_width = work.right - work.left;
    s.device_height = work.bottom - work.top;
  } else {
    s.device_width = s.full_width;
    s.device_height = s.full_height;
  }
  s.monitors = GetSystemMetrics(SM_CMONITORS);
  s.pen_windows = GetSystemMetrics(SM_PENWINDOWS);
  s.mouse_present = GetSystemMetrics(SM_MOUSEPRESENT);
  s.mouse_wheel_present = GetSystemMetrics(SM_MOUSEWHEELPRESENT);
  s.slow_machine = GetSystemMetrics(SM_SLOWMACHINE);
  s.digitizer = GetSystemMetrics(SM_DIGITIZER);
  // The system checks the size field, so it has to be filled in before the call.
  HIGHCONTRASTW hc{sizeof(HIGHCONTRASTW), 0, nullptr};
  s.high_contrast =
      SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON);
  BOOL reader = FALSE;
  s.screen_reader = SystemParametersInfoW(SPI_GETSCREENREADER, 0, &reader, 0) && reader;
  // A null window gives the device context of the whole screen. If there is none, the capabilities
  // stay 0 and the writing step derives dots per centimetre from the DPI instead.
  if (HDC dc = GetDC(nullptr)) {
    s.bits_pixel = GetDeviceCaps(dc, BITSPIXEL);
    s.raster_caps = GetDeviceCaps(dc, RASTERCAPS);
    s.color_res = GetDeviceCaps(dc, COLORRES);
    s.horz_size = GetDeviceCaps(dc, HORZSIZE);
    s.vert_size = GetDeviceCaps(dc, VERTSIZE);
    s.horz_res = GetDeviceCaps(dc, HORZRES);
    s.vert_res = GetDeviceCaps(dc, VERTRES);
    ReleaseDC(nullptr, dc);
  }
  RECT client{};
  // A null window, a failed call or an empty client area (a minimised window, for example) falls
  // back to the full-screen size, so the variables don't report a zero width.
  if (hwnd && GetClientRect(hwnd, &client) && client.right > client.left && client.bottom > client.top) {
    s.client_width = client.right - client.left;
    s.client_height = client.bottom - client.top;
  } else {
    s.client_width = s.full_width;
    s.client_height = s.full_height;
  }
  s.composition = is_composition_active.bind() && is_composition_active() != 0;
  s.os_level = tool::os_version();
  s.window_color = GetSysColor(COLOR_WINDOW);
  // On lower levels the theme settings aren't read and stay at -1.
  if (s.os_level > 335) {
    HKEY key = personalize_key();
    s.enable_transparency = read_dword(key, u"EnableTransparency");
    s.apps_use_light_theme = read_dword(key, u"AppsUseLightTheme");
  }
  return s;
}

// Names are added or overwritten and none is removed. The struct is taken as it stands, so every
// field the caller owns must be set before this call.
void write_media_variables(const media_sources& s, html::media_variables& vars) {
  auto set = [&vars](const char16_t* name, tool::value v) { vars[tool::ustring(name)] = std::move(v); };
  const bool same_dpi = s.dpi.x == s.dpi.y;
  int dpcm_x, dpcm_y;
  // Pixels over millimetres, times ten, gives dots per centimetre: 1920 pixels on 508 mm is 19200
  // / 508 = 37, rounded down. The DPI path agrees for a usual display: 96 * 100 / 254 = 37.
  if (s.horz_size != 0 && s.vert_size != 0) {
    dpcm_x = s.horz_res * 10 / s.horz_size;
    dpcm_y = s.vert_res * 10 / s.vert_size;
  } else {
    dpcm_x = s.dpi.x * 100 / 254;
    dpcm_y = s.dpi.y * 100 / 254;
  }

  set(u"width", px(s.client_width));
  set(u"height", px(s.client_height));
  set(u"min-width", px(0));
  set(u"min-height", px(0));
  set(u"max-width", px(s.full_width));
  set(u"max-height", px(s.full_height));
  set(u"aspect-ratio", tool::value::make_float(s.client_width < 1 || s.client_height < 1
                                                   ? 1.0
                                                   : double(s.client_width) / s.client_height));
  set(u"monitors", tool::value::make_int(s.monitors));
  set(u"device-width", px(s.device_width));
  set(u"device-height", px(s.device_height));
  // A work area without height would divide by zero; it reads as square.
  set(u"device-aspect-ratio",
      tool::value::make_float(s.device_height ? double(s.device_width) / s.device_height : 1.0));
  set(u"orientation-portrait", tool::value(s.device_width < s.device_height));
  set(u"orientation-landscape", tool::value(s.device_height < s.device_width));
  set(u"color", tool::value::make_int(s.bits_pixel));
  // A palette device reports its own colour resolution. Otherwise the count is two to the bit
  // depth: 24 bits give 16777216. From 32 bits on the shift would exceed the type, so all bits are
  // set instead, which reads as -1.
  int32_t color_index;
  if (s.raster_caps & RC_PALETTE)
    color_index = s.color_res;
  else if (s.bits_pixel < 0 || s.bits_pixel >= 32)
    color_index = int32_t(0xFFFFFFFFu);
  else
    color_index = int32_t(uint32_t(1) << s.bits_pixel);
  set(u"color-index", tool::value::make_int(color_index));
  set(u"supports-filters", tool::value(s.supports_filters));
  set(u"supports-printing", tool::value(s.supports_printing));
  // A single resolution is written only when both axes agree; the min and max variables are
  // written either way.
  if (same_dpi) {
    set(u"resolution", tool::value::make_int(s.dpi.x));
    set(u"physical-resolution",
        tool::value::make_int(s.physical_resolution == int32_t(0x80000000) ? 1 : s.physical_resolution));
  }
  set(u"min-resolution", tool::value::make_int(std::min(s.dpi.x, s.dpi.y)));
  set(u"max-resolution", tool::value::make_int(std::max(s.dpi.x, s.dpi.y)));
  // Tested apart from the DPI, because the physical size can make the axes differ even when their
  // DPI is equal.
  if (dpcm_x == dpcm_y) set(u"resolution-dpcm", tool::value::make_int(dpcm_x));
  set(u"min-resolution-dpcm", tool::value::make_int(std::min(dpcm_x, dpcm_y)));
  set(u"max-resolution-dpcm", tool::value::make_int(std::max(dpcm_x, dpcm_y)));
  set(u"high-contrast", tool::value(s.high_contrast));
  set(u"contrast-screen", tool::value(s.high_contrast));
  set(u"has-pen", tool::value(s.pen_windows != 0));
  set(u"has-mouse", tool::value(s.mouse_present != 0));
  set(u"has-mouse-wheel", tool::value(s.mouse_wheel_present != 0));
  set(u"has-horizontal-mouse-wheel", tool::value(false));
  set(u"has-touch-screen", tool::value((s.digitizer & NID_INTEGRATED_TOUCH) != 0));
  set(u"has-touch-external", tool::value((s.digitizer & NID_EXTERNAL_TOUCH) != 0));
  set(u"has-pen-screen", tool::value((s.digitizer & NID_INTEGRATED_PEN) != 0));
  set(u"has-pen-external", tool::value((s.digitizer & NID_EXTERNAL_PEN) != 0));
  set(u"has-multi-touch", tool::value((s.digitizer & NID_MULTI_INPUT) != 0));
  set(u"screen-reader", tool::value(s.screen_reader));
  set(u"slow-machine", tool::value(s.slow_machine != 0));
  set(u"engine", tool::value(u"halvir"));
  set(u"engine-version-minor", tool::value::make_int(0x00080022));
  set(u"engine-version-major", tool::value::make_int(0x00040004));
  set(u"halvir", tool::value::make_int(4));
  set(u"os", tool::value(tool::utf8_to_ustring(tool::chars(tool::os_name()))));
  set(u"platform", tool::value(u"Windows"));
  set(u"composition-supported", tool::value(s.composition));
  set(u"graphics-layer", tool::value::make_int(s.graphics_layer));

  // These two values stand for lower system levels: no blur, light theme.
  bool blur_behind = false;
  bool light = true;
  if (s.os_level > 335) {
    blur_behind = s.composition;
    const uint32_t c = s.window_color;  // 0x00BBGGRR
    // Weighted brightness with weights that add up to 256, so 32768 is the middle of the range.
    // White gives 256 * 255 = 65280 and counts as light; pure red gives 77 * 255 = 19635 and
    // counts as dark.
    light = 77 * (c & 0xFF) + 151 * ((c >> 8) & 0xFF) + 28 * ((c >> 16) & 0xFF) >= 32768;
    // A readable user setting overrides the guess made from composition and window colour; -1
    // keeps the guess.
    if (s.enable_transparency >= 0) blur_behind = s.enable_transparency != 0;
    if (s.apps_use_light_theme >= 0) light = s.apps_use_light_theme != 0;
  }
  set(u"ui-blurbehind", tool::value(blur_behind));
  set(u"ui-ambience", tool::value(light ? u"light" : u"dark"));
}

}  // namespace mswin
