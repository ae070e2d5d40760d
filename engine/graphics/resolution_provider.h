// What turns lengths into device pixels needs of a window: its resolution, whether a CSS pixel is
// 1/96 inch, the sizes of the system's window parts and the viewport. Views and windows implement
// it; the process default answers for the primary screen.
#pragma once
#include <cstdint>

namespace gool {

struct resolution {
  int32_t x = 96;
  int32_t y = 96;
};

struct size_i {
  int32_t width = 0;
  int32_t height = 0;
};

class resolution_provider {
 public:
  virtual ~resolution_provider() = default;
  virtual resolution pixels_per_inch() = 0;
  virtual bool scales_px() = 0;
  // Device pixels of a length keyword code 19 to 28 (scroll bars, icons, borders, captions).
  virtual int32_t metric(int32_t keyword_code) = 0;
  virtual size_i viewport_size() = 0;

  // Set by every conversion of a viewport unit, so a change of the viewport knows lengths depend
  // on it.
  int32_t uses_viewport_units = 0;
};

// The process-wide provider: the system resolution, px scaled when set_default_scales_px(true),
// the system metrics at the system resolution, a 300 × 150 viewport.
resolution_provider& default_resolution_provider();
void set_default_scales_px(bool scales);

// The length keyword codes 19 to 28 as system metrics at a resolution; 10 for other codes.
int32_t keyword_metric(int32_t keyword_code, int32_t dpi);

}  // namespace gool
