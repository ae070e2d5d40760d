// Scripts loading over loopback through fetch (the page's requests, the HTTP client's tasks on the
// worker pool, the completion back on the window's thread and the promise settled) against the
// same transfers made with libcurl's easy interface on one handle: 1,000 sequential GETs of 1 KiB,
// and one download of 64 MiB. The server answers HTTP/1.0 and closes each connection, so neither
// side reuses connections.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "api/halvir.h"
#include "sys/user/message.h"
#include "sys/user/window.h"
#include "view/host_view.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"

namespace {

// Both sizes appear again as literals in the scripts below, 1024 and 67108864, so a change here
// must be made there too.
constexpr size_t small_size = 1024;
constexpr size_t large_size = size_t(64) << 20;

// Answers "/small" with 1 KiB and "/large" with 64 MiB, one connection after another.
class loopback_server {
 public:
  loopback_server() : small_(small_size, 's'), large_(large_size, 'l') {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 128);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    // The address was bound with port 0, which lets the kernel pick a free port; getsockname has
    // put that port into a, in network byte order.
    port_ = ntohs(a.sin_port);
    // Started last, once the socket is listening and the port is known, because run() uses the
    // descriptor at once.
    thread_ = std::thread([this] { run(); });
  }
  ~loopback_server() {
    // The order matters: the flag is set first, then the shutdown makes a blocked accept fail, so
    // the thread goes back to its loop condition and leaves. The descriptor is closed only after
    // the join, while no other thread can still be using its number.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void run() {
    while (!stop_) {
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      // A failed accept returns to the test of stop_, which is how the destructor's shutdown ends
      // the loop.
      if (c < 0) continue;
      std::string head;
      char buf[4096];
      // A request may arrive in several pieces, so reading goes on until the blank line that ends
      // its head, or until the peer closes or an error occurs.
      while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, size_t(n));
      }
      // Any request that does not begin with "GET /large" gets the small body.
      const std::string& body = head.find("GET /large") == 0 ? large_ : small_;
      std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n";
      ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
      // One send may take only a part of the body, so the rest is sent from where the last call
      // stopped. MSG_NOSIGNAL turns a peer that has gone into an error result, which ends the
      // loop, instead of a SIGPIPE that would end the process.
      for (size_t sent = 0; sent < body.size();) {
        ssize_t n = ::send(c, body.data() + sent, body.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += size_t(n);
      }
      ::close(c);
    }
  }
  std::string small_, large_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

loopback_server& server() {
  // Started by the first call, which the benchmarks make while building their URLs, before the
  // timed loop. It runs until the process exits, when the destructor joins its thread.
  static loopback_server s;
  return s;
}

struct page {
  HWINDOW w = nullptr;
  tool::handle<html::host_view> v;
  page() {
    w = HalvirAPI()->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
    v = html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(w)));
    std::string html = "<html><body></body></html>";
    HalvirAPI()->load_html(w, reinterpret_cast<const uint8_t*>(html.data()), uint32_t(html.size()), u"file:///bench/");
  }
  ~page() {
    // The view is let go before its window is destroyed.
    v = nullptr;
    DestroyWindow(w);
  }
  qjs::context* cx() {
    auto* d = static_cast<html::document*>(v->document());
    // Null when the view has no document; eval() uses the result directly, so it needs the page
    // that the constructor loads.
    return d ? static_cast<qjs::context*>(d->script.ptr()) : nullptr;
  }
  std::string eval(const std::string& code) {
    JSValue r = JS_UNDEFINED;
    cx()->eval(tool::chars(code.c_str(), code.size()), tool::chars("bench.js"), &r);
    // The text is copied into a string of its own before the value it came from is released.
    std::string text = qjs::value_to_string(cx()->ctx(), r).c_str();
    JS_FreeValue(cx()->ctx(), r);
    return text;
  }
  // Runs the code and pumps the window until the script sets `done`.
  bool run(const std::string& code) {
    // The flag is reset in the same evaluation that starts the code, so a result left by the
    // previous iteration cannot end the wait.
    eval("globalThis.done = false;" + code);
    // Any value other than false ends the wait, including 'short' and 'failed', but only true
    // counts as success. The loop polls without sleeping, and its evaluations are part of the
    // measured time.
    while (eval("String(done)") == "false") {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      v->call_in_view_scope();
    }
    return eval("String(done)") == "true";
  }
};

void BM_FetchSequentialSmallGets(benchmark::State& state) {
  page p;
  // Each response starts the next request, so one is in flight at a time, as in the libcurl loop.
  // The count n goes back to 0 whenever the code is run again.
  std::string code = "var n = 0; function next() { fetch('" + server().url("/small") +
                     "').then(r => { if (r.arrayBuffer().byteLength != 1024) done = 'short';"
                     " else if (++n < 1000) next(); else done = true; }, () => done = 'failed'); } next();";
  for (auto _ : state)
    if (!p.run(code)) state.SkipWithError("a fetch failed");
  state.SetItemsProcessed(state.iterations() * 1000);
}
// Much of the work is done on other threads, so wall-clock time is reported; the CPU time of the
// benchmark's thread would leave it out.
BENCHMARK(BM_FetchSequentialSmallGets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FetchLargeDownload(benchmark::State& state) {
  page p;
  std::string code = "fetch('" + server().url("/large") +
                     "').then(r => { done = r.arrayBuffer().byteLength == 67108864 ? true : 'short' }, () => done = 'failed');";
  for (auto _ : state)
    if (!p.run(code)) state.SkipWithError("the download failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(large_size));
}
BENCHMARK(BM_FetchLargeDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

// libcurl takes any return value other than the number of bytes offered as a write error and
// aborts the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

bool curl_get(CURL* e, const std::string& url, std::string& body) {
  // Emptied for each transfer because collect() appends; the callers compare the size with that of
  // one body.
  body.clear();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  return curl_easy_perform(e) == CURLE_OK;
}

void BM_CurlSequentialSmallGets(benchmark::State& state) {
  // The handle is made and released outside the timed loop, so only the transfers are measured.
  CURL* e = curl_easy_init();
  std::string body, url = server().url("/small");
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i)
      if (!curl_get(e, url, body) || body.size() != small_size) state.SkipWithError("a GET failed");
  curl_easy_cleanup(e);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CurlSequentialSmallGets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlLargeDownload(benchmark::State& state) {
  CURL* e = curl_easy_init();
  std::string body, url = server().url("/large");
  for (auto _ : state)
    if (!curl_get(e, url, body) || body.size() != large_size) state.SkipWithError("the download failed");
  curl_easy_cleanup(e);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(large_size));
}
BENCHMARK(BM_CurlLargeDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
