// The HTML parser's input: bytes decoded into UTF-16 units through the decoder of their code page,
// CR LF folded into LF, lines counted, and a stack of sources for included resources.
#pragma once
#include <cstdint>
#include <memory>
#include "base/array.h"
#include "base/slice.h"
#include "base/string.h"

namespace html {

// Code pages the stream chooses by itself. UTF-16 little-endian has no Windows number the
// conversion calls take, so the engine gives it one of its own; big-endian keeps Windows' 1201.
inline constexpr uint32_t CP_UTF8_TEXT = 65001;
inline constexpr uint32_t CP_UTF16LE_TEXT = 65002;
inline constexpr uint32_t CP_UTF16BE_TEXT = 1201;

class istream {
 public:
  // The bytes stay the caller's and must outlive the stream. A byte-order mark chooses UTF-8,
  // UTF-16 little- or big-endian; text whose first byte is 0 and second is not reads as
  // big-endian UTF-16; anything else is narrow text in the ANSI code page until a META picks
  // one (code page 0). With keep_source every unit read is also kept (the debug view of the source).
  istream(tool::bytes data, const tool::string& url, bool keep_source = false);
  ~istream();
  istream(const istream&) = delete;
  istream& operator=(const istream&) = delete;

  // The next UTF-16 unit; 0 at the end of all input, and for a decoded 0 (a zero byte or unit)
  // even when bytes remain. Characters above U+FFFF come as surrogate pairs; CR LF comes as LF.
  char16_t get_char() {
    // Most characters are ASCII standing for themselves: no decoder call for them.
    if (npending_ == 0 && cur_.pos < cur_.data.length) {
      uint8_t b = cur_.data.start[cur_.pos];
      if (b < 0x80 && b != '\r' && b != '\n' && (cur_.plain_ascii[b >> 6] >> (b & 63) & 1)) {
        ++cur_.pos;
        if (keep_source_) kept_.push(char16_t(b));
        return char16_t(b);
      }
    }
    return get_decoded_char();
  }

  // The code page a charset name registers, with its decoder. Only the first choice counts: once
  // the stream has a code page this does nothing. A name of no number ("system", unknown names)
  // selects ANSI decoding and leaves the code page unset.
  void set_code_page(tool::chars charset);

  // Makes the bytes (copied) the current source; the current one resumes where it was when they
  // are used up. An include of the document itself, or of a source waiting for an include to
  // end, shows an error paragraph instead. A byte-order mark of the bytes chooses their decoding, otherwise the
  // including source's goes on.
  void push_include(tool::chars document_url, tool::chars include_url, tool::bytes data);

  // Back to the first byte of the first source, nothing pending, line 1, the byte-order mark
  // detected again.
  void rewind();

  const tool::string& url() const { return cur_.url; }
  int32_t line() const { return cur_.line; }
  uint32_t code_page() const { return cur_.code_page; }
  // The current source's bytes and the part of them not yet decoded.
  tool::bytes source_data() const { return cur_.data; }
  tool::bytes rest() const { return cur_.data.sub(cur_.pos); }
  int include_depth() const;
  // What keep_source recorded.
  tool::wchars kept() const { return kept_(); }

 private:
  // Answers the next code point of the current source and moves past it; 0 at its end.
  using decoder = uint32_t (*)(istream& in);

  struct source {
    tool::bytes data;
    size_t pos = 0;
    uint32_t code_page = 0;
    decoder decode = nullptr;
    // The bytes below 0x80 that stand for themselves whatever follows, and for a single-byte
    // page what every byte stands for.
    uint64_t plain_ascii[2] = {};
    tool::array<char16_t> single_byte;
    tool::string url;
    int32_t line = 1;
    tool::array<uint8_t> owned;  // an included source's bytes
    std::unique_ptr<source> below;
  };

  source cur_;
  std::unique_ptr<source> saved_;  // the sources suspended by includes, innermost first
  // Units decoded ahead and not yet delivered, first in first out: the low half of a pair, or
  // what followed a CR.
  char16_t pending_[2] = {};
  int npending_ = 0;
  bool keep_source_;
  tool::array<char16_t> kept_;

  char16_t get_decoded_char();
  char16_t next_unit();
  char16_t raw_unit();
  void push_front(char16_t c);
  void pop_source();
  bool detect_byte_order_mark();
  void choose_decoder(uint32_t code_page);

  static uint32_t decode_utf8(istream& in);
  static uint32_t decode_utf16le(istream& in);
  static uint32_t decode_utf16be(istream& in);
  static uint32_t decode_single_byte(istream& in);
  static uint32_t decode_multi_byte(istream& in);
};

}  // namespace html
