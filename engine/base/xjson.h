// Extended JSON: standard JSON plus bare names, single quotes, comments, colours (#rgb), ISO
// dates, numbers with units, (raw text), value sequences and ';' separators. The writer produces
// strict JSON (mode 0) or a script literal that keeps undefined, dates and long integers (mode 1).
#pragma once
#include <cstring>
#include <functional>
#include "base/array.h"
#include "base/error.h"
#include "base/string.h"

namespace tool {

class value;

namespace xjson {

enum mode : int {
  json = 0,
  script_literal = 1,
};

// Arrays and maps nested deeper than this are refused as an error, so hostile text cannot
// exhaust the stack.
constexpr int max_depth = 512;

using error_handler = std::function<void(wchars message)>;

// Reads one value (text after it is ignored) or, with items_only, the items of a map whose
// opening brace is left out. Never throws: an error goes to the handler and gives undefined, or,
// without a handler, gives an error string value holding the message.
value parse(wchars text, bool items_only = false, const error_handler& on_error = nullptr);
// The same from UTF-8; text that is not well-formed UTF-8 is an error.
value parse(chars utf8, bool items_only = false, const error_handler& on_error = nullptr);

// Thrown inside the reader and caught by parse.
class parse_error : public error {
 public:
  explicit parse_error(const ustring& text);
  ustring message;
};

// Text goes to the stream in chunks; flush() (or the destructor) hands over the rest. Writing a
// value nested deeper than max_depth throws parse_error.
class emitter {
 public:
  emitter(stream_o<char16_t>& out, int mode) : mode(mode), out_(&out) {}
  // Writes into the string, which holds the text after flush() (or the destructor). A short text
  // is gathered in pieces and copied once into a block of its exact length; a long one goes on
  // straight into a block sized for it.
  emitter(ustring& out, int mode) : mode(mode), text_(&out) { out = ustring(); }
  ~emitter() {
    flush();
    release_pieces();
  }
  emitter(const emitter&) = delete;
  emitter& operator=(const emitter&) = delete;

  void emit(const value& v);
  // The entries of a map or function, one per line, without braces.
  void emit_items(const value& map);

  // Raw text between values.
  void put(wchars text) {
    if (text.length > size_t(end_ - at_)) {
      put_long(text);
      return;
    }
    char16_t* to = at_;
    at_ += text.length;
    if (text.length <= 8) {  // keys, literals and numbers: a call to memcpy costs more than the copy
      for (size_t i = 0; i < text.length; ++i) to[i] = text.start[i];
      return;
    }
    std::memcpy(to, text.start, text.length * sizeof(char16_t));
  }
  // Literal text: its length is known where it is written.
  template <size_t N>
  void put(const char16_t (&literal)[N]) {
    char16_t* o = room(N - 1);
    for (size_t i = 0; i + 1 < N; ++i) o[i] = literal[i];
    at_ = o + (N - 1);
  }
  void put(char16_t c) {
    char16_t* o = room(1);
    *o = c;
    at_ = o + 1;
  }
  void flush();

  int mode;
  int depth = 0;

 private:
  // Where the next n characters go: at least n cells are free there.
  char16_t* room(size_t n) {
    if (n > size_t(end_ - at_)) make_room(n);
    return at_;
  }
  // Hands the staging buffer to the stream, or goes on in a new piece of the string's text, or
  // in its block.
  void make_room(size_t n);
  void close_region();
  void go_on_in_block(size_t n);
  void grow_block(size_t n);
  char16_t* gather(char16_t* to);
  void release_pieces() noexcept;
  void emit_value(const value& v);
  void emit_entries(const value& map);
  void put_long(wchars text);
  void quoted(wchars text);
  void put_float(double d);
  // One level deeper; beyond max_depth it throws parse_error("JSON nesting too deep").
  void enter_level();
  void emit_key(const value& key, int position);
  void emit_array(const value& v);

  static constexpr size_t staging_room = 2048;
  struct piece;
  stream_o<char16_t>* out_ = nullptr;
  // Writing into text_: the characters in buffer_, then in the list of pieces (written_ of them in
  // all), or, once they grow long, in the string's block from block_ on, of capacity_ characters.
  ustring* text_ = nullptr;
  size_t buffered_ = 0;
  piece* first_ = nullptr;
  piece* last_ = nullptr;
  size_t written_ = 0;
  char16_t* block_ = nullptr;
  size_t capacity_ = 0;
  const value* root_ = nullptr;  // the value being written, whose size the block is made for
  char16_t* at_ = buffer_;
  char16_t* end_ = buffer_ + staging_room;
  char16_t buffer_[staging_room];
};

// The text of a value; with items_only a map's entries are written without braces. Nesting deeper
// than max_depth (a value that holds itself through a container it was put in behind the value
// API's back, or hostile depth) is an error: the handler gets "JSON nesting too deep" and the text
// is empty.
ustring to_text(const value& v, int mode = json, bool items_only = false,
                const error_handler& on_error = nullptr);

}  // namespace xjson
}  // namespace tool
