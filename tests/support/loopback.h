// Servers of the tests' own on 127.0.0.1, on ports the system picks, for the connection tests.
// Every wait is bounded: a server that hears nothing gives up instead of holding a test forever.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

constexpr int io_timeout_ms = 10000;

// A listening socket on 127.0.0.1 with a port of the system's choosing.
inline int listen_loopback(uint16_t& port, int backlog = 128) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

// A port on 127.0.0.1 where nobody listens (bound, then released).
inline uint16_t refused_port() {
  uint16_t port = 0;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

inline bool wait_fd(int fd, short events, int timeout_ms = io_timeout_ms) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, timeout_ms) == 1;
}

// Reads exactly n bytes; false on end, error or time-out.
inline bool read_exact(int fd, void* out, size_t n) {
  auto* p = static_cast<uint8_t*>(out);
  while (n) {
    if (!wait_fd(fd, POLLIN)) return false;
    ssize_t r = ::recv(fd, p, n, 0);
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

inline bool write_all(int fd, const void* data, size_t n) {
  auto* p = static_cast<const uint8_t*>(data);
  while (n) {
    if (!wait_fd(fd, POLLOUT)) return false;
    ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}
inline bool write_all(int fd, const std::string& s) { return write_all(fd, s.data(), s.size()); }

// Echoes every byte on every connection, many at once, from one thread.
class echo_server {
 public:
  echo_server() {
    listen_fd_ = listen_loopback(port_, 512);
    thread_ = std::thread([this] { run(); });
  }
  ~echo_server() {
    stop_ = true;
    thread_.join();
    for (auto& c : conns_) ::close(c.first);
    if (listen_fd_ >= 0) ::close(listen_fd_);
  }
  uint16_t port() const { return port_; }
  bool ok() const { return listen_fd_ >= 0; }
  long accepted() const { return accepted_; }

 private:
  void run() {
    std::vector<uint8_t> buf(65536);
    while (!stop_) {
      std::vector<pollfd> fds{{listen_fd_, POLLIN, 0}};
      for (auto& c : conns_) fds.push_back({c.first, short(POLLIN | (c.second.empty() ? 0 : POLLOUT)), 0});
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) conns_[fd], ++accepted_;
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        int fd = fds[i].fd;
        std::string& pending = conns_[fd];
        bool gone = false;
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
          ssize_t r = ::recv(fd, buf.data(), buf.size(), 0);
          if (r > 0)
            pending.append(reinterpret_cast<char*>(buf.data()), size_t(r));
          else if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            gone = true;
        }
        if (!gone && !pending.empty()) {
          ssize_t w = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
          if (w > 0)
            pending.erase(0, size_t(w));
          else if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            gone = true;
        }
        if (gone) {
          ::close(fd);
          conns_.erase(fd);
        }
      }
    }
  }

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<long> accepted_{0};
  std::map<int, std::string> conns_;
  std::thread thread_;
};

// Accepts up to `count` connections one after another and hands each (blocking socket) to the
// handler on the server's thread.
class scripted_server {
 public:
  using handler = std::function<void(int fd)>;
  explicit scripted_server(handler h, int count = 1) : handler_(std::move(h)), count_(count) {
    listen_fd_ = listen_loopback(port_);
    thread_ = std::thread([this] { run(); });
  }
  ~scripted_server() {
    stop_ = true;
    thread_.join();
    if (listen_fd_ >= 0) ::close(listen_fd_);
  }
  uint16_t port() const { return port_; }
  bool ok() const { return listen_fd_ >= 0; }
  // The handlers that ran to their end.
  int served() const { return served_; }

 private:
  void run() {
    for (int i = 0; i < count_ && !stop_;) {
      if (!wait_fd(listen_fd_, POLLIN, 20)) continue;
      int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++i;
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      handler_(fd);
      ::close(fd);
      ++served_;
    }
  }

  handler handler_;
  int count_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> served_{0};
  std::thread thread_;
};

}  // namespace test_support
