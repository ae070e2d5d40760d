// The offscreen and foreign-target kinds of the Direct2D surface: over a device context's DIB,
// over an engine bitmap on the device (the result becomes the bitmap's device copy for the parent
// surface), and over an engine bitmap's memory through a DIB section (the result is copied back
// into the bitmap's pixels when the surface goes).
#pragma once

#include "backends/direct2d/graphics.h"
#include "graphics/image/bitmap.h"
#include "graphics/image/dib32.h"

namespace d2d {

// Clear colour of a bitmap-bits surface that keeps the bitmap's pixels instead of clearing.
inline constexpr uint32_t keep_pixels_color = 0x00AFAFAF;

class dc_graphics : public graphics {
 public:
  // Without a target when the DC cannot be bound; BeginDraw and EndDraw are the caller's.
  dc_graphics(HDC dc, const RECT& r);
};

// A printer's page: drawing runs between the construction and the destruction.
class print_dc_graphics : public dc_graphics {
 public:
  // Null when the device context has no page to draw on.
  static tool::handle<print_dc_graphics> create(HDC dc);
  ~print_dc_graphics() override;

 private:
  print_dc_graphics(HDC dc, const RECT& r) : dc_graphics(dc, r) {}
};

class bitmap_graphics : public graphics {
 public:
  bitmap_graphics(graphics* parent, gool::bitmap* target, gool::argb clear);
  ~bitmap_graphics() override;
  bool reserved_query() const override { return true; }  // draws into a bitmap

 private:
  graphics* parent_;
  tool::handle<gool::bitmap> bitmap_;
};

class bitmap_bits_graphics : public graphics {
 public:
  bitmap_bits_graphics(gool::bitmap* target, gool::argb clear);
  ~bitmap_bits_graphics() override;
  bool reserved_query() const override { return true; }  // draws into a bitmap
  // Ends drawing and copies the pixels into the bitmap.
  void before_delete() override;
  bool ready() const { return ready_; }

 private:
  tool::handle<gool::bitmap> bitmap_;
  tool::handle<gool::dib32> dib_;
  bool ready_ = false;
};

// A surface over a DXGI surface (a host's, or a printing page's): premultiplied, 96 DPI, its size
// the clip box. BeginDraw and EndDraw are the caller's.
class dx_surface_graphics : public graphics {
 public:
  // Null when no render target can be made over the surface.
  static tool::handle<dx_surface_graphics> create(IDXGISurface* surface);
  // Over a device context whose target the caller sets (a print job's command lists); `area` is
  // the clip box. Null without a context.
  static tool::handle<dx_surface_graphics> create_over(ID2D1DeviceContext* context, gool::size area);
  int32_t graphics_layer() const override { return layer_; }

 protected:
  dx_surface_graphics() : graphics(true) {}
  // Draws into the surface; false when Direct2D cannot.
  bool make_target(IDXGISurface* surface);
  int32_t layer_ = 0;
};

// A surface over the back buffer of a host's swap chain; the host presents it.
class dx_window_graphics : public dx_surface_graphics {
 public:
  // Null when the swap chain gives no buffer or no render target can be made over it.
  static tool::handle<dx_window_graphics> create(IDXGISwapChain* chain);
  gool::size buffer_size() const { return clip_.dimension(); }

 private:
  dx_window_graphics() = default;
};

// A surface drawing into the bitmap on the parent's device; null when the bitmap exceeds the
// device's largest bitmap.
tool::handle<graphics> create_bitmap_graphics(graphics* parent, gool::bitmap* target, gool::argb clear);
// A surface drawing into the bitmap's pixels; null when it cannot be made. A clear colour of
// keep_pixels_color starts from the bitmap's pixels.
tool::handle<graphics> create_bitmap_bits_graphics(gool::bitmap* target, gool::argb clear);

}  // namespace d2d
