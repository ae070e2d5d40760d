/*
 * Walks a private copy of a format list and releases storage media. The enumerator keeps one
 * position that Next and Skip advance, Reset rewinds and Clone carries over to an independent
 * copy.
 */
#include "sys/ole/data_object.h"

#include <vector>

namespace {

class std_format_enum : public sys::com_object<IEnumFORMATETC> {
 public:
  std_format_enum(const FORMATETC* f, UINT n, ULONG at = 0) : formats_(f, f + n), at_(at) {}
  bool answers(REFIID iid) const override { return iid == IID_IEnumFORMATETC; }
  HRESULT WINAPI Next(ULONG count, FORMATETC* out, ULONG* fetched) override {
    // Without `fetched` a caller can't learn of a partial result, so it may be null only for a
    // count of at most one.
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < count && at_ < formats_.size()) out[n++] = formats_[at_++];
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT WINAPI Skip(ULONG count) override {
    ULONG left = ULONG(formats_.size()) - at_;
    // Stops at the end: with three left, Skip(5) moves three and returns S_FALSE.
    at_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT WINAPI Reset() override {
    at_ = 0;
    return S_OK;
  }
  HRESULT WINAPI Clone(IEnumFORMATETC** out) override {
    if (!out) return E_POINTER;
    *out = new std_format_enum(formats_.data(), UINT(formats_.size()), at_);
    return S_OK;
  }

 private:
  std::vector<FORMATETC> formats_;
  ULONG at_;
};

}  // namespace

void WINAPI ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  // When pUnkForRelease is set, that object answers for the block, so it is released and the block
  // is left alone.
  if (medium->pUnkForRelease)
    medium->pUnkForRelease->Release();
  else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal)
    GlobalFree(medium->hGlobal);
  // Clearing the fields makes a second release of the same medium harmless.
  medium->tymed = TYMED_NULL;
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
}

HRESULT WINAPI SHCreateStdEnumFmtEtc(UINT count, const FORMATETC* formats, IEnumFORMATETC** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // A null list is accepted with a zero count and gives an empty enumerator.
  if (count && !formats) return E_INVALIDARG;
  *out = new std_format_enum(formats, count);
  return S_OK;
}
