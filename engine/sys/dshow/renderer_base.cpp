// The video renderer base class and media types.
#include <cstdlib>
#include <cstring>

#include "sys/dshow/dshow.h"

CMediaType::CMediaType() : AM_MEDIA_TYPE() {}

// The base copy brings over the other object's pointers as well. They are cleared before SetFormat
// runs, because SetFormat starts by freeing pbFormat and would otherwise free the block that other
// still owns. pUnk is dropped, not shared.
CMediaType::CMediaType(const CMediaType& other) : AM_MEDIA_TYPE(other) {
  pbFormat = nullptr;
  cbFormat = 0;
  pUnk = nullptr;
  SetFormat(other.pbFormat, other.cbFormat);
}

CMediaType& CMediaType::operator=(const CMediaType& other) {
  if (this == &other) return *this;
  // The old block is held aside because the member-wise assignment overwrites pbFormat; without
  // this copy of the pointer it would leak.
  BYTE* old = pbFormat;
  static_cast<AM_MEDIA_TYPE&>(*this) = other;
  pbFormat = nullptr;
  cbFormat = 0;
  pUnk = nullptr;
  SetFormat(other.pbFormat, other.cbFormat);
  std::free(old);
  return *this;
}

CMediaType::~CMediaType() { std::free(pbFormat); }

// The old block goes before the new bytes are read, so bytes must not point into it. cbFormat is
// set last: when malloc fails the format is left empty, never a length without a block.
void CMediaType::SetFormat(const BYTE* bytes, ULONG length) {
  std::free(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
  if (!bytes || length == 0) return;
  pbFormat = static_cast<BYTE*>(std::malloc(length));
  if (!pbFormat) return;
  std::memcpy(pbFormat, bytes, length);
  cbFormat = length;
}

CBaseVideoRenderer::CBaseVideoRenderer(const CLSID&, const WCHAR*, IUnknown*, HRESULT* result) {
  if (result) *result = S_OK;
}

CBaseVideoRenderer::~CBaseVideoRenderer() = default;

HRESULT WINAPI CBaseVideoRenderer::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IQualProp) {
    *object = static_cast<IQualProp*>(this);
    AddRef();
    return S_OK;
  }
  return sys::com_object<IBaseFilter>::QueryInterface(iid, object);
}

HRESULT WINAPI CBaseVideoRenderer::get_FramesDroppedInRenderer(int* frames) {
  if (!frames) return E_POINTER;
  *frames = dropped_.load();
  return S_OK;
}

HRESULT WINAPI CBaseVideoRenderer::get_FramesDrawn(int* frames) {
  if (!frames) return E_POINTER;
  *frames = drawn_.load();
  return S_OK;
}

HRESULT CBaseVideoRenderer::StartStreaming() {
  // The exchange lets one caller through per start, so a repeated start returns S_OK without
  // running the hook again.
  if (streaming_.exchange(true)) return S_OK;
  eos_.store(false);
  return OnStartStreaming();
}

HRESULT CBaseVideoRenderer::StopStreaming() {
  if (!streaming_.exchange(false)) return S_OK;
  return OnStopStreaming();
}

HRESULT CBaseVideoRenderer::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  HRESULT hr = DoRenderSample(sample);
  // SUCCEEDED also accepts S_FALSE, which therefore counts as drawn. A null sample has returned
  // earlier and counts as neither.
  if (SUCCEEDED(hr)) ++drawn_;
  else ++dropped_;
  return hr;
}
