/*
 * Carries out a view's network request as a blocking WinInet exchange on a worker thread.
 * start_inet_request() wraps the request in an inet_task, whose run() leads to exchange(); that
 * loops over redirects with one connection per hop, while attempt() sends, reads the answer and
 * either hands back a new location or completes the request. The tasks share one session handle
 * and its proxy state under a lock. multipart_writer works earlier: it fills a request's data and
 * mime_type before the start, and prepare() turns them into the body and its Content-Type.
 */
#include "net/inet_client.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include "base/async/task.h"
#include "base/number_text.h"
#include "base/os.h"
#include "base/url.h"
#include "base/utf.h"
#include "dom/ports/view.h"
#include "net/response_limit.h"
#include "net/source_loader.h"
#include "net/zlib_codec.h"
#include "sys/inet/wininet.h"
#include "sys/kernel/error.h"
#include "sys/nls/locale.h"
#include "sys/nls/locale_info.h"

namespace html {

namespace {

constexpr uint32_t DEFAULT_CONNECT_TIMEOUT_MS = 10000;
constexpr int MAX_REDIRECTS = 6;
constexpr DWORD READ_CHUNK = 4096;

// Written by the setters below and read on worker threads, hence atomic. A new timeout reaches the
// session at the next internet_handle() call.
std::atomic<uint32_t> connect_timeout_ms{DEFAULT_CONNECT_TIMEOUT_MS};
std::atomic<uint32_t> receive_timeout_ms{mswin::inet::DEFAULT_RECEIVE_TIMEOUT_MS};
std::atomic<uint32_t> unknown_ca_mode{1};

std::mutex session_lock;
HINTERNET session = nullptr;
// A per-request proxy is applied to the shared session: -1 unknown, 0 not set, 1 set.
int proxy_state = -1;

// Makes the session on first use and hands out the same one afterwards; a failed open leaves it
// null, so the next call tries again. The timeouts are set on each call, so that a changed setting
// reaches later exchanges.
HINTERNET internet_handle() {
  std::lock_guard<std::mutex> g(session_lock);
  if (!session) {
    session = InternetOpenA(make_user_agent(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session) return nullptr;
    BOOL on = TRUE;
    InternetSetOptionA(session, INTERNET_OPTION_HTTP_DECODING, &on, sizeof on);
  }
  DWORD connect = connect_timeout_ms.load(), receive = receive_timeout_ms.load();
  InternetSetOptionA(session, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
  InternetSetOptionA(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
  return session;
}

void apply_proxy(HINTERNET inet, const request* rq) {
  std::lock_guard<std::mutex> g(session_lock);
  INTERNET_PER_CONN_OPTIONW options[3] = {};
  INTERNET_PER_CONN_OPTION_LISTW list = {sizeof list, nullptr, 0, 0, options};
  // Declared outside the branch because the options hold bare pointers into both strings until
  // InternetSetOptionW() has run.
  tool::ustring server, bypass = u"local";
  if (rq->proxy_host.length() && rq->proxy_port != LENGTH_NOT_ANNOUNCED) {
    const char* h = rq->proxy_host.c_str();
    int p = rq->proxy_port;
    server = tool::ansi_to_ustring(tool::string::format("http=http://%s:%d;https=https://%s:%d", h, p, h, p)());
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[0].Value.dwValue = PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[1].Value.pszValue = const_cast<LPWSTR>(server.c_str());
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[2].Value.pszValue = const_cast<LPWSTR>(bypass.c_str());
    list.dwOptionCount = 3;
    proxy_state = 1;
  } else if (proxy_state != 0) {
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[0].Value.dwValue = PROXY_TYPE_DIRECT | PROXY_TYPE_AUTO_DETECT;
    list.dwOptionCount = 1;
    proxy_state = 0;
  } else {
    return;
  }
  InternetSetOptionW(inet, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof list);
}

bool has_line_break(tool::chars s) {
  for (char c : s)
    if (c == '\r' || c == '\n') return true;
  return false;
}

bool has_line_break(tool::wchars s) {
  for (char16_t c : s)
    if (c == u'\r' || c == u'\n') return true;
  return false;
}

// Names are compared without regard to case, as in HTTP, so a "content-type" set by the caller
// keeps prepare() from adding a second one.
bool header_exists(const request* rq, const char* name) {
  for (const auto& e : rq->request_headers.entries())
    if (tool::eq_ci(e.key(), tool::chars(name))) return true;
  return false;
}

void remove_header(request* rq, const char* name) {
  tool::dictionary<tool::string, tool::string> kept;
  for (const auto& e : rq->request_headers.entries())
    if (!tool::eq_ci(e.key(), tool::chars(name))) kept[e.key] = e.value;
  rq->request_headers = kept;
}

const char* verb_text(int verb) {
  switch (verb) {
    case VERB_POST: return "POST";
    case VERB_PUT: return "PUT";
    case VERB_DELETE: return "DELETE";
    default: return "GET";
  }
}

// Whether a response of this content type may answer a request of this kind.
bool accepts_content_type(int data_type, const tool::string& type) {
  if (type.length() == 0) return true;
  auto is = [&](const char* pattern) { return tool::like(type(), tool::chars(pattern)) == 0; };
  switch (data_type) {
    case DATA_HTML:
    case DATA_STYLE:
      return is("text/*") || type == "application/x-zip-compressed" || type == "application/zip" ||
             type == "application/xhtml+xml";
    case DATA_IMAGE: return is("image/*");
    case DATA_CURSOR: return is("image/*") || is("application/*");
    case DATA_SCRIPT: return is("text/*") || type == "application/json" || is("application/*script");
    default: return true;
  }
}

tool::string trimmed(tool::chars s) {
  while (s.length && (s[0] == ' ' || s[0] == '\t')) s = s.sub(1);
  while (s.length && (s[s.length - 1] == ' ' || s[s.length - 1] == '\t')) s = s.sub(0, s.length - 1);
  return tool::string(s);
}

// Fills the request's MIME type and encoding from the Content-Type text; answers the bare type.
tool::string take_content_type(request* rq, tool::chars header) {
  // The whole header stays in mime_type while the caller gets the type alone: "text/html;
  // charset=utf-8" sets encoding to "utf-8", cutting the 8 characters of "charset=", and answers
  // "text/html".
  rq->mime_type = tool::string(header);
  int semi = -1;
  for (size_t i = 0; i < header.length; ++i)
    if (header[i] == ';') {
      semi = int(i);
      break;
    }
  if (semi < 0) return trimmed(header);
  tool::string params = trimmed(header.sub(size_t(semi) + 1));
  if (tool::like(params(), tool::chars("charset=*")) == 0) rq->encoding = tool::string(params().sub(8));
  return trimmed(header.sub(0, size_t(semi)));
}

bool query_text(HINTERNET h, DWORD level, tool::string& out) {
  char buffer[1024];
  DWORD length = sizeof buffer;
  if (!HttpQueryInfoA(h, level, buffer, &length, nullptr)) return false;
  out = tool::string(buffer, length);
  return true;
}

void read_response_headers(HINTERNET h, request* rq) {
  tool::array<char> buffer(1024);
  DWORD length = DWORD(buffer.length());
  if (!HttpQueryInfoA(h, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.head(), &length, nullptr)) {
    // WinInet has put the size it needs into `length`, so the second try has room for the whole
    // block.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return;
    buffer.size(int(length));
    if (!HttpQueryInfoA(h, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.head(), &length, nullptr)) return;
  }
  tool::chars text(buffer.head(), length);
  while (text.length) {
    size_t end = 0;
    while (end < text.length && !(text[end] == '\r' && end + 1 < text.length && text[end + 1] == '\n')) ++end;
    tool::chars line = text.sub(0, end);
    text = end + 2 <= text.length ? text.sub(end + 2) : tool::chars();
    for (size_t i = 0; i < line.length; ++i)
      if (line[i] == ':') {
        rq->response_headers[trimmed(line.sub(0, i))] = trimmed(line.sub(i + 1));
        break;
      }
  }
}

// One request's exchange as a pool task. Whichever path run() takes, it completes the request
// once, through request_failed() or request_succeeded(); on_done() does so just for a task that
// never ran. The connection handle and the flags are atomic because abort() may come from another
// thread.
class inet_task : public tool::async::task {
 public:
  explicit inet_task(request* rq) : rq_(rq) {}
  ~inet_task() override { close_connection(); }

  void abort() override {
    // Closing the connection aborts a blocking call of the job; a job not yet started is dropped.
    HINTERNET c = connection_.exchange(nullptr);
    if (c) InternetCloseHandle(c);
    cancelled_ = true;
    task::abort();
  }

  void run() override {
    ran_ = true;
    if (cancelled_) {
      rq_->request_failed(ERROR_INTERNET_OPERATION_CANCELLED);
      return;
    }
    exchange();
  }
  void on_done(int) override {
    // A job that never ran (cancelled in the queue) still completes its request. One that ran has
    // completed it already, and the request may since have been issued again.
    if (!ran_) rq_->request_failed(ERROR_INTERNET_OPERATION_CANCELLED);
  }

 private:
  // Swapping in null makes one caller the owner of the handle: if abort() and the worker both try
  // to close it, it is still closed once.
  void close_connection() {
    HINTERNET c = connection_.exchange(nullptr);
    if (c) InternetCloseHandle(c);
  }

  // Readies headers and body once per exchange, before the first hop. A header holding CR or LF is
  // refused because send() joins the headers into one block with line ends, where the rest of it
  // would count as another header.
  bool prepare() {
    for (const auto& e : rq_->request_headers.entries())
      if (has_line_break(e.key()) || has_line_break(e.value())) return false;
    rq_->request_headers["Accept-Encoding"] = "gzip, deflate";
    // The length is the body's own, never one left from an earlier issue of the request.
    remove_header(rq_, "Content-Length");
    if (rq_->verb != VERB_GET) {
      // A header set by the caller wins, then the request's mime_type, where multipart_writer
      // leaves its type, then the form type.
      if (!header_exists(rq_, "Content-Type"))
        rq_->request_headers["Content-Type"] =
            rq_->mime_type.length() ? rq_->mime_type : tool::string("application/x-www-form-urlencoded;charset=utf-8");
      if (rq_->data.length())
        rq_->request_headers["Content-Length"] = tool::string::format("%d", rq_->data.length());
      else {
        // Without a body of its own, the request sends its parameters as the body; with one, they
        // are not sent.
        tool::string form = form_urlencode_parameters(rq_);
        rq_->data = tool::bytes(reinterpret_cast<const uint8_t*>(form.c_str()), form.length());
      }
    }
    rq_->mime_type = tool::string();
    return true;
  }

  // After a 303 (or a 301 or 302 answering a POST) the next request is a GET without a body.
  void turn_into_get() {
    rq_->verb = VERB_GET;
    rq_->data = tool::array<uint8_t>();
    // The parameters go too, or exchange() would add them to the query of the new GET.
    rq_->parameters = decltype(rq_->parameters)();
    remove_header(rq_, "Content-Type");
    remove_header(rq_, "Content-Length");
  }

  // Runs hops until one completes the request. Each return below comes after the request was
  // completed, here or in attempt(), so a new early exit has to complete it too.
  void exchange() {
    HINTERNET inet = internet_handle();
    if (!inet) {
      rq_->request_failed(STATUS_NO_CLIENT);
      return;
    }
    apply_proxy(inet, rq_);
    if (!prepare()) {
      rq_->request_failed(ERROR_INVALID_PARAMETER);
      return;
    }
    tool::string location = rq_->effective_url();
    for (int redirects = 0;;) {
      tool::url u(location.c_str());
      // A GET carries its parameters in the query: "a=1" in the URL and a parameter b of 2 give
      // "a=1&b=2".
      if (rq_->verb == VERB_GET && rq_->parameters.length()) {
        tool::string query = form_urlencode_parameters(rq_);
        u.search = u.search.length() ? u.search + "&" + query : query;
      }
      if (u.hostname.length() == 0) {
        rq_->request_failed(0);
        return;
      }
      // WinInet must not follow redirects by itself: attempt() counts them, records content_url
      // and may change the verb.
      DWORD flags = INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_AUTO_REDIRECT;
      if (rq_->verb == VERB_POST) flags |= INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_FORMS_SUBMIT;
      if (u.protocol == "https") flags |= INTERNET_FLAG_SECURE;
      if (rq_->cache_mode != CACHE_MODE_NOT_SET) flags |= INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;

      close_connection();
      if (cancelled_) {
        rq_->request_failed(ERROR_INTERNET_OPERATION_CANCELLED);
        return;
      }
      HINTERNET c = InternetConnectA(inet, u.hostname.c_str(), INTERNET_PORT(u.port), u.username.c_str(),
                                     u.password.c_str(), INTERNET_SERVICE_HTTP, flags, 0);
      if (!c) {
        rq_->request_failed(GetLastError());
        return;
      }
      connection_.store(c);
      // A cancel between the connect and the store has no handle to close: check again.
      if (cancelled_) {
        close_connection();
        rq_->request_failed(ERROR_INTERNET_OPERATION_CANCELLED);
        return;
      }
      tool::string object = u.path_and_query();
      LPCSTR accept[] = {"*/*", nullptr};
      HINTERNET h = HttpOpenRequestA(c, verb_text(rq_->verb), object.c_str(), "HTTP/1.0", "", accept, flags, 0);
      if (!h) {
        rq_->request_failed(GetLastError());
        return;
      }
      bool go_on = attempt(h, location, redirects);
      InternetCloseHandle(h);
      if (!go_on) return;
    }
  }

  // Sends headers and body; on false the reason is in GetLastError(), which attempt() reports. An
  // unknown certificate authority is the one error that can lead to a second try, made with the
  // same headers and body.
  bool send(HINTERNET h) {
    tool::string block;
    for (const auto& e : rq_->request_headers.entries()) block += e.key + ": " + e.value + "\r\n";
    auto go = [&] {
      return HttpSendRequestA(h, block.c_str(), DWORD(block.length()), rq_->data.head(), DWORD(rq_->data.length()));
    };
    if (go()) return true;
    if (GetLastError() != ERROR_INTERNET_INVALID_CA) return false;
    uint32_t mode = unknown_ca_mode.load();
    if (mode == 1) {
      DWORD answer = InternetErrorDlg(nullptr, h, ERROR_INTERNET_INVALID_CA,
                                      FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS |
                                          FLAGS_ERROR_UI_FLAGS_GENERATE_DATA,
                                      nullptr);
      if (answer == ERROR_CANCELLED) {
        // Set again because the dialog's own calls may have left another code, and attempt() reads
        // GetLastError().
        SetLastError(ERROR_INTERNET_INVALID_CA);
        return false;
      }
      return go();
    }
    if (mode == 2) {
      // The current flags are read first, so the write adds one bit and keeps the others.
      DWORD security = 0, length = sizeof security;
      InternetQueryOptionA(h, INTERNET_OPTION_SECURITY_FLAGS, &security, &length);
      security |= SECURITY_FLAG_IGNORE_UNKNOWN_CA;
      InternetSetOptionA(h, INTERNET_OPTION_SECURITY_FLAGS, &security, sizeof security);
      return go();
    }
    SetLastError(ERROR_INTERNET_INVALID_CA);
    return false;
  }

  // One request of the exchange; true when a redirect sends the exchange on to `location`.
  bool attempt(HINTERNET h, tool::string& location, int& redirects) {
    if (!send(h)) {
      rq_->request_failed(GetLastError());
      return false;
    }
    tool::string status_text;
    uint32_t status = 404;
    if (query_text(h, HTTP_QUERY_STATUS_CODE, status_text)) status = uint32_t(atoi(status_text.c_str()));

    // Other 3xx codes count as ordinary answers, and so does a redirect without a Location, which
    // falls through to the body below.
    if (status == 301 || status == 302 || status == 303) {
      // Counted before the comparison: five redirects are followed, and the sixth completes the
      // request with its 3xx status, its body unread.
      if (++redirects == MAX_REDIRECTS) {
        rq_->request_succeeded(status);
        return false;
      }
      tool::string to;
      if (query_text(h, HTTP_QUERY_LOCATION, to) && to.length()) {
        // Each location is relative to the one that answered it.
        location = tool::combine_url(location(), to());
        rq_->content_url = location;
        if (status == 303 || rq_->verb == VERB_POST) turn_into_get();
        return true;
      }
    }

    tool::string type_header;
    if (query_text(h, HTTP_QUERY_CONTENT_TYPE, type_header)) {
      tool::string type = take_content_type(rq_, type_header());
      if (!accepts_content_type(rq_->data_type(), type)) {
        // A body of the wrong kind is never handed over, and the request does not pass for a success.
        rq_->data = tool::array<uint8_t>();
        rq_->request_failed(status);
        return false;
      }
    }
    DWORD length = 0, length_size = sizeof length;
    if (HttpQueryInfoA(h, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &length_size, nullptr))
      rq_->expected_length = int32_t(length);
    read_response_headers(h, rq_);
    tool::string encoding;
    rq_->response_headers.find("Content-Encoding", encoding);

    // Until here data held the request's own body, which a redirected PUT sends again; from now on
    // it collects the response.
    rq_->data = tool::array<uint8_t>();
    const size_t limit = max_response_size();
    uint8_t chunk[READ_CHUNK];
    for (;;) {
      if (!rq_->owner()) {
        rq_->request_failed(status);
        return false;
      }
      DWORD got = 0;
      if (!InternetReadFile(h, chunk, sizeof chunk, &got)) {
        status = GetLastError();
        break;
      }
      if (got == 0) break;
      // Tested before appending, so data stays within the limit and the subtraction below cannot
      // wrap. With a limit of 10,000 and 8,192 bytes held, a chunk of 4,096 is cut to 1,808.
      if (size_t(rq_->data.length()) + got > limit) {
        // Past the engine's cap: what fits is kept, but a cut body is no success.
        rq_->request_append_data(tool::bytes(chunk, limit - size_t(rq_->data.length())));
        rq_->request_failed(ERROR_FILE_TOO_LARGE);
        return false;
      }
      rq_->request_append_data(tool::bytes(chunk, got));
    }
    rq_->request_append_data(tool::bytes());

    // The unpacked body replaces the packed one. When unpacking fails, output that reached the
    // limit means the body is too large; otherwise the bytes stay as received and the request
    // still succeeds, which suits a body WinInet has already decoded.
    if (encoding == "gzip" || encoding == "deflate") {
      tool::array<uint8_t> out;
      bool ok = encoding == "gzip" ? tool::gunzip_buffer(rq_->data(), out)
                                   : tool::zlib_transform(false, rq_->data(), out, true);
      if (ok) {
        rq_->data = std::move(out);
      } else if (size_t(out.length()) >= limit) {
        rq_->request_failed(ERROR_FILE_TOO_LARGE);
        return false;
      }
    }
    rq_->request_succeeded(status);
    return false;
  }

  tool::handle<request> rq_;
  std::atomic<HINTERNET> connection_{nullptr};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> ran_{false};
};

}  // namespace

void set_inet_connect_timeout(uint32_t ms) { connect_timeout_ms.store(ms ? ms : DEFAULT_CONNECT_TIMEOUT_MS); }
void set_inet_receive_timeout(uint32_t ms) {
  receive_timeout_ms.store(ms ? ms : mswin::inet::DEFAULT_RECEIVE_TIMEOUT_MS);
}
void set_inet_unknown_ca_handling(uint32_t mode) { unknown_ca_mode.store(mode); }

// The text is kept in a static, so the pointer stays good for the process. If the locale cannot be
// read, the language is left empty. internet_handle() calls this while holding session_lock, so
// nothing here may take that lock.
const char* make_user_agent() {
  static const tool::string agent = [] {
    char16_t name[LOCALE_NAME_MAX_LENGTH] = {};
    char16_t lang[16] = {};
    tool::string language;
    if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) &&
        GetLocaleInfoEx(name, LOCALE_SISO639LANGNAME, lang, 16))
      language = tool::ustring_to_ansi(tool::wchars(lang));
    return tool::string::format("Halvir.JS/%s (%s;%s;%s)", "4.4.8.34", "Windows", tool::os_name(), language.c_str());
  }();
  return agent.c_str();
}

// Keeps the order and the repeats of the parameters: a of "x y" and b of 1 give "a=x%20y&b=1". No
// parameters give an empty string.
tool::string form_urlencode_parameters(const request* rq) {
  tool::string out;
  for (int i = 0; i < rq->parameters.length(); ++i) {
    if (i) out += '&';
    out += tool::url::escape_component(rq->parameters[i].first());
    out += '=';
    out += tool::url::escape_component(rq->parameters[i].second());
  }
  return out;
}

// The session is made here first, so a missing client is reported to the caller at once. The owner
// has to be set before the task starts, because attempt() gives up when it finds none.
bool start_inet_request(view* v, request* rq) {
  if (!internet_handle()) return false;
  rq->request_set_owner(v);
  tool::handle<inet_task> t = new inet_task(rq);
  if (!t->start()) return false;
  return true;
}

void install_inet_client() { install_inet_request_starter(&start_inet_request); }

// The same boundary goes into mime_type and into the delimiter lines, so header and body agree.
// Data already in the request is discarded. prepare() sends mime_type as the Content-Type unless
// the request has such a header already.
multipart_writer::multipart_writer(request* rq, tool::string boundary) : rq_(rq), boundary_(boundary) {
  if (boundary_.length() == 0) boundary_ = tool::string("----------halvir-") + tool::unique_id();
  rq_->data = tool::array<uint8_t>();
  rq_->mime_type = tool::string::format("multipart/form-data; boundary=%s", boundary_.c_str());
}

void multipart_writer::put(tool::chars text) {
  rq_->data.push(tool::bytes(reinterpret_cast<const uint8_t*>(text.start), text.length));
}

// Writes the delimiter and the first header up to the name's closing quote and leaves that line
// open: add_field() ends it, add_file() puts the file name there first. Callers check the name for
// line breaks beforehand.
void multipart_writer::open_part(const tool::string& name8) {
  put("--");
  put(boundary_());
  put("\r\n");
  put("Content-Disposition: form-data; name=\"");
  put(name8());
  put("\"");
}

// The value may hold line breaks: it stands after the empty line that ends the part's headers,
// where they are plain content.
bool multipart_writer::add_field(tool::wchars name, tool::wchars value) {
  if (has_line_break(name)) return false;
  open_part(tool::ustring_to_utf8(name));
  put("\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n");
  put(tool::ustring_to_utf8(value)());
  put("\r\n");
  return true;
}

// The three header texts are checked before the first put(), so a refused file writes nothing. The
// content goes in byte for byte, and an empty MIME type becomes application/octet-stream.
bool multipart_writer::add_file(tool::wchars name, tool::bytes content, tool::wchars file_name, tool::chars mime_type) {
  if (has_line_break(name) || has_line_break(file_name) || has_line_break(mime_type)) return false;
  open_part(tool::ustring_to_utf8(name));
  put("; filename=\"");
  put(tool::ustring_to_utf8(file_name)());
  put("\"\r\nContent-Type: ");
  put(mime_type.length ? mime_type : tool::chars("application/octet-stream"));
  put("\r\n\r\n");
  rq_->data.push(content);
  put("\r\n");
  return true;
}

// Writes the closing delimiter, "--B--" for a boundary B. Call it once, after the last part.
void multipart_writer::end() {
  put("--");
  put(boundary_());
  put("--\r\n\r\n");
}

}  // namespace html
