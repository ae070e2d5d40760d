// The screen's pixels: read from the driver's display, or composed of the windows' own surfaces.
#include <algorithm>
#include <cstring>

#include "sys/gdi/gdi.h"
#include "sys/user/driver.h"
#include "sys/user/window.h"
#include "sys/user/window_manager.h"

namespace sys::user {

// The result holds one 32-bit pixel per position, row by row from the top with no padding. It is
// empty when the area is empty or has more than 2^28 pixels; 16384 x 16384 just passes.
std::vector<uint32_t> capture_screen(const RECT& area) {
  LONG width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 28)) return {};
  // Starts as opaque black, which remains wherever no window is drawn.
  std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFF000000u);
  if (current_driver().capture_screen(area, pixels.data())) return pixels;
  std::lock_guard<std::recursive_mutex> g(lock());
  std::vector<HWND> order = top_level();
  // Bottom of the z-order first, so that windows above cover those below.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    std::shared_ptr<window> w = find(*it);
    if (!w || !(w->style & WS_VISIBLE) || !w->surface) continue;
    BITMAP bm{};
    if (!GetObjectW(w->surface, sizeof bm, &bm) || !bm.bmBits) continue;
    RECT client = screen_client(*w);
    // Clips to the requested area, the client area and the bitmap. If the area starts at x = 100
    // and the client at 40, copying starts from bitmap column 60.
    LONG left = std::max(area.left, client.left), right = std::min({area.right, client.right, client.left + bm.bmWidth});
    LONG top = std::max(area.top, client.top), bottom = std::min({area.bottom, client.bottom, client.top + bm.bmHeight});
    for (LONG y = top; y < bottom; ++y) {
      auto* row = static_cast<const uint32_t*>(static_cast<const void*>(static_cast<const uint8_t*>(bm.bmBits) +
                                                                       size_t(y - client.top) * size_t(bm.bmWidthBytes)));
      // Alpha is forced to opaque, so a layered window's transparent pixels are not blended with
      // what lies below.
      for (LONG x = left; x < right; ++x)
        pixels[size_t(y - area.top) * size_t(width) + size_t(x - area.left)] = row[x - client.left] | 0xFF000000u;
    }
  }
  return pixels;
}

}  // namespace sys::user
