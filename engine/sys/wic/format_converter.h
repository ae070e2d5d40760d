// IWICFormatConverter of the stand-in: from the decoders' 32-bit formats (BGR, straight BGRA,
// premultiplied BGRA) to 32bppPBGRA or 32bppBGRA; other pairs are refused at Initialize.
#pragma once

#include "sys/wic/wincodec.h"

namespace sys::wic {

IWICFormatConverter* make_format_converter();

}  // namespace sys::wic
