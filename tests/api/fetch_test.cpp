// fetch, Request and Response in a page of a window made through the host table, against HTTP
// servers of the test's own on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include "script_page.h"
#include "support/http_exchange.h"

namespace {

using test_support::http_request;
using test_support::http_response;
using test_support::read_http_request;
using test_support::scripted_server;
using test_support::write_all;

class Fetch : public test_api::ScriptPage {
 protected:
  static std::string base(const scripted_server& s) { return "http://127.0.0.1:" + std::to_string(s.port()); }
};

TEST_F(Fetch, PromisesSettleByStatus) {
  std::vector<http_request> seen;
  scripted_server server(
      [&](int fd) {
        http_request r = read_http_request(fd);
        seen.push_back(r);
        if (r.target == "/items")
          write_all(fd, http_response(200, "Content-Type: application/json\r\n", "{\"items\":[\"a\",\"b\"]}"));
        else if (r.target == "/form")
          write_all(fd, http_response(200, "Content-Type: text/plain\r\n", r.method + ":" + r.body));
        else
          write_all(fd, http_response(404, "Content-Type: text/plain\r\n", "none"));
      },
      3);
  const std::string b = base(server);
  EXPECT_EQ(run_async("fetch('" + b + "/items').then(r => r.json()).then(j => { result = j.items.join('+'); "
                      "done = true })"),
            "a+b");
  EXPECT_EQ(run_async("fetch('" + b + "/form', {method: 'POST', body: {a: 1, b: 'x y'}})"
                      ".then(r => { result = [r.ok, r.status, r.text(), r.mimeType, r.redirected].join(); done = true })"),
            "true,200,POST:a=1&b=x%20y,text/plain,false");
  EXPECT_EQ(run_async("fetch('" + b + "/missing').then(r => { result = [r.ok, r.status, r.text()].join(); done = true },"
                      " () => { result = 'rejected'; done = true })"),
            "false,404,none");
  // No HTTP status at all: the promise rejects, with a Response.
  uint16_t closed = test_support::refused_port();
  EXPECT_EQ(run_async("fetch('http://127.0.0.1:" + std::to_string(closed) + "/').then(() => { result = 'resolved';"
                      " done = true }, r => { result = [r instanceof Response, r.ok].join(); done = true })"),
            "true,false");
}

TEST_F(Fetch, RequestsAndResponsesAsScriptsSeeThem) {
  struct row {
    const char* name;
    std::string code, expected;
  } rows[] = {
      {"a URL fetch is for data", "var q = new Request('x.json'); [q.context, q.destination, q.method].join()",
       "data,data,GET"},
      {"an unknown capitalisation is another method", "new Request('x', {method: 'Post'}).method", ""},
      {"cache modes", "var q = new Request('x', {cache: 'no-cache'}); var a = q.cache; q.cache = true; [a, q.cache].join()",
       "false,true"},
      {"options reset a copied request",
       "var p = new Request('x', {method: 'POST', headers: {A: '1'}}); var q = new Request(p, {});"
       " [p.method, JSON.stringify(p.headers), q.method, JSON.stringify(q.headers)].join()",
       "POST,{\"A\":\"1\"},GET,{}"},
      {"the tag names the URL", "Object.prototype.toString.call(new Request('file:///a/b'))", "[object Request(file:///a/b)]"},
      {"headers must be an object", "new Request('x', {headers: 5})", "exception: not an object"},
      {"input must be a URL or a Request", "new Request(5)", "exception: wrong input"},
      {"fetch input must be a URL or a Request", "fetch(5)", "exception: url or request expected"},
      {"typed arrays are no body", "fetch('x', {body: new Uint8Array(2)})", "exception: unsupported request body type"},
      {"null is no body", "fetch('x', {body: null})", "exception: unsupported request body type"},
      {"Responses come only from fetch", "new Response()", "exception"},
      {"a missing file fetched at once gives false", "fetch('file:///no/such/file.json', {sync: true})", "false"},
  };
  for (const row& r : rows) {
    std::string got = run(r.code);
    if (r.expected == "exception")
      EXPECT_EQ(got.rfind("exception", 0), 0u) << r.name << ": " << got;
    else
      EXPECT_EQ(got, r.expected) << r.name;
  }
}

TEST_F(Fetch, SyncFetchAndBodyReaders) {
  scripted_server server([&](int fd) {
    read_http_request(fd);
    write_all(fd, http_response(200, "Content-Type: text/plain; charset=windows-1251\r\nX-Id: 7\r\n", "\xEF\xF0"));
  });
  EXPECT_EQ(run("var r = fetch('" + base(server) + "/t', {sync: true});"
                "[r.text(), r.arrayBuffer().byteLength, r.headers['X-Id'], r.blob(), r.formData(), r.request.url].join()"),
            "\xD0\xBF\xD1\x80,2,7,,," + base(server) + "/t");
}

TEST_F(Fetch, RequestIssuedAgainSendsOnlyItsOwnBody) {
  std::vector<http_request> seen;
  scripted_server server(
      [&](int fd) {
        seen.push_back(read_http_request(fd));
        write_all(fd, http_response(200, "Content-Type: text/plain\r\n", "answer-" + std::to_string(seen.size())));
      },
      2);
  EXPECT_EQ(run_async("var q = new Request('" + base(server) + "/again', {method: 'POST'});"
                      "fetch(q, {body: 'one'}).then(a => fetch(q, {body: 'two', method: 'PUT'}))"
                      ".then(r => { result = [r.text(), q.method].join(); done = true },"
                      " e => { result = 'rejected: ' + (e instanceof Response ? e.status : e); done = true })"),
            "answer-2,POST");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].body, "one");
  EXPECT_EQ(seen[1].body, "two");
  EXPECT_EQ(seen[1].method, "POST");
}

}  // namespace
