// TLS client sessions over the ring pair (see tls_stream.h).
#include "net/tls_stream.h"
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/error.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <arpa/inet.h>
#include <cstring>
#include <mutex>
#include "base/debug_output.h"

namespace tool::async {

namespace {

// The parsed authorities are shared by every session made while the same bundle is named.
struct trusted_chain {
  mbedtls_x509_crt crt;
  int loaded = 0;
  trusted_chain() { mbedtls_x509_crt_init(&crt); }
  ~trusted_chain() { mbedtls_x509_crt_free(&crt); }
};

std::mutex chain_lock;
string chain_path;  // empty: the system's bundle
std::shared_ptr<trusted_chain> chain;

std::shared_ptr<trusted_chain> current_chain() {
  std::lock_guard<std::mutex> guard(chain_lock);
  if (chain) return chain;
  auto c = std::make_shared<trusted_chain>();
  const char* path = chain_path.is_empty() ? tls_stream::system_ca_bundle : chain_path.c_str();
  int r = mbedtls_x509_crt_parse_file(&c->crt, path);
  if (r < 0)
    debug_printf(0, 2, "tls: loading the CA bundle %s failed: -0x%x\n", path, unsigned(-r));
  else if (r > 0)
    debug_printf(0, 1, "tls: %d certificates of %s skipped\n", r, path);
  c->loaded = r >= 0 || c->crt.version != 0;
  chain = c;
  return c;
}

int bio_send(void* ctx, const unsigned char* p, size_t n) {
  long r = static_cast<tls_bio_pair*>(ctx)->outgoing.write(p, n);
  return r < 0 ? MBEDTLS_ERR_SSL_WANT_WRITE : int(r);
}

int bio_recv(void* ctx, unsigned char* p, size_t n) {
  long r = static_cast<tls_bio_pair*>(ctx)->incoming.read(p, n);
  return r < 0 ? MBEDTLS_ERR_SSL_WANT_READ : int(r);
}

bool wants_more(int r) { return r == MBEDTLS_ERR_SSL_WANT_READ || r == MBEDTLS_ERR_SSL_WANT_WRITE; }

// Subject alternative names: the raw entries keep their context tags.
constexpr int SAN_DNS = MBEDTLS_ASN1_CONTEXT_SPECIFIC | 2;
constexpr int SAN_IP = MBEDTLS_ASN1_CONTEXT_SPECIFIC | 7;

// An IPv4 or IPv6 address in text (an IPv6 one may be bracketed, as in URLs): its bytes.
size_t parse_address(const string& text, uint8_t out[16]) {
  string t = text;
  if (t.length() > 2 && t.c_str()[0] == '[' && t.c_str()[t.length() - 1] == ']')
    t = string(t().sub(1, size_t(t.length() - 1)));
  if (inet_pton(AF_INET, t.c_str(), out) == 1) return 4;
  if (inet_pton(AF_INET6, t.c_str(), out) == 1) return 16;
  return 0;
}

bool names_address(const mbedtls_x509_crt* crt, const uint8_t* address, size_t length) {
  for (const mbedtls_x509_sequence* n = &crt->subject_alt_names; n && n->buf.p; n = n->next)
    if (n->buf.tag == SAN_IP && n->buf.len == length && std::memcmp(n->buf.p, address, length) == 0) return true;
  return false;
}

// What a certificate is for: its DNS names and IP addresses, else its subject.
string certificate_names(const mbedtls_x509_crt* crt) {
  string out;
  int listed = 0;
  for (const mbedtls_x509_sequence* n = &crt->subject_alt_names; n && n->buf.p && listed < 8; n = n->next) {
    char text[INET6_ADDRSTRLEN] = "";
    string item;
    if (n->buf.tag == SAN_DNS)
      item = string(chars(reinterpret_cast<const char*>(n->buf.p), n->buf.len));
    else if (n->buf.tag == SAN_IP && (n->buf.len == 4 || n->buf.len == 16) &&
             inet_ntop(n->buf.len == 4 ? AF_INET : AF_INET6, n->buf.p, text, sizeof text))
      item = string(text);
    else
      continue;
    if (listed++) out += ", ";
    out += item;
  }
  if (listed) return out;
  char subject[256];
  if (mbedtls_x509_dn_gets(subject, sizeof subject, &crt->subject) > 0) return string(subject);
  return string("no name");
}

}  // namespace

struct tls_stream::session {
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;
  mbedtls_ssl_config conf;
  mbedtls_ssl_context ssl;
  std::shared_ptr<trusted_chain> trusted;
  int seeded = -1;
  string server;             // the name or address the certificate must be for
  uint8_t address[16] = {};  // the server's address when it is one (4 or 16 bytes)
  size_t address_length = 0;
  uint32_t flags = 0;        // the certificate check's findings over the whole chain
  string certificate_for;    // the names and addresses of the server's certificate

  // Called for each certificate of the chain, the server's (depth 0) last, with what the check
  // found; the server's address is matched here, as the library matches names only.
  static int check_certificate(void* p, mbedtls_x509_crt* crt, int depth, uint32_t* flags) {
    auto* s = static_cast<session*>(p);
    if (depth == 0) {
      s->certificate_for = certificate_names(crt);
      if (s->address_length && !names_address(crt, s->address, s->address_length))
        *flags |= MBEDTLS_X509_BADCERT_CN_MISMATCH;
    }
    s->flags |= *flags;
    return 0;
  }

  session() {
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    mbedtls_ssl_config_init(&conf);
    mbedtls_ssl_init(&ssl);
  }
  ~session() {
    mbedtls_ssl_free(&ssl);
    mbedtls_ssl_config_free(&conf);
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
  }
};

void tls_stream::set_ca_bundle(chars path) {
  std::lock_guard<std::mutex> guard(chain_lock);
  chain_path = string(path);
  chain.reset();
}

string tls_stream::ca_bundle() {
  std::lock_guard<std::mutex> guard(chain_lock);
  return chain_path.is_empty() ? string(system_ca_bundle) : chain_path;
}

string tls_stream::error_text(int code) {
  char text[160];
  mbedtls_strerror(code, text, sizeof text);
  return string(text);
}

tls_stream::tls_stream() : s_(new session) {
  static const char personal[] = "halvir tls client";
  s_->seeded = mbedtls_ctr_drbg_seed(&s_->drbg, mbedtls_entropy_func, &s_->entropy,
                                     reinterpret_cast<const unsigned char*>(personal), sizeof personal - 1);
  if (s_->seeded != 0) debug_printf(0, 2, "tls: mbedtls_ctr_drbg_seed returned %d\n", s_->seeded);
  s_->trusted = current_chain();
}

tls_stream::~tls_stream() = default;

int tls_stream::setup(chars server_name) {
  if (set_up_ || s_->seeded != 0) return -1;
  int r = mbedtls_ssl_config_defaults(&s_->conf, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
                                      MBEDTLS_SSL_PRESET_DEFAULT);
  if (r != 0) return -1;
  mbedtls_ssl_conf_authmode(&s_->conf, MBEDTLS_SSL_VERIFY_REQUIRED);
  mbedtls_ssl_conf_ca_chain(&s_->conf, &s_->trusted->crt, nullptr);
  mbedtls_ssl_conf_rng(&s_->conf, mbedtls_ctr_drbg_random, &s_->drbg);
  if ((r = mbedtls_ssl_setup(&s_->ssl, &s_->conf)) != 0) {
    debug_printf(0, 2, "tls: mbedtls_ssl_setup returned %d\n", r);
    return -1;
  }
  string name(server_name);
  s_->server = name;
  s_->address_length = parse_address(name, s_->address);
  mbedtls_ssl_set_verify(&s_->ssl, &session::check_certificate, s_.get());
  // An address is no name: the library would compare it with the certificate's names, and name
  // indication may not carry one; the check above matches it with the certificate's addresses.
  if (server_name.length > MBEDTLS_SSL_MAX_HOST_NAME_LEN ||
      (r = mbedtls_ssl_set_hostname(&s_->ssl, s_->address_length ? nullptr : name.c_str())) != 0) {
    debug_printf(0, 2, "tls: mbedtls_ssl_set_hostname returned %d\n", r ? r : MBEDTLS_ERR_SSL_BAD_INPUT_DATA);
    return -1;
  }
  // The library sees one end of each ring: it writes outgoing records and reads incoming ones.
  mbedtls_ssl_set_bio(&s_->ssl, &bio_, bio_send, bio_recv, nullptr);
  set_up_ = true;
  return 0;
}

void tls_stream::drain(array<uint8_t>& wire) {
  size_t n = bio_.outgoing.used();
  if (!n) return;
  int at = wire.length();
  wire.size(at + int(n));
  bio_.outgoing.read(wire.head() + at, n);
}

int tls_stream::start(array<uint8_t>& wire) {
  if (!set_up_) return MBEDTLS_ERR_SSL_BAD_INPUT_DATA;
  return handshake(wire);
}

int tls_stream::handshake(array<uint8_t>& wire) {
  if (state_ == finished) return 1;
  state_ = handshaking;
  int r = mbedtls_ssl_handshake(&s_->ssl);
  drain(wire);
  if (wants_more(r)) return 0;
  if (r != 0) {
    state_ = closed;
    return r;
  }
  state_ = finished;
  if (uint32_t flags = verify_flags()) {  // cannot happen with a required check; said if it does
    char text[512];
    mbedtls_x509_crt_verify_info(text, sizeof text, "", flags);
    debug_printf(0, 2, "tls: certificate check failed: %s\n", text);
  }
  return 1;
}

uint32_t tls_stream::verify_flags() const { return mbedtls_ssl_get_verify_result(&s_->ssl); }

string tls_stream::failure_text(int code) const {
  string text = error_text(code);
  if (code != MBEDTLS_ERR_X509_CERT_VERIFY_FAILED || !s_->flags) return text;
  if (s_->flags & MBEDTLS_X509_BADCERT_CN_MISMATCH) {
    text += string::format(": the certificate is for %s, not for %s%s", s_->certificate_for.c_str(),
                           s_->server.c_str(), s_->address_length ? " (an address must be among its IP addresses)" : "");
    if (!(s_->flags & ~uint32_t(MBEDTLS_X509_BADCERT_CN_MISMATCH))) return text;
  }
  char info[512];
  int n = mbedtls_x509_crt_verify_info(info, sizeof info, "", s_->flags & ~uint32_t(MBEDTLS_X509_BADCERT_CN_MISMATCH));
  if (n > 0) {
    // One finding a line: they go on one line, the last line end dropped.
    string more(trim(chars(info, size_t(n))));
    more.replace_char('\n', ';');
    text += string(": ") + more;
  }
  return text;
}

int tls_stream::read_plain(array<uint8_t>& plain, array<uint8_t>& wire) {
  for (;;) {
    int at = plain.length();
    plain.size(at + 16384);
    int r = mbedtls_ssl_read(&s_->ssl, plain.head() + at, 16384);
    plain.size(at + (r > 0 ? r : 0));
    drain(wire);
    if (r > 0) continue;
    if (wants_more(r)) return more;
    if (r == 0 || r == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) {
      state_ = closed;
      return ended;
    }
    state_ = closed;
    return r;
  }
}

int tls_stream::receive(bytes in, array<uint8_t>& plain, array<uint8_t>& wire) {
  if (state_ == closed) return ended;
  // The ring may take less than arrived: feed it in turns, letting the library consume between.
  do {
    long n = bio_.incoming.write(in.start, in.length);
    if (n > 0) in = in.sub(size_t(n));
    if (state_ != finished) {
      int r = handshake(wire);
      if (r < 0) return r;
      if (r == 0) {
        if (n <= 0) return MBEDTLS_ERR_SSL_BUFFER_TOO_SMALL;  // no progress possible
        continue;
      }
    }
    // Records that came with the end of the handshake are read now, not on the next arrival.
    int r = read_plain(plain, wire);
    if (r != more) return r;
  } while (!in.empty());
  return more;
}

int tls_stream::protect(bytes plain, array<uint8_t>& wire) {
  if (state_ != finished) return MBEDTLS_ERR_SSL_BAD_INPUT_DATA;
  while (!plain.empty()) {
    int r = mbedtls_ssl_write(&s_->ssl, plain.start, plain.length);
    if (r > 0) {
      plain = plain.sub(size_t(r));  // the library takes at most one record at a time
    } else if (r != MBEDTLS_ERR_SSL_WANT_WRITE) {
      drain(wire);
      return r;
    }
    drain(wire);
  }
  return 0;
}

}  // namespace tool::async
