// The filter graph and the video renderer base class that the video control plays files with. The
// graph is GStreamer underneath: RenderFile builds a decoding pipeline for the file or URL whose
// video branch is converted to one of the formats the graph's renderer accepts and handed to it,
// sample by sample, on GStreamer's streaming thread; audio goes through volume and balance to the
// default output (a null sink when there is none). Only the calls the video control makes exist.
#pragma once

#include <atomic>
#include <cstddef>
#include "sys/gdi/gdi.h"
#include "sys/kernel/sync.h"
#include "sys/ole/bstr.h"
#include "sys/ole/com.h"
#include "sys/wintypes.h"

typedef LONGLONG REFERENCE_TIME;
typedef long OAFilterState;

// Media types: the major type, the subtype (a FOURCC or an RGB kind) and the format block.
struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;
};

struct VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
};
static_assert(offsetof(VIDEOINFOHEADER, bmiHeader) == 48);

struct VIDEOINFOHEADER2 {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  DWORD dwInterlaceFlags;
  DWORD dwCopyProtectFlags;
  DWORD dwPictAspectRatioX;
  DWORD dwPictAspectRatioY;
  DWORD dwControlFlags;
  DWORD dwReserved2;
  BITMAPINFOHEADER bmiHeader;
};
static_assert(offsetof(VIDEOINFOHEADER2, bmiHeader) == 72);

// A FOURCC subtype: the code in the first field of the media subtype base GUID.
constexpr GUID fourcc_subtype(char a, char b, char c, char d) {
  return {DWORD(BYTE(a)) | DWORD(BYTE(b)) << 8 | DWORD(BYTE(c)) << 16 | DWORD(BYTE(d)) << 24, 0x0000, 0x0010,
          {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

inline constexpr GUID MEDIATYPE_Video = fourcc_subtype('v', 'i', 'd', 's');
inline constexpr GUID MEDIASUBTYPE_YV12 = fourcc_subtype('Y', 'V', '1', '2');
inline constexpr GUID MEDIASUBTYPE_I420 = fourcc_subtype('I', '4', '2', '0');
inline constexpr GUID MEDIASUBTYPE_IYUV = fourcc_subtype('I', 'Y', 'U', 'V');
inline constexpr GUID MEDIASUBTYPE_NV12 = fourcc_subtype('N', 'V', '1', '2');
inline constexpr GUID MEDIASUBTYPE_YUY2 = fourcc_subtype('Y', 'U', 'Y', '2');
inline constexpr GUID MEDIASUBTYPE_RGB565 = {0xE436EB7B, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID MEDIASUBTYPE_RGB555 = {0xE436EB7C, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID MEDIASUBTYPE_RGB24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID MEDIASUBTYPE_RGB32 = {0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID FORMAT_VideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr GUID FORMAT_VideoInfo2 = {0xF72A76A0, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};
inline constexpr GUID TIME_FORMAT_MEDIA_TIME = {0x7B785574, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};
inline constexpr GUID CLSID_FilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

inline constexpr IID IID_IBaseFilter = {0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IFilterGraph = {0x56A8689F, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IFilterGraph2 = {0x36B73882, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
inline constexpr IID IID_IMediaControl = {0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaSeeking = {0x36B73880, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
inline constexpr IID IID_IBasicAudio = {0x56A868B3, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IQualProp = {0x1BD0ECB0, 0xF8E2, 0x11CE, {0xAA, 0xC6, 0x00, 0x20, 0xAF, 0x0B, 0x99, 0xA3}};
inline constexpr IID IID_IMediaSample = {0x56A8689A, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

#define VFW_E_NOT_CONNECTED (static_cast<HRESULT>(0x80040209))
#define VFW_E_CANNOT_RENDER (static_cast<HRESULT>(0x80040218))
#define VFW_E_NOT_FOUND (static_cast<HRESULT>(0x80040216))

// Positioning flags of SetPositions.
inline constexpr DWORD AM_SEEKING_NoPositioning = 0x0;
inline constexpr DWORD AM_SEEKING_AbsolutePositioning = 0x1;

struct IBaseFilter : IUnknown {};

struct IMediaSample : IUnknown {
  virtual HRESULT WINAPI GetPointer(BYTE** buffer) = 0;
  virtual long WINAPI GetSize() = 0;
  virtual long WINAPI GetActualDataLength() = 0;
  virtual HRESULT WINAPI GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
};

struct IFilterGraph : IUnknown {
  virtual HRESULT WINAPI AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
  virtual HRESULT WINAPI RemoveFilter(IBaseFilter* filter) = 0;
};

struct IFilterGraph2 : IFilterGraph {};

struct IMediaControl : IUnknown {
  virtual HRESULT WINAPI Run() = 0;
  virtual HRESULT WINAPI Pause() = 0;
  virtual HRESULT WINAPI Stop() = 0;
  // State_Stopped 0, State_Paused 1, State_Running 2.
  virtual HRESULT WINAPI GetState(LONG timeout_ms, OAFilterState* state) = 0;
  // Builds the graph that plays the file (a path) or URL into the graph's renderer. Answers once
  // the source has been opened and the first frame is ready, or with the failure.
  virtual HRESULT WINAPI RenderFile(BSTR name) = 0;
};

struct IMediaSeeking : IUnknown {
  virtual HRESULT WINAPI GetDuration(LONGLONG* duration) = 0;
  virtual HRESULT WINAPI GetCurrentPosition(LONGLONG* position) = 0;
  virtual HRESULT WINAPI ConvertTimeFormat(LONGLONG* target, const GUID* target_format, LONGLONG source,
                                           const GUID* source_format) = 0;
  virtual HRESULT WINAPI SetPositions(LONGLONG* current, DWORD current_flags, LONGLONG* stop, DWORD stop_flags) = 0;
  virtual HRESULT WINAPI GetTimeFormat(GUID* format) = 0;
};

// Volume in hundredths of a decibel (-10000 silent to 0 full), balance from -10000 (left only)
// to 10000 (right only).
struct IBasicAudio : IUnknown {
  virtual HRESULT WINAPI put_Volume(long volume) = 0;
  virtual HRESULT WINAPI get_Volume(long* volume) = 0;
  virtual HRESULT WINAPI put_Balance(long balance) = 0;
  virtual HRESULT WINAPI get_Balance(long* balance) = 0;
};

struct IQualProp : IUnknown {
  virtual HRESULT WINAPI get_FramesDroppedInRenderer(int* frames) = 0;
  virtual HRESULT WINAPI get_FramesDrawn(int* frames) = 0;
};

// A media type the renderer was offered or given.
class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  CMediaType(const CMediaType& other);
  CMediaType& operator=(const CMediaType& other);
  ~CMediaType();
  const GUID* Type() const { return &majortype; }
  const GUID* Subtype() const { return &subtype; }
  const GUID* FormatType() const { return &formattype; }
  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  // Copies the bytes into the type's own format block.
  void SetFormat(const BYTE* bytes, ULONG length);
};

// The interface lock of a filter.
class CCritSec {
 public:
  CCritSec() { InitializeCriticalSection(&cs_); }
  ~CCritSec() { DeleteCriticalSection(&cs_); }
  CCritSec(const CCritSec&) = delete;
  CCritSec& operator=(const CCritSec&) = delete;
  void Lock() { EnterCriticalSection(&cs_); }
  void Unlock() { LeaveCriticalSection(&cs_); }

 private:
  CRITICAL_SECTION cs_;
};

class CAutoLock {
 public:
  explicit CAutoLock(CCritSec* lock) : lock_(lock) { lock_->Lock(); }
  ~CAutoLock() { lock_->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* lock_;
};

// The base of a video renderer filter: a graph that has it offers it each format it could
// deliver (CheckMediaType), sets the one chosen (SetMediaType) and delivers every frame to
// DoRenderSample on the streaming thread; streaming starts with Run and stops with Stop or at the
// end of the stream, and the end of the stream sets the end-of-stream flag.
class CBaseVideoRenderer : public sys::com_object<IBaseFilter>, public IQualProp {
 public:
  // The result is S_OK; a null name is allowed.
  CBaseVideoRenderer(const CLSID& clsid, const WCHAR* name, IUnknown* outer, HRESULT* result);
  ~CBaseVideoRenderer() override;

  bool answers(REFIID iid) const override { return iid == IID_IBaseFilter; }
  HRESULT WINAPI QueryInterface(REFIID iid, void** object) override;
  ULONG WINAPI AddRef() override { return sys::com_object<IBaseFilter>::AddRef(); }
  ULONG WINAPI Release() override { return sys::com_object<IBaseFilter>::Release(); }
  HRESULT WINAPI get_FramesDroppedInRenderer(int* frames) override;
  HRESULT WINAPI get_FramesDrawn(int* frames) override;

  virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
  virtual HRESULT SetMediaType(const CMediaType*) { return S_OK; }
  virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
  virtual HRESULT OnStartStreaming() { return S_OK; }
  virtual HRESULT OnStopStreaming() { return S_OK; }

  // Called by the graph: the first once streaming starts, the second once it stops (at most once
  // per start); both call the overridable notifications.
  HRESULT StartStreaming();
  HRESULT StopStreaming();
  // The graph delivers one frame (counted as drawn when DoRenderSample succeeds, else dropped).
  HRESULT Receive(IMediaSample* sample);
  // The graph reached the end of the stream; a new start clears it.
  void EndOfStream() { eos_.store(true); }
  // A flushing seek starts the stream again.
  void ClearEndOfStream() { eos_.store(false); }
  BOOL IsEndOfStream() const { return eos_.load() ? TRUE : FALSE; }
  bool IsStreaming() const { return streaming_.load(); }
  // True while the graph stops or seeks: a renderer waiting for a lock of its own on the streaming
  // thread drops its frame instead, because the graph waits for that thread to leave.
  bool IsFlushing() const { return flushing_.load(); }
  void SetFlushing(bool flushing) { flushing_.store(flushing); }

 protected:
  CCritSec m_InterfaceLock;

 private:
  std::atomic<bool> eos_{false};
  std::atomic<bool> streaming_{false};
  std::atomic<bool> flushing_{false};
  std::atomic<int> drawn_{0};
  std::atomic<int> dropped_{0};
};

namespace sys {

// The filter graph class CoCreateInstance makes for CLSID_FilterGraph.
HRESULT create_filter_graph(const GUID& iid, void** object);

}  // namespace sys
