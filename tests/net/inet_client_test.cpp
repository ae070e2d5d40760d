/*
 * Runs HTTP exchanges from an html::request through the source loader and the inet client to a
 * scripted server on the loopback interface. Each fixture test scripts the raw answer, calls
 * load(), which starts the exchange and waits for its end, and then checks the state, status,
 * headers and body left on the request, often along with what the server received. A request's
 * status holds the HTTP code, or an error code when the exchange itself broke down. The receive
 * timeout and the response limit are global settings that the fixture resets after each test. The
 * last test uses the WinINet calls directly.
 */
#include "net/inet_client.h"
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>
#include "base/async/dispatch.h"
#include "net/response_limit.h"
#include "net/source_loader.h"
#include "support/dom_fakes.h"
#include "support/http_exchange.h"
#include "sys/inet/wininet.h"
#include "sys/kernel/error.h"

namespace {

using test_support::http_request;
using test_support::http_response;
using test_support::read_http_request;
using test_support::scripted_server;
using test_support::write_all;

// The explicit length keeps zero bytes, which binary bodies contain.
std::string body_text(const tool::array<uint8_t>& a) {
  return std::string(reinterpret_cast<const char*>(a.head()), size_t(a.length()));
}

// Window bits of 31 mean the largest window, 15, plus 16 to ask zlib for a gzip wrapper. The
// output buffer starts at deflateBound's worst case, so a single deflate call with Z_FINISH can
// complete the stream, and it is then cut to the bytes written.
std::string gzip_body(const std::string& in) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, uLong(in.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

class InetClient : public ::testing::Test {
 protected:
  InetClient() {
    html::install_source_loader();
    html::install_inet_client();
    html::set_inet_receive_timeout(3000);
  }
  // Both settings outlive the fixture, so a test that lowers one would otherwise affect those run
  // after it.
  ~InetClient() override {
    html::set_max_response_size(0);
    html::set_inet_receive_timeout(0);
  }

  // Loads the URL through the engine's sources and waits for the exchange to end.
  tool::handle<html::request> load(const std::string& url, int type = html::DATA_RAW,
                                   void (*setup)(html::request*) = nullptr) {
    // The setup callback runs before the request is resolved, since verb, headers and body must be
    // in place when the exchange starts.
    tool::handle<html::request> rq = new html::request(tool::string(url.c_str()), type);
    if (setup) setup(rq);
    html::source_loader loader;
    loader.resolve_request(view, rq);
    EXPECT_TRUE(rq->wait_complete(15000)) << url;
    // The task's end comes back through this thread's dispatch.
    for (int i = 0; i < 200 && tool::async::dispatch::current()->has_pending(); ++i)
      tool::async::dispatch::current()->wait(10);
    // The loop above ran this thread's pending dispatch work, for at most 200 rounds, so that the
    // checks do not look at the request before its end has been delivered.
    return rq;
  }
  std::string base(const scripted_server& s) { return "http://127.0.0.1:" + std::to_string(s.port()); }

  // Held by a handle: the exchange reads the body only while its view lives.
  tool::handle<dom_test::fake_view> view = new dom_test::fake_view();
};

TEST_F(InetClient, RequestsGoOutAsBuilt) {
  // The parameters join a query that is already there with "&", and a space becomes %20. A POST
  // moves them into its body instead, and a body of its own replaces them altogether.
  struct row {
    const char* name;
    int verb;
    std::string body;
    std::string want_method, want_target, want_type, want_body;
  } rows[] = {
      {"GET with parameters joins the query", html::VERB_GET, "", "GET", "/p?q=1&a=1&b=x%20y", "", ""},
      {"POST without body sends the parameters form-encoded", html::VERB_POST, "", "POST", "/p?q=1",
       "application/x-www-form-urlencoded;charset=utf-8", "a=1&b=x%20y"},
      {"POST with a body sends the body", html::VERB_POST, "{\"k\":2}", "POST", "/p?q=1",
       "application/x-www-form-urlencoded;charset=utf-8", "{\"k\":2}"},
  };
  for (const row& r : rows) {
    http_request got;
    scripted_server server([&](int fd) {
      got = read_http_request(fd);
      write_all(fd, http_response(200, "Content-Type: text/plain\r\n", "done"));
    });
    // load() takes a plain function pointer, so the lambda cannot capture anything. The static
    // pointer carries the row to it and must be set before each call.
    static const row* current;
    current = &r;
    tool::handle<html::request> rq = load(base(server) + "/p?q=1", html::DATA_RAW, [](html::request* q) {
      q->verb = current->verb;
      q->parameters.push({u"a", u"1"});
      q->parameters.push({u"b", u"x y"});
      if (current->body.size()) q->data = tool::bytes(reinterpret_cast<const uint8_t*>(current->body.data()), current->body.size());
    });
    // Stops here if the server read no complete request, as the comparisons below would then only
    // report empty fields.
    ASSERT_TRUE(got.ok) << r.name;
    EXPECT_EQ(got.method, r.want_method) << r.name;
    EXPECT_EQ(got.target, r.want_target) << r.name;
    EXPECT_EQ(got.version, "HTTP/1.0") << r.name;
    EXPECT_EQ(got.header("content-type"), r.want_type) << r.name;
    EXPECT_EQ(got.body, r.want_body) << r.name;
    EXPECT_EQ(got.header("accept-encoding"), "gzip, deflate") << r.name;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(got.header("user-agent").rfind("Halvir.JS/4.4.8.34 (Windows;Windows-", 0), 0u) << got.header("user-agent");
    EXPECT_TRUE(rq->succeeded()) << r.name;
    EXPECT_EQ(body_text(rq->data), "done") << r.name;
    EXPECT_EQ(std::string(rq->mime_type.c_str()), "text/plain") << r.name;
  }
}

TEST_F(InetClient, MultipartBodyIsByteExactAndRefusesLineBreaksInNames) {
  // Nothing is sent in this test; the request only serves as the place where the writer puts the
  // body and its type.
  tool::handle<html::request> rq = new html::request(tool::string("http://h/"), html::DATA_RAW);
  // A fixed boundary lets the expected body be written out in full.
  html::multipart_writer w(rq, "B");
  EXPECT_TRUE(w.add_field(u"a", u"1"));
  const uint8_t bytes[] = {0, 1, 2};
  EXPECT_TRUE(w.add_file(u"f", tool::bytes(bytes, 3), u"x.bin", tool::chars()));
  // A name or file name with a line break could write headers of its own.
  EXPECT_FALSE(w.add_field(u"a\r\nX-Injected: 1", u"v"));
  EXPECT_FALSE(w.add_file(u"g", tool::bytes(bytes, 3), u"y\n.bin", tool::chars()));
  w.end();
  // The refused field and file leave no trace in the body, not even an opened part. The file's
  // bytes begin with a zero, so that literal needs its length of 3 spelled out.
  EXPECT_EQ(body_text(rq->data), std::string("--B\r\n"
                                           "Content-Disposition: form-data; name=\"a\"\r\n"
                                           "Content-Type: text/plain; charset=utf-8\r\n"
                                           "\r\n"
                                           "1\r\n"
                                           "--B\r\n"
                                           "Content-Disposition: form-data; name=\"f\"; filename=\"x.bin\"\r\n"
                                           "Content-Type: application/octet-stream\r\n"
                                           "\r\n") +
                                   std::string("\0\1\2", 3) + "\r\n--B--\r\n\r\n");
  EXPECT_EQ(std::string(rq->mime_type.c_str()), "multipart/form-data; boundary=B");
  // Without a boundary argument the writer makes one up. The checked prefix is 17 characters long,
  // so a greater length proves that something follows it.
  html::multipart_writer fresh(rq);
  EXPECT_EQ(std::string(fresh.boundary().c_str()).rfind("----------halvir-", 0), 0u);
  EXPECT_GT(fresh.boundary().length(), 17);
}

TEST_F(InetClient, HeadersWithLineBreaksAreNotSent) {
  // The rows cover a line break in the name, a CR LF pair in the value and a lone LF in the value.
  struct row {
    const char* name;
    const char* value;
  } rows[] = {{"X-A\r\nX-B", "1"}, {"X-A", "1\r\nX-Injected: 2"}, {"X-A", "1\nX"}};
  for (const row& r : rows) {
    // Counts the requests that reach the server. It must stay 0, which shows that the header is
    // refused before anything is sent rather than removed from the request.
    int requests = 0;
    scripted_server server([&](int fd) {
      if (read_http_request(fd).ok) ++requests;
      write_all(fd, http_response(200, "", "x"));
    });
    static const row* current;
    current = &r;
    tool::handle<html::request> rq = load(base(server) + "/", html::DATA_RAW, [](html::request* q) {
      q->request_headers[tool::string(current->name)] = tool::string(current->value);
    });
    EXPECT_EQ(rq->state(), html::REQUEST_FAILED) << r.value;
    EXPECT_EQ(rq->status(), uint32_t(ERROR_INVALID_PARAMETER)) << r.value;
    EXPECT_EQ(requests, 0) << r.value;
  }
}

// Five redirects may be followed, which makes six requests in all, and each server here that
// redirects repeatedly is set up for six.
TEST_F(InetClient, RedirectsFollowEachLocationUpToFive) {
  // Each Location is relative to the URL that answered it.
  std::vector<std::string> targets;
  scripted_server five([&](int fd) {
    // The target is stored before the answer is chosen, so the first request already sees a size
    // of 1 and is sent to "s1/". Resolved against /dir/start that gives /dir/s1/; the trailing
    // slash makes the next one nest as /dir/s1/s2/.
    http_request r = read_http_request(fd);
    targets.push_back(r.target);
    if (targets.size() < 6)
      write_all(fd, http_response(302, "Location: s" + std::to_string(targets.size()) + "/\r\n", ""));
    else
      write_all(fd, http_response(200, "", "end"));
  }, 6);
  tool::handle<html::request> rq = load(base(five) + "/dir/start");
  EXPECT_TRUE(rq->succeeded());
  EXPECT_EQ(body_text(rq->data), "end");
  EXPECT_EQ(targets, (std::vector<std::string>{"/dir/start", "/dir/s1/", "/dir/s1/s2/", "/dir/s1/s2/s3/",
                                               "/dir/s1/s2/s3/s4/", "/dir/s1/s2/s3/s4/s5/"}));
  // The content URL is the one that finally answered, not the one asked for.
  EXPECT_EQ(std::string(rq->content_url.c_str()), base(five) + "/dir/s1/s2/s3/s4/s5/");

  // The sixth answer is again a redirect, so the request fails and keeps that answer's 301 as its
  // status.
  scripted_server endless([&](int fd) {
    read_http_request(fd);
    write_all(fd, http_response(301, "Location: /again\r\n", ""));
  }, 6);
  rq = load(base(endless) + "/x");
  EXPECT_EQ(rq->state(), html::REQUEST_FAILED);
  EXPECT_EQ(rq->status(), 301u);

  // A 307 is not followed: its body is the answer.
  scripted_server temporary([&](int fd) {
    read_http_request(fd);
    write_all(fd, http_response(307, "Location: /else\r\n", "moved"));
  });
  rq = load(base(temporary) + "/x");
  EXPECT_EQ(rq->status(), 307u);
  EXPECT_EQ(body_text(rq->data), "moved");
}

TEST_F(InetClient, RedirectedPostBecomesGetWithoutBody) {
  // A POST turns into a GET on 301, 302 and 303. A PUT does so only on 303; on 302 it is repeated
  // with its method and body.
  struct row {
    int status;
    int verb;
    std::string want_method, want_body;
  } rows[] = {
      {303, html::VERB_POST, "GET", ""},
      {302, html::VERB_POST, "GET", ""},
      {301, html::VERB_POST, "GET", ""},
      {303, html::VERB_PUT, "GET", ""},
      {302, html::VERB_PUT, "PUT", "data"},
  };
  for (const row& r : rows) {
    std::vector<http_request> seen;
    scripted_server server([&](int fd) {
      seen.push_back(read_http_request(fd));
      if (seen.size() == 1)
        write_all(fd, http_response(r.status, "Location: /next\r\n", ""));
      else
        write_all(fd, http_response(200, "", "ok"));
    }, 2);
    static const row* current;
    current = &r;
    tool::handle<html::request> rq = load(base(server) + "/form", html::DATA_RAW, [](html::request* q) {
      q->verb = current->verb;
      q->data = tool::bytes(reinterpret_cast<const uint8_t*>("data"), 4);
    });
    // The checks below read seen[1], so the test must stop if the redirect was not followed.
    ASSERT_EQ(seen.size(), 2u) << r.status;
    EXPECT_EQ(seen[1].method, r.want_method) << r.status << " " << r.verb;
    EXPECT_EQ(seen[1].body, r.want_body) << r.status << " " << r.verb;
    // A header that was not sent reads as an empty string; a GET without a body must not announce
    // a length.
    if (r.want_body.empty()) EXPECT_EQ(seen[1].header("content-length"), "") << r.status;
    EXPECT_TRUE(rq->succeeded());
  }
}

TEST_F(InetClient, ContentTypeMustSuitTheRequest) {
  // An unsuitable type fails the request and drops the body, but the status stays 200 and the MIME
  // type is kept, so a caller can tell this from a transport error. Raw requests accept an image,
  // and a cursor accepts the generic octet-stream type.
  struct row {
    int type;
    std::string content_type;
    bool ok;
  } rows[] = {
      {html::DATA_HTML, "image/png", false},
      {html::DATA_HTML, "text/html; charset=windows-1251", true},
      {html::DATA_HTML, "application/xhtml+xml", true},
      {html::DATA_IMAGE, "text/html", false},
      {html::DATA_IMAGE, "image/svg+xml", true},
      {html::DATA_SCRIPT, "application/javascript", true},
      {html::DATA_SCRIPT, "image/png", false},
      {html::DATA_CURSOR, "application/octet-stream", true},
      {html::DATA_RAW, "image/png", true},
  };
  for (const row& r : rows) {
    scripted_server server([&](int fd) {
      read_http_request(fd);
      write_all(fd, http_response(200, "Content-Type: " + r.content_type + "\r\n", "body"));
    });
    tool::handle<html::request> rq = load(base(server) + "/", r.type);
    EXPECT_EQ(rq->succeeded(), r.ok) << r.type << " " << r.content_type;
    EXPECT_EQ(rq->status(), 200u) << r.content_type;
    EXPECT_EQ(body_text(rq->data), r.ok ? "body" : "") << r.type << " " << r.content_type;
    EXPECT_EQ(std::string(rq->mime_type.c_str()), r.content_type);
  }
  // The charset parameter also fills the request's encoding, and the blanks around a header value
  // are trimmed.
  scripted_server charset([&](int fd) {
    read_http_request(fd);
    write_all(fd, http_response(200, "Content-Type: text/html; charset=windows-1251\r\nX-Two:  a \r\n", "b"));
  });
  tool::handle<html::request> rq = load(base(charset) + "/");
  EXPECT_EQ(std::string(rq->encoding.c_str()), "windows-1251");
  tool::string two;
  EXPECT_TRUE(rq->response_headers.find("X-Two", two));
  EXPECT_EQ(std::string(two.c_str()), "a");
}

TEST_F(InetClient, BodiesAreDecodedAndBounded) {
  const std::string page(20000, 'p');
  // A limit of 0 leaves the default in force. The status column holds an HTTP code for answers
  // that were read to their end and an error code for the rest.
  struct row {
    const char* name;
    std::string response;
    size_t limit;
    bool ok;
    uint32_t status;
    std::string body;
  } rows[] = {
      {"gzip is decoded", http_response(200, "Content-Encoding: gzip\r\n", gzip_body(page)), 0, true, 200, page},
      {"a damaged gzip body stays as sent", http_response(200, "Content-Encoding: gzip\r\n", "nonsense"), 0, true,
       200, "nonsense"},
      {"a gzip bomb fails", http_response(200, "Content-Encoding: gzip\r\n", gzip_body(std::string(1 << 20, 0))), 65536,
       false, ERROR_FILE_TOO_LARGE, ""},
      {"a body past the limit fails", http_response(200, "", std::string(70000, 'x')), 65536, false,
       ERROR_FILE_TOO_LARGE, ""},
      {"a body at the limit passes", http_response(200, "", std::string(65536, 'x')), 65536, true, 200,
       std::string(65536, 'x')},
      {"an endless body stops at the limit",
       "HTTP/1.0 200 X\r\n\r\n" + std::string(300000, 'e'), 65536, false, ERROR_FILE_TOO_LARGE, ""},
      {"broken chunking fails",
       "HTTP/1.1 200 X\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\nzz\r\nmore\r\n", 0, false,
       ERROR_INTERNET_CONNECTION_RESET, ""},
      {"a cut body fails", "HTTP/1.0 200 X\r\nContent-Length: 100\r\n\r\nshort", 0, false,
       ERROR_INTERNET_CONNECTION_ABORTED, ""},
      {"a status line of nonsense fails", "SPEAK FRIEND\r\n\r\n", 0, false, ERROR_HTTP_INVALID_SERVER_RESPONSE, ""},
  };
  // The limit is inclusive: 65536 bytes pass and 70000 fail. It also applies after decoding, so a
  // small gzip body that unpacks to 1 MiB fails. In the broken chunking "zz" is no hexadecimal
  // size, and the cut body delivers 5 of the 100 bytes it promised.
  for (const row& r : rows) {
    html::set_max_response_size(r.limit);
    scripted_server server([&](int fd) {
      read_http_request(fd);
      // The handler then shuts down its sending side. That marks the end of a body without a
      // length and cuts short one that promised more.
      write_all(fd, r.response);
      ::shutdown(fd, SHUT_WR);
    });
    tool::handle<html::request> rq = load(base(server) + "/");
    EXPECT_EQ(rq->succeeded(), r.ok) << r.name;
    EXPECT_EQ(rq->status(), r.status) << r.name;
    // Compared whole, printed by length: the bodies are long.
    if (r.ok) EXPECT_TRUE(body_text(rq->data) == r.body) << r.name << ": " << rq->data.length() << " bytes";
    // Checked for failed rows too, so an oversized body must not leave more than the limit in the
    // request.
    EXPECT_LE(size_t(rq->data.length()), r.limit ? r.limit : html::max_response_size()) << r.name;
  }
}

TEST_F(InetClient, FailuresCarryTheirErrors) {
  // Shorter than the fixture's 3000, so the client gives up well before the silent servers below
  // stop waiting for it to hang up.
  html::set_inet_receive_timeout(300);
  // A server that accepts and never answers.
  scripted_server silent([&](int fd) { test_support::wait_fd(fd, POLLRDHUP, 3000); });
  tool::handle<html::request> rq = load(base(silent) + "/");
  EXPECT_EQ(rq->state(), html::REQUEST_FAILED);
  EXPECT_EQ(rq->status(), uint32_t(ERROR_INTERNET_TIMEOUT));

  // One that stops in the middle of the body.
  scripted_server stalls([&](int fd) {
    read_http_request(fd);
    write_all(fd, "HTTP/1.0 200 X\r\nContent-Length: 100\r\n\r\nsome");
    test_support::wait_fd(fd, POLLRDHUP, 3000);
  });
  rq = load(base(stalls) + "/");
  EXPECT_EQ(rq->state(), html::REQUEST_FAILED);
  EXPECT_EQ(rq->status(), uint32_t(ERROR_INTERNET_TIMEOUT));

  rq = load("http://127.0.0.1:" + std::to_string(test_support::refused_port()) + "/");
  EXPECT_EQ(rq->status(), uint32_t(ERROR_INTERNET_CANNOT_CONNECT));

  // A status outside HTTP's completes as it came.
  scripted_server not_found([&](int fd) {
    read_http_request(fd);
    write_all(fd, http_response(404, "", "missing"));
  });
  // The request counts as failed, yet the error page's body stays available, unlike after an
  // unsuitable content type.
  rq = load(base(not_found) + "/");
  EXPECT_EQ(rq->state(), html::REQUEST_FAILED);
  EXPECT_EQ(rq->status(), 404u);
  EXPECT_EQ(body_text(rq->data), "missing");
}

// Closing a handle from another thread has to wake a call that is blocked on it, here through the
// connection that the request was opened under.
TEST(InetLayer, ClosingAHandleAbortsABlockedCall) {
  scripted_server silent([&](int fd) { test_support::wait_fd(fd, POLLRDHUP, 5000); });
  HINTERNET inet = InternetOpenA("t", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  HINTERNET c = InternetConnectA(inet, "127.0.0.1", INTERNET_PORT(silent.port()), "", "", INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET h = HttpOpenRequestA(c, "GET", "/", "HTTP/1.0", "", nullptr, 0, 0);
  ASSERT_TRUE(h);
  // The delay gives the main thread time to block inside HttpSendRequestA. Without it the close
  // could come before the call and nothing blocked would be tested.
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    InternetCloseHandle(c);  // the request under it goes too
  });
  EXPECT_FALSE(HttpSendRequestA(h, "", 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_OPERATION_CANCELLED);
  // The thread must be joined before its object goes out of scope, or the program terminates.
  closer.join();
  InternetCloseHandle(h);
  // A second close of the same handle is reported as an error instead of being passed over.
  EXPECT_FALSE(InternetCloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DWORD size = 0;
  // The session handle is still open but is not a request, so the error differs from the one for a
  // closed handle.
  EXPECT_FALSE(HttpQueryInfoA(inet, HTTP_QUERY_STATUS_CODE, nullptr, &size, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  InternetCloseHandle(inet);
}

}  // namespace
