// A 32-bit top-down DIB section: how pixels go to and come from GDI (cursors, icons, clipboard).
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "graphics/geom.h"
#include "sys/gdi/gdi.h"

namespace gool {

class dib32 : public tool::resource {
 public:
  // Zeroed bits; is_valid() is false when the section could not be made.
  explicit dib32(gool::size s);
  ~dib32() override;
  dib32(const dib32&) = delete;
  dib32& operator=(const dib32&) = delete;

  bool is_valid() const { return bits_ != nullptr; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t stride() const { return stride_; }
  uint8_t* bits() const { return bits_; }
  HBITMAP handle() const { return section_; }
  // The memory device context with the section selected, made on first use.
  HDC dc();
  const BITMAPINFOHEADER& header() const { return header_; }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t stride_ = 0;
  uint8_t* bits_ = nullptr;
  HGDIOBJ old_bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HBITMAP section_ = nullptr;
  BITMAPINFOHEADER header_{};
};

}  // namespace gool
