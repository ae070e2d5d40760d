// WebSocket echo throughput and TLS handshake time on loopback: the engine's connections against
// a client written directly on libuv and mbedTLS. The servers are the network tests' own.
#include <benchmark/benchmark.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <uv.h>

#include <memory>
#include <string>
#include <vector>
#include "../tests/net/net_servers.h"
#include "base/async/dispatch.h"
#include "net/tls_stream.h"
#include "net/websocket_connection.h"

using namespace tool;
using namespace tool::async;

namespace {

// ------------------------------------------------------------------------------------ servers

struct ws_echo_server : test_support::scripted_server {
  // The script answers the upgrade request, then sends each frame back with its own opcode and
  // payload. It ends on a failed read or write, or on opcode 8, the close frame.
  ws_echo_server()
      : scripted_server(
            [](int fd) {
              std::string key = test_support::ws_read_request(fd);
              if (key.empty() || !test_support::write_all(fd, test_support::ws_response(key))) return;
              test_support::client_frame f;
              while (test_support::ws_read_frame(fd, f) && f.opcode != 8)
                if (!test_support::write_all(fd, test_support::ws_frame(f.opcode, f.payload))) break;
            },
            1000000) {}
};

// Made on first use and then shared. Both handshake benchmarks check ok before they start a
// tls_server, whose script relies on these certificates.
test_support::test_certificates& certs() {
  static test_support::test_certificates c;
  return c;
}

struct tls_server : test_support::scripted_server {
  // After the handshake the script blocks in a one-byte read, which keeps the connection open
  // until the client closes it.
  tls_server()
      : scripted_server(
            [](int fd) {
              test_support::tls_session s(fd, certs());
              if (!s.accept()) return;
              char c;
              s.read(&c, 1);  // until the client goes
            },
            1000000) {}
};

// Drives this thread's dispatch until done() holds, giving up after 100000 waits. The condition is
// tested before each wait and once more at the end, so one met during the last wait still counts
// as success.
bool pump_until(const std::function<bool()>& done) {
  dispatch* d = dispatch::current(true);
  for (int i = 0; i < 100000 && !done(); ++i) d->wait(10);
  return done();
}

// --------------------------------------------------------------------------- engine clients

class ws_client : public websocket_connection {
 public:
  long received = 0;
  // The callbacks only set these flags and the counter. The benchmark polls them through
  // pump_until.
  bool opened = false, ended = false;

 protected:
  void on_ws_open() override { opened = true; }
  void on_ws_binary(bytes) override { ++received; }
  void on_ws_closed(uint16_t, tool::wchars) override { ended = true; }
};

class tls_client : public pipe_connection {
 public:
  bool connected = false, ended = false;

 protected:
  void on_connected() override { connected = true; }
  void on_closed() override { ended = true; }
};

// Messages sent before waiting for echoes. Having many under way at once makes the result a
// measure of throughput more than of a single round trip.
constexpr int batch = 100;

void BM_WebSocketEcho_Engine(benchmark::State& state) {
  ws_echo_server server;
  handle<ws_client> c(new ws_client);
  std::string url = "ws://127.0.0.1:" + std::to_string(server.port()) + "/";
  c->connect_url(chars(url.c_str(), url.size()));
  // Waiting for either flag lets a refused connection end the wait at once. The second test then
  // tells success from failure.
  if (!pump_until([&] { return c->opened || c->ended; }) || !c->opened)
    return state.SkipWithError("no connection");
  std::string payload(size_t(state.range(0)), 'x');
  bytes body(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
  for (auto _ : state) {
    // received is never reset, so the goal is set from its current value. Each iteration waits for
    // all its echoes, so none are left over for the next.
    long goal = c->received + batch;
    for (int i = 0; i < batch; ++i) c->websocket_send_frame(body, websocket_connection::binary);
    if (!pump_until([&] { return c->received >= goal || c->ended; })) return state.SkipWithError("stalled");
  }
  // Counts payload bytes in one direction only, without frame headers, as the direct client does.
  state.SetBytesProcessed(int64_t(state.iterations()) * batch * state.range(0));
  c->close();
  pump_until([&] { return c->ended; });
}
// The sizes cover the three WebSocket length forms: 64 fits in 7 bits, 4096 needs 16, and 65536 is
// one past what 16 bits hold. Real time is used because much of the run is spent waiting for the
// socket, which CPU time would miss.
BENCHMARK(BM_WebSocketEcho_Engine)->Arg(64)->Arg(4096)->Arg(65536)->UseRealTime();

void BM_TlsHandshake_Engine(benchmark::State& state) {
  if (!certs().ok) return state.SkipWithError("openssl could not make certificates");
  tls_stream::set_ca_bundle(chars(certs().ca.c_str(), certs().ca.size()));
  tls_server server;
  for (auto _ : state) {
    handle<tls_client> c(new tls_client);
    handle<tls_stream> tls(new tls_stream());
    tls->setup("localhost");
    c->connect("127.0.0.1", server.port(), tls);
    if (!pump_until([&] { return c->connected || c->ended; }) || !c->connected)
      return state.SkipWithError("failed");
    c->close();
    // Closing is inside the loop and so part of the measured time, here and in the direct version.
    pump_until([&] { return c->ended; });
  }
}
BENCHMARK(BM_TlsHandshake_Engine)->UseRealTime()->Unit(benchmark::kMicrosecond);

// --------------------------------------------------------------------------- direct clients

struct write_req {
  // Must stay the first member: the write callback gets a pointer to it and casts that back to the
  // whole write_req.
  uv_write_t req;
  std::string data;
};

void write_raw(uv_stream_t* s, std::string data) {
  auto* w = new write_req;
  // libuv does not copy the bytes, so they move into the heap object first and the buffer points
  // there. The callback deletes the object once the write has ended, whatever its status.
  w->data = std::move(data);
  uv_buf_t b = uv_buf_init(w->data.data(), unsigned(w->data.size()));
  uv_write(&w->req, s, &b, 1, [](uv_write_t* r, int) { delete reinterpret_cast<write_req*>(r); });
}

// Each read gets a new array, which the read callback has to release with delete[] even when no
// data came.
void alloc_cb(uv_handle_t*, size_t n, uv_buf_t* b) { *b = uv_buf_init(new char[n], unsigned(n)); }

sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  uv_ip4_addr("127.0.0.1", port, &a);
  return a;
}

struct direct_random {
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;
  direct_random() {
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    // The generator keeps a pointer to the entropy context for reseeding, so the destructor frees
    // the generator first.
    mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
  }
  ~direct_random() {
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
  }
};

struct direct_ws {
  uv_loop_t loop;
  uv_tcp_t tcp;
  uv_connect_t creq;
  direct_random rnd;
  // Bytes received but not yet parsed, which may end in the middle of a frame.
  std::string in;
  bool open = false;
  long received = 0;

  void frame(const std::string& payload) {
    std::string f;
    // 0x82 marks a final frame with the binary opcode.
    f += char(0x82);
    size_t n = payload.size();
    // The 0x80 bit says the payload is masked, and longer lengths follow in big-endian order. 64
    // gives C0, 4096 gives FE 10 00, and 65536 gives FF 00 00 00 00 00 01 00 00.
    if (n <= 125) {
      f += char(0x80 | n);
    } else if (n <= 0xFFFF) {
      f += char(0x80 | 126);
      f += char(n >> 8);
      f += char(n & 0xFF);
    } else {
      f += char(0x80 | 127);
      for (int s = 56; s >= 0; s -= 8) f += char((uint64_t(n) >> s) & 0xFF);
    }
    unsigned char key[4];
    // The protocol requires clients to mask each frame, and the key travels in the header just
    // before the payload.
    mbedtls_ctr_drbg_random(&rnd.drbg, key, 4);
    f.append(reinterpret_cast<char*>(key), 4);
    size_t at = f.size();
    f += payload;
    // Only the payload is masked, from offset at onwards, with the four key bytes used in turn.
    for (size_t i = 0; i < n; ++i) f[at + i] = char(f[at + i] ^ key[i & 3]);
    write_raw(reinterpret_cast<uv_stream_t*>(&tcp), std::move(f));
  }

  void parse() {
    if (!open) {
      // The first blank line ends the server's upgrade response. Anything after it stays in the
      // buffer and is parsed as frames at once.
      size_t end = in.find("\r\n\r\n");
      if (end == std::string::npos) return;
      in.erase(0, end + 4);
      open = true;
    }
    size_t at = 0;
    while (in.size() - at >= 2) {
      auto* p = reinterpret_cast<const uint8_t*>(in.data() + at);
      uint64_t n = p[1] & 0x7F;
      // The header is 2 bytes, 4 when the length field is 126, or 10 when it is 127. Server frames
      // are not masked, so there is no key to add.
      size_t h = 2 + (n == 126 ? 2 : n == 127 ? 8 : 0);
      // The extended length may be read only when the whole header has arrived.
      if (in.size() - at < h) break;
      if (n == 126) n = uint64_t(p[2]) << 8 | p[3];
      if (n == 127) {
        n = 0;
        for (int i = 0; i < 8; ++i) n = n << 8 | p[2 + i];
      }
      // The check above guarantees that this subtraction can't go below zero, and leaving n out of
      // a sum keeps a huge length from overflowing.
      if (in.size() - at - h < n) break;
      at += h + size_t(n);
      ++received;
    }
    // Finished frames are removed in one go, which avoids shifting the buffer for each. A partial
    // frame moves to the front and waits for more bytes.
    in.erase(0, at);
  }
};

void BM_WebSocketEcho_Direct(benchmark::State& state) {
  ws_echo_server server;
  auto c = std::make_unique<direct_ws>();
  uv_loop_init(&c->loop);
  uv_tcp_init(&c->loop, &c->tcp);
  // The callbacks are lambdas without captures, so they reach the client through these data
  // pointers.
  c->tcp.data = c->creq.data = c.get();
  sockaddr_in a = loopback(server.port());
  uv_tcp_connect(&c->creq, &c->tcp, reinterpret_cast<sockaddr*>(&a), [](uv_connect_t* r, int status) {
    auto* c = static_cast<direct_ws*>(r->data);
    if (status < 0) return;
    write_raw(reinterpret_cast<uv_stream_t*>(&c->tcp),
              "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    uv_read_start(reinterpret_cast<uv_stream_t*>(&c->tcp), alloc_cb,
                  [](uv_stream_t* s, ssize_t n, const uv_buf_t* b) {
                    auto* c = static_cast<direct_ws*>(s->data);
                    // One read can hold several frames or part of one, so the bytes are added to
                    // the buffer before parsing.
                    if (n > 0) c->in.append(b->base, size_t(n)), c->parse();
                    delete[] b->base;
                  });
  });
  while (!c->open) uv_run(&c->loop, UV_RUN_ONCE);
  std::string payload(size_t(state.range(0)), 'x');
  for (auto _ : state) {
    long goal = c->received + batch;
    for (int i = 0; i < batch; ++i) c->frame(payload);
    while (c->received < goal) uv_run(&c->loop, UV_RUN_ONCE);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * batch * state.range(0));
  uv_close(reinterpret_cast<uv_handle_t*>(&c->tcp), nullptr);
  // uv_close only starts the closing. The loop has to run until it is finished before the loop is
  // closed and the memory holding the handle is freed.
  uv_run(&c->loop, UV_RUN_DEFAULT);
  uv_loop_close(&c->loop);
}
BENCHMARK(BM_WebSocketEcho_Direct)->Arg(64)->Arg(4096)->Arg(65536)->UseRealTime();

struct direct_tls {
  uv_tcp_t tcp;
  uv_connect_t creq;
  mbedtls_ssl_context ssl;
  std::string in;
  // It becomes 0 on success or a negative error from mbedTLS or libuv, so 1 can't be mistaken for
  // either.
  int result = 1;  // 1 while handshaking
  bool closed = false;

  // Copies the bytes into a queued write and reports all of them as sent, so mbedTLS never has to
  // wait for the socket here.
  static int send(void* ctx, const unsigned char* p, size_t n) {
    auto* c = static_cast<direct_tls*>(ctx);
    write_raw(reinterpret_cast<uv_stream_t*>(&c->tcp), std::string(reinterpret_cast<const char*>(p), n));
    return int(n);
  }
  static int recv(void* ctx, unsigned char* p, size_t n) {
    auto* c = static_cast<direct_tls*>(ctx);
    // Makes the handshake return to the caller instead of blocking. The read callback calls step()
    // again when bytes arrive.
    if (c->in.empty()) return MBEDTLS_ERR_SSL_WANT_READ;
    // mbedTLS may ask for less than has arrived, so the remainder stays for its next call.
    n = std::min(n, c->in.size());
    std::memcpy(p, c->in.data(), n);
    c->in.erase(0, n);
    return int(n);
  }
  // Resumes the handshake where it stopped. The two WANT codes mean it needs more input or output,
  // so result stays 1, and anything else ends it.
  void step() {
    int r = mbedtls_ssl_handshake(&ssl);
    if (r == 0 || (r != MBEDTLS_ERR_SSL_WANT_READ && r != MBEDTLS_ERR_SSL_WANT_WRITE)) result = r;
  }
};

void BM_TlsHandshake_Direct(benchmark::State& state) {
  if (!certs().ok) return state.SkipWithError("openssl could not make certificates");
  tls_server server;
  direct_random rnd;
  mbedtls_x509_crt ca;
  mbedtls_x509_crt_init(&ca);
  mbedtls_x509_crt_parse_file(&ca, certs().ca.c_str());
  mbedtls_ssl_config conf;
  mbedtls_ssl_config_init(&conf);
  mbedtls_ssl_config_defaults(&conf, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
                              MBEDTLS_SSL_PRESET_DEFAULT);
  // The server's certificate must verify against the test CA, so that check is part of the
  // handshake being timed.
  mbedtls_ssl_conf_authmode(&conf, MBEDTLS_SSL_VERIFY_REQUIRED);
  mbedtls_ssl_conf_ca_chain(&conf, &ca, nullptr);
  mbedtls_ssl_conf_rng(&conf, mbedtls_ctr_drbg_random, &rnd.drbg);
  uv_loop_t loop;
  uv_loop_init(&loop);
  sockaddr_in a = loopback(server.port());
  // The configuration, CA and random generator are shared by the iterations. Only the state of a
  // single connection is made anew.
  for (auto _ : state) {
    auto c = std::make_unique<direct_tls>();
    mbedtls_ssl_init(&c->ssl);
    mbedtls_ssl_setup(&c->ssl, &conf);
    mbedtls_ssl_set_hostname(&c->ssl, "localhost");
    mbedtls_ssl_set_bio(&c->ssl, c.get(), direct_tls::send, direct_tls::recv, nullptr);
    uv_tcp_init(&loop, &c->tcp);
    uv_tcp_nodelay(&c->tcp, 1);  // it writes each handshake record on its own
    c->tcp.data = c->creq.data = c.get();
    uv_tcp_connect(&c->creq, &c->tcp, reinterpret_cast<sockaddr*>(&a), [](uv_connect_t* r, int status) {
      auto* c = static_cast<direct_tls*>(r->data);
      // A failed connect stores its negative status, which ends the wait below.
      if (status < 0) return void(c->result = status);
      // The client speaks first in TLS, so this call sends the opening message before there is
      // anything to read.
      c->step();
      uv_read_start(reinterpret_cast<uv_stream_t*>(&c->tcp), alloc_cb,
                    [](uv_stream_t* s, ssize_t n, const uv_buf_t* b) {
                      auto* c = static_cast<direct_tls*>(s->data);
                      // Bytes that arrive after the handshake has ended are dropped, since result
                      // is no longer 1.
                      if (n > 0 && c->result == 1) c->in.append(b->base, size_t(n)), c->step();
                      // The end of the stream or a read error arrives as a negative n and ends an
                      // unfinished handshake as failed.
                      if (n < 0 && c->result == 1) c->result = int(n);
                      delete[] b->base;
                    });
    });
    while (c->result == 1) uv_run(&loop, UV_RUN_ONCE);
    if (c->result != 0) return state.SkipWithError("handshake failed");
    // The handle lies inside c, which must not be freed until libuv reports the close, so the loop
    // runs until closed is set.
    uv_close(reinterpret_cast<uv_handle_t*>(&c->tcp),
             [](uv_handle_t* h) { static_cast<direct_tls*>(h->data)->closed = true; });
    while (!c->closed) uv_run(&loop, UV_RUN_ONCE);
    mbedtls_ssl_free(&c->ssl);
  }
  // Lets the loop finish what is still pending, since uv_loop_close needs a loop with no open
  // handles.
  uv_run(&loop, UV_RUN_DEFAULT);
  uv_loop_close(&loop);
  mbedtls_ssl_config_free(&conf);
  mbedtls_x509_crt_free(&ca);
}
BENCHMARK(BM_TlsHandshake_Direct)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
