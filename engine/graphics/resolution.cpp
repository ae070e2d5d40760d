/*
 * Scales device-independent points to device pixels by a resolution that the default provider
 * reads from the screen on the first query and then keeps.
 */
#include "graphics/resolution.h"

#include <atomic>
#include <cstdlib>
#include "sys/gdi/gdi.h"
#include "sys/kernel/muldiv.h"

namespace gool {

namespace {
std::atomic<bool> option_flag_value{false};
int32_t scale(int32_t v, int32_t dpi) {
  // The magnitude is scaled and the sign put back, so -3 at 144 gives -5 just as 3 gives 5.
  // INT32_MIN has no positive counterpart and is taken as INT32_MAX.
  int32_t m = MulDiv(v == INT32_MIN ? INT32_MAX : v < 0 ? -v : v, dpi, 96);
  return v < 0 ? -m : m;
}
}  // namespace

void set_resolution_option_flag(bool on) { option_flag_value.store(on, std::memory_order_relaxed); }

point resolution_provider::to_device(point dips) {
  gool::size dpi = resolution();
  return {scale(dips.x, dpi.x), scale(dips.y, dpi.y)};
}

gool::size _resolution_provider::resolution() {
  if (dpi_.x == 0) refresh();
  return dpi_;
}

void _resolution_provider::refresh() {
  HDC dc = GetDC(nullptr);
  dpi_ = {GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)};
  ReleaseDC(nullptr, dc);
  // Without this a reported 0 would make every query read the screen again.
  if (dpi_.x == 0) dpi_ = {96, 96};
}

bool _resolution_provider::option_flag() const { return option_flag_value.load(std::memory_order_relaxed); }

_resolution_provider& default_resolution_provider() {
  static _resolution_provider* provider = new _resolution_provider();
  return *provider;
}

}  // namespace gool
