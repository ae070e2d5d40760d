#include "dom/markup/istream.h"
#include <cstring>
#include "base/charset.h"
#include "base/utf.h"
#include "sys/nls/codepage.h"

namespace html {

namespace {

// What a decoder answers for bytes that stand for nothing.
constexpr uint32_t no_unit = 0xFFFFFFFF;

bool is_high_surrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Bytes below 0x80 that convert alone to themselves and back. In the code pages that have them
// (all but EBCDIC, UTF-7 and the ISO-2022 escapes) such a byte never starts a longer sequence,
// so it decodes without a conversion call. Built once per thread and code page in a row.
void plain_ascii_of(uint32_t code_page, uint64_t (&mask)[2]) {
  thread_local uint32_t last_code_page = 0;
  thread_local uint64_t last_mask[2] = {};
  thread_local bool known = false;
  if (!known || last_code_page != code_page) {
    last_mask[0] = last_mask[1] = 0;
    for (unsigned b = 1; b < 0x80; ++b) {
      char in = char(b), back[8];
      char16_t w[4];
      if (MultiByteToWideChar(code_page, 0, &in, 1, w, 4) != 1 || w[0] != b) continue;
      if (WideCharToMultiByte(code_page, 0, w, 1, back, sizeof back, nullptr, nullptr) != 1 || back[0] != in)
        continue;
      last_mask[b >> 6] |= uint64_t(1) << (b & 63);
    }
    last_code_page = code_page;
    known = true;
  }
  mask[0] = last_mask[0];
  mask[1] = last_mask[1];
}

}  // namespace

istream::istream(tool::bytes data, const tool::string& url, bool keep_source) : keep_source_(keep_source) {
  cur_.data = data;
  cur_.url = url;
  rewind();
}

istream::~istream() {
  // Unlinked one by one: a deep include chain must not recurse through the destructors.
  while (saved_) saved_ = std::move(saved_->below);
}

void istream::rewind() {
  while (saved_) pop_source();
  cur_.pos = 0;
  cur_.line = 1;
  npending_ = 0;
  if (detect_byte_order_mark()) return;
  // Without a mark, a zero first byte before a non-zero one is the high half of big-endian text.
  if (cur_.data.length >= 2 && cur_.data[0] == 0 && cur_.data[1] != 0)
    choose_decoder(CP_UTF16BE_TEXT);
  else
    choose_decoder(0);
}

bool istream::detect_byte_order_mark() {
  tool::bytes d = cur_.data.sub(cur_.pos);
  if (d.length >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) {
    cur_.pos += 3;
    choose_decoder(CP_UTF8_TEXT);
  } else if (d.length >= 2 && d[0] == 0xFF && d[1] == 0xFE) {
    cur_.pos += 2;
    choose_decoder(CP_UTF16LE_TEXT);
  } else if (d.length >= 2 && d[0] == 0xFE && d[1] == 0xFF) {
    cur_.pos += 2;
    choose_decoder(CP_UTF16BE_TEXT);
  } else {
    return false;
  }
  return true;
}

void istream::choose_decoder(uint32_t code_page) {
  cur_.code_page = code_page;
  cur_.plain_ascii[0] = cur_.plain_ascii[1] = 0;
  switch (code_page) {
    case CP_UTF8_TEXT:
      cur_.decode = decode_utf8;
      cur_.plain_ascii[0] = ~uint64_t(1);
      cur_.plain_ascii[1] = ~uint64_t(0);
      return;
    case CP_UTF16LE_TEXT:
    case 1200:
      cur_.decode = decode_utf16le;
      return;
    case CP_UTF16BE_TEXT:
      cur_.decode = decode_utf16be;
      return;
    default:
      break;
  }
  CPINFO info;
  if (GetCPInfo(code_page, &info) && info.MaxCharSize == 1) {
    // A single-byte page converts each byte alone, so the table holds every answer.
    cur_.single_byte.size(256);
    for (unsigned b = 0; b < 256; ++b) {
      char in = char(b);
      char16_t w;
      cur_.single_byte[int(b)] = MultiByteToWideChar(code_page, 0, &in, 1, &w, 1) == 1 ? w : char16_t(b);
      if (b && b < 0x80 && cur_.single_byte[int(b)] == b) cur_.plain_ascii[b >> 6] |= uint64_t(1) << (b & 63);
    }
    cur_.decode = decode_single_byte;
  } else {
    plain_ascii_of(code_page, cur_.plain_ascii);
    cur_.decode = decode_multi_byte;
  }
}

void istream::set_code_page(tool::chars charset) {
  if (cur_.code_page != 0) return;
  choose_decoder(tool::charset_code_page(charset));
}

void istream::push_include(tool::chars document_url, tool::chars include_url, tool::bytes data) {
  tool::string url(include_url);
  bool cyclic = include_url == document_url;
  for (const source* s = saved_.get(); s && !cyclic; s = s->below.get()) cyclic = s->url == url;
  tool::array<uint8_t> bytes;
  if (cyclic) {
    tool::string error =
        tool::string::format("<p style='color:red'>ERROR: cyclic INCLUDE of url %s</p>", url.c_str());
    bytes = tool::bytes(reinterpret_cast<const uint8_t*>(error.chars()), error.length());
  } else {
    bytes = data;
  }

  auto including = std::make_unique<source>(std::move(cur_));
  including->below = std::move(saved_);
  saved_ = std::move(including);

  cur_ = source();
  cur_.owned = std::move(bytes);
  cur_.data = cur_.owned();
  cur_.url = url;
  cur_.code_page = saved_->code_page;
  cur_.decode = saved_->decode;
  cur_.single_byte.share(saved_->single_byte);
  cur_.plain_ascii[0] = saved_->plain_ascii[0];
  cur_.plain_ascii[1] = saved_->plain_ascii[1];
  detect_byte_order_mark();
}

void istream::pop_source() {
  std::unique_ptr<source> top = std::move(saved_);
  saved_ = std::move(top->below);
  cur_ = std::move(*top);
}

int istream::include_depth() const {
  int n = 0;
  for (const source* s = saved_.get(); s; s = s->below.get()) ++n;
  return n;
}

char16_t istream::get_decoded_char() {
  char16_t c = next_unit();
  if (c && keep_source_) kept_.push(c);
  return c;
}

char16_t istream::next_unit() {
  char16_t c = raw_unit();
  if (c != '\r') return c;
  // One unit of look-ahead, never more: a run of CRs is read one CR at a time.
  char16_t d = raw_unit();
  if (d == '\n') return '\n';
  push_front(d);  // a 0 too: the end of input must still come after the CR
  return '\r';
}

char16_t istream::raw_unit() {
  if (npending_) {
    char16_t c = pending_[0];
    pending_[0] = pending_[1];
    --npending_;
    return c;
  }
  for (;;) {
    if (cur_.pos < cur_.data.length) {
      uint32_t c = cur_.decode(*this);
      if (c == no_unit) continue;
      if (c > 0xFFFF) {
        pending_[npending_++] = char16_t(0xDC00 | (c & 0x3FF));
        return char16_t(0xD7C0 + (c >> 10));
      }
      if (c == '\n') ++cur_.line;
      if (c == 0) return 0xFFFD;  // 0 is the end of input to the readers: what follows would be lost
      return char16_t(c);
    }
    if (!saved_) return 0;
    pop_source();
  }
}

void istream::push_front(char16_t c) {
  // Only a unit decoded with nothing pending comes back here, so at most its low half is behind it.
  pending_[1] = pending_[0];
  pending_[0] = c;
  ++npending_;
}

uint32_t istream::decode_utf8(istream& in) {
  source& s = in.cur_;
  tool::chars rest(reinterpret_cast<const char*>(s.data.start) + s.pos, s.data.length - s.pos);
  size_t before = rest.length;
  uint32_t c = tool::u8::getc(rest);
  s.pos += before - rest.length;
  return c;
}

namespace {

template <bool big_endian>
uint32_t decode_utf16(tool::bytes data, size_t& pos) {
  auto unit_at = [&](size_t at) -> uint32_t {
    return big_endian ? uint32_t(data[at]) << 8 | data[at + 1] : uint32_t(data[at + 1]) << 8 | data[at];
  };
  if (data.length - pos < 2) {  // an odd last byte
    pos = data.length;
    return no_unit;
  }
  uint32_t u = unit_at(pos);
  pos += 2;
  if (!is_high_surrogate(u)) return u;
  if (data.length - pos < 2) {  // a high half with nothing after it
    pos = data.length;
    return no_unit;
  }
  uint32_t v = unit_at(pos);
  if (!is_low_surrogate(v)) return u;
  pos += 2;
  return 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
}

}  // namespace

uint32_t istream::decode_utf16le(istream& in) { return decode_utf16<false>(in.cur_.data, in.cur_.pos); }

uint32_t istream::decode_utf16be(istream& in) { return decode_utf16<true>(in.cur_.data, in.cur_.pos); }

uint32_t istream::decode_single_byte(istream& in) {
  source& s = in.cur_;
  return s.single_byte[s.data[s.pos++]];
}

uint32_t istream::decode_multi_byte(istream& in) {
  source& s = in.cur_;
  const uint8_t* p = s.data.start + s.pos;
  size_t left = s.data.length - s.pos;
  uint8_t b = p[0];
  if (b < 0x80 && (s.plain_ascii[b >> 6] >> (b & 63) & 1)) {
    ++s.pos;
    return b;
  }
  // The first character of the next six bytes; converting it back tells how many bytes it took.
  int n = left < 6 ? int(left) : 6;
  const char* text = reinterpret_cast<const char*>(p);
  char16_t w[16];
  int got = MultiByteToWideChar(s.code_page, 0, text, n, w, 16);
  if (got <= 0) {
    ++s.pos;
    return b;
  }
  int units = got >= 2 && is_high_surrogate(w[0]) && is_low_surrogate(w[1]) ? 2 : 1;
  char back[16];
  int used = WideCharToMultiByte(s.code_page, 0, w, units, back, sizeof back, nullptr, nullptr);
  // A replacement character that is not in the bytes as such marks bytes that did not convert:
  // its own length would swallow the characters after them.
  if (used <= 0 || (w[0] == 0xFFFD && (used > n || std::memcmp(back, text, size_t(used)) != 0))) {
    ++s.pos;
    return b;
  }
  s.pos += size_t(used) < left ? size_t(used) : left;
  return units == 2 ? 0x10000 + ((uint32_t(w[0]) - 0xD800) << 10) + (w[1] - 0xDC00) : w[0];
}

}  // namespace html
