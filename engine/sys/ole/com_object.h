// The layer's COM objects that answer one interface besides IUnknown, and the hand-over of a new
// object to a caller. Objects are made with `new` and start with one reference, which the creator
// hands out.
#pragma once

#include "sys/ole/com.h"
#include "sys/ole/unknown.h"

namespace sys {

// A com_object that answers the one interface `iid`.
template <typename I, const IID& iid>
class com_single : public com_object<I> {
 public:
  bool answers(REFIID id) const override { return id == iid; }
};

// Hands a new object out as `id`, dropping the creator's reference.
template <typename T>
HRESULT hand_out(T* object, REFIID id, void** out) {
  HRESULT hr = object->QueryInterface(id, out);
  object->Release();
  return hr;
}

}  // namespace sys
