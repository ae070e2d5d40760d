// The EXIF orientation of JPEG photographs: the segments up to the start of scan are walked, the
// first orientation tag of the EXIF block (or of its EXIF and interoperability directories) is
// read, and the decoded bitmap is turned upright accordingly.
#pragma once
#include <cstdint>
#include "base/slice.h"
#include "graphics/image/bitmap.h"

namespace gool {

// True when the bytes are a JPEG whose segments read cleanly up to the scan; `orientation` is then
// 0 (none) or 1 to 8.
bool scan_jpeg_segments(tool::bytes data, int& orientation);
// Orientations 2 to 8 mirror, flip or transpose the bitmap; others leave it.
void apply_exif_orientation(bitmap* b, int orientation);

}  // namespace gool
