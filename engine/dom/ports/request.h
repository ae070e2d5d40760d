// Implemented by: engine/net/
// html::request: a resource request made for a document or an element. The networking subsystem
// implements the loading; the document core reads the request's kind and data and waits for it.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include "base/array.h"
#include "base/resource.h"
#include "base/string.h"

namespace html {

class view;

// What a request brings.
enum request_data_type : int {
  DATA_HTML = 0,
  DATA_IMAGE = 1,
  DATA_STYLE = 2,
  DATA_CURSOR = 3,
  DATA_SCRIPT = 4,
};

class request : public tool::resource {
 public:
  virtual tool::string url() const = 0;
  virtual int data_type() const = 0;

  // Called by whichever thread finishes the request, once; the data is in place before.
  void complete(bool success);
  bool is_complete() const { return done_.load(std::memory_order_acquire); }
  bool succeeded() const { return is_complete() && ok_.load(std::memory_order_acquire); }
  // Blocks until complete() ran or the time is up; answers whether it completed.
  bool wait_complete(uint32_t timeout_ms);

  // The bytes received.
  tool::array<uint8_t> data;
  // 255, -1 and 0 while the requester has not been given the data; 1 once it has.
  int32_t delivery_state = 255;

 private:
  std::atomic<bool> done_{false};
  std::atomic<bool> ok_{false};
  std::mutex lock_;
  std::condition_variable completed_;
};

// The host's loader of last resort: answers true when it filled the request.
using host_load_callback = bool (*)(request* rq);
void set_host_load_callback(host_load_callback cb);

// The longest a synchronous load waits for its data.
constexpr uint32_t SYNC_LOAD_TIMEOUT_MS = 60000;

// Loads a style sheet, image, frame or font now. With a view the view's sources resolve the
// request and, when `wait` is set, the call returns once the data is there (or after timeout_ms).
// Without a view only built-in "halvir:" resources and the host callback can answer.
bool request_load_sync(request* rq, view* v, bool wait, uint32_t timeout_ms = SYNC_LOAD_TIMEOUT_MS);

}  // namespace html
