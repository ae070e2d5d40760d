// WinInet handles over libcurl: each request drives its own curl multi handle from the calling
// thread, so the body can be read a chunk at a time (the transfer pauses while too much is
// buffered) and a close from another thread can wake and abort it.
#include "sys/inet/wininet.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include "sys/kernel/error.h"

namespace {

using clock_type = std::chrono::steady_clock;

enum class handle_kind { internet, connection, request };

constexpr DWORD DEFAULT_CONNECT_TIMEOUT_MS = 60000;
// Bytes a request buffers before its transfer pauses until they are read.
constexpr size_t PAUSE_THRESHOLD = 1 << 20;

struct object;
using object_ptr = std::shared_ptr<object>;

// The child holds its parent strongly while the parent holds its children weakly, so there is no
// ownership cycle and a session outlives its connections and requests even after its own handle is
// closed. The parent pointer is set in link_child before the child gets a handle and is not
// changed later, which is why the walks up the chain read it without a lock.
struct object : std::enable_shared_from_this<object> {
  explicit object(handle_kind k) : type(k) {}
  virtual ~object() = default;
  virtual void wake() {}

  const handle_kind type;
  std::shared_ptr<object> parent;
  // Set by the closing thread and read by the one running the transfer, hence atomic. It stays set
  // once close_tree has stored it.
  std::atomic<bool> closed{false};
  std::mutex lock;  // guards the option fields and children
  std::vector<std::weak_ptr<object>> children;
  // Options; 0 means "as the parent has it" (the session holds the defaults).
  DWORD connect_timeout = 0;
  DWORD receive_timeout = 0;
  // Not looked up through inherited(): HttpOpenRequestA merges the connection's flags into the
  // request's own when it is created, so the request's copy is complete.
  DWORD flags = 0;
};

struct internet : object {
  internet() : object(handle_kind::internet) {
    connect_timeout = DEFAULT_CONNECT_TIMEOUT_MS;
    receive_timeout = mswin::inet::DEFAULT_RECEIVE_TIMEOUT_MS;
  }
  std::string agent;
  bool decoding = false;  // recorded; bodies are never decoded here
  DWORD proxy_flags = PROXY_TYPE_DIRECT;
  std::string proxy_server;  // "http=http://h:p;https=https://h:p" or "h:p"
  std::string proxy_bypass;
};

struct connection : object {
  connection() : object(handle_kind::connection) {}
  std::string host, user, password;
  INTERNET_PORT port = 0;
};

// One HTTP exchange at a time. HttpSendRequestA resets the response fields and fills them until
// the headers are in; InternetReadFile then carries the same transfer on. The curl callbacks run
// inside those calls, on the caller's thread, so the response fields have no lock of their own.
struct request : object {
  request() : object(handle_kind::request) {}
  // The order matters: the easy handle has to leave the multi handle before either is cleaned up,
  // and the header list goes last because libcurl keeps a pointer to it rather than a copy.
  ~request() override {
    if (easy) {
      if (multi) curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
    }
    if (multi) curl_multi_cleanup(multi);
    if (header_list) curl_slist_free_all(header_list);
  }
  // curl_multi_wakeup is the multi call that libcurl allows from another thread; it ends a
  // curl_multi_poll in drive early, and the next drive then sees the closed flag.
  void wake() override {
    std::lock_guard<std::mutex> g(multi_lock);
    if (multi) curl_multi_wakeup(multi);
  }

  std::string verb, object_name, version;
  std::vector<std::string> accept_types;
  DWORD security_flags = 0;

  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  std::mutex multi_lock;  // the multi handle's creation against a wake from a closing thread
  curl_slist* header_list = nullptr;
  // Holds the request body for as long as the transfer runs, since CURLOPT_POSTFIELDS only stores
  // the pointer.
  std::string body_out;

  // The response as it arrives.
  std::string header_text;  // the final response's status line and headers, CR LF ended
  bool headers_done = false;
  std::string body;
  // Offset of the first unread byte in body: the bytes from here to body.size() are still owed to
  // the caller, and it never exceeds that size.
  size_t body_read = 0;
  bool paused = false;
  // Once true, result holds the outcome of the transfer; before that, result is only the initial
  // CURLE_OK and says nothing.
  bool finished = false;
  CURLcode result = CURLE_OK;
  clock_type::time_point last_activity;
};

// Guards table and next_handle. The lookups release it before any object's own lock is taken, so
// the two kinds of lock are not nested.
std::mutex table_lock;
std::unordered_map<uintptr_t, object_ptr> table;
uintptr_t next_handle = 0x1000;
std::atomic<mswin::inet::error_dialog_provider> dialog_provider{nullptr};

// curl_global_init has to come before other libcurl use and must not race with itself. Connections
// and requests can only descend from a session, so calling this in InternetOpenA covers them all.
void curl_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Handles are plain counters, not addresses: 0x1000, then 0x1004, and so on. A closed value is not
// handed out again, so a stale handle fails the lookup instead of reaching a newer object.
HINTERNET add(object_ptr o) {
  std::lock_guard<std::mutex> g(table_lock);
  uintptr_t h = next_handle;
  next_handle += 4;
  table.emplace(h, std::move(o));
  return reinterpret_cast<HINTERNET>(h);
}

// Returns a shared reference, so an object in use by one thread survives another thread closing
// its handle until the call is done with it.
object_ptr find_inet_object(HINTERNET h) {
  std::lock_guard<std::mutex> g(table_lock);
  auto it = table.find(reinterpret_cast<uintptr_t>(h));
  return it == table.end() ? nullptr : it->second;
}

// The kind is checked before the static cast, which is valid only because each kind is constructed
// by exactly one of the derived structs. Null means the last error is already set, so callers just
// return their failure value.
template <typename T>
std::shared_ptr<T> find_as(HINTERNET h, handle_kind k) {
  object_ptr o = find_inet_object(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (o->type != k) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return std::static_pointer_cast<T>(o);
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Drops the entries of destroyed children while adding the new one, so a long-lived connection
// that opens many requests does not gather dead weak pointers.
void link_child(const object_ptr& parent, const object_ptr& child) {
  child->parent = parent;
  std::lock_guard<std::mutex> g(parent->lock);
  auto& c = parent->children;
  c.erase(std::remove_if(c.begin(), c.end(), [](const std::weak_ptr<object>& w) { return w.expired(); }), c.end());
  c.push_back(child);
}

// Marks the object and everything opened under it closed and wakes any call blocked on them.
void close_tree(const object_ptr& o) {
  o->closed.store(true, std::memory_order_release);
  std::vector<std::weak_ptr<object>> kids;
  {
    std::lock_guard<std::mutex> g(o->lock);
    // The list is copied so that the lock is not held while descending and waking. The children's
    // handles stay in the table: each must still be closed by the caller, and until then sending
    // or driving them fails with ERROR_INTERNET_OPERATION_CANCELLED.
    kids = o->children;
  }
  for (auto& w : kids)
    if (object_ptr k = w.lock()) close_tree(k);
  o->wake();
}

// Looks at the ancestors too, which also catches a request opened on a connection after its
// session was closed, when close_tree had already passed.
bool is_closed(const object* o) {
  for (; o; o = o->parent.get())
    if (o->closed.load(std::memory_order_acquire)) return true;
  return false;
}

// The nearest non-zero value wins, with one lock held at a time. With 60000 on the session, 0 on
// the connection and 5000 on the request the answer is 5000; set the request back to 0 and it is
// 60000 again. The result is 0 only when the whole chain holds 0.
DWORD inherited(const object* o, DWORD object::*field) {
  for (; o; o = o->parent.get()) {
    std::lock_guard<std::mutex> g(const_cast<object*>(o)->lock);
    if (o->*field) return o->*field;
  }
  return 0;
}

// Given a session it returns that same session. The raw pointer stays valid while the caller holds
// the object it started from, because the parent links keep the chain alive.
internet* session_of(object* o) {
  while (o && o->type != handle_kind::internet) o = o->parent.get();
  return static_cast<internet*>(o);
}

DWORD error_for(CURLcode code) {
  switch (code) {
    case CURLE_OK: return ERROR_SUCCESS;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    // Reached through the connect timeout, as no limit on the whole transfer is set. The receive
    // timeout is measured in drive and reports the same error without passing through here.
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_PEER_FAILED_VERIFICATION: return ERROR_INTERNET_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL:  // an answer that is no HTTP (no status line)
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_BAD_CONTENT_ENCODING: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    // These two share the default, so a code not named above is also reported as an aborted
    // connection.
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    default: return ERROR_INTERNET_CONNECTION_ABORTED;
  }
}

size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* r = static_cast<request*>(user);
  size_t len = size * n;
  r->last_activity = clock_type::now();
  std::string line(data, len);
  // A new status line starts a new response (after an interim 1xx one).
  if (line.compare(0, 5, "HTTP/") == 0) r->header_text.clear();
  r->header_text += line;
  if (line == "\r\n" || line == "\n") {
    // Interim answers such as 100 end with a blank line too, but they must not release
    // HttpSendRequestA; the next status line then clears their text.
    long code = 0;
    curl_easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 200 || code == 0) r->headers_done = true;
  }
  return len;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* r = static_cast<request*>(user);
  r->last_activity = clock_type::now();
  // The check comes before the append, so the buffer can pass the limit by one chunk: with 1048575
  // unread bytes the chunk is still taken, with 1048576 the transfer pauses. A paused chunk is not
  // lost, as libcurl delivers it again after CURLPAUSE_CONT.
  if (r->body.size() - r->body_read >= PAUSE_THRESHOLD) {
    r->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  r->headers_done = true;
  r->body.append(data, size * n);
  return size * n;
}

// A non-zero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which error_for turns into
// the cancelled error. This stops a closed request from within curl_multi_perform, between the
// checks that drive makes.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return is_closed(static_cast<request*>(user)) ? 1 : 0;
}

// One pass of the transfer: runs what can run now, else waits a little for the socket or a wake.
// False once the request cannot go on; the last error then says why.
bool drive(request* r) {
  if (is_closed(r)) return fail(ERROR_INTERNET_OPERATION_CANCELLED);
  int running = 0;
  curl_multi_perform(r->multi, &running);
  int left = 0;
  // The message is valid only until the next libcurl call that touches the handle, so the result
  // is copied out at once.
  while (CURLMsg* m = curl_multi_info_read(r->multi, &left)) {
    if (m->msg == CURLMSG_DONE) {
      r->finished = true;
      r->result = m->data.result;
    }
  }
  // Checked before the timeout, so a transfer that completed in this pass is not reported as timed
  // out.
  if (r->finished) return true;
  if (r->paused) return true;
  // The limit is on silence, not on the total time: on_header and on_body restart the clock, so a
  // slow but steady download can run on. A value of 0 switches the limit off.
  DWORD timeout = inherited(r, &object::receive_timeout);
  auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - r->last_activity);
  if (timeout && idle.count() >= int64_t(timeout)) return fail(ERROR_INTERNET_TIMEOUT);
  // Waits at most 50 ms, which bounds how late the idle limit is noticed when the socket stays
  // quiet.
  curl_multi_poll(r->multi, nullptr, 0, 50, nullptr);
  return true;
}

// The search starts after the status line and compares name lengths as well, so "Content" does not
// match "Content-Length". In "HTTP/1.1 200 OK", CR LF, "Content-Length: 5" the line starts at 17,
// the colon is 14 characters on, which equals the name's length, and the value without its leading
// blank is "5".
bool header_named(const std::string& text, const char* name, std::string& value) {
  size_t pos = text.find("\r\n");
  size_t n = strlen(name);
  bool found = false;
  while (pos != std::string::npos && pos + 2 < text.size()) {
    size_t start = pos + 2;
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    size_t colon = text.find(':', start);
    if (colon != std::string::npos && colon < end && colon - start == n &&
        strncasecmp(text.c_str() + start, name, n) == 0) {
      size_t v = colon + 1;
      while (v < end && (text[v] == ' ' || text[v] == '\t')) ++v;
      size_t e = end;
      while (e > v && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
      value = text.substr(v, e - v);
      found = true;  // the last of repeated headers
    }
    pos = end == text.size() ? std::string::npos : end;
  }
  return found;
}

// The length means two things: on a short or null buffer it is the size needed with the
// terminating zero, on success the length without it. For "200" that is 4 on failure and 3 on
// success, so a caller can ask with a null buffer, allocate and ask again.
BOOL put_text(const std::string& s, LPVOID buffer, LPDWORD length) {
  if (!length) return fail(ERROR_INVALID_PARAMETER);
  if (!buffer || *length < s.size() + 1) {
    *length = DWORD(s.size() + 1);
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(buffer, s.data(), s.size());
  static_cast<char*>(buffer)[s.size()] = 0;
  *length = DWORD(s.size());
  return TRUE;
}

// Copied with memcpy because the caller's buffer need not be aligned for a DWORD. When the buffer
// is missing or too small, the length, if given, is set to the 4 bytes needed.
BOOL put_number(DWORD n, LPVOID buffer, LPDWORD length) {
  if (!length || !buffer || *length < sizeof(DWORD)) {
    if (length) *length = sizeof(DWORD);
    return fail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(buffer, &n, sizeof n);
  *length = sizeof(DWORD);
  return TRUE;
}

// The proxy the session names for a scheme: "host:port", or empty for a direct connection.
std::string proxy_for(internet* s, const std::string& scheme, const std::string& host) {
  std::lock_guard<std::mutex> g(s->lock);
  if (!(s->proxy_flags & PROXY_TYPE_PROXY) || s->proxy_server.empty()) return std::string();
  // "<local>" and "local" bypass host names without a dot.
  if ((s->proxy_bypass.find("local") != std::string::npos) && host.find('.') == std::string::npos &&
      host.find(':') == std::string::npos)
    return std::string();
  const std::string& list = s->proxy_server;
  if (list.find('=') == std::string::npos) return list;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find(';', pos);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(pos, end - pos);
    size_t eq = item.find('=');
    if (eq != std::string::npos && item.substr(0, eq) == scheme) return item.substr(eq + 1);
    pos = end + 1;
  }
  return std::string();
}

// Options are applied in order, so when an unknown one ends the loop, those before it have already
// taken effect.
bool set_per_connection_options(internet* s, const INTERNET_PER_CONN_OPTION_LISTW* list) {
  std::lock_guard<std::mutex> g(s->lock);
  for (DWORD i = 0; i < list->dwOptionCount; ++i) {
    const INTERNET_PER_CONN_OPTIONW& o = list->pOptions[i];
    // Characters outside ASCII become "?", and a null string becomes an empty one, which is how a
    // caller clears the proxy or the bypass list.
    auto narrow = [](LPCWSTR w) {
      std::string out;
      for (; w && *w; ++w) out += char(*w < 0x80 ? *w : '?');
      return out;
    };
    switch (o.dwOption) {
      case INTERNET_PER_CONN_FLAGS: s->proxy_flags = o.Value.dwValue; break;
      case INTERNET_PER_CONN_PROXY_SERVER: s->proxy_server = narrow(o.Value.pszValue); break;
      case INTERNET_PER_CONN_PROXY_BYPASS: s->proxy_bypass = narrow(o.Value.pszValue); break;
      default: return false;
    }
  }
  return true;
}

// A timeout is stored on the very object given and reaches its descendants through inherited(),
// unless they have their own; storing 0 hands the choice back to the parent.
BOOL set_option(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length) {
  object_ptr o = find_inet_object(handle);
  if (!o) return fail(ERROR_INVALID_HANDLE);
  auto dword_value = [&](DWORD& out) {
    if (!buffer || length < sizeof(DWORD)) return false;
    memcpy(&out, buffer, sizeof(DWORD));
    return true;
  };
  DWORD v = 0;
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
    case INTERNET_OPTION_RECEIVE_TIMEOUT: {
      if (!dword_value(v)) return fail(ERROR_INSUFFICIENT_BUFFER);
      std::lock_guard<std::mutex> g(o->lock);
      (option == INTERNET_OPTION_CONNECT_TIMEOUT ? o->connect_timeout : o->receive_timeout) = v;
      return TRUE;
    }
    case INTERNET_OPTION_HTTP_DECODING: {
      if (o->type != handle_kind::internet) return fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
      if (!dword_value(v)) return fail(ERROR_INSUFFICIENT_BUFFER);
      std::lock_guard<std::mutex> g(o->lock);
      static_cast<internet*>(o.get())->decoding = v != 0;
      return TRUE;
    }
    case INTERNET_OPTION_SECURITY_FLAGS: {
      if (o->type != handle_kind::request) return fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
      if (!dword_value(v)) return fail(ERROR_INSUFFICIENT_BUFFER);
      std::lock_guard<std::mutex> g(o->lock);
      static_cast<request*>(o.get())->security_flags = v;
      return TRUE;
    }
    case INTERNET_OPTION_PER_CONNECTION_OPTION: {
      // Proxy settings live on the session, so setting them through a connection or a request
      // changes them for the session's other requests as well, from their next send on.
      internet* s = session_of(o.get());
      if (!s || !buffer || length < sizeof(INTERNET_PER_CONN_OPTION_LISTW)) return fail(ERROR_INVALID_PARAMETER);
      return set_per_connection_options(s, static_cast<INTERNET_PER_CONN_OPTION_LISTW*>(buffer))
                 ? TRUE
                 : fail(ERROR_INTERNET_INVALID_OPTION);
    }
    default: return fail(ERROR_INTERNET_INVALID_OPTION);
  }
}

// Sets up the transfer of a request; false with the last error set when libcurl refuses it.
bool prepare(request* r, connection* c, const std::string& headers, const void* body, DWORD body_length) {
  internet* s = session_of(r);
  bool secure = r->flags & INTERNET_FLAG_SECURE;
  std::string scheme = secure ? "https" : "http";
  std::string host = c->host.find(':') != std::string::npos ? "[" + c->host + "]" : c->host;
  INTERNET_PORT port = c->port ? c->port : (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
  std::string path = r->object_name.empty() ? "/" : r->object_name;
  if (path[0] != '/') path = "/" + path;
  std::string url = scheme + "://" + host + ":" + std::to_string(port) + path;

  // Sending again on the same handle, for instance after InternetErrorDlg, keeps the multi handle
  // and with it libcurl's pool of open connections. The easy handle must leave the multi handle
  // before the header list and body it points to are replaced. The reset also clears its options,
  // so they are all set again below.
  if (r->easy) {
    curl_multi_remove_handle(r->multi, r->easy);
    curl_easy_reset(r->easy);
  } else {
    r->easy = curl_easy_init();
    // A closing thread may be in wake() at this moment, and it must see either no multi handle or
    // a finished one.
    std::lock_guard<std::mutex> g(r->multi_lock);
    r->multi = curl_multi_init();
  }
  if (!r->easy || !r->multi) return fail(ERROR_NOT_ENOUGH_MEMORY);
  if (r->header_list) curl_slist_free_all(r->header_list);
  r->header_list = nullptr;
  r->header_text.clear();
  r->headers_done = r->finished = r->paused = false;
  r->body.clear();
  r->body_read = 0;
  r->result = CURLE_OK;

  CURL* e = r->easy;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which would be unsound with several threads
  // calling in.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // Redirects are left to the caller, who sees the 3xx status and can query Location. Likewise,
  // the body is handed over as it was sent, with its Content-Encoding still applied.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                   r->version == "HTTP/1.1" ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(inherited(r, &object::connect_timeout)));
  if (!s->agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, s->agent.c_str());
  if (!c->user.empty()) {
    curl_easy_setopt(e, CURLOPT_USERNAME, c->user.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, c->password.c_str());
  }
  std::string proxy = proxy_for(s, scheme, c->host);
  curl_easy_setopt(e, CURLOPT_PROXY, proxy.empty() ? "" : proxy.c_str());
  {
    // The flags can be changed from another thread by InternetSetOption or InternetErrorDlg. They
    // are read here once per send, so a change does not touch a transfer already under way.
    std::lock_guard<std::mutex> g(r->lock);
    if (r->security_flags & SECURITY_FLAG_IGNORE_UNKNOWN_CA) curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 0L);
  }

  // The verb and the body.
  r->body_out.assign(static_cast<const char*>(body ? body : ""), body ? body_length : 0);
  // A GET that carries a body falls through to the last branch, where the post options supply the
  // body and CURLOPT_CUSTOMREQUEST puts the verb back to GET. HEAD needs CURLOPT_NOBODY, as
  // libcurl would otherwise wait for a body that does not come.
  if (r->verb == "GET" && r->body_out.empty()) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (r->verb == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, r->body_out.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r->body_out.size()));
    if (r->verb != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r->verb.c_str());
  }

  // Headers: the caller's lines; curl adds no "Expect" and no form type of its own.
  bool has_type = false, has_accept = false;
  size_t pos = 0;
  while (pos < headers.size()) {
    size_t end = headers.find('\n', pos);
    if (end == std::string::npos) end = headers.size();
    std::string line = headers.substr(pos, end - pos);
    // Lines may end in CR LF or LF alone, and the last needs no ending at all. Those without a
    // colon are dropped, being no headers.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = end + 1;
    if (line.empty() || line.find(':') == std::string::npos) continue;
    if (strncasecmp(line.c_str(), "content-type:", 13) == 0) has_type = true;
    // The colon is part of the comparison, so "Accept-Language:" does not count as an Accept
    // header.
    if (strncasecmp(line.c_str(), "accept:", 7) == 0) has_accept = true;
    r->header_list = curl_slist_append(r->header_list, line.c_str());
  }
  // A name with nothing after the colon tells libcurl to leave out the header it would add itself.
  // Content-Type is suppressed this way only when the caller gave none.
  r->header_list = curl_slist_append(r->header_list, "Expect:");
  if (!has_type) r->header_list = curl_slist_append(r->header_list, "Content-Type:");
  if (!has_accept && !r->accept_types.empty()) {
    std::string accept = "Accept: ";
    for (size_t i = 0; i < r->accept_types.size(); ++i) accept += (i ? ", " : "") + r->accept_types[i];
    r->header_list = curl_slist_append(r->header_list, accept.c_str());
  }
  if (r->flags & INTERNET_FLAG_PRAGMA_NOCACHE) r->header_list = curl_slist_append(r->header_list, "Pragma: no-cache");
  if (r->flags & INTERNET_FLAG_KEEP_CONNECTION)
    r->header_list = curl_slist_append(r->header_list, "Connection: Keep-Alive");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, r->header_list);

  // The callbacks get the bare request pointer. It stays valid because the request owns the easy
  // handle and cleans it up in its destructor.
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, r);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, r);
  // Despite its name this is needed for cancelling: libcurl skips the progress callback while
  // CURLOPT_NOPROGRESS is 1.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, r);
  // The idle clock starts with the send, so the receive timeout also runs while the connection is
  // being made and, if shorter than the connect timeout, ends the attempt first.
  r->last_activity = clock_type::now();
  if (curl_multi_add_handle(r->multi, e) != CURLM_OK) return fail(ERROR_INTERNET_INTERNAL_ERROR);
  return true;
}

}  // namespace

HINTERNET WINAPI InternetOpenA(LPCSTR agent, DWORD, LPCSTR proxy, LPCSTR proxy_bypass, DWORD) {
  curl_init_once();
  auto s = std::make_shared<internet>();
  s->agent = agent ? agent : "";
  if (proxy && *proxy) {
    s->proxy_flags = PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY;
    s->proxy_server = proxy;
    s->proxy_bypass = proxy_bypass ? proxy_bypass : "";
  }
  return add(s);
}

// Nothing is sent here: the name is resolved and the connection made by the first send. Port 0 is
// kept as it is, because whether 80 or 443 applies depends on the request's secure flag.
HINTERNET WINAPI InternetConnectA(HINTERNET internet_handle, LPCSTR server, INTERNET_PORT port, LPCSTR user_name,
                                  LPCSTR password, DWORD service, DWORD flags, DWORD_PTR) {
  auto s = find_as<internet>(internet_handle, handle_kind::internet);
  if (!s) return nullptr;
  if (service != INTERNET_SERVICE_HTTP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!server || !*server) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  auto c = std::make_shared<connection>();
  c->host = server;
  c->port = port;
  c->user = user_name ? user_name : "";
  c->password = password ? password : "";
  c->flags = flags;
  link_child(s, c);
  return add(c);
}

HINTERNET WINAPI HttpOpenRequestA(HINTERNET connection_handle, LPCSTR verb, LPCSTR object_name, LPCSTR version,
                                  LPCSTR, LPCSTR* accept_types, DWORD flags, DWORD_PTR) {
  auto c = find_as<connection>(connection_handle, handle_kind::connection);
  if (!c) return nullptr;
  auto r = std::make_shared<request>();
  r->verb = verb && *verb ? verb : "GET";
  r->object_name = object_name ? object_name : "/";
  r->version = version && *version ? version : "HTTP/1.0";
  for (; accept_types && *accept_types; ++accept_types) r->accept_types.push_back(*accept_types);
  // INTERNET_FLAG_SECURE given to InternetConnectA therefore makes each request of that connection
  // use https.
  r->flags = flags | c->flags;
  link_child(c, r);
  return add(r);
}

// Returns as soon as the final headers are in, perhaps with part of the body buffered. No thread
// works in the background, so the rest of the body moves only while InternetReadFile is being
// called.
BOOL WINAPI HttpSendRequestA(HINTERNET request_handle, LPCSTR headers, DWORD headers_length, LPVOID optional,
                             DWORD optional_length) {
  auto r = find_as<request>(request_handle, handle_kind::request);
  if (!r) return FALSE;
  if (is_closed(r.get())) return fail(ERROR_INTERNET_OPERATION_CANCELLED);
  std::string block;
  // A length of -1 marks a zero-terminated string; any other value is taken as the exact count.
  if (headers) block = headers_length == DWORD(-1) ? std::string(headers) : std::string(headers, headers_length);
  auto* c = static_cast<connection*>(r->parent.get());
  if (!prepare(r.get(), c, block, optional, optional_length)) return FALSE;
  while (!r->headers_done && !r->finished)
    if (!drive(r.get())) return FALSE;
  // A failure after the headers does not fail the send: the status can still be queried, and
  // InternetReadFile reports the error once the bytes that did arrive are read.
  if (r->finished && r->result != CURLE_OK && !r->headers_done) return fail(error_for(r->result));
  return TRUE;
}

BOOL WINAPI HttpQueryInfoA(HINTERNET request_handle, DWORD info_level, LPVOID buffer, LPDWORD buffer_length,
                           LPDWORD) {
  auto r = find_as<request>(request_handle, handle_kind::request);
  if (!r) return FALSE;
  if (!r->headers_done) return fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  bool as_number = info_level & HTTP_QUERY_FLAG_NUMBER;
  // The low 16 bits name the item and the bits above are modifiers, of which only the number flag
  // is acted on.
  DWORD level = info_level & 0xFFFF;
  std::string value;
  const std::string& text = r->header_text;
  switch (level) {
    case HTTP_QUERY_STATUS_CODE:
    case HTTP_QUERY_STATUS_TEXT: {
      // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the code is the 3 characters
      // from 9 and the text is "Not Found". With no second space the code runs to the end of the
      // line and the text is empty.
      size_t line_end = text.find("\r\n");
      std::string line = text.substr(0, line_end);
      size_t sp = line.find(' ');
      if (sp == std::string::npos) return fail(ERROR_HTTP_HEADER_NOT_FOUND);
      size_t sp2 = line.find(' ', sp + 1);
      value = level == HTTP_QUERY_STATUS_CODE
                  ? line.substr(sp + 1, sp2 == std::string::npos ? std::string::npos : sp2 - sp - 1)
                  : (sp2 == std::string::npos ? std::string() : line.substr(sp2 + 1));
      break;
    }
    case HTTP_QUERY_RAW_HEADERS_CRLF: value = text; break;
    case HTTP_QUERY_CONTENT_TYPE:
      if (!header_named(text, "Content-Type", value)) return fail(ERROR_HTTP_HEADER_NOT_FOUND);
      break;
    case HTTP_QUERY_CONTENT_LENGTH:
      if (!header_named(text, "Content-Length", value)) return fail(ERROR_HTTP_HEADER_NOT_FOUND);
      break;
    case HTTP_QUERY_CONTENT_ENCODING:
      if (!header_named(text, "Content-Encoding", value)) return fail(ERROR_HTTP_HEADER_NOT_FOUND);
      break;
    case HTTP_QUERY_LOCATION:
      if (!header_named(text, "Location", value)) return fail(ERROR_HTTP_HEADER_NOT_FOUND);
      break;
    default: return fail(ERROR_HTTP_HEADER_NOT_FOUND);
  }
  if (!as_number) return put_text(value, buffer, buffer_length);
  char* end = nullptr;
  unsigned long n = strtoul(value.c_str(), &end, 10);
  // The whole value must be a number that fits a DWORD: "12 bytes" is refused, and so is a
  // Content-Length of 4294967296, which a caller can still get as text.
  if (value.empty() || (end && *end) || n > 0xFFFFFFFFul) return fail(ERROR_HTTP_INVALID_SERVER_RESPONSE);
  return put_number(DWORD(n), buffer, buffer_length);
}

// Returns what is buffered as soon as there is anything, so a read can be shorter than asked for.
// TRUE with 0 bytes read marks the end of the body.
BOOL WINAPI InternetReadFile(HINTERNET file, LPVOID buffer, DWORD to_read, LPDWORD read) {
  if (read) *read = 0;
  auto r = find_as<request>(file, handle_kind::request);
  if (!r) return FALSE;
  if (!read || (!buffer && to_read)) return fail(ERROR_INVALID_PARAMETER);
  if (!r->easy) return fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  for (;;) {
    size_t available = r->body.size() - r->body_read;
    if (available && to_read) {
      DWORD n = DWORD(std::min<size_t>(available, to_read));
      memcpy(buffer, r->body.data() + r->body_read, n);
      r->body_read += n;
      if (r->body_read == r->body.size()) {
        r->body.clear();
        r->body_read = 0;
      } else if (r->body_read >= PAUSE_THRESHOLD) {
        r->body.erase(0, r->body_read);
        r->body_read = 0;
      }
      if (r->paused && r->body.size() - r->body_read < PAUSE_THRESHOLD) {
        // The flag is cleared first because curl_easy_pause may call on_body before it returns,
        // and that call may pause the transfer again; clearing it afterwards would lose that.
        r->paused = false;
        curl_easy_pause(r->easy, CURLPAUSE_CONT);
      }
      *read = n;
      return TRUE;
    }
    // Reached only when no unread bytes are left, so a transfer that broke off midway first yields
    // all it received and then its error.
    if (r->finished) return r->result == CURLE_OK ? TRUE : fail(error_for(r->result));
    if (r->paused) {
      r->paused = false;
      curl_easy_pause(r->easy, CURLPAUSE_CONT);
    }
    if (!drive(r.get())) return FALSE;
  }
}

// The entry is removed under the lock, so of two threads closing the same handle one gets
// ERROR_INVALID_HANDLE. The object is moved out first, which keeps close_tree and any destructor
// with its curl cleanup outside the table lock.
BOOL WINAPI InternetCloseHandle(HINTERNET handle) {
  object_ptr o;
  {
    std::lock_guard<std::mutex> g(table_lock);
    auto it = table.find(reinterpret_cast<uintptr_t>(handle));
    if (it == table.end()) return fail(ERROR_INVALID_HANDLE);
    o = std::move(it->second);
    table.erase(it);
  }
  close_tree(o);
  return TRUE;
}

BOOL WINAPI InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length) {
  return set_option(handle, option, buffer, length);
}

BOOL WINAPI InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length) {
  return set_option(handle, option, buffer, length);
}

// The timeouts are answered as they take effect: a request with no value of its own reports that
// of its connection or session, not 0.
BOOL WINAPI InternetQueryOptionA(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD length) {
  object_ptr o = find_inet_object(handle);
  if (!o) return fail(ERROR_INVALID_HANDLE);
  DWORD v = 0;
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: v = inherited(o.get(), &object::connect_timeout); break;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: v = inherited(o.get(), &object::receive_timeout); break;
    case INTERNET_OPTION_SECURITY_FLAGS: {
      if (o->type != handle_kind::request) return fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
      std::lock_guard<std::mutex> g(o->lock);
      v = static_cast<request*>(o.get())->security_flags;
      break;
    }
    default: return fail(ERROR_INTERNET_INVALID_OPTION);
  }
  return put_number(v, buffer, length);
}

// Without a provider there is nobody to ask, so the answer is ERROR_CANCELLED. The provider is
// called with no lock held, so it can take its time or use this handle itself.
DWORD WINAPI InternetErrorDlg(HWND window, HINTERNET request_handle, DWORD error, DWORD flags, LPVOID*) {
  auto r = find_as<request>(request_handle, handle_kind::request);
  if (!r) return ERROR_INVALID_HANDLE;
  mswin::inet::error_dialog_provider provider = dialog_provider.load(std::memory_order_acquire);
  if (!provider) return ERROR_CANCELLED;
  DWORD answer = provider(window, error);
  // The request remembers the exception only if the user agreed, the error was the unknown
  // authority and the caller allowed options to change. It applies when the caller sends the
  // request again, as prepare reads the flag then.
  if (answer == ERROR_SUCCESS && error == ERROR_INTERNET_INVALID_CA && (flags & FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS)) {
    std::lock_guard<std::mutex> g(r->lock);
    r->security_flags |= SECURITY_FLAG_IGNORE_UNKNOWN_CA;
  }
  return answer;
}

namespace mswin::inet {

// Passing null removes the provider, and InternetErrorDlg goes back to answering ERROR_CANCELLED.
void install_error_dialog_provider(error_dialog_provider provider) {
  dialog_provider.store(provider, std::memory_order_release);
}

}  // namespace mswin::inet
