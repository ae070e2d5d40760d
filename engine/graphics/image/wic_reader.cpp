/*
 * Decodes through the Windows Imaging Component, after diverting icons that begin with a PNG entry
 * to the PNG reader. The rest passes through a chain of stream, decoder, frame and converter,
 * whose output is copied into a bitmap. Unrecognised bytes fail silently, while a recognised image
 * that cannot be read reports a failure.
 */
#include "graphics/image/wic_reader.h"

#include <cstring>

#include "graphics/image/bitmap.h"
#include "graphics/image/image_limits.h"
#include "graphics/image/png_reader.h"
#include "graphics/ports/application.h"
#include "sys/wic/wincodec.h"

namespace gool {

namespace {

// The image of an icon's first entry when that entry is a PNG file (as large icons are): the
// imaging component leaves those to the PNG reader. Empty for anything else.
tool::bytes first_icon_entry_png(const uint8_t* p, size_t n) {
  // Icon fields are little-endian: bytes 01 00 read as 1.
  auto u16 = [&](size_t i) { return uint32_t(p[i] | p[i + 1] << 8); };
  auto u32 = [&](size_t i) { return u16(i) | u16(i + 2) << 16; };
  // A 6-byte header and one 16-byte entry must fit; the type is 1 for icons and 2 for cursors.
  if (n < 6 + 16 || u16(0) != 0 || (u16(2) != 1 && u16(2) != 2) || u16(4) == 0) return {};
  // 64-bit values keep the bounds check from wrapping: offset 0xFFFFFFFF plus length 8 would be 7
  // in 32 bits.
  uint64_t length = u32(6 + 8), offset = u32(6 + 12);
  if (length < 8 || offset + length > n) return {};
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(p + offset, signature, 8) != 0) return {};
  return tool::bytes(p + offset, size_t(length));
}

}  // namespace

tool::handle<image> wic_reader::read() {
  if (tool::bytes png = first_icon_entry_png(at, left); png.length) return png_reader(png, url).read();
  application* app = get_application();
  IWICImagingFactory* factory = app ? app->imaging_factory() : nullptr;
  // The stream takes its length as a 32-bit DWORD, so longer input is refused before the cast
  // below.
  if (!factory || left > 0xFFFFFFFFu) return nullptr;
  sys::com_ptr<IWICStream> stream;
  sys::com_ptr<IWICBitmapDecoder> decoder;
  sys::com_ptr<IWICBitmapFrameDecode> frame;
  sys::com_ptr<IWICFormatConverter> converter;
  // The stream reads the caller's bytes without copying them, so they must stay valid until
  // CopyPixels is done.
  if (FAILED(factory->CreateStream(stream.put())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(at), DWORD(left))) ||
      FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.put())))
    return nullptr;  // not a format the component knows: no message, the bytes may be anything
  UINT width = 0, height = 0;
  HRESULT hr = decoder->GetFrame(0, frame.put());
  // Each step runs only if the previous one succeeded, so one check below covers all four.
  if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(converter.put());
  // This format is already premultiplied, so no premultiply step follows the copy.
  if (SUCCEEDED(hr))
    hr = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                               0.0, WICBitmapPaletteTypeCustom);
  if (SUCCEEDED(hr)) hr = converter->GetSize(&width, &height);
  if (FAILED(hr)) {
    image_failure("WIC", url, "the frame cannot be read");
    return nullptr;
  }
  if (!image_size_allowed(width, height, "WIC")) return nullptr;
  tool::handle<bitmap> b = new bitmap(gool::size(int32_t(width), int32_t(height)), true, true);
  pixel_view v = b->view();
  if (!v.pixels) return nullptr;
  // The null rectangle means the whole frame. Pixel decoding may be deferred until this call, so
  // damage can first show here.
  if (FAILED(converter->CopyPixels(nullptr, width * 4, UINT(v.count() * 4), reinterpret_cast<BYTE*>(v.pixels)))) {
    image_failure("WIC", url, "damaged pixel data");
    return nullptr;
  }
  b->touch();
  return b.ptr();
}

}  // namespace gool
