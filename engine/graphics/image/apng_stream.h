// Animated PNG without a patched libpng: the chunks of the file are split here (acTL, fcTL, IDAT
// and fdAT) and every frame is handed back as a PNG stream of its own (the file's header chunks
// with the frame's size, its image data as IDAT, IEND), which the ordinary libpng decodes.
#pragma once
#include <cstdint>
#include <vector>
#include "base/slice.h"

namespace gool {

struct apng_frame {
  bool has_control = false;  // an fcTL came before the data
  uint32_t width = 0, height = 0, x = 0, y = 0;
  uint16_t delay_num = 0, delay_den = 0;
  uint8_t dispose_op = 0, blend_op = 0;
  std::vector<tool::bytes> data;  // zlib data of the IDAT chunks, or of the fdAT chunks without their numbers
};

struct apng_file {
  uint32_t num_frames = 0, num_plays = 0;
  tool::bytes ihdr;                   // IHDR's 13 bytes
  std::vector<tool::bytes> header;    // whole chunks (length to CRC) between IHDR and the image data
  std::vector<apng_frame> frames;     // in file order; the default image first
  bool default_in_animation = false;  // an fcTL came before IDAT
};

// False when the bytes are not an animated PNG (no acTL before IDAT) or their chunks are damaged.
bool split_apng(tool::bytes png, apng_file& out);
// One frame as a PNG file; an IHDR size of 0 takes the image size.
std::vector<uint8_t> apng_frame_stream(const apng_file& file, const apng_frame& frame);
// The CRC-32 of PNG chunks over the type and data.
uint32_t png_crc(const uint8_t* data, size_t length, uint32_t crc = 0);

}  // namespace gool
