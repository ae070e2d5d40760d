// TIFF through libtiff, read from memory with its RGBA interface (which premultiplies unassociated
// alpha), the first directory only. libtiff's messages are silenced: a failure fails the frame.
#include <algorithm>
#include <cstring>

#include <tiffio.h>

#include "sys/wic/frame_codec.h"

namespace sys::wic {

namespace {

// The bytes and cursor behind libtiff's client callbacks. read_file and seek_file keep `at`
// between 0 and `size`.
struct memory_file {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
};

tmsize_t read_file(thandle_t h, void* buffer, tmsize_t n) {
  auto* f = static_cast<memory_file*>(h);
  if (n < 0) return -1;
  // Reads are cut at the end: 16 bytes asked for with 10 left give 10, and the next read gives 0.
  size_t count = f->at < f->size ? std::min(size_t(n), f->size - f->at) : 0;
  std::memcpy(buffer, f->data + f->at, count);
  f->at += count;
  return tmsize_t(count);
}
tmsize_t write_file(thandle_t, void*, tmsize_t) { return -1; }
toff_t seek_file(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<memory_file*>(h);
  uint64_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->size : 0;
  // A negative offset arrives as a huge unsigned value and wraps back: base 100 with offset -10
  // gives 90. A target past the end, or one wrapped below zero, is clamped to the size.
  uint64_t to = base + offset;
  if (to > f->size) to = f->size;
  f->at = size_t(to);
  return to;
}
int close_file(thandle_t) { return 0; }
toff_t size_file(thandle_t h) { return static_cast<memory_file*>(h)->size; }
// Returning 0 declines the mapping, so libtiff fetches its data through read_file.
int map_file(thandle_t, void**, toff_t*) { return 0; }
void unmap_file(thandle_t, void*, toff_t) {}

void quiet(const char*, const char*, va_list) {}

TIFF* open(memory_file& f) {
  // libtiff's handlers are process-wide, so the static initializer installs them once, on the
  // first open.
  static bool handlers = [] {
    TIFFSetErrorHandler(quiet);
    TIFFSetWarningHandler(quiet);
    return true;
  }();
  (void)handlers;
  // libtiff keeps the address of `f` as its client handle, so `f` must live until TIFFClose.
  return TIFFClientOpen("memory", "rm", &f, read_file, write_file, seek_file, close_file, size_file, map_file,
                        unmap_file);
}

}  // namespace

// Reads the size tags without decoding pixels. `out` gains one frame on success and is untouched
// on failure.
bool tiff_frames(const uint8_t* data, size_t size, std::vector<frame_info>& out) {
  memory_file f{data, size};
  TIFF* tif = open(f);
  if (!tif) return false;
  uint32_t w = 0, h = 0;
  bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) &&
            frame_size_fits(w, h);
  TIFFClose(tif);
  if (!ok) return false;
  frame_info info;
  info.width = w;
  info.height = h;
  info.format = GUID_WICPixelFormat32bppPBGRA;
  info.length = size;
  out.push_back(info);
  return true;
}

bool tiff_decode(const uint8_t* data, size_t size, const frame_info& info, std::vector<uint8_t>& out) {
  memory_file f{data, size};
  TIFF* tif = open(f);
  if (!tif) return false;
  // Sized from `info`, which must therefore carry the dimensions tiff_frames reported for the same
  // bytes.
  std::vector<uint32_t> raster(size_t(info.width) * info.height);
  bool ok = TIFFReadRGBAImageOriented(tif, info.width, info.height, raster.data(), ORIENTATION_TOPLEFT, 1) == 1;
  TIFFClose(tif);
  if (!ok) return false;
  out.resize(raster.size() * 4);
  uint8_t* d = out.data();
  // libtiff packs a pixel as ABGR with red in the low byte, so 0x80402010 is written as the bytes
  // 40 20 10 80: blue, green, red, alpha.
  for (uint32_t p : raster) {
    *d++ = uint8_t(TIFFGetB(p));
    *d++ = uint8_t(TIFFGetG(p));
    *d++ = uint8_t(TIFFGetR(p));
    *d++ = uint8_t(TIFFGetA(p));
  }
  return true;
}

}  // namespace sys::wic
