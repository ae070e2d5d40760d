// WebSocket in a page of a window made through the host table, against servers of the test's own
// on 127.0.0.1 (plain, and TLS with a test authority).
#include <gtest/gtest.h>

#include <string>
#include "../net/net_servers.h"
#include "net/tls_stream.h"
#include "script_page.h"

namespace {

using test_support::client_frame;
using test_support::scripted_server;

class WebSocket : public test_api::ScriptPage {};

// Answers the upgrade, then echoes text and binary messages until a close frame comes.
void echo(int fd) {
  // Limits how long this thread can block on a client that goes silent, so a failing test ends and
  // does not hang.
  test_support::set_timeouts(fd);
  std::string key = test_support::ws_read_request(fd);
  if (key.empty()) return;
  test_support::write_all(fd, test_support::ws_response(key));
  client_frame f;
  while (test_support::ws_read_frame(fd, f)) {
    if (f.opcode == 8) {
      // The first two bytes of a close payload are the status code; sending back just those drops
      // the reason text, such as "bye". An empty payload gives an empty answer.
      test_support::write_all(fd, test_support::ws_frame(8, f.payload.substr(0, 2)));
      return;
    }
    // Keeping the opcode is what lets the page get a string back for a string and bytes back for
    // bytes.
    test_support::write_all(fd, test_support::ws_frame(f.opcode, f.payload));
  }
}

TEST_F(WebSocket, MessagesEchoBack) {
  scripted_server server(echo);
  const std::string url = "ws://127.0.0.1:" + std::to_string(server.port()) + "/echo";
  // The log grows in a fixed order: state 0 while connecting, state 1 in onopen, the false that
  // send() returns for a bare ArrayBuffer, then the two echoes. The second echo is the fifth
  // entry, which triggers the close, and onclose ends the run.
  EXPECT_EQ(run_async("var log = []; var ws = new WebSocket('" + url + "'); log.push(ws.readyState);"
                      "ws.onopen = () => { log.push('open ' + ws.readyState); ws.send('hi');"
                      "  ws.send(new Uint8Array([1, 2, 3])); log.push(ws.send(new ArrayBuffer(2))); };"
                      "ws.addEventListener('message', e => { log.push(typeof e.data == 'string' ? e.data :"
                      "  Array.from(new Uint8Array(e.data)).join('.')); if (log.length == 5) ws.close(1000, 'bye'); });"
                      "ws.onclose = () => { result = log.join(); done = true; };"),
            "0,open 1,false,hi,1.2.3");
  EXPECT_EQ(run("String(ws)"), "[object WebSocket]");
}

TEST_F(WebSocket, FailuresComeAsEventsAfterTheConstructor) {
  struct row {
    const char* name;
    std::string code, expected;
  } rows[] = {
      {"another scheme", "new WebSocket('http://x')", "exception: ws:// or wss:// URL schema is expected"},
      {"no URL", "new WebSocket()", "exception: URL expected"},
      {"not a string", "new WebSocket(5)", "exception: URL expected"},
  };
  // Bad arguments are the one kind of failure that throws from the constructor; failed connections
  // are reported through events, as below.
  for (const row& r : rows) EXPECT_EQ(run(r.code), r.expected) << r.name;

  // Connections that fail, some before the constructor returns (no host, a name too long to
  // check): the handlers set after the constructor still hear "error" and then "close".
  const std::string refused = "ws://127.0.0.1:" + std::to_string(test_support::refused_port()) + "/";
  // DNS allows at most 63 bytes in a label, so this name of 300 letters can never be looked up.
  const std::string long_name = "wss://" + std::string(300, 'a') + ".test/";
  for (const std::string& url : {std::string("ws:///no-host"), long_name, refused}) {
    // The handlers are set in the same script run as the constructor, so they hear the failure
    // only if it is delivered after that run.
    EXPECT_EQ(run_async("var log = []; var ws = new WebSocket('" + url + "');"
                        "ws.onerror = e => log.push('error ' + (e.data instanceof Error));"
                        "ws.onclose = () => { log.push('close'); result = log.join(); done = true; };"),
              "error true,close")
        << url;
  }
}

TEST_F(WebSocket, SecureConnectionsTrustTheGivenAuthority) {
  test_support::test_certificates certs;
  ASSERT_TRUE(certs.ok);
  // Set through a static call and not per socket, so it applies to connections made from here on
  // and must be in place before the page connects.
  tool::async::tls_stream::set_ca_bundle(tool::chars(certs.ca.c_str()));
  scripted_server server([&](int fd) {
    test_support::tls_session tls(fd, certs);
    if (!tls.accept()) return;
    std::string request;
    char c;
    while (request.find("\r\n\r\n") == std::string::npos && tls.read(&c, 1) == 1) request += c;
    // 19 is the length of "Sec-WebSocket-Key: ", so this is where the key starts; it runs to the
    // end of the line.
    size_t at = request.find("Sec-WebSocket-Key: ") + 19;
    std::string key = request.substr(at, request.find("\r\n", at) - at);
    // The upgrade answer and the first message leave in one write, so the client must keep the
    // bytes that follow the headers and read them as a frame.
    std::string answer = test_support::ws_response(key) + test_support::ws_frame(1, "secure");
    tls.write(answer.data(), int(answer.size()));
    char rest[64];
    tls.read(rest, sizeof rest);  // the client's close frame
    // 0x03E8 is 1000, the code for a normal closure, high byte first.
    std::string bye = test_support::ws_frame(8, std::string("\x03\xE8", 2));
    tls.write(bye.data(), int(bye.size()));
    tls.shutdown();
  });
  const std::string url = "wss://localhost:" + std::to_string(server.port()) + "/";
  // A failed handshake puts its message into the result, so the mismatch shows the TLS error and
  // not just an empty string.
  EXPECT_EQ(run_async("var ws = new WebSocket('" + url + "'); var got = '';"
                      "ws.onmessage = e => { got = e.data; ws.close(); };"
                      "ws.onerror = e => { got = 'error: ' + e.data.message; };"
                      "ws.onclose = () => { result = got; done = true; };"),
            "secure");
  // The setting would otherwise carry over into later tests. Only non-fatal checks stand between
  // setting it and this line, so it is always reached.
  tool::async::tls_stream::set_ca_bundle(tool::chars());
}

}  // namespace
