/*
 * Answers length conversions that have no window, asking the system for its resolution on each
 * call and reading window-part sizes at that resolution. The one piece of state its setter changes
 * is an atomic flag.
 */
#include "graphics/resolution_provider.h"
#include <atomic>
#include "sys/user/dpi.h"
#include "sys/user/metrics.h"

namespace gool {

namespace {

std::atomic<bool> default_scales{false};

class default_provider : public resolution_provider {
 public:
  resolution pixels_per_inch() override {
    int32_t dpi = int32_t(GetDpiForSystem());
    if (dpi <= 0) dpi = 96;
    return {dpi, dpi};
  }
  bool scales_px() override { return default_scales.load(std::memory_order_relaxed); }
  // The vertical resolution stands for both axes, which pixels_per_inch makes equal here.
  int32_t metric(int32_t code) override { return keyword_metric(code, pixels_per_inch().y); }
  size_i viewport_size() override { return {300, 150}; }
};

}  // namespace

resolution_provider& default_resolution_provider() {
  static default_provider p;
  return p;
}

void set_default_scales_px(bool scales) { default_scales.store(scales, std::memory_order_relaxed); }

int32_t keyword_metric(int32_t code, int32_t dpi) {
  // A resolution of 0 or less falls back to the default screen value, before the cast could turn a
  // negative into a huge unsigned number.
  UINT d = dpi > 0 ? UINT(dpi) : USER_DEFAULT_SCREEN_DPI;
  auto m = [d](int index) { return GetSystemMetricsForDpi(index, d); };
  switch (code) {
    case 19: return m(SM_CYHSCROLL);
    case 20: return m(SM_CXVSCROLL);
    // The edge counts twice, once for each side of the icon.
    case 21: return m(SM_CYSMICON) + 2 * m(SM_CYEDGE);
    case 22: return m(SM_CXSMICON) + 2 * m(SM_CXEDGE);
    case 23: return 1;
    case 24: return m(SM_CXEDGE);
    case 25: return m(SM_CYCAPTION);
    case 26: return m(SM_CYSIZE);
    case 27: return m(SM_CXSIZE);
    case 28: return m(SM_CXPADDEDBORDER) + m(SM_CXSIZEFRAME);
    default: return 10;
  }
}

}  // namespace gool
