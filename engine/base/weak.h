// Weak references: an object that derives from tool::weakable is reached through one shared proxy,
// which the object nulls when it dies.
#pragma once
#include <atomic>
#include "base/memory.h"
#include "base/resource.h"

namespace tool {

class weakable;

namespace weak {

// One per object that is ever weakly referenced (every element with children): no virtual
// functions and a block from the small-block allocator keep it at 16 bytes.
class proxy final : public mem::pooled {
 public:
  explicit proxy(weakable* owner) : owner_(owner) {}
  long release() {
    long before = count_.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 1) delete this;
    return before - 1;
  }
  long add_ref() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }

  weakable* owner() const { return owner_.load(std::memory_order_acquire); }
  void owner_died() { owner_.store(nullptr, std::memory_order_release); }

  // A strong reference to the object's proxy, created on first use.
  static proxy* get(weakable* object);  // returns with one reference taken for the caller

 private:
  std::atomic<int32_t> count_{0};
  std::atomic<weakable*> owner_;
};

}  // namespace weak

class weakable {
 public:
  weakable() = default;
  weakable(const weakable&) {}  // a copy is a new object with no weak references yet
  weakable& operator=(const weakable&) { return *this; }
  ~weakable() { detach_weak_proxy(); }

  // Called by the dying owner: weak handles lock to null from now on.
  void detach_weak_proxy() {
    if (weak::proxy* p = proxy_) {
      p->owner_died();
      proxy_ = nullptr;
      p->release();
    }
  }

 private:
  friend class weak::proxy;
  weak::proxy* proxy_ = nullptr;
};

inline weak::proxy* weak::proxy::get(weakable* object) {
  if (!object) return nullptr;
  if (!object->proxy_) {
    auto* p = new proxy(object);
    p->add_ref();  // the object's own reference
    object->proxy_ = p;
  }
  object->proxy_->add_ref();
  return object->proxy_;
}

// T derives from tool::resource and tool::weakable.
template <typename T>
class weak_handle {
  weak::proxy* proxy_ = nullptr;

  void set_proxy(weak::proxy* p) {  // p comes with a reference taken
    weak::proxy* old = proxy_;
    proxy_ = p;
    if (old) old->release();
  }

 public:
  weak_handle() = default;
  weak_handle(T* object) { *this = object; }
  weak_handle(const weak_handle& other) : proxy_(other.proxy_) {
    if (proxy_) proxy_->add_ref();
  }
  weak_handle(weak_handle&& other) noexcept : proxy_(other.proxy_) { other.proxy_ = nullptr; }
  ~weak_handle() { set_proxy(nullptr); }

  weak_handle& operator=(T* object) {
    set_proxy(object ? weak::proxy::get(static_cast<weakable*>(object)) : nullptr);
    return *this;
  }
  weak_handle& operator=(const weak_handle& other) {
    if (other.proxy_ != proxy_) {
      if (other.proxy_) other.proxy_->add_ref();
      set_proxy(other.proxy_);
    }
    return *this;
  }
  weak_handle& operator=(weak_handle&& other) noexcept {
    if (this != &other) {
      set_proxy(other.proxy_);
      other.proxy_ = nullptr;
    }
    return *this;
  }

  // A strong handle to the object, or null once it has died or while it is being destroyed.
  handle<T> lock() const {
    if (!proxy_) return handle<T>();
    weakable* w = proxy_->owner();
    if (!w) return handle<T>();
    T* object = static_cast<T*>(w);
    if (!static_cast<resource*>(object)->add_ref_if_alive()) return handle<T>();
    handle<T> h(object);
    static_cast<resource*>(object)->release();  // drop the reference add_ref_if_alive took
    return h;
  }
  bool expired() const { return !proxy_ || !proxy_->owner(); }
  weak::proxy* proxy_ptr() const { return proxy_; }
};

}  // namespace tool
