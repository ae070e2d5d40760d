// Output of the HTML writer: markup text as UTF-8 bytes or as UTF-16.
#pragma once
#include <cstdint>
#include <functional>
#include "base/array.h"
#include "base/slice.h"
#include "dom/node.h"

namespace html {

class ostream {
 public:
  virtual ~ostream() = default;
  // Appends the text unchanged.
  virtual void write_text(tool::wchars text) = 0;
  // Appends each byte as one character.
  virtual void write_ascii(tool::chars text) = 0;
  // Appends the text with '"', '&', '<', '>' and U+00A0 written as references.
  void write_escaped(tool::wchars text);
  // Through write_escaped while the escape flag is set, else unchanged.
  void write_content(tool::wchars text) {
    if (escape)
      write_escaped(text);
    else
      write_text(text);
  }
  virtual size_t length() const { return 0; }

  // Text content goes through write_escaped while set.
  bool escape = true;
};

class ostream_8 : public ostream {
 public:
  // Surrogate pairs become four-byte sequences; a lone surrogate keeps its three-byte form.
  void write_text(tool::wchars text) override;
  void write_ascii(tool::chars text) override;
  size_t length() const override { return size_t(output.length()); }

  tool::array<uint8_t> output;
};

class ostream_w : public ostream {
 public:
  void write_text(tool::wchars text) override { output.push(text); }
  void write_ascii(tool::chars text) override;
  size_t length() const override { return size_t(output.length()); }

  tool::array<char16_t> output;
};

// Sets the stream's escape flag for a scope and restores it.
class escape_scope {
 public:
  escape_scope(ostream& os, bool on) : os_(os), saved_(os.escape) { os.escape = on; }
  ~escape_scope() { os_.escape = saved_; }
  escape_scope(const escape_scope&) = delete;
  escape_scope& operator=(const escape_scope&) = delete;

 private:
  ostream& os_;
  bool saved_;
};

// A range whose ends the node writers mark: each marker writer runs where its end lies.
struct emit_range {
  bookmark start, end;
  std::function<void()> start_marker, end_marker;
};

}  // namespace html
