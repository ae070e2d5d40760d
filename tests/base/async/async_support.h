// Drives the calling thread's dispatch in tests until a condition holds or time runs out.
#pragma once
#include <chrono>
#include <functional>
#include "base/async/dispatch.h"

namespace test_support {

inline bool pump_until(const std::function<bool()>& done, int timeout_ms = 15000) {
  auto* d = tool::async::dispatch::current(true);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    d->wait(20);
  }
  return true;
}

}  // namespace test_support
