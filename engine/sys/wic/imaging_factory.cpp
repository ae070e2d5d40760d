// The imaging factory class that CoCreateInstance makes, and the table of the stand-in's codecs.
#include "sys/ole/com_object.h"
#include "sys/wic/bitmap_decoder.h"
#include "sys/wic/format_converter.h"
#include "sys/wic/frame_codec.h"
#include "sys/wic/memory_stream.h"

namespace sys::wic {

namespace {

// codec_for refers to these entries by index, so their order must match its tests. Decoders keep
// pointers to them, which static storage keeps valid.
const codec codecs[] = {
    {GUID_ContainerFormatJpeg, jpeg_frames, jpeg_decode},
    {GUID_ContainerFormatBmp, bmp_frames, bmp_decode},
    {GUID_ContainerFormatIco, ico_frames, ico_decode},
    {GUID_ContainerFormatTiff, tiff_frames, tiff_decode},
};

class imaging_factory : public com_single<IWICImagingFactory, IID_IWICImagingFactory> {
 public:
  // The GUID and the decode options are ignored: the codec follows from the bytes alone, and frame
  // headers are read at once.
  HRESULT WINAPI CreateDecoderFromStream(IStream* stream, const GUID*, WICDecodeOptions,
                                         IWICBitmapDecoder** decoder) override {
    return make_bitmap_decoder(stream, decoder);
  }
  HRESULT WINAPI CreateFormatConverter(IWICFormatConverter** converter) override {
    if (!converter) return E_INVALIDARG;
    *converter = make_format_converter();
    return S_OK;
  }
  HRESULT WINAPI CreateStream(IWICStream** stream) override {
    if (!stream) return E_INVALIDARG;
    *stream = make_memory_stream();
    return S_OK;
  }
};

}  // namespace

// Each length test comes before the bytes it guards, so empty input gives null. A match only
// selects the codec; whether the headers are sound is left to its frames function.
const codec* codec_for(const uint8_t* p, size_t n) {
  if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return &codecs[0];
  if (n >= 2 && p[0] == 'B' && p[1] == 'M') return &codecs[1];
  // A zero word, then a little-endian type of 1 or 2, the same values ico_frames accepts.
  if (n >= 4 && p[0] == 0 && p[1] == 0 && (p[2] == 1 || p[2] == 2) && p[3] == 0) return &codecs[2];
  // TIFF's number 42 is stored in the byte order that II (little-endian) or MM (big-endian)
  // announces.
  if (n >= 4 && ((p[0] == 'I' && p[1] == 'I' && p[2] == 42 && p[3] == 0) ||
                 (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42)))
    return &codecs[3];
  return nullptr;
}

HRESULT create_imaging_factory(REFIID iid, void** object) {
  return hand_out(new imaging_factory(), iid, object);
}

}  // namespace sys::wic
