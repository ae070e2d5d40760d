// Drives the calling thread's dispatch in tests until a condition holds or time runs out.
#pragma once
#include <chrono>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "base/async/dispatch.h"
#include "base/async/pipe_connection.h"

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

// A connection that records its notifications in order ("connected", "error", "closed"), what it
// read, its error codes and completed writes, and says when it is deleted.
class connection_recorder : public tool::async::pipe_connection {
 public:
  std::string received;
  std::vector<std::string> events;
  std::vector<int> errors;
  int sent = 0;
  bool* deleted = nullptr;
  ~connection_recorder() override {
    if (deleted) *deleted = true;
  }
  int count(const std::string& e) const { return int(std::count(events.begin(), events.end(), e)); }

 protected:
  void on_connected() override { events.push_back("connected"); }
  void on_data(tool::bytes b) override { received.append(reinterpret_cast<const char*>(b.start), b.length); }
  void on_sent(int) override { ++sent; }
  void on_closed() override { events.push_back("closed"); }
  void on_error(int code) override {
    events.push_back("error");
    errors.push_back(code);
  }
};

inline tool::bytes as_bytes(const std::string& s) {
  return tool::bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

}  // namespace test_support
