// The WebSocket client protocol (see websocket_connection.h).
#include "net/websocket_connection.h"
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/sha1.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "base/base64.h"
#include "base/utf.h"
#include "net/tls_stream.h"

namespace tool::async {

namespace {

// Keys and masks come from a generator seeded once per thread from the system's strong source.
struct random_source {
  // Declared before the generator because seeding hands the generator a pointer to it.
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;
  random_source() {
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    static const char personal[] = "halvir websocket";
    // The label is mixed into the seed beside the system's entropy; the minus 1 leaves out its
    // terminating zero.
    if (mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy,
                              reinterpret_cast<const unsigned char*>(personal), sizeof personal - 1) != 0)
      std::abort();  // a predictable key or mask would be worse than no connection
  }
  ~random_source() {
    // The generator goes first, since it still refers to the entropy context it was seeded from.
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
  }
  // A failing generator ends the process instead of leaving `p` unfilled. `n` must stay within the
  // library's limit for one request, which the 4 and 16 bytes asked for here do.
  void fill(uint8_t* p, size_t n) {
    if (mbedtls_ctr_drbg_random(&drbg, p, n) != 0) std::abort();
  }
};

void random_bytes(uint8_t* p, size_t n) {
  thread_local random_source source;
  source.fill(p, n);
}

string base64(bytes data) {
  array<char> text;
  mem_stream_o<char> out(text);
  base64_encode(data, out);
  return string(text());
}

bool starts_with_ci(chars line, chars prefix) {
  return line.length >= prefix.length && eq_ci(line.sub(0, prefix.length), prefix);
}

chars trim_blanks(chars s) {
  while (s.length && (s.start[0] == ' ' || s.start[0] == '\t')) s = s.sub(1);
  while (s.length && (s.start[s.length - 1] == ' ' || s.start[s.length - 1] == '\t')) s.length--;
  return s;
}

}  // namespace

websocket_connection::websocket_connection(dispatch* owner) : pipe_connection(owner) {}

websocket_connection::~websocket_connection() = default;

// Hashes the key as its base64 text, not decoded, with the protocol's fixed GUID behind it; the
// 20-byte digest becomes 28 base64 characters. read_handshake compares them with the server's
// header.
string websocket_connection::accept_for(chars key) {
  static const char guid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  string text = string(key) + string(guid);
  uint8_t digest[20];
  mbedtls_sha1_ret(reinterpret_cast<const uint8_t*>(text.c_str()), size_t(text.length()), digest);
  return base64(bytes(digest, sizeof digest));
}

bool websocket_connection::connect_url(chars url_text) {
  if (!url_.parse_url(url_text)) return false;
  bool secure = url_.protocol == "wss";
  if (!secure && !(url_.protocol == "ws")) return false;
  // The chosen port is stored back into url_, because on_connected writes it into the Host line.
  if (url_.port <= 0) url_.port = secure ? 443 : 80;
  if (url_.hostname.is_empty()) return false;
  if (!secure) return connect(url_.hostname(), uint16_t(url_.port));
  tls_ = new tls_stream();
  // The session has to be set up before connect takes it, as setup must precede start(). tls_
  // keeps hold of it so that on_error can ask it why a certificate was refused.
  if (tls_->setup(url_.hostname()) != 0) return false;
  return connect(url_.hostname(), uint16_t(url_.port), tls_);
}

// Appends one complete frame behind whatever `out` already holds. A masked payload of 300 bytes
// (0x012C) gets the length bytes 0xFE, 0x01, 0x2C and then the key, a header of 8 bytes with the
// opcode byte.
void websocket_connection::encode_frame(bytes payload, int opcode, bool mask, array<uint8_t>& out) {
  // The longest header: 2 bytes, 8 of extended length and 4 of key.
  uint8_t header[14];
  size_t n = 0;
  uint64_t len = payload.length;
  header[n++] = uint8_t(0x80 | (opcode & 0x0F));
  uint8_t mask_bit = mask ? 0x80 : 0;
  if (len <= 125) {
    header[n++] = uint8_t(mask_bit | len);
  } else if (len <= 0xFFFF) {
    header[n++] = uint8_t(mask_bit | 126);
    header[n++] = uint8_t(len >> 8);
    header[n++] = uint8_t(len);
  } else {
    header[n++] = uint8_t(mask_bit | 127);
    for (int shift = 56; shift >= 0; shift -= 8) header[n++] = uint8_t(len >> shift);
  }
  uint8_t key[4] = {0, 0, 0, 0};
  if (mask) {
    random_bytes(key, 4);
    std::memcpy(header + n, key, 4);
    n += 4;
  }
  // Kept as an index, not a pointer, because the pushes may move the buffer. Masking then happens
  // in place in `out`, so the caller's payload is left as it was.
  int at = out.length();
  out.push(header, int(n));
  out.push(payload);
  if (mask) {
    uint8_t* p = out.head() + at + n;
    for (size_t i = 0; i < payload.length; ++i) p[i] ^= key[i & 3];
  }
}

void websocket_connection::on_connected() {
  uint8_t nonce[16];
  random_bytes(nonce, sizeof nonce);
  // The 16 random bytes make a key of 24 characters, kept until the server's answer is checked
  // against it.
  handshake_key_ = base64(bytes(nonce, sizeof nonce));
  string host = url_.port ? string::format("Host: %s:%d\r\n", url_.hostname.c_str(), url_.port)
                          : string::format("Host: %s\r\n", url_.hostname.c_str());
  string path = url_.path_and_query();
  if (path.is_empty()) path = "/";
  string request = string::format("GET %s HTTP/1.1\r\n", path.c_str()) + host +
                   "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + handshake_key_ +
                   "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  // Sent directly and not through output_, which may already hold frames queued while connecting;
  // flush holds those back until open_ is set.
  send(bytes(reinterpret_cast<const uint8_t*>(request.c_str()), size_t(request.length())));
}

bool websocket_connection::websocket_send_frame(bytes payload, int op) {
  // Relies on the order of the state values from resolving to open. A true result means the frame
  // was queued, not that it has left.
  if (close_sent_ || !(state() >= resolving && state() <= open)) return false;
  encode_frame(payload, op, mask_outgoing_, output_);
  flush();
  return true;
}

void websocket_connection::flush() {
  // Frames wait for the server's consent; they must not run ahead of the upgrade request.
  if (!open_ || output_.is_empty()) return;
  send(output_());
  output_.clear();
}

void websocket_connection::on_error(int code) {
  // A code that is not negative has no error text, so the event carries an empty one.
  if (code >= 0) return on_ws_error(chars());
  // The TLS library's codes lie below libuv's; the session says why it refused a certificate.
  string text = code >= -4096 ? string(error_text(code)) : tls_ ? tls_->failure_text(code) : tls_stream::error_text(code);
  on_ws_error(text());
}

// failed_ is set first so that on_data and decode_frames take no more bytes. The state is read
// after the error event, since its handler may have closed the connection. Before the upgrade no
// close frame is sent, as the server does not speak frames yet.
void websocket_connection::protocol_error(chars text, uint16_t status) {
  failed_ = true;
  message_.clear();
  input_.clear();
  on_ws_error(text);
  if (open_ && state() == open && !close_sent_) send_close_frame(status, chars());
  close_when_sent();
}

void websocket_connection::send_close_frame(uint16_t status, chars reason) {
  // A status of 0 sends none (the answer to a close frame that carried none).
  uint8_t payload[125];
  size_t n = 0;
  if (status) {
    payload[n++] = uint8_t(status >> 8);
    payload[n++] = uint8_t(status);
    // A control frame holds at most 125 bytes; after the two of the status, 123 are left and a
    // longer reason would be cut there.
    size_t room = sizeof payload - n;
    size_t k = reason.length < room ? reason.length : room;
    if (k) std::memcpy(payload + n, reason.start, k);
    n += k;
  }
  encode_frame(bytes(payload, n), close_frame, mask_outgoing_, output_);
  close_sent_ = true;
  flush();
}

namespace {

// Statuses a close frame may carry (RFC 6455, 7.4): the protocol's own, and those of applications.
bool valid_close_status(uint16_t s) {
  // The gaps matter: 1005 and 1006 are what on_ws_closed reports when no status or no close frame
  // came, so a frame that carries one of them is an error.
  return (s >= 1000 && s <= 1003) || (s >= 1007 && s <= 1014) || (s >= 3000 && s <= 4999);
}

}  // namespace

bool websocket_connection::close_websocket(uint16_t status, chars reason) {
  if (!(status == normal_closure || (status >= 3000 && status <= 4999)) || reason.length > 123) return false;
  array<char16_t> checked;
  // Converted just to learn whether the reason is valid UTF-8; the bytes are sent as given.
  if (!u8::to_utf16(bytes(reinterpret_cast<const uint8_t*>(reason.start), reason.length), checked, true))
    return false;
  if (!open_ || state() != open) {
    close();  // no handshake to close yet
    return true;
  }
  if (close_sent_) return true;  // closing already (the server's close frame is answered at once)
  send_close_frame(status, reason);
  close_after(close_wait_ms_);
  return true;
}

// The status is big-endian: 0x03 0xE8 is 1000. It is stored after the checks, so a malformed close
// frame leaves abnormal_closure for on_closed to report.
void websocket_connection::peer_closed(bytes body) {
  if (body.length == 1) return protocol_error("malformed websocket close frame", 1002);
  uint16_t status = no_status_received;
  if (body.length >= 2) {
    status = uint16_t(body.start[0] << 8 | body.start[1]);
    if (!valid_close_status(status))
      return protocol_error(string::format("invalid websocket close status %d", int(status))(), 1002);
  }
  array<char16_t> reason;
  if (body.length > 2 && !u8::to_utf16(body.sub(2), reason, true))
    return protocol_error("invalid utf-8 sequence", 1007);
  close_received_ = true;
  message_.clear();
  peer_status_ = status;
  peer_reason_ = std::move(reason);
  // Answered with the same status, unless our own close frame went first; then the connection
  // ends once that is out.
  if (!close_sent_) send_close_frame(status == no_status_received ? 0 : status, chars());
  close_when_sent();
}

void websocket_connection::on_closed() { on_ws_closed(peer_status_, peer_reason_()); }

void websocket_connection::on_data(bytes data) {
  if (failed_) return;
  if (!open_) {
    // On success control goes on to decode_frames, because the read that ended the response may
    // already hold the first frames.
    if (!read_handshake(data)) return;
  } else {
    input_.push(data);
  }
  decode_frames();
}

bool websocket_connection::read_handshake(bytes data) {
  if (data.empty() && input_.is_empty()) {
    on_ws_error("data reading error");
    return false;
  }
  input_.push(data);
  chars all(reinterpret_cast<const char*>(input_.head()), size_t(input_.length()));
  // The search starts over on each read, since the blank line may be split between two;
  // max_handshake_size bounds the repeated work.
  size_t end = 0;
  for (size_t i = 0; i + 4 <= all.length; ++i)
    if (std::memcmp(all.start + i, "\r\n\r\n", 4) == 0) {
      end = i + 4;
      break;
    }
  if (!end) {  // the response goes on in the next read, within bounds
    if (all.length > max_handshake_size) protocol_error("handshake response too long", 1002);
    return false;
  }
  // This slice points into input_, so the buffer must not change until the headers are checked.
  chars head = all.sub(0, end);
  size_t eol = 0;
  while (eol + 1 < head.length && !(head.start[eol] == '\r' && head.start[eol + 1] == '\n')) ++eol;
  string status_line(head.sub(0, eol));
  int status = 0;
  if (std::sscanf(status_line.c_str(), "HTTP/1.1 %d", &status) != 1 || status != 101) {
    string msg =
        string::format("got bad status connecting to %s: %s", url_.compose().c_str(), status_line.c_str());
    protocol_error(msg(), 1002);
    return false;
  }
  bool accepted = false;
  string expected = accept_for(handshake_key_());
  for (size_t at = eol + 2; at < head.length;) {
    size_t stop = at;
    while (stop + 1 < head.length && !(head.start[stop] == '\r' && head.start[stop + 1] == '\n')) ++stop;
    chars line = head.sub(at, stop);
    static const chars name("Sec-WebSocket-Accept:");
    // The header's name is matched in any case, its value exactly, because base64 distinguishes
    // case.
    if (starts_with_ci(line, name) && trim_blanks(line.sub(name.length)) == expected()) accepted = true;
    at = stop + 2;
  }
  if (!accepted) {
    protocol_error("websocket handshake not accepted by the server", 1002);
    return false;
  }
  // The response is removed and open_ set before the event, so its handler can send at once;
  // frames queued earlier still go first, as they are ahead in output_.
  input_.remove(0, int(end));
  open_ = true;
  on_ws_open();
  flush();
  return true;
}

// `used` counts the bytes of finished frames, which are removed together after the loop. The state
// is tested anew for each frame because an event handler may close the connection.
void websocket_connection::decode_frames() {
  int used = 0;
  while (!failed_ && !close_received_ && state() == open && input_.length() - used >= 2) {
    const uint8_t* p = input_.head() + used;
    size_t avail = size_t(input_.length() - used);
    bool fin = p[0] & 0x80;
    int op = p[0] & 0x0F;
    bool masked = p[1] & 0x80;
    uint64_t len = p[1] & 0x7F;
    // A second byte of 0xFE means masked with a 16-bit length: 2 + 2 + 4 = 8 bytes of header.
    size_t header = 2 + (len == 126 ? 2 : len == 127 ? 8 : 0) + (masked ? 4 : 0);
    if (avail < header) break;
    if (len == 126) {
      len = uint64_t(p[2]) << 8 | p[3];
    } else if (len == 127) {
      len = 0;
      for (int i = 0; i < 8; ++i) len = len << 8 | p[2 + i];
      if (len >> 63) return protocol_error("malformed websocket frame", 1002);
    }
    if ((op >= 3 && op <= 7) || op >= 11)
      return protocol_error(string::format("unexpected websocket message, opcode %d (0x%x)", op, op)(), 1002);
    bool control = op >= 8;
    if (control && (!fin || len > 125)) return protocol_error("malformed websocket frame", 1002);
    if (!control) {
      bool in_message = message_opcode_ != 0;
      // A continuation needs a message under way, and a new text or binary frame needs none.
      // Control frames skip this test, so a ping may come between fragments.
      if ((op == continuation) != in_message) return protocol_error("malformed websocket frame", 1002);
      // Checked before waiting for the payload, so an announced giant never gets buffered.
      if (len > max_message_size_ || size_t(message_.length()) > max_message_size_ - len)
        return protocol_error("websocket message too big", 1009);
    }
    // An incomplete frame stays untouched and its header is read again next time; unmasking
    // earlier would apply the key twice.
    if (avail - header < len) break;
    uint8_t* payload = input_.head() + used + header;
    if (masked) {
      const uint8_t* key = payload - 4;
      for (size_t i = 0; i < len; ++i) payload[i] ^= key[i & 3];
    }
    bytes body(payload, size_t(len));
    used += int(header + len);
    if (control) {
      if (op == close_frame) {
        peer_closed(body);
      } else if (op == ping) {
        encode_frame(body, pong, mask_outgoing_, output_);
        flush();
      }
      continue;
    }
    if (op != continuation) message_opcode_ = op;
    if (fin && message_.is_empty()) {  // a message in one frame goes out without a copy
      deliver(body);
      continue;
    }
    message_.push(body);
    if (fin) {
      // Moved out first, so message_ is ready for the next message before the handler runs.
      array<uint8_t> whole = std::move(message_);
      message_.clear();
      deliver(whole());
    }
  }
  // After a protocol error input_ is already empty, and `used` no longer fits it.
  if (used && !failed_) input_.remove(0, used);
  if (close_received_) input_.clear();  // nothing after the close frame counts
}

void websocket_connection::deliver(bytes body) {
  int op = message_opcode_;
  // Reset before the handler runs: zero tells decode_frames that no message is under way.
  message_opcode_ = 0;
  if (op == text) {
    array<char16_t> wide;
    if (!u8::to_utf16(body, wide, true)) return protocol_error("invalid utf-8 sequence", 1007);
    on_ws_text(wide());
  } else {
    on_ws_binary(body);
  }
}

}  // namespace tool::async
