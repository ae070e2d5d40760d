/*
 * Turns a stream into a decoder that hands out frames, and copies rectangles of decoded pixels to
 * callers. make_bitmap_decoder loads the bytes, picks a codec by signature and reads the frame
 * headers before it builds the decoder. Decoder and frames share one file_bytes, so a frame stays
 * usable after its decoder is released. Size and format queries answer from the headers alone.
 */
#include "sys/wic/bitmap_decoder.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "sys/ole/com_object.h"
#include "sys/wic/frame_codec.h"

namespace sys::wic {

namespace {

struct file_bytes {
  std::vector<uint8_t> data;
  // Not owned: points into the static table behind codec_for.
  const codec* kind = nullptr;
};

class frame_decode : public com_object<IWICBitmapFrameDecode> {
  std::shared_ptr<file_bytes> file_;
  frame_info info_;
  std::vector<uint8_t> pixels_;
  bool decoded_ = false;
  bool failed_ = false;

 public:
  frame_decode(std::shared_ptr<file_bytes> file, const frame_info& info)
      : file_(std::move(file)), info_(info) {}
  bool answers(REFIID iid) const override {
    return iid == IID_IWICBitmapSource || iid == IID_IWICBitmapFrameDecode;
  }

  HRESULT WINAPI GetSize(UINT* width, UINT* height) override {
    if (!width || !height) return E_INVALIDARG;
    *width = info_.width;
    *height = info_.height;
    return S_OK;
  }
  HRESULT WINAPI GetPixelFormat(WICPixelFormatGUID* format) override {
    if (!format) return E_INVALIDARG;
    *format = info_.format;
    return S_OK;
  }
  HRESULT WINAPI CopyPixels(const WICRect* rect, UINT stride, UINT buffer_size, BYTE* buffer) override {
    if (!buffer) return E_INVALIDARG;
    WICRect whole{0, 0, INT(info_.width), INT(info_.height)};
    const WICRect& r = rect ? *rect : whole;
    if (r.X < 0 || r.Y < 0 || r.Width < 0 || r.Height < 0 ||
        uint64_t(r.X) + uint64_t(r.Width) > info_.width || uint64_t(r.Y) + uint64_t(r.Height) > info_.height)
      return E_INVALIDARG;
    const uint64_t row = uint64_t(r.Width) * 4;
    if (stride < row) return E_INVALIDARG;
    // The last row needs no padding after it: 3 rows of 10 pixels at stride 64 need 64 * 2 + 40 =
    // 168 bytes. A rectangle of height 0 skips the test, as Height - 1 would go negative.
    if (r.Height && uint64_t(stride) * uint64_t(r.Height - 1) + row > buffer_size)
      return WINCODEC_ERR_INSUFFICIENTBUFFER;
    // Decoding is tried once and its outcome kept, so a damaged frame fails again without another
    // decode. The size test matters because the copy below indexes pixels_ by the header's width
    // and height.
    if (!decoded_ && !failed_) {
      decoded_ = file_->kind->decode(file_->data.data(), file_->data.size(), info_, pixels_);
      failed_ = !decoded_ || pixels_.size() != size_t(info_.width) * info_.height * 4;
    }
    if (failed_) return WINCODEC_ERR_BADIMAGE;
    for (INT y = 0; y < r.Height; ++y)
      std::copy_n(pixels_.data() + (size_t(r.Y + y) * info_.width + size_t(r.X)) * 4, size_t(row),
                  buffer + size_t(y) * stride);
    return S_OK;
  }
};

class bitmap_decoder : public com_object<IWICBitmapDecoder> {
  std::shared_ptr<file_bytes> file_;
  std::vector<frame_info> frames_;

 public:
  bitmap_decoder(std::shared_ptr<file_bytes> file, std::vector<frame_info> frames)
      : file_(std::move(file)), frames_(std::move(frames)) {}
  bool answers(REFIID iid) const override { return iid == IID_IWICBitmapDecoder; }

  HRESULT WINAPI GetContainerFormat(GUID* format) override {
    if (!format) return E_INVALIDARG;
    *format = file_->kind->container;
    return S_OK;
  }
  HRESULT WINAPI GetFrameCount(UINT* count) override {
    if (!count) return E_INVALIDARG;
    *count = UINT(frames_.size());
    return S_OK;
  }
  HRESULT WINAPI GetFrame(UINT index, IWICBitmapFrameDecode** frame) override {
    if (!frame) return E_INVALIDARG;
    *frame = nullptr;
    // Each call makes a new frame object with its own pixel buffer, so asking twice for one index
    // decodes twice.
    if (index >= frames_.size()) return WINCODEC_ERR_FRAMEMISSING;
    *frame = new frame_decode(file_, frames_[index]);
    return S_OK;
  }
};

}  // namespace

HRESULT make_bitmap_decoder(IStream* stream, IWICBitmapDecoder** decoder) {
  if (!stream || !decoder) return E_INVALIDARG;
  *decoder = nullptr;
  auto file = std::make_shared<file_bytes>();
  ULARGE_INTEGER end{};
  LARGE_INTEGER zero{};
  if (FAILED(stream->Seek(zero, STREAM_SEEK_END, &end)) || end.QuadPart > 0x7FFFFFFF) return E_INVALIDARG;
  // Reading starts at the beginning, wherever the caller had left the stream.
  if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr))) return E_INVALIDARG;
  file->data.resize(size_t(end.QuadPart));
  ULONG read = 0;
  // A short read counts as failure. An empty stream skips the read and ends below as an unknown
  // format.
  if (!file->data.empty() &&
      (FAILED(stream->Read(file->data.data(), ULONG(file->data.size()), &read)) || read != file->data.size()))
    return E_INVALIDARG;
  file->kind = codec_for(file->data.data(), file->data.size());
  if (!file->kind) return WINCODEC_ERR_COMPONENTNOTFOUND;
  std::vector<frame_info> frames;
  // A file without frames is refused, so a decoder holds at least one.
  if (!file->kind->frames(file->data.data(), file->data.size(), frames) || frames.empty())
    return WINCODEC_ERR_BADHEADER;
  *decoder = new bitmap_decoder(std::move(file), std::move(frames));
  return S_OK;
}

}  // namespace sys::wic
