/*
 * Drives a WebSocket client against scripted servers that write raw bytes to local sockets,
 * covering framing, the opening handshake, fragments, both directions of the close handshake and
 * broken peers. ws_server answers the upgrade and then hands the socket to the test's script;
 * ws_recorder turns the client's callbacks into strings whose order can be compared. The tests
 * pump events until a condition holds. Scripts run beside that loop, so what they record is
 * guarded by a mutex, atomic, or read once served() shows that the script has run.
 */
#include "net/websocket_connection.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "../base/async/async_support.h"
#include "base/utf.h"
#include "net_servers.h"

using namespace tool;
using namespace tool::async;
using test_support::as_bytes;
using test_support::client_frame;
using test_support::pump_until;
using test_support::ws_frame;

namespace {

// Each callback appends one string, so a test can check kind, content and order in a single
// comparison. Of a binary message only the length is kept.
class ws_recorder : public websocket_connection {
 public:
  std::vector<std::string> events;  // "open", "text:...", "binary:<n>", "closed <status> <reason>", "error:..."
  // Counts events that begin with p: "text" matches every text message, "text:Hello world" only
  // those starting so. An event shorter than p compares unequal, so it needs no check of its own.
  int count_prefix(const std::string& p) const {
    int n = 0;
    for (auto& e : events) n += e.compare(0, p.size(), p) == 0;
    return n;
  }
  bool closed() const { return count_prefix("closed") > 0; }

 protected:
  void on_ws_open() override { events.push_back("open"); }
  // Text arrives as UTF-16 and is turned back into UTF-8, so it compares directly with the bytes
  // the server sent.
  void on_ws_text(wchars t) override { events.push_back("text:" + std::string(u8::from_utf16(t).c_str())); }
  void on_ws_binary(bytes b) override { events.push_back("binary:" + std::to_string(b.length)); }
  void on_ws_closed(uint16_t status, wchars reason) override {
    // The space stays when the reason is empty, which is why tests expect "closed 1006 " with a
    // trailing blank.
    events.push_back("closed " + std::to_string(status) + " " + std::string(u8::from_utf16(reason).c_str()));
  }
  void on_ws_error(chars t) override { events.push_back("error:" + std::string(t.start, t.length)); }
};

// A WebSocket server that accepts the upgrade and then plays the test's part.
struct ws_server : test_support::scripted_server {
  explicit ws_server(std::function<void(int)> script, int count = 1)
      : scripted_server(
            [script](int fd) {
              // If the upgrade fails the script does not run, and whatever it should have filled
              // in keeps its initial value.
              std::string key = test_support::ws_read_request(fd);
              if (key.empty() || !test_support::write_all(fd, test_support::ws_response(key))) return;
              script(fd);
            },
            count) {}
};

// Returns before the handshake is done: a test that needs an open connection must pump until
// "open" appears.
handle<ws_recorder> open_client(uint16_t port, const std::string& path = "/chat") {
  handle<ws_recorder> c(new ws_recorder);
  std::string url = "ws://127.0.0.1:" + std::to_string(port) + path;
  EXPECT_TRUE(c->connect_url(chars(url.c_str(), url.size())));
  return c;
}

// Gives the other side time to read what was just written, so that the next write tends to arrive
// as a separate read.
void short_pause() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

}  // namespace

TEST(WebSocketFrames, HeaderSizesFollowThePayloadLength) {
  struct row {
    // The rows sit on both sides of each limit. Up to 125 the length fits in the second byte; up
    // to 65535 it takes two bytes more, beyond that eight. A masked frame of 126 bytes thus has 4
    // + 4 + 126 = 134.
    size_t length;
    size_t header;
  } rows[] = {{0, 2}, {125, 2}, {126, 4}, {65535, 4}, {65536, 10}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.length);
    std::string payload(r.length, 'x');
    for (bool mask : {false, true}) {
      array<uint8_t> out;
      websocket_connection::encode_frame(as_bytes(payload), websocket_connection::binary, mask, out);
      EXPECT_EQ(size_t(out.length()), r.header + (mask ? 4 : 0) + r.length);
      // 0x80 marks the final fragment and 2 is the opcode for binary; in the second byte the top
      // bit says that the frame is masked.
      EXPECT_EQ(out[0], 0x82);
      EXPECT_EQ(bool(out[1] & 0x80), mask);
    }
  }
}

TEST(WebSocketFrames, AcceptValueIsTheProtocolsExample) {
  EXPECT_EQ(std::string(websocket_connection::accept_for("dGhlIHNhbXBsZSBub25jZQ==").c_str()),
            "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocket, MessagesGoOutMaskedWithTheirHeadersAndEchoBack) {
  // Declared before the server, as are the values shared with scripts in the other tests: locals
  // are destroyed in reverse order, so these outlive the server that uses them.
  std::mutex m;
  std::vector<client_frame> seen;
  ws_server server([&](int fd) {
    client_frame f;
    while (test_support::ws_read_frame(fd, f) && f.opcode != websocket_connection::close_frame) {
      {
        // The inner block releases the lock before the echo is written, so a slow socket does not
        // hold up the test.
        std::lock_guard<std::mutex> g(m);
        seen.push_back(f);
      }
      test_support::write_all(fd, ws_frame(f.opcode, f.payload));
    }
  });
  handle<ws_recorder> c = open_client(server.port());
  // Sent before the upgrade was answered: held until then.
  std::string hello = "h\xC3\xA9llo";
  EXPECT_TRUE(c->websocket_send_frame(as_bytes(hello), websocket_connection::text));
  for (size_t n : {125, 126, 65536})
    c->websocket_send_frame(as_bytes(std::string(n, 'b')), websocket_connection::binary);
  // Five events are "open" and the four echoes.
  ASSERT_TRUE(pump_until([&] { return c->events.size() >= 5 || c->closed(); }));
  EXPECT_EQ(c->events,
            (std::vector<std::string>{"open", "text:" + hello, "binary:125", "binary:126", "binary:65536"}));
  std::lock_guard<std::mutex> g(m);
  ASSERT_EQ(seen.size(), 4u);
  size_t headers[] = {2 + 4, 2 + 4, 4 + 4, 10 + 4};  // 6, 125, 126 and 65,536 bytes
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(seen[i].masked);
    EXPECT_EQ(seen[i].header, headers[i]) << i;
  }
  // The script is still waiting for a frame; closing the client ends its loop.
  c->close();
}

TEST(WebSocket, FrameSplitOverThreeReadsIsDecodedOnce) {
  ws_server server([](int fd) {
    std::string f = ws_frame(websocket_connection::binary, std::string(300, 'q'));
    // A 300-byte payload needs a 4-byte header, so the first piece stops inside the header and the
    // second inside the payload.
    test_support::write_all(fd, f.substr(0, 1));
    short_pause();
    test_support::write_all(fd, f.substr(1, 150));
    short_pause();
    test_support::write_all(fd, f.substr(151));
    char c;
    test_support::read_exact(fd, &c, 1);
  });
  handle<ws_recorder> c = open_client(server.port());
  ASSERT_TRUE(pump_until([&] { return c->count_prefix("binary") > 0 || c->closed(); }));
  // The condition is never true, so this just goes on pumping for a while: a second delivery of
  // the same frame would show up in the list below.
  pump_until([] { return false; }, 100);
  EXPECT_EQ(c->events, (std::vector<std::string>{"open", "binary:300"}));
  c->close();
}

TEST(WebSocket, FragmentsAreJoinedAndAPingBetweenThemIsAnswered) {
  std::string pong_payload;
  int pong_opcode = -1;
  ws_server server([&](int fd) {
    // The first fragment carries the message's opcode and the later ones continuation; only the
    // last is marked final. Control frames such as the ping may come between them.
    test_support::write_all(fd, ws_frame(websocket_connection::text, "Hel", false));
    test_support::write_all(fd, ws_frame(websocket_connection::ping, "are you there"));
    test_support::write_all(fd, ws_frame(websocket_connection::continuation, "lo ", false));
    test_support::write_all(fd, ws_frame(websocket_connection::continuation, "world", true));
    client_frame f;
    if (test_support::ws_read_frame(fd, f)) {
      pong_opcode = f.opcode;
      pong_payload = f.payload;
    }
  });
  handle<ws_recorder> c = open_client(server.port());
  // The script ends after reading one frame, so once it has been served the pong variables are set
  // and can be read without a lock.
  ASSERT_TRUE(pump_until([&] { return server.served() == 1; }));
  EXPECT_EQ(c->events[0], "open");
  EXPECT_EQ(c->count_prefix("text:Hello world"), 1);
  // One text event in all: the pieces must not be reported by themselves.
  EXPECT_EQ(c->count_prefix("text"), 1);
  EXPECT_EQ(pong_opcode, websocket_connection::pong);
  EXPECT_EQ(pong_payload, "are you there");
  c->close();
}

TEST(WebSocket, TwoHandshakesSendDifferentKeys) {
  std::mutex m;
  std::vector<std::string> keys;
  test_support::scripted_server server(
      [&](int fd) {
        // The request is left unanswered and the script returns, so each client sees its
        // connection end during the handshake.
        std::string key = test_support::ws_read_request(fd);
        std::lock_guard<std::mutex> g(m);
        keys.push_back(key);
      },
      2);
  handle<ws_recorder> a = open_client(server.port());
  ASSERT_TRUE(pump_until([&] { return a->closed(); }));
  handle<ws_recorder> b = open_client(server.port());
  ASSERT_TRUE(pump_until([&] { return b->closed(); }));
  std::lock_guard<std::mutex> g(m);
  ASSERT_EQ(keys.size(), 2u);
  // A key is 16 bytes in base64: six groups of four characters, 24 with the padding.
  EXPECT_EQ(keys[0].size(), 24u);
  EXPECT_NE(keys[0], keys[1]);
}

TEST(WebSocket, FramesInTheSameReadAsTheHandshakeAreDelivered) {
  test_support::scripted_server server([](int fd) {
    std::string key = test_support::ws_read_request(fd);
    // Response and frame go out in one write, so the client can find the frame behind the
    // response's headers in the same read.
    test_support::write_all(fd,
                            test_support::ws_response(key) + ws_frame(websocket_connection::text, "early"));
    char c;
    test_support::read_exact(fd, &c, 1);
  });
  handle<ws_recorder> c = open_client(server.port());
  ASSERT_TRUE(pump_until([&] { return c->events.size() >= 2 || c->closed(); }));
  EXPECT_EQ(c->events, (std::vector<std::string>{"open", "text:early"}));
  c->close();
}

// The close handshake with a peer of the test's own: the server's close frame is answered with
// one carrying its status, and its status and reason reach the client; frames that break the rules
// are answered with the protocol's error statuses.
TEST(WebSocket, ServerCloseIsAnsweredAndItsStatusAndReasonArrive) {
  // Statuses are two bytes, high byte first: 03 E8 is 3 * 256 + 232 = 1000 and 0F A1 is 4001. A
  // valid status is echoed without the reason, and an empty payload gets an empty answer, reported
  // as 1005. Malformed payloads are answered with 1002 (03 EA), or 1007 (03 EF) for a reason that
  // is not UTF-8, and the client reports 1006.
  struct row {
    const char* what;
    std::string payload;  // of the server's close frame
    std::string answer;   // of the client's close frame
    std::string closed;   // the client's closed event
  } rows[] = {
      {"status and reason", std::string("\x03\xE8", 2) + "bye", std::string("\x03\xE8", 2), "closed 1000 bye"},
      {"application status", std::string("\x0F\xA1", 2) + "r\xC3\xA9sum\xC3\xA9", std::string("\x0F\xA1", 2),
       "closed 4001 r\xC3\xA9sum\xC3\xA9"},
      {"no status", "", "", "closed 1005 "},
      {"one byte", "\x03", std::string("\x03\xEA", 2), "closed 1006 "},
      {"status that may not be sent", std::string("\x03\xED", 2), std::string("\x03\xEA", 2), "closed 1006 "},
      {"status below 1000", std::string("\x03\xE7", 2), std::string("\x03\xEA", 2), "closed 1006 "},
      {"reason not UTF-8", std::string("\x03\xE8\xC0\xAF", 4), std::string("\x03\xEF", 2), "closed 1006 "},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::mutex m;
    client_frame reply;
    bool replied = false, ended = false;
    ws_server server([&](int fd) {
      // A message after the close frame is not delivered.
      test_support::write_all(fd, ws_frame(websocket_connection::close_frame, r.payload) +
                                      ws_frame(websocket_connection::text, "after"));
      client_frame f;
      bool got = test_support::ws_read_frame(fd, f);
      char c;
      // The read fails only if no further byte comes, so this also shows that the client sent
      // nothing after its close frame.
      bool eof = !test_support::read_exact(fd, &c, 1);
      std::lock_guard<std::mutex> g(m);
      replied = got;
      reply = f;
      ended = eof;
    });
    handle<ws_recorder> c = open_client(server.port());
    // The client's closed event can come before the script has stored its results, so both are
    // awaited.
    ASSERT_TRUE(pump_until([&] { return c->closed() && server.served() == 1; }));
    std::lock_guard<std::mutex> g(m);
    ASSERT_TRUE(replied);
    EXPECT_EQ(reply.opcode, websocket_connection::close_frame);
    EXPECT_TRUE(reply.masked);
    EXPECT_EQ(reply.payload, r.answer);
    EXPECT_TRUE(ended) << "the client closes once its answer is out";
    EXPECT_EQ(c->count_prefix("text"), 0);
    EXPECT_EQ(c->events.back(), r.closed);
  }
}

TEST(WebSocket, ClientCloseSendsItsStatusAndTakesTheServersAnswer) {
  std::mutex m;
  client_frame farewell;
  ws_server server([&](int fd) {
    client_frame f;
    if (!test_support::ws_read_frame(fd, f)) return;
    {
      std::lock_guard<std::mutex> g(m);
      farewell = f;
    }
    // 0F A0 is 4000. The reason differs from the client's "done", so the final event shows whose
    // reason was reported.
    test_support::write_all(fd, ws_frame(websocket_connection::close_frame, std::string("\x0F\xA0", 2) + "ok"));
    char c;
    test_support::read_exact(fd, &c, 1);  // until the client hangs up
  });
  handle<ws_recorder> c = open_client(server.port());
  ASSERT_TRUE(pump_until([&] { return c->count_prefix("open") == 1; }));
  // Statuses and reasons the protocol does not allow are refused, and change nothing.
  EXPECT_FALSE(c->close_websocket(1005));
  // 999 and 5000 lie just outside the range 1000 to 4999.
  EXPECT_FALSE(c->close_websocket(999));
  EXPECT_FALSE(c->close_websocket(5000));
  // A control frame holds at most 125 bytes and the status takes two, so 123 is the longest
  // reason; 124 is one too many.
  EXPECT_FALSE(c->close_websocket(1000, chars(std::string(124, 'r').c_str(), 124)));
  EXPECT_FALSE(c->close_websocket(1000, "\xC0\xAF"));
  ASSERT_TRUE(c->close_websocket(4000, "done"));
  EXPECT_FALSE(c->websocket_send_frame(as_bytes("late"), websocket_connection::text)) << "no message after close";
  ASSERT_TRUE(pump_until([&] { return c->closed() && server.served() == 1; }));
  std::lock_guard<std::mutex> g(m);
  EXPECT_EQ(farewell.opcode, websocket_connection::close_frame);
  // This is the first frame the server read, so the refused calls above sent nothing.
  EXPECT_EQ(farewell.payload, std::string("\x0F\xA0", 2) + "done");
  EXPECT_EQ(c->events.back(), "closed 4000 ok");
}

TEST(WebSocket, AServerThatDoesNotAnswerACloseIsLeftAfterTheWait) {
  std::atomic<bool> got_close{false}, ended{false};
  ws_server server([&](int fd) {
    client_frame f;
    // The opcode is looked at only when a frame was read; a failed read leaves got_close false.
    got_close = test_support::ws_read_frame(fd, f) && f.opcode == websocket_connection::close_frame;
    char c;
    ended = !test_support::read_exact(fd, &c, 1);  // no answer: waits for the client to hang up
  });
  handle<ws_recorder> c = open_client(server.port());
  // Shortens the wait for the server's answer; it is set before the close that starts that wait.
  c->set_close_wait(100);
  ASSERT_TRUE(pump_until([&] { return c->count_prefix("open") == 1; }));
  ASSERT_TRUE(c->close_websocket());
  ASSERT_TRUE(pump_until([&] { return c->closed() && server.served() == 1; }));
  EXPECT_TRUE(got_close);
  EXPECT_TRUE(ended);
  // No close frame arrived from the server, so the status is 1006 although the client itself began
  // the close.
  EXPECT_EQ(c->events.back(), "closed 1006 ");
}

TEST(WebSocket, AConnectionThatEndsWithoutACloseFrameClosesAbnormally) {
  // The script returns right after the message, which ends the connection; the message must still
  // be delivered before the close is reported.
  ws_server server([](int fd) { test_support::write_all(fd, ws_frame(websocket_connection::text, "hi")); });
  handle<ws_recorder> c = open_client(server.port());
  ASSERT_TRUE(pump_until([&] { return c->closed(); }));
  EXPECT_EQ(c->events, (std::vector<std::string>{"open", "text:hi", "closed 1006 "}));
}

TEST(WebSocket, MessagesOverTheMaximumCloseWithStatus1009) {
  struct row {
    const char* what;
    // Each fragment of 600 fits the limit of 1000 set below, but together they make 1200. The
    // second row is a header alone: 7F announces an eight-byte length, here 2^63 - 16, and no
    // payload follows.
    std::string frames;
  } rows[] = {
      {"fragments adding up past the maximum",
       ws_frame(websocket_connection::binary, std::string(600, 'a'), false) +
           ws_frame(websocket_connection::continuation, std::string(600, 'a'))},
      // A length announced near 2^63: refused before any of it is waited for.
      {"giant announced length", std::string("\x82\x7F\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xF0", 10)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string status;
    ws_server server([&](int fd) {
      test_support::write_all(fd, r.frames);
      client_frame f;
      if (test_support::ws_read_frame(fd, f) && f.opcode == websocket_connection::close_frame)
        status = f.payload;
    });
    handle<ws_recorder> c(new ws_recorder);
    // Set before connecting, so the limit is in force when the first frame arrives.
    c->set_max_message_size(1000);
    std::string url = "ws://127.0.0.1:" + std::to_string(server.port()) + "/";
    ASSERT_TRUE(c->connect_url(chars(url.c_str(), url.size())));
    ASSERT_TRUE(pump_until([&] { return c->closed() && server.served() == 1; }));
    EXPECT_EQ(status, std::string("\x03\xF1", 2));  // 1009
    EXPECT_EQ(c->count_prefix("error:websocket message too big"), 1);
    EXPECT_EQ(c->count_prefix("binary"), 0);
  }
}

TEST(WebSocket, BadServersGiveClearErrors) {
  struct row {
    const char* what;
    std::function<void(int)> serve;
    // Only a prefix is compared because the first message goes on with the server's port, which
    // differs from run to run.
    std::string error;  // expected prefix of the error event; empty: none
  } rows[] = {
      {"bad status",
       [](int fd) {
         test_support::ws_read_request(fd);
         test_support::write_all(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
       },
       "error:got bad status connecting to ws://127.0.0.1:"},
      {"wrong accept value",
       [](int fd) {
         test_support::ws_read_request(fd);
         test_support::write_all(fd, test_support::ws_response("not the key"));
       },
       "error:websocket handshake not accepted"},
      {"endless garbage instead of a response",
       [](int fd) {
         test_support::ws_read_request(fd);
         // 64 KiB without a blank line: the client has to give up by size, as the end of the
         // headers does not come.
         test_support::write_all(fd, std::string(64 * 1024, 'G'));
       },
       "error:handshake response too long"},
      {"closes mid-handshake", [](int fd) { test_support::ws_read_request(fd); }, ""},
      {"invalid UTF-8",
       [](int fd) {
         std::string key = test_support::ws_read_request(fd);
         // C0 AF is an overlong form of "/", which UTF-8 forbids.
         test_support::write_all(fd, test_support::ws_response(key) + ws_frame(1, "ok\xC0\xAF"));
       },
       "error:invalid utf-8 sequence"},
      {"reserved opcode",
       [](int fd) {
         std::string key = test_support::ws_read_request(fd);
         // The protocol reserves opcode 3, so no message can be made of it.
         test_support::write_all(fd, test_support::ws_response(key) + ws_frame(3, "?"));
       },
       "error:unexpected websocket message, opcode 3 (0x3)"},
      {"oversized ping",
       [](int fd) {
         std::string key = test_support::ws_read_request(fd);
         // Opcode 9 is ping; 200 bytes exceed the 125 allowed in a control frame.
         test_support::write_all(fd, test_support::ws_response(key) + ws_frame(9, std::string(200, 'p')));
       },
       "error:malformed websocket frame"},
      {"continuation without a message",
       [](int fd) {
         std::string key = test_support::ws_read_request(fd);
         // Opcode 0 continues a message, but none has been started.
         test_support::write_all(fd, test_support::ws_response(key) + ws_frame(0, "stray"));
       },
       "error:malformed websocket frame"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    auto serve = r.serve;
    test_support::scripted_server server([serve](int fd) {
      serve(fd);
      // Holds the connection open a little, so the client can judge the bytes before it sees the
      // hang-up.
      short_pause();
    });
    handle<ws_recorder> c = open_client(server.port());
    ASSERT_TRUE(pump_until([&] { return c->closed(); }));
    // A server that leaves during the handshake gives a plain close without an error event.
    if (r.error.empty())
      EXPECT_EQ(c->count_prefix("error"), 0);
    else
      EXPECT_EQ(c->count_prefix(r.error), 1) << (c->events.empty() ? "" : c->events.back());
    // Holds for the invalid UTF-8 row too: its valid start, "ok", must not be delivered.
    EXPECT_EQ(c->count_prefix("text"), 0);
  }
}

TEST(WebSocket, OnlyWebSocketSchemesOpen) {
  handle<ws_recorder> c(new ws_recorder);
  EXPECT_FALSE(c->connect_url("http://127.0.0.1:1/"));
  // Refused because no connection was ever started; a frame sent while the handshake is under way
  // is accepted and held instead.
  EXPECT_FALSE(c->websocket_send_frame(as_bytes("x"), websocket_connection::text));
}
