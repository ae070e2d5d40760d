#include "sys/dwm/dwmapi.h"

#include <atomic>

namespace {

constexpr DWORD default_colorization = 0xC40078D7;
std::atomic<DWORD> colorization{default_colorization};

}  // namespace

HRESULT WINAPI DwmGetColorizationColor(DWORD* color, BOOL* opaque_blend) {
  if (!color || !opaque_blend) return E_INVALIDARG;
  *color = colorization.load();
  *opaque_blend = (*color >> 24) == 0xFF ? TRUE : FALSE;
  return S_OK;
}

namespace sys::dwm {

void set_colorization_color(DWORD argb) { colorization.store(argb ? argb : default_colorization); }

}  // namespace sys::dwm
