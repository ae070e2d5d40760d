// Small scope guards: saved state restored on exit, locks, optionally-owning pointers.
#pragma once
#include <utility>
#include "sys/windows.h"

namespace tool {

// Remembers a variable and its value; writes the saved value back at scope end (for handles this
// re-takes a reference to the saved object and releases the current one).
template <typename T>
class auto_state {
  T& var_;
  T saved_;

 public:
  explicit auto_state(T& var) : var_(var), saved_(var) {}
  auto_state(T& var, const T& now) : var_(var), saved_(var) { var_ = now; }
  ~auto_state() { var_ = std::move(saved_); }
  auto_state(const auto_state&) = delete;
  auto_state& operator=(const auto_state&) = delete;
};

// A re-entrant critical section; `guard` enters on construction and leaves on destruction.
class critical_section {
  CRITICAL_SECTION cs_;

 public:
  critical_section() { InitializeCriticalSection(&cs_); }
  ~critical_section() { DeleteCriticalSection(&cs_); }
  critical_section(const critical_section&) = delete;
  critical_section& operator=(const critical_section&) = delete;
  void enter() { EnterCriticalSection(&cs_); }
  void leave() { LeaveCriticalSection(&cs_); }
  bool try_enter() { return TryEnterCriticalSection(&cs_) != 0; }

  class guard {
    critical_section& cs_;

   public:
    explicit guard(critical_section& cs) : cs_(cs) { cs_.enter(); }
    ~guard() { cs_.leave(); }
    guard(const guard&) = delete;
    guard& operator=(const guard&) = delete;
  };
};

// A pointer that deletes its object at scope end only when it owns it.
template <typename T>
class maybe_owned {
  T* ptr_;
  bool owns_;

 public:
  maybe_owned(T* p, bool owns) : ptr_(p), owns_(owns) {}
  ~maybe_owned() {
    if (owns_) delete ptr_;
  }
  maybe_owned(const maybe_owned&) = delete;
  maybe_owned& operator=(const maybe_owned&) = delete;
  T* operator->() const { return ptr_; }
  T* get() const { return ptr_; }
  bool owns() const { return owns_; }
};

}  // namespace tool
