// The Windows Imaging Component as the engine's image readers use it: the imaging factory, memory
// streams, decoders with their frames, and the format converter to premultiplied BGRA. Only the
// methods the engine calls are offered. JPEG, BMP, ICO and TIFF are decoded (see frame_codec.h).
#pragma once

#include "sys/ole/com.h"

// These aliases all name the plain GUID, so the compiler will not notice a container format passed
// where a pixel format is expected.
typedef const GUID& REFGUID;
typedef GUID WICPixelFormatGUID;
typedef const GUID& REFWICPixelFormatGUID;

enum WICDecodeOptions {
  WICDecodeMetadataCacheOnDemand = 0x0,
  WICDecodeMetadataCacheOnLoad = 0x1,
};

enum WICBitmapDitherType {
  WICBitmapDitherTypeNone = 0x0,
};

enum WICBitmapPaletteType {
  WICBitmapPaletteTypeCustom = 0x0,
};

// An unscoped enum, so its values convert by themselves to the DWORD `origin` that IStream::Seek
// takes.
enum STREAM_SEEK {
  STREAM_SEEK_SET = 0,
  STREAM_SEEK_CUR = 1,
  STREAM_SEEK_END = 2,
};

struct WICRect {
  INT X;
  INT Y;
  INT Width;
  INT Height;
};

// HRESULT is a signed 32-bit type, so the set top bit makes these codes negative, which is what
// FAILED() tests. The casts are needed because the literals do not fit a signed 32-bit integer.
#define WINCODEC_ERR_WRONGSTATE (static_cast<HRESULT>(0x88982F04))
#define WINCODEC_ERR_VALUEOUTOFRANGE (static_cast<HRESULT>(0x88982F05))
#define WINCODEC_ERR_UNKNOWNIMAGEFORMAT (static_cast<HRESULT>(0x88982F07))
#define WINCODEC_ERR_NOTINITIALIZED (static_cast<HRESULT>(0x88982F0C))
#define WINCODEC_ERR_COMPONENTNOTFOUND (static_cast<HRESULT>(0x88982F50))
#define WINCODEC_ERR_BADIMAGE (static_cast<HRESULT>(0x88982F60))
#define WINCODEC_ERR_BADHEADER (static_cast<HRESULT>(0x88982F61))
#define WINCODEC_ERR_FRAMEMISSING (static_cast<HRESULT>(0x88982F62))
#define WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT (static_cast<HRESULT>(0x88982F80))
// The value HRESULT_FROM_WIN32 builds from Win32 error 122 (0x7A): 0x80000000 | 7 << 16 | 0x7A.
#define WINCODEC_ERR_INSUFFICIENTBUFFER (static_cast<HRESULT>(0x8007007A))

// {CACAF262-9370-4615-A13B-9F5539DA4C0A}
inline constexpr CLSID CLSID_WICImagingFactory = {
    0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};
inline constexpr IID IID_IWICImagingFactory = {
    0xec5ec8a9, 0xc395, 0x4314, {0x9c, 0x77, 0x54, 0xd7, 0xa9, 0x35, 0xff, 0x70}};
// A stream has to answer both this identifier and IID_IWICStream, because a caller may ask for the
// base or the derived interface.
inline constexpr IID IID_IStream = {0x0000000c, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IWICStream = {
    0x135ff860, 0x22b7, 0x4ddf, {0xb0, 0xf6, 0x21, 0x8f, 0x4f, 0x29, 0x9a, 0x43}};
// Shares its last twelve bytes with IID_IWICFormatConverter; the first field alone tells them
// apart (0x120 against 0x301), so identifiers must be compared whole.
inline constexpr IID IID_IWICBitmapSource = {
    0x00000120, 0xa8f2, 0x4877, {0xba, 0x0a, 0xfd, 0x2b, 0x66, 0x45, 0xfb, 0x94}};
inline constexpr IID IID_IWICBitmapFrameDecode = {
    0x3b16811b, 0x6a43, 0x4ec9, {0xa8, 0x13, 0x3d, 0x93, 0x0c, 0x13, 0xb9, 0x40}};
inline constexpr IID IID_IWICBitmapDecoder = {
    0x9edde9e7, 0x8dee, 0x47ea, {0x99, 0xdf, 0xe6, 0xfa, 0xf2, 0xed, 0x44, 0xbf}};
inline constexpr IID IID_IWICFormatConverter = {
    0x00000301, 0xa8f2, 0x4877, {0xba, 0x0a, 0xfd, 0x2b, 0x66, 0x45, 0xfb, 0x94}};

// The three pixel formats differ in their last byte alone: 0x0e for BGR, 0x0f for BGRA with
// straight alpha, 0x10 for BGRA with premultiplied alpha. Mixing up the last two still gives an
// image, but with wrong colours wherever it is translucent.
inline constexpr GUID GUID_WICPixelFormat32bppBGR = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0e}};
inline constexpr GUID GUID_WICPixelFormat32bppBGRA = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0f}};
inline constexpr GUID GUID_WICPixelFormat32bppPBGRA = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x10}};

inline constexpr GUID GUID_ContainerFormatBmp = {
    0x0af1d87e, 0xfcfe, 0x4188, {0xbd, 0xeb, 0xa7, 0x90, 0x64, 0x71, 0xcb, 0xe3}};
inline constexpr GUID GUID_ContainerFormatIco = {
    0xa3a860c4, 0x338f, 0x4c17, {0x91, 0x9a, 0xfb, 0xa4, 0xb5, 0x62, 0x8f, 0x21}};
inline constexpr GUID GUID_ContainerFormatJpeg = {
    0x19e4a5aa, 0x5662, 0x4fc5, {0xa0, 0xc0, 0x17, 0x58, 0x02, 0x8e, 0x10, 0x57}};
inline constexpr GUID GUID_ContainerFormatTiff = {
    0x163bcc30, 0xe2e9, 0x4f0b, {0x96, 0x1d, 0xa3, 0xe9, 0xfd, 0xb7, 0x88, 0xa3}};

// Virtual slots follow the order declared here, so callers and implementers must be built against
// this same header; reordering methods in one of these interfaces means rebuilding both sides.
struct IStream : IUnknown {
  virtual HRESULT WINAPI Read(void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT WINAPI Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
  // Streams over the caller's memory are read-only (STG_E_ACCESSDENIED).
  virtual HRESULT WINAPI Write(const void* buffer, ULONG count, ULONG* written) = 0;
};

// A typed constant, unlike the macros above, so `#ifdef` cannot detect it.
inline constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005);

struct IWICStream : IStream {
  // The stream reads the caller's bytes in place; they must outlive it.
  virtual HRESULT WINAPI InitializeFromMemory(BYTE* buffer, DWORD size) = 0;
};

// The common reading side of frames and converters. A caller takes the size first, then chooses a
// stride and a buffer of at least stride times height bytes for CopyPixels.
struct IWICBitmapSource : IUnknown {
  virtual HRESULT WINAPI GetSize(UINT* width, UINT* height) = 0;
  virtual HRESULT WINAPI GetPixelFormat(WICPixelFormatGUID* format) = 0;
  // A null rectangle copies the whole frame; rows are `stride` bytes apart.
  virtual HRESULT WINAPI CopyPixels(const WICRect* rect, UINT stride, UINT buffer_size, BYTE* buffer) = 0;
};

// Adds nothing to the base, so a frame can be handed directly to IWICFormatConverter::Initialize
// as its source.
struct IWICBitmapFrameDecode : IWICBitmapSource {};

// Being a bitmap source itself, a converter is read with the same GetSize and CopyPixels calls as
// a frame, once Initialize has given it a source and a target format.
struct IWICFormatConverter : IWICBitmapSource {
  virtual HRESULT WINAPI Initialize(IWICBitmapSource* source, REFWICPixelFormatGUID format,
                                    WICBitmapDitherType dither, IUnknown* palette, double alpha_threshold,
                                    WICBitmapPaletteType palette_type) = 0;
};

// `index` counts from zero, so valid frames run from 0 to the count less one. The frame comes back
// through the out pointer and, by COM convention, is released by the caller.
struct IWICBitmapDecoder : IUnknown {
  virtual HRESULT WINAPI GetContainerFormat(GUID* format) = 0;
  virtual HRESULT WINAPI GetFrameCount(UINT* count) = 0;
  virtual HRESULT WINAPI GetFrame(UINT index, IWICBitmapFrameDecode** frame) = 0;
};

// The entry point to the rest: a stream from CreateStream is given its bytes, passed to
// CreateDecoderFromStream, and the decoder's frame then goes to a converter.
struct IWICImagingFactory : IUnknown {
  virtual HRESULT WINAPI CreateDecoderFromStream(IStream* stream, const GUID* vendor,
                                                 WICDecodeOptions options, IWICBitmapDecoder** decoder) = 0;
  virtual HRESULT WINAPI CreateFormatConverter(IWICFormatConverter** converter) = 0;
  virtual HRESULT WINAPI CreateStream(IWICStream** stream) = 0;
};

namespace sys::wic {

// Takes an interface identifier and an untyped out pointer, so the caller must pass a pointer
// variable of the type that `iid` names.
HRESULT create_imaging_factory(REFIID iid, void** object);

}  // namespace sys::wic
