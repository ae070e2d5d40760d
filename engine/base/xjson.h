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
  emitter(stream_o<char16_t>& out, int mode) : mode(mode), out_(out) {}
  ~emitter() { flush(); }
  emitter(const emitter&) = delete;
  emitter& operator=(const emitter&) = delete;

  void emit(const value& v);
  // The entries of a map or function, one per line, without braces.
  void emit_items(const value& map);

  // Raw text between values.
  void put(wchars text) {
    if (text.length > room - used_) {
      flush();
      if (text.length > room) {
        out_.write(text);
        return;
      }
    }
    char16_t* to = buffer_ + used_;
    used_ += text.length;
    if (text.length <= 8) {  // keys, literals and numbers: a call to memcpy costs more than the copy
      for (size_t i = 0; i < text.length; ++i) to[i] = text.start[i];
      return;
    }
    std::memcpy(to, text.start, text.length * sizeof(char16_t));
  }
  void put(char16_t c) {
    if (used_ == room) flush();
    buffer_[used_++] = c;
  }
  void flush() {
    if (used_) out_.write(buffer_, used_);
    used_ = 0;
  }

  int mode;
  int depth = 0;

 private:
  void quoted(wchars text);
  void put_float(double d);
  // One level deeper; beyond max_depth it throws parse_error("JSON nesting too deep").
  void enter_level();
  void emit_key(const value& key, int position);

  static constexpr size_t room = 2048;
  stream_o<char16_t>& out_;
  size_t used_ = 0;
  char16_t buffer_[room];
};

// The text of a value; with items_only a map's entries are written without braces. Nesting deeper
// than max_depth (a value that holds itself through a container it was put in behind the value
// API's back, or hostile depth) is an error: the handler gets "JSON nesting too deep" and the text
// is empty.
ustring to_text(const value& v, int mode = json, bool items_only = false,
                const error_handler& on_error = nullptr);

}  // namespace xjson
}  // namespace tool
