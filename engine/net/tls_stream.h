// The TLS client session of a secure connection (mbedTLS): a stream filter that turns plaintext
// into records and back through the ring pair, checking the server's certificate against the
// trusted authorities and the server's name.
#pragma once
#include <memory>
#include "base/async/stream_filter.h"
#include "base/string.h"
#include "net/tls_bio_pair.h"

namespace tool::async {

class tls_stream : public stream_filter {
 public:
  enum state_t { fresh = 0, handshaking = 1, finished = 2, closed = 4 };

  // Seeds the random generator and takes the trusted authorities (see set_ca_bundle).
  tls_stream();
  ~tls_stream() override;

  // Prepares the session for `server_name` (name indication and certificate check). 0, or -1
  // for a name over 255 characters or a setup failure. Must come before start(). An IPv4 or
  // IPv6 address (bracketed or not) is matched against the certificate's IP addresses, and no
  // name indication is sent for it.
  int setup(chars server_name);

  int start(array<uint8_t>& wire) override;
  int receive(bytes in, array<uint8_t>& plain, array<uint8_t>& wire) override;
  bool is_ready() const override { return state_ == finished; }
  int protect(bytes plain, array<uint8_t>& wire) override;

  state_t state() const { return state_; }
  // The certificate check's flags after the handshake (0 when the chain and the name verified).
  uint32_t verify_flags() const;

  // The trusted authorities: the system's bundle unless a bundle file is named here. An empty
  // path returns to the system's. Applies to sessions made afterwards.
  // (An engine option; the engine's option call will set it.)
  static void set_ca_bundle(chars path);
  static string ca_bundle();
  static constexpr const char* system_ca_bundle = "/etc/ssl/certs/ca-certificates.crt";

  // mbedTLS's text for one of its error codes.
  static string error_text(int code);
  // The same for this session's failure, saying why a certificate was refused: which names and
  // addresses it is for when it is not for the server's, or what else was wrong with it.
  string failure_text(int code) const;

 private:
  struct session;
  int handshake(array<uint8_t>& wire);
  int read_plain(array<uint8_t>& plain, array<uint8_t>& wire);
  void drain(array<uint8_t>& wire);

  std::unique_ptr<session> s_;
  tls_bio_pair bio_;
  state_t state_ = fresh;
  bool set_up_ = false;
};

}  // namespace tool::async
