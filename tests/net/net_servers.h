// The TLS and WebSocket servers of the network tests, on 127.0.0.1, written on OpenSSL so that
// they check the client independently of its own code.
#pragma once
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstdlib>
#include <string>
#include <vector>
#include "../support/loopback.h"
#include "../support/temp_dir.h"

namespace test_support {

// A test authority, a second one that signs nothing the server shows, a server certificate for
// "localhost" and one for the address 127.0.0.1 (named "Halvir-Test-Address"), made by the openssl
// program.
struct test_certificates {
  temp_dir dir;
  bool ok = false;
  std::string ca, other_ca, cert, key, address_cert, address_key;

  test_certificates() {
    dir.write("ext.cnf", "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n");
    dir.write("address.cnf", "subjectAltName=IP:127.0.0.1,IP:::1\nbasicConstraints=CA:FALSE\n");
    // Runs in a shell inside the directory, so that the commands can use bare file names; true
    // needs both cd and openssl to exit with 0.
    auto run = [&](const std::string& args) {
      std::string cmd = "cd '" + dir.path() + "' && openssl " + args + " >/dev/null 2>&1";
      return std::system(cmd.c_str()) == 0;
    };
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // The chain stops at the first failure, and its order matters: the authority's key must exist
    // before it signs, and a request before its certificate.
    ok = run("req -x509" + ec + " -keyout ca.key -out ca.crt -days 2 -subj /CN=Halvir-Test-CA") &&
         run("req -x509" + ec + " -keyout other.key -out other.crt -days 2 -subj /CN=Halvir-Other-CA") &&
         run("req" + ec + " -keyout server.key -out server.csr -subj /CN=localhost") &&
         run("x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out server.crt -days 2 "
             "-extfile ext.cnf") &&
         run("req" + ec + " -keyout address.key -out address.csr -subj /CN=Halvir-Test-Address") &&
         run("x509 -req -in address.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out address.crt -days 2 "
             "-extfile address.cnf");
    // Filled in even when a command failed, so check ok before using the paths.
    ca = dir / "ca.crt";
    other_ca = dir / "other.crt";
    cert = dir / "server.crt";
    key = dir / "server.key";
    address_cert = dir / "address.crt";
    address_key = dir / "address.key";
  }
};

inline void set_timeouts(int fd) {
  // Whole seconds, the rest is dropped: 2500 ms gives 2 s. Below 1000 ms the result would be 0,
  // which these options take as no timeout at all.
  timeval tv{io_timeout_ms / 1000, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Server-side TLS over one accepted socket.
class tls_session {
 public:
  // The server shows the certificate for "localhost", or with `by_address` the one for 127.0.0.1.
  tls_session(int fd, const test_certificates& certs, bool by_address = false) {
    // Set before the handshake, so that a silent client makes a call fail instead of hanging the
    // test.
    set_timeouts(fd);
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(ctx_, (by_address ? certs.address_cert : certs.cert).c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(ctx_, (by_address ? certs.address_key : certs.key).c_str(), SSL_FILETYPE_PEM);
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd);
  }
  // SSL_free does not close a socket given by SSL_set_fd; closing fd stays with the caller.
  ~tls_session() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
  }
  bool accept() { return SSL_accept(ssl_) == 1; }
  int read(void* p, int n) { return SSL_read(ssl_, p, n); }
  bool write(const void* p, int n) { return SSL_write(ssl_, p, n) == n; }
  void shutdown() { SSL_shutdown(ssl_); }

 private:
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
};

// --------------------------------------------------------------------------------- WebSocket

inline std::string ws_accept_value(const std::string& key) {
  std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  // Base64 turns the 20 digest bytes into 28 characters and a closing zero, which n does not
  // count.
  unsigned char out[64];
  int n = EVP_EncodeBlock(out, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<char*>(out), size_t(n));
}

// Reads the upgrade request; answers the key it carried, empty on failure.
inline std::string ws_read_request(int fd) {
  std::string req;
  char c;
  // Byte by byte, so that nothing after the blank line is taken: those bytes would belong to the
  // first frame. The size limit ends a request that has no blank line.
  while (req.size() < 16384 && req.find("\r\n\r\n") == std::string::npos) {
    if (!read_exact(fd, &c, 1)) return {};
    req += c;
  }
  size_t at = req.find("Sec-WebSocket-Key: ");
  if (at == std::string::npos) return {};
  at += 19;
  return req.substr(at, req.find("\r\n", at) - at);
}

inline std::string ws_response(const std::string& key) {
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: " +
         ws_accept_value(key) + "\r\n\r\n";
}

// A server frame (never masked), with any header the test wants.
inline std::string ws_frame(int opcode, const std::string& payload, bool fin = true) {
  std::string f;
  // The opcode is not cut to four bits: 1 with fin gives 0x81, and 0x41 would also set a reserved
  // bit.
  f += char((fin ? 0x80 : 0) | opcode);
  uint64_t n = payload.size();
  // Uses the shortest length form, high byte first: 125 is one byte, 126 becomes 126, 0, 126, and
  // 65536 becomes 127 and eight bytes.
  if (n <= 125) {
    f += char(n);
  } else if (n <= 0xFFFF) {
    f += char(126);
    f += char(n >> 8);
    f += char(n & 0xFF);
  } else {
    f += char(127);
    for (int s = 56; s >= 0; s -= 8) f += char((n >> s) & 0xFF);
  }
  return f + payload;
}

// A frame from the client, its payload already unmasked. header counts the bytes before the
// payload: for a masked frame of 200 bytes, 2 + 2 + 4 = 8.
struct client_frame {
  int opcode = -1;
  bool fin = false;
  bool masked = false;
  size_t header = 0;
  std::string payload;
};

// False when the socket ends or fails or the length is too big; f is then partly filled.
inline bool ws_read_frame(int fd, client_frame& f) {
  uint8_t h[2];
  if (!read_exact(fd, h, 2)) return false;
  f.fin = h[0] & 0x80;
  f.opcode = h[0] & 0x0F;
  f.masked = h[1] & 0x80;
  uint64_t n = h[1] & 0x7F;
  f.header = 2;
  if (n == 126 || n == 127) {
    uint8_t ext[8];
    size_t k = n == 126 ? 2 : 8;
    if (!read_exact(fd, ext, k)) return false;
    n = 0;
    for (size_t i = 0; i < k; ++i) n = n << 8 | ext[i];
    f.header += k;
  }
  // Stays zero for an unmasked frame, so that the XOR below leaves its payload as it is.
  uint8_t key[4] = {0, 0, 0, 0};
  if (f.masked) {
    if (!read_exact(fd, key, 4)) return false;
    f.header += 4;
  }
  // Refuses more than 64 MiB before resize(), as the length comes from the other side and would
  // decide the allocation.
  if (n > (64u << 20)) return false;
  f.payload.resize(size_t(n));
  if (n && !read_exact(fd, f.payload.data(), size_t(n))) return false;
  for (size_t i = 0; i < n; ++i) f.payload[i] = char(f.payload[i] ^ key[i & 3]);
  return true;
}

}  // namespace test_support
