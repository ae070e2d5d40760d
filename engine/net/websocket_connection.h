// The client side of the WebSocket protocol (version 13) over a pipe connection, plain ("ws:") or
// through TLS ("wss:"): the upgrade handshake, then messages framed and unframed.
//
// Every message goes out as one masked frame; incoming fragments are joined, pings answered, and
// a message longer than the maximum size closes the connection with status 1009. The script class
// derives from it and receives the on_ws_* events.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/async/pipe_connection.h"
#include "base/string.h"
#include "base/url.h"

namespace tool::async {

class websocket_connection : public pipe_connection {
 public:
  enum opcode { continuation = 0, text = 1, binary = 2, close_frame = 8, ping = 9, pong = 10 };
  static constexpr size_t default_max_message_size = 16 * 1024 * 1024;
  static constexpr size_t max_handshake_size = 16 * 1024;

  explicit websocket_connection(dispatch* owner = dispatch::current(true));

  // Opens a "ws:" or "wss:" URL (port 80 or 443 when it names none). False when the URL is of
  // another scheme or the connection cannot start; a failure while connecting comes as an event.
  bool connect_url(chars url_text);

  // Frames and sends one message; false unless the connection is connecting or open. Messages
  // sent before the handshake has been accepted wait for it.
  bool websocket_send_frame(bytes payload, int opcode);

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
  virtual void on_ws_closed() {}
  virtual void on_ws_error(chars) {}

  void on_connected() override;
  void on_data(bytes data) override;
  void on_closed() override { on_ws_closed(); }
  void on_error(int code) override;

  bool mask_outgoing_ = true;

 private:
  void flush();
  bool read_handshake(bytes data);
  void decode_frames();
  void protocol_error(chars text, uint16_t status);
  void deliver(bytes body);

  url url_;
  int message_opcode_ = 0;
  array<uint8_t> message_;
  array<uint8_t> input_;
  array<uint8_t> output_;
  string handshake_key_;
  size_t max_message_size_ = default_max_message_size;
  bool writing_ = false;
  bool open_ = false;
  bool failed_ = false;  // a protocol error closed the connection: later bytes are ignored
};

}  // namespace tool::async
