// IWICStream over bytes in memory: the factory's CreateStream makes one, InitializeFromMemory
// points it at the caller's buffer (not copied), and decoders read it through IStream.
#pragma once

#include "sys/wic/wincodec.h"

namespace sys::wic {

IWICStream* make_memory_stream();

}  // namespace sys::wic
