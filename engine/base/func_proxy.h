// Lazily bound system functions: a function that older systems lack is looked up in its library
// (loaded from the system folder) on first use, and a caller whose function is missing takes a
// fallback instead of failing to start.
#pragma once
#include <atomic>
#include <utility>
#include "sys/wintypes.h"

namespace mswin {

class func_proxy_base {
 public:
  func_proxy_base(const char16_t* library, const char* function);
  virtual ~func_proxy_base();
  func_proxy_base(const func_proxy_base&) = delete;
  func_proxy_base& operator=(const func_proxy_base&) = delete;

  // True when the function is available. Only the first call looks it up; the library is loaded
  // once for every proxy that names it.
  bool bind();

 protected:
  const char16_t* library_;
  const char* function_name_;
  FARPROC function_ = nullptr;
  HMODULE module_ = nullptr;

 private:
  friend void reset_bindings();
  std::atomic<bool> tried_{false};
  func_proxy_base* prev_ = nullptr;  // the list of live proxies, for reset_bindings
  func_proxy_base* next_ = nullptr;
};

// F is the function's pointer type: func_proxy<BOOL(WINAPI*)(HANDLE)> p(u"kernel32.dll", "Name").
template <typename F>
class func_proxy : public func_proxy_base {
 public:
  using func_proxy_base::func_proxy_base;

  // The bound function, or null when it is missing.
  F get() { return bind() ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(function_)) : nullptr; }

  // Call only after bind() answered true.
  template <typename... A>
  auto operator()(A&&... args) {
    return get()(std::forward<A>(args)...);
  }
};

// For tests: forgets every binding and the table of loaded libraries, so the next use of each
// proxy binds again (after a test has changed which functions the system offers).
void reset_bindings();

}  // namespace mswin
