// The in-memory transport between the TLS library and the socket: two rings of 1 MiB, one per
// direction. The library writes records into `outgoing` and reads them from `incoming`; the
// connection feeds `incoming` with what arrived and sends what `outgoing` holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tool::async {

class tls_ring {
 public:
  static constexpr size_t capacity = 1048576;
  tls_ring() : data_(new uint8_t[capacity]) {}

  // Copies as much of n bytes as fits; the count copied, or -1 when the ring is full.
  long write(const uint8_t* p, size_t n);
  // Takes up to n bytes; the count taken, or -1 when the ring is empty.
  long read(uint8_t* p, size_t n);
  size_t used() const { return used_; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t start_ = 0;
  size_t used_ = 0;
};

struct tls_bio_pair {
  tls_ring outgoing;
  tls_ring incoming;
};

}  // namespace tool::async
