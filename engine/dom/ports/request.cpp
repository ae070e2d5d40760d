/*
 * Carries a load from its first bytes to its delivery. Bytes are appended under the request's
 * lock, the first completion records the outcome there and wakes any waiter, and a closure posted
 * to the owner view's thread then hands the request to the view. Delivery offers it to the archive
 * check, the callbacks, the view and last the element. The owner has to be set before completion,
 * or nothing is posted.
 */
#include "dom/ports/request.h"
#include <chrono>
#include "base/utf.h"
#include "dom/document.h"
#include "dom/element_state.h"
#include "dom/ports/application.h"
#include "dom/ports/builtin_resources.h"
#include "dom/ports/view.h"
#include "sys/kernel/clock.h"

namespace html {

namespace {
// Not owned: installing another application deletes nothing. The release store and acquire load
// let a thread that sees the pointer also see the object built behind it.
std::atomic<application_port*> process_application{nullptr};
}

application_port* application_port::current() { return process_application.load(std::memory_order_acquire); }
void application_port::install(application_port* app) {
  process_application.store(app, std::memory_order_release);
}

}  // namespace html

namespace html {

namespace {
std::atomic<host_load_callback> host_loader{nullptr};
std::atomic<request_loader*> loader{nullptr};
}  // namespace

void set_host_load_callback(host_load_callback cb) { host_loader.store(cb, std::memory_order_release); }
void install_request_loader(request_loader* l) { loader.store(l, std::memory_order_release); }
request_loader* installed_request_loader() { return loader.load(std::memory_order_acquire); }

int32_t request_clock_ms() {
  static const int64_t first = int64_t(sys::now_100ns());
  // The clock ticks in 100 ns units, so 25000 ticks since the first call give 2 ms.
  return int32_t((int64_t(sys::now_100ns()) - first) / 10000);
}

request::request() : start_ms(request_clock_ms()) {}

request::request(const tool::string& u, int type) : start_ms(request_clock_ms()), url_(u), data_type_(type) {}

tool::string request::effective_url() const {
  tool::string u = url();
  if (content_url.length() == 0 || content_url == u) return u;
  tool::string out = content_url;
  int hash = u().index_of('#');
  // With URL "a#x" and content URL "b" the result is "b#x"; a content URL that has its own
  // fragment keeps it.
  if (hash >= 0 && out().index_of('#') < 0) out += tool::string(u(size_t(hash)));
  return out;
}

request_state request::state() const {
  if (!is_complete()) return REQUEST_PENDING;
  return succeeded() ? REQUEST_SUCCEEDED : REQUEST_FAILED;
}

bool request::request_succeeded(uint32_t status) { return complete(status >= 200 && status < 300, status); }

bool request::request_failed(uint32_t status) { return complete(false, status); }

// Owner, callbacks still registered, request headers and parameters stay. Putting delivery_state
// back to 255 matters, since a request still marked consumed would be skipped at its next
// delivery.
void request::reset_for_reissue() {
  std::lock_guard<std::mutex> g(lock_);
  data = tool::array<uint8_t>();
  response_headers.clear();
  content_url = tool::string();
  mime_type = tool::string();
  encoding = tool::string();
  expected_length = LENGTH_NOT_ANNOUNCED;
  delivery_state = 255;
  consumers.clear();
  request_parties.clear();
  start_ms = request_clock_ms();
  end_ms = 0;
  status_.store(0, std::memory_order_release);
  ok_.store(false, std::memory_order_release);
  progress_pending_.store(false, std::memory_order_release);
  done_.store(false, std::memory_order_release);
}

bool request::complete(bool success, uint32_t status) { return finish(success, status, true); }

bool request::complete_local(bool success, uint32_t status) { return finish(success, status, false); }

bool request::finish(bool success, uint32_t status, bool post) {
  {
    std::lock_guard<std::mutex> g(lock_);
    // Tested under the lock, so of two threads completing at once one wins and the other gets
    // false.
    if (done_.load(std::memory_order_acquire)) return false;
    // Status and outcome are in place before anyone can see the request completed.
    status_.store(status, std::memory_order_release);
    ok_.store(success, std::memory_order_release);
    end_ms = request_clock_ms();
    // Set while the lock is held, so a waiter cannot find the request pending and then fall asleep
    // after the wake-up has passed.
    done_.store(true, std::memory_order_release);
  }
  completed_.notify_all();
  if (post) deliver_on_owner_thread();
  return true;
}

void request::deliver_on_owner_thread() {
  // The handle keeps the request alive until the posted closure has run.
  tool::handle<request> self(this);
  post_to_owner([self] {
    tool::handle<view> v = self->owner();
    // Checked again here because the result may have been taken between posting and running.
    if (v && !self->is_consumed()) v->deliver_request(self);
  });
}

void request::post_to_owner(std::function<void()> fn) {
  tool::handle<view> v = owner_.lock();
  if (!v) return;
  // Passed without moving, because the dispatch below still needs the function when the view
  // refuses it.
  if (v->post_to_view_thread(fn)) return;
  if (tool::handle<tool::async::dispatch> thread = owner_thread_) thread->post(std::move(fn));
}

void request::request_append_data(tool::bytes chunk) {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (chunk.length) data.push(chunk);
  }
  if (owner_.expired()) return;
  // The first chunk raises the flag and posts; chunks that follow before the notice has run only
  // add their bytes. The counts are taken at posting, so the callbacks may see fewer bytes than
  // have arrived by then.
  if (progress_pending_.exchange(true, std::memory_order_acq_rel)) return;
  // Without progress callbacks the flag stays up: nothing is ever posted for this request.
  if (progress_callbacks_.empty()) return;
  uint32_t received, total;
  {
    std::lock_guard<std::mutex> g(lock_);
    received = uint32_t(data.length());
  }
  total = expected_length == LENGTH_NOT_ANNOUNCED ? 0 : uint32_t(expected_length);
  tool::handle<request> self(this);
  post_to_owner([self, received, total] {
    for (const request_progress_callback& cb : self->progress_callbacks_) cb(self, received, total);
    // Lowered after the last callback, so a chunk arriving while they run posts no second notice.
    self->progress_pending_.store(false, std::memory_order_release);
  });
}

bool request::wait_complete(uint32_t timeout_ms) {
  if (is_complete()) return true;
  std::unique_lock<std::mutex> g(lock_);
  // The wait gives up the lock while asleep, which lets finish() take it. The condition also
  // covers a completion that came between the first check and the locking.
  return completed_.wait_for(g, std::chrono::milliseconds(timeout_ms), [this] { return is_complete(); });
}

tool::handle<view> request::owner() const { return owner_.lock(); }

void request::request_set_owner(view* v) {
  owner_ = v;
  owner_thread_ = v ? tool::async::dispatch::current(true) : nullptr;
}

void request::count_pending_request(view* v) {
  html::element* doc = nullptr;
  // A living element decides the document, even when a view is given; the view's current document
  // counts only without one.
  if (tool::handle<html::element> el = for_element.lock()) {
    el->state |= state_bits::BUSY | state_bits::INCOMPLETE;
    doc = el->get_document();
  } else if (v) {
    doc = v->current_document();
  }
  if (doc && doc->is_document()) static_cast<document*>(doc)->request_started(data_type());
}

void request::add_callback(request_callback cb) { callbacks_.push_back(std::move(cb)); }

void request::add_progress_callback(request_progress_callback cb) {
  progress_callbacks_.push_back(std::move(cb));
}

bool request::run_callbacks() {
  // The list is moved out first, so a callback may add others without disturbing the loop, and
  // each runs at most once. Those left after a consuming callback are dropped with the list.
  std::vector<request_callback> list = std::move(callbacks_);
  callbacks_.clear();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if ((*it)(this)) {
      delivery_state = 1;
      return true;
    }
  }
  return false;
}

bool request_load_sync(request* rq, view* v, bool wait, uint32_t timeout_ms) {
  if (!rq) return false;
  if (v) {
    if (!v->request(rq)) return false;
    // Here true says only that the view accepted the request, not that data has arrived.
    if (!wait) return true;
    // The data may be finished by a worker thread. Rather than polling this thread, the wait
    // sleeps on the request's completion signal, which complete() raises from whichever thread
    // finishes it: the wait ends the moment the data is there, or when the time is up.
    return rq->wait_complete(timeout_ms) && rq->succeeded();
  }
  tool::string url = rq->url();
  // The prefix is 7 characters long, so "halvir:a.css" looks up "a.css".
  if (url.like(tool::chars("halvir:*"))) {
    // Before the application is made, the built-in resources answer directly.
    application_port* app = application_port::current();
    tool::bytes found =
        app ? app->builtin_resource(url().sub(7)) : builtin_resource(tool::ansi_to_ustring(url().sub(7))());
    // An empty resource counts as not found.
    if (found.length == 0) return false;
    rq->data = tool::array<uint8_t>(found);
    return true;
  }
  host_load_callback cb = host_loader.load(std::memory_order_acquire);
  return cb ? cb(rq) : false;
}

}  // namespace html

namespace html {

void view::deliver_request(html::request* rq) {
  if (!rq || rq->is_consumed()) return;
  if (request_loader* l = installed_request_loader()) l->check_archive_data(this, rq);
  if (rq->run_callbacks()) return;
  if (request_completed(rq)) return;
  // Reached only when neither a callback nor the view took the result; an element that has died
  // meanwhile gets nothing.
  if (tool::handle<html::element> el = rq->for_element.lock()) el->on_data_arrived(this, rq);
}

}  // namespace html
