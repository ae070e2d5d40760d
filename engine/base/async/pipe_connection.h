// A client byte stream over TCP, optionally through a stream filter (TLS), living on the dispatch
// of the thread that made it and driven by libuv callbacks during that dispatch's pump.
//
// Subclasses hear about everything through the on_* notifications. Writes go out one at a time in
// the order given; writes made before the connection is open wait for it. libuv's callbacks
// always find the connection alive: it reports finished only once none is outstanding.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>
#include "base/array.h"
#include "base/async/dispatch.h"
#include "base/async/stream_filter.h"
#include "base/slice.h"

namespace tool::async {

class pipe_connection : public entity {
 public:
  enum state_t { none = 0, resolving = 1, reserved = 2, connecting = 3, open = 4, closing = 5, closed = 6 };
  enum kind_t { plain = 1, secure = 2 };

  explicit pipe_connection(dispatch* owner = dispatch::current(true));
  ~pipe_connection() override;

  // Resolves `host` and connects to its first address; for a secure connection the filter's
  // session is set up before on_connected. False (after on_error and close) when it cannot start.
  bool connect(chars host, uint16_t port);
  bool connect(chars host, uint16_t port, stream_filter* filter);

  // Queues the bytes (copied) behind the writes already waiting; they go out once the
  // connection is open. Answers the number of bytes accepted: 0 once closing or closed.
  int send(bytes data);

  void abort() override { close(); }
  bool is_active() const override;
  bool is_finished() const override;
  bool is_open() const { return state_ == reserved || state_ == open; }
  bool is_connecting_or_open() const { return state_ == connecting || state_ == open; }
  virtual void close();
  // Closes once every write given so far has gone out (a farewell message, then the end).
  void close_when_sent();
  // Closes the connection unless it has closed within `ms` (a peer that does not answer a
  // farewell); only an open or connecting connection waits.
  void close_after(uint32_t ms);

  state_t state() const { return state_; }
  kind_t kind() const { return kind_; }

  // libuv's text for one of its error codes.
  static const char* error_text(int code);
  static constexpr size_t max_joined_write = 256 * 1024;
  static constexpr size_t max_joined_buffers = 64;

 protected:
  virtual void on_connected() {}
  virtual void on_data(bytes) {}
  virtual void on_sent(int /*status*/) {}
  virtual void on_closed() {}
  virtual void on_error(int /*code*/) {}

 private:
  struct io;
  struct pending {
    array<uint8_t> data;
    bool wire = false;  // already in the filter's form (session bytes)
  };

  bool start_connect(chars host, uint16_t port);
  void set_state(state_t s);
  void fail(int code);
  void write_next();
  void push_wire(array<uint8_t>& wire);
  void received(bytes data);
  void session_ready();

  state_t state_ = none;
  kind_t kind_ = plain;
  std::unique_ptr<io> io_;
  handle<stream_filter> filter_;
  std::vector<pending> flight_;  // the write in flight
  int out_users_ = 0;            // the sends among them
  array<uint8_t> in_;            // read buffer handed to libuv
  std::deque<pending> queue_;    // writes waiting behind flight_, oldest first (moved, never copied)
  int outstanding_ = 0;          // libuv callbacks still to come (handle close and requests)
  bool close_when_sent_ = false;
};

}  // namespace tool::async
