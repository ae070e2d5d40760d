// Encoding images as PNG, JPEG or WebP. Each writer appends to the caller's byte array and takes
// straight colours, so the bitmap's premultiplied pixels are converted first. A library error
// fails the write (0) and never ends the process.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "graphics/image/image.h"

namespace gool {

class image_writer {
 public:
  explicit image_writer(tool::array<uint8_t>* out) : output(out) {}
  virtual ~image_writer() = default;
  // See save_image_as for what the count is; 0 when nothing was written.
  virtual int32_t write(image* img, int32_t quality) = 0;

  tool::array<uint8_t>* output;
};

class png_writer : public image_writer {
 public:
  using image_writer::image_writer;
  int32_t write(image* img, int32_t quality) override;
};

class jpg_writer : public image_writer {
 public:
  using image_writer::image_writer;
  int32_t write(image* img, int32_t quality) override;
};

class webp_writer : public image_writer {
 public:
  using image_writer::image_writer;
  int32_t write(image* img, int32_t quality) override;
};

// Type IMAGE_PNG, IMAGE_JPEG or IMAGE_WEBP. PNG and JPEG give the output's length after writing
// (earlier bytes included), WebP the size of the encoded image alone; other types write nothing
// and give 0.
int32_t save_image_as(image* img, tool::array<uint8_t>& out, int32_t type, int32_t quality);

// The image's bitmap with a positive size and valid pixels, or null.
tool::handle<bitmap> bitmap_to_encode(image* img);

}  // namespace gool
