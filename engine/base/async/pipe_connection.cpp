// Client byte streams over libuv TCP (see pipe_connection.h).
#include "base/async/pipe_connection.h"
#include <uv.h>
#include <cstdio>
#include <cstring>
#include <vector>
#include "base/string.h"

namespace tool::async {

// One handle and one request per kind, so that a close never races a request still in use.
struct pipe_connection::io {
  uv_tcp_t tcp{};
  uv_getaddrinfo_t resolve{};
  uv_connect_t connect{};
  uv_write_t write{};
  uv_timer_t deadline{};
  bool tcp_open = false;
  bool deadline_open = false;

  static pipe_connection* of(void* data) { return static_cast<pipe_connection*>(data); }

  static void resolved(uv_getaddrinfo_t* req, int status, addrinfo* addresses) {
    pipe_connection* pc = of(req->data);
    --pc->outstanding_;
    if (status < 0) {
      if (addresses) uv_freeaddrinfo(addresses);
      pc->fail(status);
      return;
    }
    if (pc->state_ != resolving || !addresses) {  // closed meanwhile, or nothing to reach
      if (addresses) uv_freeaddrinfo(addresses);
      pc->close();
      return;
    }
    int r = uv_tcp_connect(&pc->io_->connect, &pc->io_->tcp, addresses->ai_addr, connected);
    uv_freeaddrinfo(addresses);
    if (r < 0) return pc->fail(r);
    ++pc->outstanding_;
    pc->state_ = connecting;
  }

  static void connected(uv_connect_t* req, int status) {
    pipe_connection* pc = of(req->data);
    --pc->outstanding_;
    if (status < 0) return pc->fail(status);
    if (pc->state_ != connecting) return;
    if (!pc->filter_) {
      pc->session_ready();
      return;
    }
    // Secure: read, and open the session; the connection opens when the filter is ready.
    int r = uv_read_start(reinterpret_cast<uv_stream_t*>(&pc->io_->tcp), allocate, read);
    if (r < 0) return pc->fail(r);
    array<uint8_t> wire;
    r = pc->filter_->start(wire);
    if (r < 0) return pc->fail(r);
    pc->push_wire(wire);
  }

  static void allocate(uv_handle_t* h, size_t suggested, uv_buf_t* buf) {
    pipe_connection* pc = of(h->data);
    // Kept between reads: growing it again for every read would clear it every time.
    if (size_t(pc->in_.length()) < suggested) pc->in_.size(int(suggested));
    *buf = uv_buf_init(reinterpret_cast<char*>(pc->in_.head()), unsigned(pc->in_.length()));
  }

  static void read(uv_stream_t* s, ssize_t count, const uv_buf_t* buf) {
    pipe_connection* pc = of(s->data);
    if (count == UV_EOF) return pc->close();
    if (count < 0) return pc->fail(int(count));
    handle<pipe_connection> hold(pc);  // a subclass may drop its last reference in on_data
    pc->received(bytes(reinterpret_cast<const uint8_t*>(buf->base), size_t(count)));
  }

  static void written(uv_write_t* req, int status) {
    pipe_connection* pc = of(req->data);
    --pc->outstanding_;
    handle<pipe_connection> hold(pc);
    int users = pc->out_users_;
    pc->flight_.clear();
    if (status < 0) return pc->fail(status);
    for (int i = 0; i < users && pc->state_ == open; ++i) pc->on_sent(status);
    pc->write_next();
  }

  static void deadline_passed(uv_timer_t* t) { of(t->data)->close(); }

  static void deadline_closed(uv_handle_t* h) { --of(h->data)->outstanding_; }

  static void closed(uv_handle_t* h) {
    pipe_connection* pc = of(h->data);
    handle<pipe_connection> hold(pc);
    pc->on_closed();
    pc->state_ = pipe_connection::closed;
    --pc->outstanding_;
  }
};

pipe_connection::pipe_connection(dispatch* owner) : entity(owner), io_(new io) {
  io_->tcp.data = io_->resolve.data = io_->connect.data = io_->write.data = io_->deadline.data = this;
}

pipe_connection::~pipe_connection() = default;

const char* pipe_connection::error_text(int code) { return uv_strerror(code); }

bool pipe_connection::is_active() const { return state_ >= resolving && state_ <= open; }

bool pipe_connection::is_finished() const {
  return (state_ == none || state_ == closed) && outstanding_ == 0;
}

bool pipe_connection::connect(chars host, uint16_t port) {
  kind_ = plain;
  return start_connect(host, port);
}

bool pipe_connection::connect(chars host, uint16_t port, stream_filter* filter) {
  kind_ = secure;
  filter_ = filter;
  return start_connect(host, port);
}

bool pipe_connection::start_connect(chars host, uint16_t port) {
  if (state_ != none) return false;
  int r = uv_tcp_init(static_cast<uv_loop_t*>(loop()), &io_->tcp);
  if (r < 0) {
    on_error(r);
    return false;
  }
  io_->tcp_open = true;
  ++outstanding_;  // the handle's close callback
  state_ = resolving;
  char service[8];
  std::snprintf(service, sizeof service, "%u", unsigned(port));
  string name(host);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  r = uv_getaddrinfo(static_cast<uv_loop_t*>(loop()), &io_->resolve, io::resolved, name.c_str(), service,
                     &hints);
  if (r < 0) {
    fail(r);
    return false;
  }
  ++outstanding_;
  return true;
}

void pipe_connection::set_state(state_t s) {
  state_ = s;
  if (s != open || filter_) return;  // a secure stream reads from the start of its session
  int r = uv_read_start(reinterpret_cast<uv_stream_t*>(&io_->tcp), io::allocate, io::read);
  if (r < 0) fail(r);
}

void pipe_connection::fail(int code) {
  handle<pipe_connection> hold(this);
  on_error(code);
  close();
}

void pipe_connection::close() {
  if (state_ == none || state_ == closing || state_ == closed) return;
  state_ = closing;
  if (io_->tcp_open) uv_close(reinterpret_cast<uv_handle_t*>(&io_->tcp), io::closed);
  io_->tcp_open = false;
  if (io_->deadline_open) uv_close(reinterpret_cast<uv_handle_t*>(&io_->deadline), io::deadline_closed);
  io_->deadline_open = false;
  uv_cancel(reinterpret_cast<uv_req_t*>(&io_->resolve));  // libuv refuses when none is pending
}

int pipe_connection::send(bytes data) {
  if (state_ == closing || state_ == closed) return 0;
  if (data.length > size_t(INT32_MAX)) return 0;
  queue_.emplace_back();
  queue_.back().data.push(data);
  write_next();
  return int(data.length);
}

void pipe_connection::push_wire(array<uint8_t>& wire) {
  if (wire.is_empty()) return;
  pending p;
  p.data = std::move(wire);
  p.wire = true;
  // Session bytes go before plaintext still waiting, which the filter has not yet protected.
  auto at = queue_.begin();
  while (at != queue_.end() && at->wire) ++at;
  queue_.insert(at, std::move(p));
  write_next();
}

void pipe_connection::close_when_sent() {
  close_when_sent_ = true;
  if (state_ != open || (flight_.empty() && queue_.empty())) close();
}

void pipe_connection::close_after(uint32_t ms) {
  if (state_ != open && state_ != connecting) return;
  if (!io_->deadline_open) {
    if (uv_timer_init(static_cast<uv_loop_t*>(loop()), &io_->deadline) < 0) return;
    io_->deadline_open = true;
    ++outstanding_;  // the timer's close callback
  }
  uv_timer_start(&io_->deadline, io::deadline_passed, ms, 0);
}

void pipe_connection::write_next() {
  if (!flight_.empty() || !io_->tcp_open) return;
  if (queue_.empty()) {
    if (close_when_sent_ && state_ == open) close();
    return;
  }
  if (state_ != open && state_ != connecting) return;
  // Writes waiting together go out in one request (one buffer each, nothing joined), up to a
  // bound; each is still reported on its own.
  out_users_ = 0;
  size_t total = 0;
  while (!queue_.empty() && total < max_joined_write && flight_.size() < max_joined_buffers) {
    pending& p = queue_.front();
    if (!p.wire && state_ != open) break;  // plaintext waits for the connection to open
    if (filter_ && !p.wire) {
      array<uint8_t> wire;
      int r = filter_->protect(p.data(), wire);
      if (r < 0) {
        flight_.clear();
        return fail(r);
      }
      p.data = std::move(wire);
    }
    total += size_t(p.data.length());
    out_users_ += !p.wire;
    flight_.push_back(std::move(p));
    queue_.pop_front();
  }
  if (flight_.empty()) return;  // what waits cannot go yet
  std::vector<uv_buf_t> bufs;
  for (pending& p : flight_)
    if (!p.data.is_empty())
      bufs.push_back(uv_buf_init(reinterpret_cast<char*>(p.data.head()), unsigned(p.data.length())));
  if (bufs.empty()) {  // nothing to put on the wire
    flight_.clear();
    for (; out_users_ > 0; --out_users_) on_sent(0);
    return write_next();
  }
  int r = uv_write(&io_->write, reinterpret_cast<uv_stream_t*>(&io_->tcp), bufs.data(), unsigned(bufs.size()),
                   io::written);
  if (r < 0) {
    flight_.clear();
    return fail(r);
  }
  ++outstanding_;
}

void pipe_connection::received(bytes data) {
  if (!filter_) return on_data(data);
  array<uint8_t> plain, wire;
  bool was_ready = filter_->is_ready();
  int r = filter_->receive(data, plain, wire);
  push_wire(wire);
  if (r < 0) return fail(r);
  if (!was_ready && filter_->is_ready() && state_ == connecting) session_ready();
  // What came with the end of the handshake is delivered now, not on the next arrival.
  if (!plain.is_empty() && state_ == open) on_data(plain());
  if (r == stream_filter::ended) close();
}

void pipe_connection::session_ready() {
  set_state(open);
  if (state_ != open) return;
  on_connected();
  write_next();
}

}  // namespace tool::async
