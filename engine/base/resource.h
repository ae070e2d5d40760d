// Intrusive reference counting: tool::resource and its strong holder tool::handle.
#pragma once
#include <atomic>
#include <cstdint>
#include <utility>
#include "base/slice.h"

namespace tool {

class resource {
 public:
  resource() = default;
  resource(const resource&) {}  // a copy is a new object: it starts unheld
  resource& operator=(const resource&) { return *this; }
  virtual ~resource() = default;

  // Atomic decrement; on_last_release runs when the count drops from 1. Returns the new count.
  virtual long release() {
    long before = count_.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 1) on_last_release();
    return before - 1;
  }
  virtual long add_ref() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  virtual void before_delete() {}
  virtual void on_last_release() {
    before_delete();
    delete this;
  }
  // The class's type token: the address of a static unique to the class (null for the base).
  virtual const void* type_token() const { return nullptr; }
  virtual bool is_of_type(const void* token) const { return token == nullptr; }
  virtual chars class_name() const { return chars("[native resource]", 17); }
  virtual bool is_class_named(chars name) const { return class_name() == name; }
  virtual bool query_interface(chars name, resource** out) {
    if (!(class_name() == name)) return false;
    if (out) *out = this;
    return true;
  }

  long get_ref_count() const { return count_.load(std::memory_order_relaxed); }
  // The first reference to an object that no other thread can see yet: no atomic step.
  void take_first_reference() { count_.store(1, std::memory_order_relaxed); }
  // Drops one reference and answers whether it was the last, for classes that no weak handle can
  // lock (they have no weakable base) and that never override release. A sole holder needs no
  // atomic step: nobody else can take a reference meanwhile. The caller deletes the object.
  bool drop_is_last() noexcept {
    return count_.load(std::memory_order_acquire) == 1 || count_.fetch_sub(1, std::memory_order_acq_rel) == 1;
  }
  // Takes a reference only while the object is alive (count above 0); weak handles lock through it.
  bool add_ref_if_alive() {
    int32_t c = count_.load(std::memory_order_relaxed);
    while (c > 0)
      if (count_.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel)) return true;
    return false;
  }

 private:
  std::atomic<int32_t> count_{0};
};

// Gives a class its own type token; down-casts test it first (see type_cast).
#define HALVIR_TYPE_TOKEN(CLASS, BASE)                                   \
  static const void* class_type_token() {                                \
    static const char token = 0;                                         \
    return &token;                                                       \
  }                                                                      \
  const void* type_token() const override { return class_type_token(); } \
  bool is_of_type(const void* t) const override { return t == class_type_token() || BASE::is_of_type(t); }

template <typename T>
T* type_cast(resource* r) {
  return r && r->is_of_type(T::class_type_token()) ? static_cast<T*>(r) : nullptr;
}

// The template base through which many classes derive from resource; it adds no state.
template <typename T>
class resource_x : public resource {};

// A second, external count carried by document nodes for holders outside the engine (script
// wrappers, the public interface). Reaching 0 calls ext_finalize, which each user supplies.
class ext_resource {
 public:
  virtual ~ext_resource() = default;
  virtual long ext_release() {
    long before = ext_count_.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 1) ext_finalize();
    return before - 1;
  }
  virtual long ext_add_ref() { return ext_count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  virtual void ext_finalize() = 0;
  long get_ext_ref_count() const { return ext_count_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> ext_count_{0};
};

template <typename T>
class handle {
  T* ptr_ = nullptr;

  static void take(T* p) {
    if (p) static_cast<resource*>(p)->add_ref();
  }
  static void drop(T* p) noexcept {
    if (p) static_cast<resource*>(p)->release();
  }

 public:
  handle() = default;
  handle(T* p) : ptr_(p) { take(p); }
  handle(const handle& h) : ptr_(h.ptr_) { take(ptr_); }
  handle(handle&& h) noexcept : ptr_(h.ptr_) { h.ptr_ = nullptr; }
  template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  handle(const handle<U>& h) : ptr_(h.ptr()) {
    take(ptr_);
  }
  ~handle() { release(); }

  handle& operator=(T* p) {
    if (p != ptr_) {
      take(p);
      T* old = ptr_;
      ptr_ = p;
      drop(old);
    }
    return *this;
  }
  handle& operator=(const handle& h) { return *this = h.ptr_; }
  handle& operator=(handle&& h) noexcept {
    if (this != &h) {
      T* old = ptr_;
      ptr_ = h.ptr_;
      h.ptr_ = nullptr;
      drop(old);
    }
    return *this;
  }

  // Releases the object and nulls the holder (the destructor's work).
  void release() noexcept {
    T* old = ptr_;
    ptr_ = nullptr;
    drop(old);
  }
  // Leaves the holder null without releasing; the caller takes over the reference.
  T* detach() {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

  T* ptr() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  operator T*() const { return ptr_; }
  bool is_null() const { return ptr_ == nullptr; }
  explicit operator bool() const { return ptr_ != nullptr; }
};

// Exchanges two handles' objects; each reference moves to the other holder, no count changes.
template <typename T>
void swap_handles(handle<T>& a, handle<T>& b) {
  handle<T> t(std::move(a));
  a = std::move(b);
  b = std::move(t);
}

}  // namespace tool
