// The reference counting and interface lookup every object of the layer's COM classes shares.
// I is the object's interface; `iid` its identifier. Objects are made with `new` and start with
// one reference, which the creator hands out.
#pragma once

#include <atomic>

#include "sys/ole/com.h"

namespace sys {

template <typename I, const IID& iid>
class com_object : public I {
 public:
  HRESULT WINAPI QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    if (id == iid || id == IID_IUnknown) {
      *object = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return ++count_; }
  ULONG WINAPI Release() override {
    ULONG n = --count_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  virtual ~com_object() = default;

 private:
  std::atomic<ULONG> count_{1};
};

// Hands a new object out as `id`, dropping the creator's reference.
template <typename T>
HRESULT hand_out(T* object, REFIID id, void** out) {
  HRESULT hr = object->QueryInterface(id, out);
  object->Release();
  return hr;
}

}  // namespace sys
