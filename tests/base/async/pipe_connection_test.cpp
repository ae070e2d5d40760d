/*
 * Runs recording connections against small loopback servers and checks which notifications arrive,
 * in what order and how often. Callbacks are delivered while the test thread pumps its dispatch,
 * so a case starts an operation, pumps until a state, a byte count or a deletion appears, then
 * reads the record. The lifetime cases watch a flag outside the connection, because the object
 * cannot be asked once it is gone.
 */
#include "base/async/pipe_connection.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "../../support/loopback.h"
#include "async_support.h"

using namespace tool;
using namespace tool::async;
using test_support::pump_until;

namespace {

using recorder = test_support::connection_recorder;
using test_support::as_bytes;

// The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0 but byte 256 is 1, so a
// lost or swapped block shows up in the comparison.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + i / 251) & 0xFF);
  return s;
}

}  // namespace

TEST(PipeConnection, SendsAMebibyteAndReadsItBack) {
  test_support::echo_server server;
  ASSERT_TRUE(server.ok());
  handle<recorder> c(new recorder);
  ASSERT_TRUE(c->connect("127.0.0.1", server.port()));
  std::string data = pattern(1 << 20);
  // Given before the connection is open: kept until it is, in order.
  EXPECT_EQ(c->send(as_bytes(data.substr(0, 1000))), 1000);
  EXPECT_EQ(c->send(as_bytes(data.substr(1000))), int(data.size() - 1000));
  // Stopping on "closed" too lets a dropped connection fail at the comparison below instead of
  // waiting out the timeout.
  ASSERT_TRUE(pump_until([&] { return c->received.size() >= data.size() || c->count("closed") > 0; }));
  EXPECT_TRUE(c->received == data);
  // Counts completed writes, one per send, however many reads the echo took.
  EXPECT_EQ(c->sent, 2);
  EXPECT_EQ(c->count("connected"), 1);
  EXPECT_EQ(c->count("error"), 0);
  c->close();
  ASSERT_TRUE(pump_until([&] { return c->state() == pipe_connection::closed; }));
  EXPECT_EQ(c->count("closed"), 1);
  c->close();  // closing again changes nothing
  EXPECT_EQ(c->count("closed"), 1);
}

TEST(PipeConnection, FailuresToConnectGiveOneErrorThenClose) {
  // A port nobody listens on, and a name the resolver rejects without asking any server (a label
  // longer than 63 characters cannot be put into a query).
  struct row {
    const char* what;
    std::string host;
    uint16_t port;
  } rows[] = {
      {"refused port", "127.0.0.1", test_support::refused_port()},
      {"unresolvable name", std::string(64, 'a') + ".invalid", 80},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    handle<recorder> c(new recorder);
    c->connect(chars(r.host.c_str(), r.host.size()), r.port);
    ASSERT_TRUE(pump_until([&] { return c->state() == pipe_connection::closed; }));
    // Fatal on a mismatch, because errors[0] below needs the one recorded error to exist.
    ASSERT_EQ(c->events, (std::vector<std::string>{"error", "closed"}));
    EXPECT_LT(c->errors[0], 0);
    EXPECT_EQ(c->send(as_bytes("late")), 0);
  }
}

TEST(PipeConnection, PeerEndingTheStreamClosesWithoutError) {
  test_support::scripted_server server([](int fd) { test_support::write_all(fd, "bye"); });
  handle<recorder> c(new recorder);
  ASSERT_TRUE(c->connect("127.0.0.1", server.port()));
  ASSERT_TRUE(pump_until([&] { return c->state() == pipe_connection::closed; }));
  EXPECT_EQ(c->received, "bye");
  EXPECT_EQ(c->events, (std::vector<std::string>{"connected", "closed"}));
}

TEST(PipeConnection, CloseWhileResolvingOrConnectingLeavesNothingBehind) {
  test_support::echo_server server;
  // Stage 0 closes before the dispatch has been pumped at all; stage 1 first pumps until name
  // resolution is over.
  for (int stage = 0; stage < 2; ++stage) {
    SCOPED_TRACE(stage);
    bool deleted = false;
    auto* c = new recorder;
    c->deleted = &deleted;
    c->add_ref();
    c->connect("127.0.0.1", server.port());
    if (stage == 1) pump_until([&] { return c->state() != pipe_connection::resolving; }, 5000);
    c->send(as_bytes("in flight"));
    c->close();
    c->release();  // libuv still owes callbacks: the connection waits for them in the list
    EXPECT_FALSE(deleted);
    ASSERT_TRUE(pump_until([&] { return deleted; }));
  }
}

TEST(PipeConnection, ReleasingAnOpenConnectionClosesIt) {
  test_support::echo_server server;
  bool deleted = false;
  handle<recorder> c(new recorder);
  c->deleted = &deleted;
  ASSERT_TRUE(c->connect("127.0.0.1", server.port()));
  ASSERT_TRUE(pump_until([&] { return c->state() == pipe_connection::open; }));
  c->send(as_bytes(pattern(300000)));
  // The raw pointer stays usable after the release only until the dispatch is pumped again, so the
  // state is read first.
  recorder* raw = c.ptr();
  c.release();
  EXPECT_EQ(raw->state(), pipe_connection::closing);
  ASSERT_TRUE(pump_until([&] { return deleted; }));
}

TEST(PipeConnection, StressThousandConnectionsClosedWithWritesInFlight) {
  test_support::echo_server server;
  ASSERT_TRUE(server.ok());
  std::string data = pattern(20000);
  int deleted_count = 0;
  // One flag per connection, kept outside the batches because destructors write to it; batch 3,
  // connection 7 uses flag 157.
  std::unique_ptr<bool[]> deleted(new bool[1000]());
  for (int batch = 0; batch < 20; ++batch) {
    std::vector<handle<recorder>> conns;
    for (int i = 0; i < 50; ++i) {
      auto* c = new recorder;
      c->deleted = &deleted[batch * 50 + i];
      conns.push_back(c);
      c->connect("127.0.0.1", server.port());
      c->send(as_bytes(data));
    }
    // Close at different moments: before connecting, while writing, after some echo came back.
    for (int step = 0; step < 3; ++step) {
      // Steps 0, 1 and 2 close 17, 17 and 16 connections, together all 50.
      for (int i = step; i < 50; i += 3) conns[i]->close();
      dispatch::current()->wait(5);
    }
    // The handles must go before the wait, since a connection still held is not deleted.
    conns.clear();
    ASSERT_TRUE(pump_until([&] {
      for (int i = 0; i < 50; ++i)
        if (!deleted[batch * 50 + i]) return false;
      return true;
    }));
    deleted_count += 50;
  }
  EXPECT_EQ(deleted_count, 1000);
}
