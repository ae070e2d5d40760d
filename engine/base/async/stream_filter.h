// A layer that a connection runs its bytes through on their way to and from the socket (TLS).
// Implemented by: engine/net/
//
// The filter never touches the socket: the connection hands it what arrived and writes out, in
// order, the bytes the filter produces.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/resource.h"
#include "base/slice.h"

namespace tool::async {

class stream_filter : public resource {
 public:
  enum result { failed = -1, more = 0, ended = 1 };

  // Opens the session (a TLS client hello): bytes for the peer are appended to `wire`.
  // Negative on failure (the code is the filter's own error number).
  virtual int start(array<uint8_t>& wire) = 0;
  // Bytes from the peer. Plaintext they carry is appended to `plain`, bytes for the peer to `wire`.
  // Answers 0, 1 when the peer ended the session, or a negative error code.
  virtual int receive(bytes in, array<uint8_t>& plain, array<uint8_t>& wire) = 0;
  // The session is set up: plaintext may go both ways.
  virtual bool is_ready() const = 0;
  // Plaintext to send: all of its protected form is appended to `wire`. Negative on failure.
  virtual int protect(bytes plain, array<uint8_t>& wire) = 0;
};

}  // namespace tool::async
