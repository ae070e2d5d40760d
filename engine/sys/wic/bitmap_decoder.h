// The stand-in's decoder and its frames. The decoder copies the stream's bytes and reads the frame
// headers; a frame decodes its pixels on the first CopyPixels, so a caller can refuse a size before
// any pixel is allocated.
#pragma once

#include "sys/wic/wincodec.h"

namespace sys::wic {

// WINCODEC_ERR_COMPONENTNOTFOUND when no codec knows the bytes, WINCODEC_ERR_BADHEADER when the
// headers are damaged.
HRESULT make_bitmap_decoder(IStream* stream, IWICBitmapDecoder** decoder);

}  // namespace sys::wic
