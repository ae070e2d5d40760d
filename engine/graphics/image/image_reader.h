// Turning encoded bytes into images: the readers, tried in a fixed order, each recognising its
// format by content (raw BGRA, GIF, PNG and APNG, SVG, WebP, then the imaging component for JPEG,
// BMP, ICO and TIFF), followed by the EXIF orientation of photographs. Every reader yields no image
// on failure, with a debug message; nothing is thrown to the caller.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/resource.h"
#include "base/slice.h"
#include "base/string.h"
#include "graphics/image/image.h"

namespace gool {

class image_reader {
 public:
  image_reader(tool::bytes data, const tool::string& url) : at(data.start), left(data.length), url(url) {}
  virtual ~image_reader() = default;
  virtual tool::handle<image> read() = 0;

  const uint8_t* at;  // next unread byte
  size_t left;        // bytes left
  tool::string url;
};

// The image the bytes hold, or null. With a null context SVG is not tried.
tool::handle<image> load_image_from_bytes(tool::bytes data, const tool::string& url, tool::resource* context);
// The same, keeping the array as the image's source bytes.
tool::handle<image> load_image_keep_bytes(const tool::array<uint8_t>& data, const tool::string& url,
                                          tool::resource* context);

// A debug message about a failed decode: the format, the url and what went wrong.
void image_failure(const char* format, const tool::string& url, const char* what);

}  // namespace gool
