/*
 * Serves a caller's block of bytes through the COM stream interface, for reading only.
 * InitializeFromMemory records the pointer and size once; before that Read and Seek fail, and
 * afterwards they share the cursor `at_`, which stays between 0 and `size_`. Writes are refused
 * and report zero bytes written.
 */
#include "sys/wic/memory_stream.h"

#include <algorithm>
#include <cstring>

#include "sys/ole/com_object.h"

namespace sys::wic {

namespace {

class memory_stream : public com_object<IWICStream> {
  const BYTE* data_ = nullptr;
  uint64_t size_ = 0;
  uint64_t at_ = 0;
  bool initialized_ = false;

 public:
  bool answers(REFIID iid) const override { return iid == IID_IStream || iid == IID_IWICStream; }

  HRESULT WINAPI InitializeFromMemory(BYTE* buffer, DWORD size) override {
    if (!buffer) return E_INVALIDARG;
    if (initialized_) return WINCODEC_ERR_WRONGSTATE;
    data_ = buffer;
    size_ = size;
    at_ = 0;
    initialized_ = true;
    return S_OK;
  }

  HRESULT WINAPI Read(void* buffer, ULONG count, ULONG* read) override {
    if (!initialized_) return WINCODEC_ERR_NOTINITIALIZED;
    if (!buffer && count) return E_POINTER;
    // A request past the end is cut short, not refused: with size 10 and the cursor at 8, asking
    // for 4 copies 2 bytes and returns S_FALSE.
    uint64_t n = at_ < size_ ? std::min<uint64_t>(count, size_ - at_) : 0;
    if (n) std::memcpy(buffer, data_ + at_, size_t(n));
    at_ += n;
    if (read) *read = ULONG(n);
    return n == count ? S_OK : S_FALSE;
  }

  HRESULT WINAPI Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    if (!initialized_) return WINCODEC_ERR_NOTINITIALIZED;
    int64_t base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? int64_t(at_) : int64_t(size_);
    if (origin > STREAM_SEEK_END) return E_INVALIDARG;
    int64_t to = base + move.QuadPart;
    // Landing exactly on `size_` is allowed, so seeking to the end can report the length. A
    // refused move leaves the cursor where it was.
    if (to < 0 || uint64_t(to) > size_) return E_INVALIDARG;
    at_ = uint64_t(to);
    if (position) position->QuadPart = at_;
    return S_OK;
  }

  HRESULT WINAPI Write(const void*, ULONG, ULONG* written) override {
    if (written) *written = 0;
    return STG_E_ACCESSDENIED;
  }
};

}  // namespace

IWICStream* make_memory_stream() { return new memory_stream(); }

}  // namespace sys::wic
