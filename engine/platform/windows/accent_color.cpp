/*
 * Answers the accent colour from a cache that is filled on first use and emptied by
 * reset_accent_color, and passes other system colours on.
 */
#include "platform/windows/accent_color.h"

#include <atomic>

#include "base/func_proxy.h"
#include "sys/dwm/dwmapi.h"
#include "sys/user/syscolor.h"

namespace mswin {
namespace {

func_proxy<HRESULT(WINAPI*)(DWORD*, BOOL*)> colorization(u"dwmapi.dll", "DwmGetColorizationColor");

// The accent colour as 0xFFRRGGBB; 0 while not known.
std::atomic<uint32_t> cached{0};

uint32_t query_accent() {
  DWORD c = 0;
  BOOL opaque = FALSE;
  if (colorization.bind() && SUCCEEDED(colorization(&c, &opaque))) return 0xFF000000u | (c & 0xFFFFFF);
  COLORREF h = GetSysColor(COLOR_HIGHLIGHT);  // stored 0x00BBGGRR
  // Swaps red and blue: 0x00D77800 becomes 0xFF0078D7.
  return 0xFF000000u | (h & 0xFF) << 16 | (h & 0xFF00) | (h >> 16 & 0xFF);
}

}  // namespace

gool::argb accent_color_resolver(uint32_t id_word) {
  if (id_word != ACCENT_COLOR_ID) return gool::default_system_color(id_word);
  uint32_t c = cached.load();
  // Zero can mark an empty cache because query_accent sets the top byte in both of its results.
  if (!c) {
    c = query_accent();
    cached.store(c);
  }
  return gool::argb::from_value(c);
}

bool install_accent_color_resolver() {
  if (!colorization.bind()) return false;
  gool::system_color_resolver = accent_color_resolver;
  return true;
}

void reset_accent_color() { cached.store(0); }

}  // namespace mswin
