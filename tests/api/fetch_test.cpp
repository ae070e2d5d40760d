// fetch, Request and Response in a page of a window made through the host table, against HTTP
// servers of the test's own on 127.0.0.1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include "script_page.h"
#include "support/http_exchange.h"
#include "support/temp_dir.h"

namespace {

using test_support::http_request;
using test_support::http_response;
using test_support::read_http_request;
using test_support::scripted_server;
using test_support::write_all;

// Adds the address of a test server to the script page. base ends without a slash, so every path
// joined to it has to begin with one.
class Fetch : public test_api::ScriptPage {
 protected:
  static std::string base(const scripted_server& s) { return "http://127.0.0.1:" + std::to_string(s.port()); }
};

// Any HTTP answer fulfils the promise, a 404 included, with ok telling the difference. Only an
// exchange that ends without a status rejects it.
TEST_F(Fetch, PromisesSettleByStatus) {
  std::vector<http_request> seen;
  // The 3 matches the three fetches made to this server below; the last fetch goes to another
  // port. seen is declared before the server, so it is destroyed after the server whose handler
  // refers to it.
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
  // run_async returns result once the page sets done, so every script here assigns result first
  // and done last.
  EXPECT_EQ(run_async("fetch('" + b + "/items').then(r => r.json()).then(j => { result = j.items.join('+'); "
                      "done = true })"),
            "a+b");
  // An object body without files is sent form-encoded, with the space as %20 and not as a plus
  // sign. The server echoes method and body, so "POST:a=1&b=x%20y" shows what really went out.
  EXPECT_EQ(run_async("fetch('" + b + "/form', {method: 'POST', body: {a: 1, b: 'x y'}})"
                      ".then(r => { result = [r.ok, r.status, r.text(), r.mimeType, r.redirected].join(); done = true })"),
            "true,200,POST:a=1&b=x%20y,text/plain,false");
  // Both callbacks are given, so a wrong rejection ends the wait with the word 'rejected' and does
  // not leave the test hanging.
  EXPECT_EQ(run_async("fetch('" + b + "/missing').then(r => { result = [r.ok, r.status, r.text()].join(); done = true },"
                      " () => { result = 'rejected'; done = true })"),
            "false,404,none");
  // No HTTP status at all: the promise rejects, with a Response.
  uint16_t closed = test_support::refused_port();
  EXPECT_EQ(run_async("fetch('http://127.0.0.1:" + std::to_string(closed) + "/').then(() => { result = 'resolved';"
                      " done = true }, r => { result = [r instanceof Response, r.ok].join(); done = true })"),
            "true,false");
}

// Each row is one script whose last expression becomes the result; a thrown error comes back as
// text beginning with "exception". In the copy row, an options object, even an empty one, makes
// the new Request start over: p has POST and a header, while q has GET and none.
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
    // A bare "exception" asks only that something was thrown and leaves the wording open. Rows
    // that spell out a message are compared in full.
    if (r.expected == "exception")
      EXPECT_EQ(got.rfind("exception", 0), 0u) << r.name << ": " << got;
    else
      EXPECT_EQ(got, r.expected) << r.name;
  }
}

// With sync the Response is returned directly, without a promise. text() decodes by the charset in
// the header, so the two bytes sent become two letters, four bytes in UTF-8, while arrayBuffer
// still has length 2. blob() and formData() add nothing between their commas in the joined string,
// which is why three commas stand before the URL.
TEST_F(Fetch, SyncFetchAndBodyReaders) {
  scripted_server server([&](int fd) {
    // The request is read to its end but not kept, since this test looks only at the answer.
    read_http_request(fd);
    write_all(fd, http_response(200, "Content-Type: text/plain; charset=windows-1251\r\nX-Id: 7\r\n", "\xEF\xF0"));
  });
  EXPECT_EQ(run("var r = fetch('" + base(server) + "/t', {sync: true});"
                "[r.text(), r.arrayBuffer().byteLength, r.headers['X-Id'], r.blob(), r.formData(), r.request.url].join()"),
            "\xD0\xBF\xD1\x80,2,7,,," + base(server) + "/t");
}

// Sends one Request twice with different options. The second body must replace the first and not
// follow it, and the PUT given with the second call changes neither what is sent nor q.method.
TEST_F(Fetch, RequestIssuedAgainSendsOnlyItsOwnBody) {
  std::vector<http_request> seen;
  scripted_server server(
      [&](int fd) {
        seen.push_back(read_http_request(fd));
        // The size is taken after the push, so the answers are numbered from 1. "answer-2"
        // therefore proves that the script got the second exchange and not the first one repeated.
        write_all(fd, http_response(200, "Content-Type: text/plain\r\n", "answer-" + std::to_string(seen.size())));
      },
      2);
  EXPECT_EQ(run_async("var q = new Request('" + base(server) + "/again', {method: 'POST'});"
                      "fetch(q, {body: 'one'}).then(a => fetch(q, {body: 'two', method: 'PUT'}))"
                      ".then(r => { result = [r.text(), q.method].join(); done = true },"
                      " e => { result = 'rejected: ' + (e instanceof Response ? e.status : e); done = true })"),
            "answer-2,POST");
  // Stops the test here if a request is missing, because the lines below index both entries.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].body, "one");
  EXPECT_EQ(seen[1].body, "two");
  EXPECT_EQ(seen[1].method, "POST");
}

// An object body holding "@sys" Files goes as a multipart form: a text part per other value and a
// file part with the file's bytes, name and type; a file gone since it was opened adds no part.
TEST_F(Fetch, FilesInABodyGoAsMultipartParts) {
  test_support::temp_dir dir;
  // The length is given because the text contains a NUL. A byte that is not valid UTF-8 and a line
  // break followed by two dashes, much like the start of a boundary, check that the file goes out
  // byte for byte.
  const std::string bytes("line\0\xff\r\n--end", 12);
  dir.write("notes.txt", bytes);
  struct row {
    const char* name;
    std::string body_code;  // the body object, with f an open File of notes.txt and g one of a file removed
    std::string type;       // the Content-Type up to its boundary
    std::string expected;   // the body sent, B standing for the boundary
  } rows[] = {
      {"a value and a file", "{a: 1, f}", "multipart/form-data; boundary=",
       "--B\r\nContent-Disposition: form-data; name=\"a\"\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n1\r\n"
       "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"notes.txt\"\r\nContent-Type: text/plain\r\n\r\n" +
           bytes + "\r\n--B--\r\n\r\n"},
      {"a file that went away adds no part", "{g, b: 'x y'}", "multipart/form-data; boundary=",
       "--B\r\nContent-Disposition: form-data; name=\"b\"\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nx y\r\n"
       "--B--\r\n\r\n"},
      {"without files the values are form-encoded", "{a: 1, b: 'x y'}", "application/x-www-form-urlencoded",
       "a=1&b=x%20y"},
  };
  std::vector<http_request> seen;
  // Accepts one request per row. The oversized upload at the end needs none, as it must fail
  // before sending.
  scripted_server server(
      [&](int fd) {
        seen.push_back(read_http_request(fd));
        write_all(fd, http_response(200, "Content-Type: text/plain\r\n", "ok"));
      },
      int(std::size(rows)));
  for (const row& r : rows) {
    // Leaves only this row's request in seen, so that index 0 is the right one.
    seen.clear();
    // Opening gone.png with 'w' creates it, and unlinking it afterwards leaves g as a File object
    // whose file no longer exists. The catch also sets done, so a failure ends the wait with its
    // message.
    EXPECT_EQ(run_async("import('@sys').then(async ({fs}) => {"
                        "  const f = await fs.open('" + (dir / "notes.txt") + "', 'r');"
                        "  const g = await fs.open('" + (dir / "gone.png") + "', 'w');"
                        "  await fs.unlink('" + (dir / "gone.png") + "');"
                        "  const r = await fetch('" + base(server) + "/up', {method: 'POST', body: " + r.body_code + "});"
                        "  result = r.text(); done = true;"
                        "}).catch(e => { result = 'failed: ' + e.message; done = true })"),
              "ok")
        << r.name;
    ASSERT_EQ(seen.size(), 1u) << r.name;
    const std::string type = seen[0].header("content-type");
    // Compares only the start of the header, because the boundary that follows is not known in
    // advance.
    ASSERT_EQ(type.rfind(r.type, 0), 0u) << r.name << ": " << type;
    std::string expected = r.expected;
    if (r.type.find("boundary=") != std::string::npos) {
      // What remains after the checked prefix is the boundary: from "multipart/form-data;
      // boundary=XY" this takes "XY".
      const std::string boundary = type.substr(r.type.size());
      ASSERT_FALSE(boundary.empty()) << r.name;
      // Puts the real boundary in place of each B. With "XY", "--B" becomes "--XY" and the search
      // goes on 2 + 2 = 4 characters later, past the inserted text, so a boundary that itself
      // begins with B is not replaced again. The closing "--B--" keeps its last two dashes.
      for (size_t at = 0; (at = expected.find("--B", at)) != std::string::npos; at += boundary.size() + 2)
        expected.replace(at, 3, "--" + boundary);
    }
    EXPECT_EQ(seen[0].body, expected) << r.name;
  }
  // A file larger than a request body can hold is refused before anything is read or sent.
  const std::string huge = dir / "huge.bin";
  // Extends an empty file to 2^30 + 1 = 1073741825 bytes without writing that much data.
  ASSERT_EQ(truncate(dir.write("huge.bin", "").c_str(), (off_t(1) << 30) + 1), 0);
  seen.clear();
  EXPECT_EQ(run_async("import('@sys').then(async ({fs}) => {"
                      "  const f = await fs.open('" + huge + "', 'r');"
                      "  await fetch('" + base(server) + "/up', {method: 'POST', body: {f}}); result = 'sent'; done = true;"
                      "}).catch(e => { result = e.name + ': ' + e.message; done = true })"),
            "RangeError: request body too large");
  // seen was emptied just before, so finding it still empty shows that the server received
  // nothing.
  EXPECT_TRUE(seen.empty());
}

// The script hooks of the view: the document (or the element a request is made for) hears each
// request before it is sent — what the handler sets goes out — and the answer handed to it; a
// handler that throws is reported and the request goes on.
TEST_F(Fetch, RequestHooksSeeRequestsAndAnswers) {
  std::vector<http_request> seen;
  // The picture gets a 404 so that the hook for answers is seen to run for a failed request too.
  // The 3 covers the data, picture and last fetch.
  scripted_server server(
      [&](int fd) {
        seen.push_back(read_http_request(fd));
        write_all(fd, http_response(seen.back().target == "/pic.png" ? 404 : 200, "Content-Type: text/plain\r\n", "hi"));
      },
      3);
  const std::string b = base(server);
  // The image has no src yet, so it asks for nothing until the test sets one.
  load("<html><body><img id=pic></body></html>");
  // heard is placed on globalThis so that the later scripts reach the same array. The URL is cut
  // to its last segment because the port differs from run to run, and the closing 'set' gives run
  // a known result.
  EXPECT_EQ(run("globalThis.heard = [];"
                "document.onrequest = q => { heard.push('doc request ' + q.url.split('/').pop() + ' ' + q.method);"
                "  q.cache = false };"
                "document.onrequestresponse = r => heard.push('doc response ' + r.status + ' ' + r.text());"
                "const pic = document.$('#pic');"
                "pic.onrequest = q => heard.push('img request ' + q.context);"
                "pic.onrequestresponse = r => heard.push('img response ' + r.status); 'set'"),
            "set");
  // heard is joined inside then, so both document hooks must have run before the promise resolves.
  EXPECT_EQ(run_async("fetch('" + b + "/data', {method: 'POST', body: 'x'}).then(r => { result = heard.join(); done = true })"),
            "doc request data POST,doc response 200 hi");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("pragma"), "no-cache");  // set by the handler before the request went

  // Emptied so that only the picture's entries follow. The document's hooks are still set, yet
  // they are not expected to appear: the request is made for the image, and the image's own hooks
  // hear it.
  run("heard.length = 0; document.$('#pic').src = '" + b + "/pic.png'");
  // Draws before waiting, so that a picture asked for only when it is painted is requested as
  // well.
  ASSERT_TRUE(draw());
  // Looks again every 5 milliseconds until both hooks have reported, as the script has no promise
  // to wait on here.
  EXPECT_EQ(run_async("(function wait() { if (heard.length >= 2) { result = heard.join(); done = true } "
                      "else setTimeout(wait, 5) })()"),
            "img request image,img response 404");

  // The handler that throws replaces the earlier one, and the fetch must still deliver its text.
  EXPECT_EQ(run_async("document.onrequest = () => { throw new Error('no') };"
                      "fetch('" + b + "/after').then(r => { result = r.text(); done = true })"),
            "hi");
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
