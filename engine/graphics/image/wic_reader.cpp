#include "graphics/image/wic_reader.h"

#include "graphics/image/bitmap.h"
#include "graphics/image/image_limits.h"
#include "graphics/ports/application.h"
#include "sys/wic/wincodec.h"

namespace gool {

tool::handle<image> wic_reader::read() {
  application* app = get_application();
  IWICImagingFactory* factory = app ? app->imaging_factory() : nullptr;
  if (!factory || left > 0xFFFFFFFFu) return nullptr;
  sys::com_ptr<IWICStream> stream;
  sys::com_ptr<IWICBitmapDecoder> decoder;
  sys::com_ptr<IWICBitmapFrameDecode> frame;
  sys::com_ptr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateStream(stream.put())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(at), DWORD(left))) ||
      FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.put())))
    return nullptr;  // not a format the component knows: no message, the bytes may be anything
  UINT width = 0, height = 0;
  HRESULT hr = decoder->GetFrame(0, frame.put());
  if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(converter.put());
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
  if (FAILED(converter->CopyPixels(nullptr, width * 4, UINT(v.count() * 4), reinterpret_cast<BYTE*>(v.pixels)))) {
    image_failure("WIC", url, "damaged pixel data");
    return nullptr;
  }
  b->touch();
  return b.ptr();
}

}  // namespace gool
