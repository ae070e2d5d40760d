/*
 * Runs TLS client streams against scripted servers on local sockets that speak TLS with
 * certificates made for the suite, or plain bytes where a bad peer is wanted. The fixture names
 * the trusted authority in a setting shared by the whole process, then each test connects, pumps
 * events until a condition holds and compares what the recorder saw. The server scripts run beside
 * that loop, so a count they share with the test is atomic. The last test repeats the certificate
 * check through a "wss:" URL.
 */
#include "net/tls_stream.h"
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <string>
#include <vector>
#include "../base/async/async_support.h"
#include "base/async/pipe_connection.h"
#include "net/websocket_connection.h"
#include "net_servers.h"

using namespace tool;
using namespace tool::async;
using test_support::pump_until;

namespace {

using recorder = test_support::connection_recorder;
using test_support::as_bytes;

// The certificates are made once and shared by the suite's tests, while the trusted bundle is set
// again before each one, so a test may change the bundle but should leave the certificates alone.
class TlsStream : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { certs = new test_support::test_certificates(); }
  static void TearDownTestSuite() {
    delete certs;
    certs = nullptr;
  }
  // A failed ASSERT here makes gtest skip the test body but still run TearDown, so no test
  // connects with certificates that were not made.
  void SetUp() override {
    ASSERT_TRUE(certs->ok) << "openssl could not make the test certificates";
    tls_stream::set_ca_bundle(chars(certs->ca.c_str(), certs->ca.size()));
  }
  // An empty name brings the system bundle back, as the TlsOptions test shows, so the setting does
  // not leak into the next test.
  void TearDown() override { tls_stream::set_ca_bundle(chars()); }

  handle<recorder> connect_to(uint16_t port, const char* server_name = "localhost") {
    handle<recorder> c(new recorder);
    handle<tls_stream> tls(new tls_stream());
    EXPECT_EQ(tls->setup(server_name), 0);
    EXPECT_TRUE(c->connect("127.0.0.1", port, tls));
    return c;
  }
  bool until_closed(recorder* c) {
    return pump_until([&] { return c->count("closed") > 0; });
  }

  static test_support::test_certificates* certs;
};
test_support::test_certificates* TlsStream::certs = nullptr;

}  // namespace

TEST_F(TlsStream, EchoesMoreThanTheRingHoldsWithTheAuthorityTrusted) {
  std::atomic<long> server_got{0};
  test_support::scripted_server server([&](int fd) {
    test_support::tls_session s(fd, *certs);
    if (!s.accept()) return;
    std::vector<char> buf(16384);
    // Echoes pieces of at most 16384 bytes; a read of 0 or less, as when the client closes, ends
    // the loop.
    for (int n; (n = s.read(buf.data(), int(buf.size()))) > 0;) {
      server_got += n;
      if (!s.write(buf.data(), n)) break;
    }
  });
  std::string data(1536 * 1024, '\0');
  // The shifted term changes every 4096 bytes, so neighbouring blocks differ and a swapped or
  // repeated block shows up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 131 + (i >> 12));
  handle<recorder> c = connect_to(server.port());
  c->send(as_bytes(data));  // before the handshake: waits for it
  // A close also ends the wait, so a broken connection fails in the checks below rather than by
  // running out of time.
  ASSERT_TRUE(pump_until([&] { return c->received.size() >= data.size() || c->count("closed"); }));
  // The server counts each piece before echoing it, so the count is complete once all the data is
  // back.
  EXPECT_EQ(server_got.load(), long(data.size()));
  EXPECT_TRUE(c->received == data);
  EXPECT_EQ(c->count("connected"), 1);
  EXPECT_EQ(c->count("error"), 0);
  c->close();
  EXPECT_TRUE(until_closed(c));
}

TEST_F(TlsStream, DataArrivingWithTheEndOfTheHandshakeIsDelivered) {
  // The server speaks first, right after its last handshake message, then waits: nothing more
  // arrives to push the greeting through.
  test_support::scripted_server server([&](int fd) {
    test_support::tls_session s(fd, *certs);
    if (!s.accept()) return;
    s.write("greeting", 8);
    char c;
    // Blocks until the client sends something or closes, which keeps the connection open
    // meanwhile.
    s.read(&c, 1);
  });
  handle<recorder> c = connect_to(server.port());
  ASSERT_TRUE(pump_until([&] { return c->received.size() >= 8 || c->count("closed"); }));
  EXPECT_EQ(c->received, "greeting");
  c->close();
  EXPECT_TRUE(until_closed(c));
}

TEST_F(TlsStream, HandshakeFailsForUntrustedAuthorityOrAnotherName) {
  struct row {
    const char* what;
    bool other_authority;
    const char* name;
  } rows[] = {{"untrusted authority", true, "localhost"}, {"another host name", false, "elsewhere.test"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.other_authority) tls_stream::set_ca_bundle(chars(certs->other_ca.c_str(), certs->other_ca.size()));
    test_support::scripted_server server([&](int fd) {
      test_support::tls_session s(fd, *certs);
      s.accept();
    });
    handle<recorder> c = connect_to(server.port(), r.name);
    ASSERT_TRUE(until_closed(c));
    // The whole list is compared, so a "connected" event before the failure would fail the test
    // too.
    EXPECT_EQ(c->events, (std::vector<std::string>{"error", "closed"}));
    EXPECT_LT(c->errors.at(0), -4096);  // the TLS library's code, not a socket's
  }
}

TEST_F(TlsStream, ServerNameLimitIs255Characters) {
  std::string name(255, 'a');
  // Dots at 63, 127 and 191 cut the name into four labels of 63 characters, the longest DNS
  // allows: 4 * 63 + 3 = 255.
  for (size_t i = 63; i < name.size(); i += 64) name[i] = '.';
  tls_stream ok;
  EXPECT_EQ(ok.setup(chars(name.c_str(), name.size())), 0);
  name += 'a';
  tls_stream too_long;
  EXPECT_EQ(too_long.setup(chars(name.c_str(), name.size())), -1);
}

TEST_F(TlsStream, BadServersEndInAnErrorOrCloseWithoutHanging) {
  struct row {
    const char* what;
    std::function<void(int)> serve;
  } rows[] = {
      {"garbage instead of a handshake",
       [](int fd) {
         std::string junk(4096, 'Z');
         // A TLS record starts with a content type, and 'Z' (0x5A) is none of them, so the first
         // byte is already wrong.
         test_support::write_all(fd, junk);
         char c;
         test_support::read_exact(fd, &c, 1);
       }},
      {"closes mid-handshake",
       [](int fd) {
         // Five bytes are one TLS record header: the client has begun its handshake when the
         // script returns.
         char hello[5];
         test_support::read_exact(fd, hello, 5);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    test_support::scripted_server server(r.serve);
    handle<recorder> c = connect_to(server.port());
    ASSERT_TRUE(until_closed(c));
    EXPECT_EQ(c->count("connected"), 0);
    // Exactly one close is required; whether an error comes before it is left open, since the rows
    // may differ in that.
    EXPECT_EQ(c->count("closed"), 1);
  }
}

// The first check relies on earlier tests having put the default back, as the fixture's TearDown
// does.
TEST(TlsOptions, TheSystemBundleIsTheDefaultAndANamedOneReplacesIt) {
  EXPECT_EQ(std::string(tls_stream::ca_bundle().c_str()), tls_stream::system_ca_bundle);
  tls_stream::set_ca_bundle("/some/bundle.pem");
  EXPECT_EQ(std::string(tls_stream::ca_bundle().c_str()), "/some/bundle.pem");
  tls_stream::set_ca_bundle(chars());
  EXPECT_EQ(std::string(tls_stream::ca_bundle().c_str()), tls_stream::system_ca_bundle);
}

// A "wss:" URL naming an address: the certificate must carry that address; one that does not is
// refused with a message that says what it is for.
TEST_F(TlsStream, SecureWebSocketMatchesAddressesAgainstTheCertificatesAddresses) {
  struct client : websocket_connection {
    std::vector<std::string> events;
    void on_ws_open() override { events.push_back("open"); }
    void on_ws_closed(uint16_t, wchars) override { events.push_back("closed"); }
    void on_ws_error(chars t) override { events.push_back("error:" + std::string(t.start, t.length)); }
  };
  struct row {
    const char* what;
    bool by_address;  // the server shows the certificate for 127.0.0.1, else the one for localhost
    const char* host;
    const char* outcome;  // "open", or what the error says
  } rows[] = {
      {"address in the certificate", true, "127.0.0.1", "open"},
      {"certificate for a name only", false, "127.0.0.1",
       "the certificate is for localhost, not for 127.0.0.1 (an address must be among its IP addresses)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    test_support::scripted_server server([&](int fd) {
      test_support::tls_session s(fd, *certs, r.by_address);
      if (!s.accept()) return;
      // The request is read byte by byte up to its blank line, so nothing after it is taken from
      // the session.
      std::string request;
      char c;
      while (request.find("\r\n\r\n") == std::string::npos && s.read(&c, 1) == 1) request += c;
      size_t at = request.find("Sec-WebSocket-Key: ");
      if (at == std::string::npos) return;
      // 19 is the length of "Sec-WebSocket-Key: "; the key runs from there to the end of its line.
      std::string key = request.substr(at + 19, request.find("\r\n", at) - at - 19);
      std::string response = test_support::ws_response(key);
      s.write(response.data(), int(response.size()));
      s.read(&c, 1);
    });
    handle<client> c(new client);
    std::string url = std::string("wss://") + r.host + ":" + std::to_string(server.port()) + "/";
    ASSERT_TRUE(c->connect_url(chars(url.c_str(), url.size())));
    // A refusal gives two events, so the wait goes on to "closed"; stopping at the error would
    // make the size check below depend on timing.
    ASSERT_TRUE(pump_until([&] { return !c->events.empty() && (c->events[0] == "open" || c->events.back() == "closed"); }));
    if (std::string(r.outcome) == "open") {
      EXPECT_EQ(c->events[0], "open");
      c->close();
      pump_until([&] { return c->events.back() == "closed"; });
    } else {
      ASSERT_EQ(c->events.size(), 2u);
      EXPECT_NE(c->events[0].find("X509"), std::string::npos) << c->events[0];
      EXPECT_NE(c->events[0].find(r.outcome), std::string::npos) << c->events[0];
    }
  }
  // Addresses of either family, bracketed as in URLs, set a session up.
  for (const char* address : {"10.1.2.3", "::1", "[2001:db8::7]"}) {
    // No connection is made here: only setup's acceptance of each address form is checked.
    tls_stream s;
    EXPECT_EQ(s.setup(address), 0) << address;
  }
}
