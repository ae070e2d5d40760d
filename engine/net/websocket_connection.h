// The client side of the WebSocket protocol (version 13) over a pipe connection, plain ("ws:") or
// through TLS ("wss:"): the upgrade handshake, then messages framed and unframed.
//
// Every message goes out as one masked frame; incoming fragments are joined, pings answered, and
// a message longer than the maximum size closes the connection with status 1009. Connections end
// with the closing handshake: a close frame from the server is answered with one carrying its
// status, and close_websocket sends one and waits (a bounded time) for the server's. The script
// class derives from it and receives the on_ws_* events.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/async/pipe_connection.h"
#include "base/string.h"
#include "base/url.h"

namespace tool::async {

class tls_stream;

class websocket_connection : public pipe_connection {
 public:
  enum opcode { continuation = 0, text = 1, binary = 2, close_frame = 8, ping = 9, pong = 10 };
  static constexpr size_t default_max_message_size = 16 * 1024 * 1024;
  static constexpr size_t max_handshake_size = 16 * 1024;

  explicit websocket_connection(dispatch* owner = dispatch::current(true));
  ~websocket_connection() override;

  // Opens a "ws:" or "wss:" URL (port 80 or 443 when it names none). False when the URL is of
  // another scheme or the connection cannot start; a failure while connecting comes as an event.
  bool connect_url(chars url_text);

  // Frames and sends one message; false unless the connection is connecting or open and its
  // closing handshake has not begun. Messages sent before the handshake has been accepted wait
  // for it.
  bool websocket_send_frame(bytes payload, int opcode);

  // Begins the closing handshake with a status (1000, or 3000 to 4999 for applications) and a
  // reason of at most 123 bytes of UTF-8: the connection ends when the server answers with its
  // close frame, or after the close wait. Before the upgrade was accepted there is no handshake to
  // close: the connection just ends. False for a status or reason the protocol does not allow.
  bool close_websocket(uint16_t status = normal_closure, chars reason = chars());
  static constexpr uint32_t default_close_wait_ms = 5000;
  void set_close_wait(uint32_t ms) { close_wait_ms_ = ms; }

  // Statuses of the closing handshake (RFC 6455, 7.4.1).
  static constexpr uint16_t normal_closure = 1000;
  static constexpr uint16_t no_status_received = 1005;  // the peer's close frame carried none
  static constexpr uint16_t abnormal_closure = 1006;    // the connection ended without a close frame

  void set_max_message_size(size_t n) { max_message_size_ = n; }
  size_t max_message_size() const { return max_message_size_; }
  const url& address() const { return url_; }
  chars handshake_key() const { return handshake_key_(); }
  bool is_handshake_done() const { return open_; }

  // One frame: FIN, the opcode, the length (7, 16 or 64 bits), then, masked, a fresh key and the
  // payload XORed with it.
  static void encode_frame(bytes payload, int opcode, bool mask, array<uint8_t>& out);
  // The value the server must answer in Sec-WebSocket-Accept for a key.
  static string accept_for(chars key);

 protected:
  virtual void on_ws_open() {}
  virtual void on_ws_text(wchars) {}
  virtual void on_ws_binary(bytes) {}
  // The connection ended: the status and reason of the server's close frame, or
  // abnormal_closure and no reason when none came.
  virtual void on_ws_closed(uint16_t /*status*/, wchars /*reason*/) {}
  virtual void on_ws_error(chars) {}

  void on_connected() override;
  void on_data(bytes data) override;
  void on_closed() override;
  void on_error(int code) override;

  bool mask_outgoing_ = true;

 private:
  void flush();
  bool read_handshake(bytes data);
  void decode_frames();
  void protocol_error(chars text, uint16_t status);
  void deliver(bytes body);
  void send_close_frame(uint16_t status, chars reason);
  void peer_closed(bytes body);

  url url_;
  handle<tls_stream> tls_;  // the session of a "wss:" connection
  int message_opcode_ = 0;
  array<uint8_t> message_;
  array<uint8_t> input_;
  array<uint8_t> output_;
  string handshake_key_;
  size_t max_message_size_ = default_max_message_size;
  uint32_t close_wait_ms_ = default_close_wait_ms;
  bool writing_ = false;
  bool open_ = false;
  bool failed_ = false;  // a protocol error closed the connection: later bytes are ignored
  bool close_sent_ = false;  // our close frame is out: no more messages go
  bool close_received_ = false;  // the server's close frame came: later frames are ignored
  uint16_t peer_status_ = abnormal_closure;
  array<char16_t> peer_reason_;
};

}  // namespace tool::async
