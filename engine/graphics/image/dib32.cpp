/*
 * Creates a 32-bit DIB section whose pixels can be written directly through `bits_` or drawn on
 * with GDI through a lazily made memory context.
 */
#include "graphics/image/dib32.h"

namespace gool {

dib32::dib32(gool::size s) {
  header_.biSize = sizeof(BITMAPINFOHEADER);
  header_.biWidth = s.x;
  header_.biHeight = -s.y;  // rows run top-down
  header_.biPlanes = 1;
  header_.biBitCount = 32;
  header_.biCompression = BI_RGB;
  void* bits = nullptr;
  BITMAPINFO info{};
  info.bmiHeader = header_;
  section_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // On failure `bits_` stays null and the sizes stay 0.
  if (!section_ || !bits) return;
  bits_ = static_cast<uint8_t*>(bits);
  width_ = s.x;
  height_ = s.y;
  stride_ = (s.x * 32 + 31) / 32 * 4;
}

HDC dib32::dc() {
  if (!dc_ && section_) {
    dc_ = CreateCompatibleDC(nullptr);
    old_bitmap_ = SelectObject(dc_, section_);
  }
  return dc_;
}

dib32::~dib32() {
  if (dc_) {
    // GDI does not delete a bitmap that is still selected, so the old one goes back first.
    SelectObject(dc_, old_bitmap_);
    DeleteDC(dc_);
  }
  if (section_) DeleteObject(section_);
}

}  // namespace gool
