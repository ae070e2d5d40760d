/*
 * Wraps a bitmap source and converts its 4-byte pixels as they are copied, keeping no pixels of
 * its own. Initialize must succeed first, since it fixes the source and the format pair that the
 * other methods rely on. CopyPixels lets the source fill the caller's buffer, then rewrites that
 * buffer in place.
 */
#include "sys/wic/format_converter.h"

#include "sys/ole/com_object.h"

namespace sys::wic {

namespace {

bool is_source_format(const GUID& g) {
  return g == GUID_WICPixelFormat32bppBGR || g == GUID_WICPixelFormat32bppBGRA ||
         g == GUID_WICPixelFormat32bppPBGRA;
}

class format_converter : public com_object<IWICFormatConverter> {
  com_ptr<IWICBitmapSource> source_;
  GUID from_{};
  GUID to_{};

 public:
  bool answers(REFIID iid) const override {
    return iid == IID_IWICBitmapSource || iid == IID_IWICFormatConverter;
  }

  HRESULT WINAPI Initialize(IWICBitmapSource* source, REFWICPixelFormatGUID format, WICBitmapDitherType,
                            IUnknown*, double, WICBitmapPaletteType) override {
    if (!source) return E_INVALIDARG;
    // A converter takes one source for life. The members are set only after every check, so a
    // failed call can be repeated with other arguments.
    if (source_) return WINCODEC_ERR_WRONGSTATE;
    GUID from{};
    HRESULT hr = source->GetPixelFormat(&from);
    if (FAILED(hr)) return hr;
    if (!is_source_format(from) ||
        (format != GUID_WICPixelFormat32bppPBGRA && format != GUID_WICPixelFormat32bppBGRA))
      return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    // Premultiplied to straight alpha is refused because the loop in CopyPixels has no division by
    // alpha.
    if (from == GUID_WICPixelFormat32bppPBGRA && format == GUID_WICPixelFormat32bppBGRA)
      return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    source_ = source;
    from_ = from;
    to_ = format;
    return S_OK;
  }
  HRESULT WINAPI GetSize(UINT* width, UINT* height) override {
    return source_ ? source_->GetSize(width, height) : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT WINAPI GetPixelFormat(WICPixelFormatGUID* format) override {
    if (!format) return E_INVALIDARG;
    if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
    *format = to_;
    return S_OK;
  }
  HRESULT WINAPI CopyPixels(const WICRect* rect, UINT stride, UINT buffer_size, BYTE* buffer) override {
    if (!source_) return WINCODEC_ERR_NOTINITIALIZED;
    // Rectangle, stride and buffer size go to the source unchecked; if it fails, the loop never
    // touches the buffer.
    HRESULT hr = source_->CopyPixels(rect, stride, buffer_size, buffer);
    if (FAILED(hr)) return hr;
    UINT w = 0, h = 0;
    source_->GetSize(&w, &h);
    UINT width = rect ? UINT(rect->Width) : w, height = rect ? UINT(rect->Height) : h;
    for (UINT y = 0; y < height; ++y) {
      BYTE* p = buffer + size_t(y) * stride;
      for (UINT x = 0; x < width; ++x, p += 4) {
        // The fourth byte carries no alpha in BGR, so it becomes opaque; with alpha 255 straight
        // and premultiplied colours are equal, which suits both targets.
        if (from_ == GUID_WICPixelFormat32bppBGR) {
          p[3] = 255;
        } else if (from_ == GUID_WICPixelFormat32bppBGRA && to_ == GUID_WICPixelFormat32bppPBGRA) {
          // Rounds down: colour 200 at alpha 128 gives 25600 / 255 = 100. Equal formats pass
          // through unchanged.
          unsigned a = p[3];
          p[0] = BYTE(p[0] * a / 255), p[1] = BYTE(p[1] * a / 255), p[2] = BYTE(p[2] * a / 255);
        }
      }
    }
    return S_OK;
  }
};

}  // namespace

IWICFormatConverter* make_format_converter() { return new format_converter(); }

}  // namespace sys::wic
