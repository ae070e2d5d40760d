// Implemented by: engine/net/
// html::request: one load of bytes (a document, style sheet, image, cursor, script, font or a
// script's raw data) made for a view and possibly an element. The request is resolved by the
// networking subsystem (the request_loader below) from archives, the host, files or the network,
// filled with bytes and completed exactly once as succeeded or failed; completion may happen on any
// thread and is always delivered on the owning view's thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>
#include "base/array.h"
#include "base/async/dispatch.h"
#include "base/dictionary.h"
#include "base/resource.h"
#include "base/string.h"
#include "base/weak.h"

namespace html {

class view;
class element;

// What a request brings.
enum request_data_type : int {
  DATA_HTML = 0,
  DATA_IMAGE = 1,
  DATA_STYLE = 2,
  DATA_CURSOR = 3,
  DATA_SCRIPT = 4,
  DATA_RAW = 5,
  DATA_FONT = 6,
  DATA_AUDIO = 7,
};

enum request_verb : int { VERB_GET = 1, VERB_POST = 2, VERB_PUT = 3, VERB_DELETE = 4 };

// Where a request stands, as the public API reports it.
enum request_state : int { REQUEST_PENDING = 0, REQUEST_SUCCEEDED = 1, REQUEST_FAILED = 2 };

constexpr uint32_t REQUEST_MAGIC = 0xAFEDAFED;
constexpr int32_t LENGTH_NOT_ANNOUNCED = int32_t(0x80000000u);
// No HTTP client could be made for the request.
constexpr uint32_t STATUS_NO_CLIENT = 0xFFFFFFFFu;
// Cache modes: not set, may be served from a cache, must bypass caches.
constexpr int32_t CACHE_MODE_NOT_SET = 255;
constexpr int32_t CACHE_MODE_USE = 0;
constexpr int32_t CACHE_MODE_BYPASS = 1;

class request;
// Answers true when it consumed the request (the callbacks after it are not called).
using request_callback = std::function<bool(request*)>;
// (request, bytes received, bytes announced or 0).
using request_progress_callback = std::function<void(request*, uint32_t, uint32_t)>;

// Milliseconds on the engine's monotonic clock, counted from its first use in the process.
int32_t request_clock_ms();

class request : public tool::resource, public tool::weakable {
 public:
  request();
  request(const tool::string& url, int data_type);
  ~request() override { detach_weak_proxy(); }

  virtual tool::string url() const { return url_; }
  virtual int data_type() const { return data_type_; }
  // Before the request is issued: a holder of the requester may point it elsewhere.
  void set_url(const tool::string& url) { url_ = url; }
  // The content URL when it is set and differs from the URL, carrying the URL's fragment; else
  // the URL.
  tool::string effective_url() const;

  // ---- completion, from any thread ------------------------------------------------------------
  // Stores the status and marks the request completed: statuses 200 to 299 succeed, others fail.
  // Only the first completion counts; a later one changes nothing and answers false. The owner's
  // thread then gets the request through its delivery, unless the owner has died.
  bool request_succeeded(uint32_t status);
  bool request_failed(uint32_t status);
  // Completes with the given outcome and status as they are.
  bool complete(bool success, uint32_t status);
  bool complete(bool success) { return complete(success, success ? 200 : status()); }
  // Completes a request answered on the owner's thread by the caller's own call: the caller takes
  // the result, so nothing is posted.
  bool complete_local(bool success, uint32_t status);
  // Appends received bytes and lets the progress callbacks know on the owner's thread; while one
  // notice is on its way, further chunks post nothing.
  void request_append_data(tool::bytes chunk);

  // Makes a completed request ready to be issued again: what came back (bytes, response headers,
  // final URL, type, charset, status) is dropped, so the next issue sends only what is asked then.
  // Owner's thread, while no transfer runs.
  void reset_for_reissue();

  bool is_complete() const { return done_.load(std::memory_order_acquire); }
  bool succeeded() const { return is_complete() && ok_.load(std::memory_order_acquire); }
  uint32_t status() const { return status_.load(std::memory_order_acquire); }
  request_state state() const;
  // Blocks until completed or the time is up; answers whether it completed.
  bool wait_complete(uint32_t timeout_ms);

  // ---- owner, on the view's thread ------------------------------------------------------------
  // Makes the view the one that resolves the request and gets its completion; completion is
  // posted to the calling thread, which must be the view's.
  void request_set_owner(view* v);
  tool::handle<view> owner() const;
  // The asynchronous bookkeeping of a request handed to the host or the network: the element
  // becomes busy and incomplete, and its document (or the view's) counts one more pending load.
  void count_pending_request(view* v);

  // Newest first.
  void add_callback(request_callback cb);
  void add_progress_callback(request_progress_callback cb);
  // Runs the completion callbacks newest first; the first that answers true consumes the request.
  bool run_callbacks();

  // ---- fields ---------------------------------------------------------------------------------
  uint32_t magic = REQUEST_MAGIC;
  tool::string content_url;  // where the bytes really came from
  int32_t expected_length = LENGTH_NOT_ANNOUNCED;
  int32_t verb = VERB_GET;
  tool::array<std::pair<tool::ustring, tool::ustring>> parameters;
  int32_t start_ms = 0;
  int32_t end_ms = 0;
  tool::dictionary<tool::string, tool::string> request_headers;
  tool::dictionary<tool::string, tool::string> response_headers;
  // The bytes received.
  tool::array<uint8_t> data;
  tool::string mime_type;
  tool::string encoding;
  tool::string proxy_host;
  int32_t proxy_port = LENGTH_NOT_ANNOUNCED;
  int32_t cache_mode = CACHE_MODE_NOT_SET;
  tool::weak_handle<view> handling_view;
  tool::weak_handle<html::element> for_element;  // the element the data is for
  tool::weak_handle<html::element> initiator;
  // 255, -1 and 0 while nobody has taken the result; 1 once a callback or the host has.
  int32_t delivery_state = 255;
  bool is_consumed() const { return delivery_state == 1; }
  // The issuer waits for the request synchronously.
  bool sync = false;
  // The host keeps the request and answers it later.
  bool host_takeover = false;
  // The parties already told of the completion.
  std::vector<const void*> consumers;
  // The parties (an element, or the document) already told that the request is made for them.
  std::vector<const void*> request_parties;

 protected:
  tool::string url_;
  int data_type_ = DATA_HTML;

 private:
  bool finish(bool success, uint32_t status, bool post);
  void deliver_on_owner_thread();
  // To the owner view's queue, or the dispatch of its thread; dropped when the owner has died.
  void post_to_owner(std::function<void()> fn);

  std::atomic<bool> done_{false};
  std::atomic<bool> ok_{false};
  std::atomic<uint32_t> status_{0};
  std::atomic<bool> progress_pending_{false};
  tool::weak_handle<view> owner_;
  tool::handle<tool::async::dispatch> owner_thread_;
  std::vector<request_callback> callbacks_;  // oldest first; run from the back
  std::vector<request_progress_callback> progress_callbacks_;
  std::mutex lock_;
  std::condition_variable completed_;
};

// Resolves requests for views: registered archives, the host, the parent view and the URL
// schemes. Installed once by the networking subsystem.
class request_loader {
 public:
  virtual ~request_loader() = default;
  // True when the request was answered now (with data or a final status); false when the answer
  // comes later or nobody takes it.
  virtual bool resolve_request(view* v, request* rq) = 0;
  // Run on every completed request before its callbacks: a document or style sheet that is a ZIP
  // archive is opened and registered, and the document inside becomes the data.
  virtual bool check_archive_data(view* v, request* rq) = 0;
};
void install_request_loader(request_loader* loader);
request_loader* installed_request_loader();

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
