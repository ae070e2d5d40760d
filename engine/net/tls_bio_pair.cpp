// Rings of the TLS transport (see tls_bio_pair.h).
#include "net/tls_bio_pair.h"
#include <algorithm>
#include <cstring>

namespace tool::async {

long tls_ring::write(const uint8_t* p, size_t n) {
  if (used_ == capacity) return -1;
  n = std::min(n, capacity - used_);
  // With start_ 1000000 and used_ 48570, at is 1048570: of 10 bytes, 6 go to the end of the buffer
  // and 4 to its front.
  size_t at = (start_ + used_) % capacity;
  size_t first = std::min(n, capacity - at);
  std::memcpy(data_.get() + at, p, first);
  std::memcpy(data_.get(), p + first, n - first);
  used_ += n;
  return long(n);
}

long tls_ring::read(uint8_t* p, size_t n) {
  if (used_ == 0) return -1;
  n = std::min(n, used_);
  size_t first = std::min(n, capacity - start_);
  std::memcpy(p, data_.get() + start_, first);
  std::memcpy(p + first, data_.get(), n - first);
  start_ = (start_ + n) % capacity;
  used_ -= n;
  // An emptied ring starts over at 0, so the next write lies in one piece.
  if (used_ == 0) start_ = 0;
  return long(n);
}

}  // namespace tool::async
