#include "dom/ports/request.h"
#include <chrono>
#include "base/utf.h"
#include "dom/ports/application.h"
#include "dom/ports/builtin_resources.h"
#include "dom/ports/view.h"

namespace mswin {

namespace {
std::atomic<application*> process_application{nullptr};
}

application* application::current() { return process_application.load(std::memory_order_acquire); }
void application::install(application* app) { process_application.store(app, std::memory_order_release); }

}  // namespace mswin

namespace html {

namespace {
std::atomic<host_load_callback> host_loader{nullptr};
}

void set_host_load_callback(host_load_callback cb) { host_loader.store(cb, std::memory_order_release); }

void request::complete(bool success) {
  {
    std::lock_guard<std::mutex> g(lock_);
    ok_.store(success, std::memory_order_release);
    done_.store(true, std::memory_order_release);
  }
  completed_.notify_all();
}

bool request::wait_complete(uint32_t timeout_ms) {
  if (is_complete()) return true;
  std::unique_lock<std::mutex> g(lock_);
  return completed_.wait_for(g, std::chrono::milliseconds(timeout_ms), [this] { return is_complete(); });
}

bool request_load_sync(request* rq, view* v, bool wait, uint32_t timeout_ms) {
  if (!rq) return false;
  if (v) {
    if (!v->request(rq)) return false;
    if (!wait) return true;
    // The data may be finished by a worker thread. Rather than polling this thread, the wait
    // sleeps on the request's completion signal, which complete() raises from whichever thread
    // finishes it: the wait ends the moment the data is there, or when the time is up.
    return rq->wait_complete(timeout_ms) && rq->succeeded();
  }
  tool::string url = rq->url();
  if (url.like(tool::chars("halvir:*"))) {
    // Before the application is made, the built-in resources answer directly.
    mswin::application* app = mswin::application::current();
    tool::bytes found =
        app ? app->builtin_resource(url().sub(7)) : builtin_resource(tool::ansi_to_ustring(url().sub(7))());
    if (found.length == 0) return false;
    rq->data = tool::array<uint8_t>(found);
    return true;
  }
  host_load_callback cb = host_loader.load(std::memory_order_acquire);
  return cb ? cb(rq) : false;
}

}  // namespace html
