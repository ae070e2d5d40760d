/*
 * Exercises the WIC interfaces from container bytes to pixels. The fixture creates a factory for
 * each test, and a file's bytes pass through a memory stream into a decoder, then a frame, and in
 * one test on into a format converter. Errors are expected at the stage that can notice them: an
 * unknown container when the decoder is created, missing pixel data only when pixels are copied.
 * The stream is also tested by itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>
#include "sys/wic/wincodec.h"

namespace {

// Reads a whole image file as raw bytes. Without the environment variable the path is relative to
// the working directory, so the tests then depend on where they are started. A file that cannot be
// opened gives an empty vector, not an error.
std::vector<uint8_t> fixture(const char* name) {
  const char* dir = std::getenv("HALVIR_TEST_DATA");
  std::ifstream in(std::string(dir ? dir : "tests/data") + "/images/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Wic : public ::testing::Test {
 protected:
  sys::com_ptr<IWICImagingFactory> factory;
  void SetUp() override {
    ASSERT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                               reinterpret_cast<void**>(factory.put())),
              S_OK);
  }
  // Wraps the bytes in a stream and returns the result of creating the decoder. Callers declare
  // the bytes before the decoder, so the buffer is destroyed after it; keep that order, since the
  // stream is set up on the caller's memory.
  HRESULT decoder_for(std::vector<uint8_t>& bytes, sys::com_ptr<IWICBitmapDecoder>& decoder) {
    sys::com_ptr<IWICStream> stream;
    factory->CreateStream(stream.put());
    stream->InitializeFromMemory(bytes.data(), DWORD(bytes.size()));
    return factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                            decoder.put());
  }
};

TEST_F(Wic, RecognisesTheContainersByContent) {
  const struct {
    const char* file;
    GUID container;
  } rows[] = {{"orient6.jpg", GUID_ContainerFormatJpeg},
              {"rgb24.bmp", GUID_ContainerFormatBmp},
              {"icon.ico", GUID_ContainerFormatIco},
              {"alpha.tif", GUID_ContainerFormatTiff}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    std::vector<uint8_t> bytes = fixture(row.file);
    sys::com_ptr<IWICBitmapDecoder> decoder;
    ASSERT_EQ(decoder_for(bytes, decoder), S_OK);
    GUID container{};
    decoder->GetContainerFormat(&container);
    EXPECT_TRUE(container == row.container);
    UINT frames = 0;
    decoder->GetFrameCount(&frames);
    EXPECT_EQ(frames, 1u);
    sys::com_ptr<IWICBitmapFrameDecode> frame;
    // Frames count from 0, so index 1 is the first one missing from a container with a single
    // frame.
    EXPECT_EQ(decoder->GetFrame(1, frame.put()), WINCODEC_ERR_FRAMEMISSING);
  }
  std::vector<uint8_t> png = fixture("src.png");
  sys::com_ptr<IWICBitmapDecoder> decoder;
  EXPECT_EQ(decoder_for(png, decoder), WINCODEC_ERR_COMPONENTNOTFOUND);
}

TEST_F(Wic, ConverterGivesPremultipliedPixelsAndChecksTheBuffer) {
  std::vector<uint8_t> bytes = fixture("bgra32.bmp");
  sys::com_ptr<IWICBitmapDecoder> decoder;
  ASSERT_EQ(decoder_for(bytes, decoder), S_OK);
  sys::com_ptr<IWICBitmapFrameDecode> frame;
  ASSERT_EQ(decoder->GetFrame(0, frame.put()), S_OK);
  sys::com_ptr<IWICFormatConverter> converter;
  factory->CreateFormatConverter(converter.put());
  // A well-formed GUID that names a container, not a pixel format. The refusal must leave the
  // converter usable, because the same object is initialised again below.
  GUID unknown = GUID_ContainerFormatBmp;
  EXPECT_EQ(converter->Initialize(frame.get(), unknown, WICBitmapDitherTypeNone, nullptr, 0,
                                  WICBitmapPaletteTypeCustom),
            WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);
  ASSERT_EQ(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                  nullptr, 0, WICBitmapPaletteTypeCustom),
            S_OK);
  UINT w = 0, h = 0;
  converter->GetSize(&w, &h);
  ASSERT_EQ(w, 4u);
  ASSERT_EQ(h, 2u);
  std::vector<BYTE> px(w * h * 4);
  // The 4 by 2 picture needs 32 bytes at 4 bytes a pixel; a stated size of 31 must be refused.
  EXPECT_EQ(converter->CopyPixels(nullptr, w * 4, UINT(px.size() - 1), px.data()),
            WINCODEC_ERR_INSUFFICIENTBUFFER);
  ASSERT_EQ(converter->CopyPixels(nullptr, w * 4, UINT(px.size()), px.data()), S_OK);
  // The last pixel: magenta at alpha 128, premultiplied.
  EXPECT_EQ(px[28], 128);
  EXPECT_EQ(px[29], 0);
  EXPECT_EQ(px[30], 128);
  EXPECT_EQ(px[31], 128);
  WICRect part{1, 1, 1, 1};
  BYTE one[4];
  ASSERT_EQ(converter->CopyPixels(&part, 4, 4, one), S_OK);
  EXPECT_EQ(one[2], 255);  // yellow
  EXPECT_EQ(one[1], 255);
  // Columns 3 and 4 are asked for, but the last column is 3. Stride and size do fit two pixels, so
  // the rectangle alone causes the error.
  WICRect outside{3, 1, 2, 1};
  EXPECT_EQ(converter->CopyPixels(&outside, 8, 8, px.data()), E_INVALIDARG);
}

TEST_F(Wic, DamagedPixelsFailAtCopyNotAtTheHeader) {
  std::vector<uint8_t> bytes = fixture("rgb24.bmp");
  // Cuts pixel data from the end and leaves the header whole, so creating the decoder and getting
  // the frame still succeed.
  bytes.resize(bytes.size() - 4);
  sys::com_ptr<IWICBitmapDecoder> decoder;
  ASSERT_EQ(decoder_for(bytes, decoder), S_OK);
  sys::com_ptr<IWICBitmapFrameDecode> frame;
  ASSERT_EQ(decoder->GetFrame(0, frame.put()), S_OK);
  std::vector<BYTE> px(4 * 2 * 4);
  EXPECT_EQ(frame->CopyPixels(nullptr, 16, UINT(px.size()), px.data()), WINCODEC_ERR_BADIMAGE);
}

TEST_F(Wic, StreamsReadAndSeekInsideTheirBytes) {
  sys::com_ptr<IWICStream> stream;
  factory->CreateStream(stream.put());
  BYTE data[5] = {1, 2, 3, 4, 5}, out[8] = {};
  ULONG read = 0;
  EXPECT_EQ(stream->Read(out, 1, &read), WINCODEC_ERR_NOTINITIALIZED);
  ASSERT_EQ(stream->InitializeFromMemory(data, 5), S_OK);
  // Asking for 8 bytes of 5 is a short read, not an error: S_FALSE, with the count telling how
  // many arrived.
  EXPECT_EQ(stream->Read(out, 8, &read), S_FALSE);
  EXPECT_EQ(read, 5u);
  LARGE_INTEGER to{};
  to.QuadPart = 6;
  EXPECT_EQ(stream->Seek(to, STREAM_SEEK_SET, nullptr), E_INVALIDARG);
  to.QuadPart = -2;
  ULARGE_INTEGER at{};
  // Counted from the end, -2 gives 5 - 2 = 3, whatever position the earlier read and the refused
  // seek left.
  EXPECT_EQ(stream->Seek(to, STREAM_SEEK_END, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 3u);
}

}  // namespace
