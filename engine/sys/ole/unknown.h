// The minimal COM surface of the layer: IUnknown, interface ids, and a counted holder for the
// interface pointers the engine keeps. No registration, no apartments: objects live in-process.
#pragma once

#include "sys/wintypes.h"

typedef GUID IID;
typedef const GUID& REFIID;

struct IUnknown {
  virtual HRESULT WINAPI QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG WINAPI AddRef() = 0;
  virtual ULONG WINAPI Release() = 0;

 protected:
  // Objects delete themselves on their last Release, never through an interface pointer.
  ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

#include <atomic>

namespace sys {

// Base of the layer's COM objects: one interface (with its bases), an atomic count that starts at
// 1 for the creator, and QueryInterface answering IUnknown plus what `answers` names.
template <typename I>
class com_object : public I {
  std::atomic<ULONG> refs_{1};

 public:
  virtual ~com_object() = default;
  virtual bool answers(REFIID iid) const = 0;
  HRESULT WINAPI QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || answers(iid)) {
      *object = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return ++refs_; }
  ULONG WINAPI Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
};

// Holds one reference to a COM object; the layer's and the backends' owner of interface pointers.
template <typename T>
class com_ptr {
  T* p_ = nullptr;

 public:
  com_ptr() = default;
  com_ptr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  com_ptr(const com_ptr& o) : com_ptr(o.p_) {}
  com_ptr(com_ptr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ~com_ptr() { reset(); }
  com_ptr& operator=(const com_ptr& o) {
    if (o.p_) o.p_->AddRef();
    reset();
    p_ = o.p_;
    return *this;
  }
  com_ptr& operator=(com_ptr&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  void reset() {
    T* old = p_;
    p_ = nullptr;
    if (old) old->Release();
  }
  // Out-parameter form: releases what is held, the callee stores an owned reference.
  T** put() {
    reset();
    return &p_;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
};

}  // namespace sys
