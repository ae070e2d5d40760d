// Screen resolution providers: what turns device-independent pixels, points and inches into device
// pixels. The process default reads the screen once; every view derives from the interface and may
// override the resolution of its window.
#pragma once
#include <cstdint>
#include "graphics/geom.h"

namespace gool {

class resolution_provider {
 public:
  virtual ~resolution_provider() = default;
  virtual void set_resolution(gool::size dpi) = 0;
  virtual gool::size resolution() = 0;
  virtual void refresh() = 0;
  virtual bool option_flag() const = 0;
  virtual gool::size resolution_of() { return resolution(); }
  // Device-independent pixels to device pixels, rounded to nearest with the sign kept.
  virtual point to_device(point dips);
  virtual int32_t keyword_length(int32_t /*keyword_id*/) { return 10; }
  virtual gool::size default_size() const { return {300, 150}; }
};

class _resolution_provider : public resolution_provider {
 public:
  void set_resolution(gool::size dpi) override { dpi_ = dpi; }
  gool::size resolution() override;
  // Reads the screen's resolution; a screen that reports 0 counts as 96.
  void refresh() override;
  bool option_flag() const override;
  // The viewport of conversions made without a view: 300 x 150 unless set (the page tools set
  // their page size).
  gool::size default_size() const override { return viewport_; }
  void set_default_size(gool::size viewport) { viewport_ = viewport; }

 private:
  gool::size dpi_;  // 0 until first read
  gool::size viewport_{300, 150};
};

// The process-wide provider, made on first use with resolution 0 so the first query reads the screen.
_resolution_provider& default_resolution_provider();

// The engine-wide flag of the host option that views copy (set by the public API).
void set_resolution_option_flag(bool on);

}  // namespace gool
