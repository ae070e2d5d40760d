/*
 * Turns bytes into base64 text and back. The encoder packs three bytes into a 24-bit group and
 * writes it as four characters. Both decoders shift six-bit values into an accumulator and take
 * whole bytes off it, but the strict one refuses stray characters where the other skips them.
 */
#include "base/base64.h"

namespace tool {

namespace {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters to their six-bit values; 0xFF for everything outside the alphabet.
struct reverse_table {
  uint8_t value[256];
  reverse_table() {
    for (uint8_t& v : value) v = 0xFF;
    for (int i = 0; i < 64; ++i) value[uint8_t(alphabet[i])] = uint8_t(i);
  }
};

}  // namespace

void base64_encode(bytes data, stream_o<char>& out) {
  // A multiple of four, so column, which grows by whole quads, meets it exactly.
  constexpr size_t line_length = 80;
  size_t column = 0;
  char quad[4];
  auto emit = [&](size_t n) {
    if (column == line_length) {  // only between characters: no line feed after the last line
      out.put('\n');
      column = 0;
    }
    out.write(quad, n);
    column += n;
  };
  size_t i = 0;
  for (; i + 3 <= data.length; i += 3) {
    uint32_t v = uint32_t(data.start[i]) << 16 | uint32_t(data.start[i + 1]) << 8 | data.start[i + 2];
    quad[0] = alphabet[v >> 18];
    quad[1] = alphabet[v >> 12 & 63];
    quad[2] = alphabet[v >> 6 & 63];
    quad[3] = alphabet[v & 63];
    emit(4);
  }
  size_t rest = data.length - i;
  if (rest == 0) return;
  // Absent bytes count as zero bits. A single 0x4D gives 0x4D0000, so indexes 19 and 16, and the
  // text TQ==.
  uint32_t v = uint32_t(data.start[i]) << 16 | (rest == 2 ? uint32_t(data.start[i + 1]) << 8 : 0);
  quad[0] = alphabet[v >> 18];
  quad[1] = alphabet[v >> 12 & 63];
  quad[2] = rest == 2 ? alphabet[v >> 6 & 63] : '=';
  quad[3] = '=';
  emit(4);
}

bool base64_decode_strict(chars text, stream_o<uint8_t>& out) {
  static const reverse_table table;
  uint32_t bits = 0;
  int count = 0;
  size_t i = 0;
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  for (; i < text.length && text[i] != '='; ++i) {
    char c = text[i];
    if (is_space(c)) continue;
    // The cast keeps characters above 127 from becoming negative indexes where char is signed.
    uint8_t v = table.value[uint8_t(c)];
    // Groups decoded before the bad character have already gone to out.
    if (v == 0xFF) return false;
    bits = (bits << 6) | v;
    if (++count == 4) {
      out.put(uint8_t(bits >> 16));
      out.put(uint8_t(bits >> 8));
      out.put(uint8_t(bits));
      bits = 0;
      count = 0;
    }
  }
  // The amount of padding is not checked: TQ= and TQ== decode alike.
  for (; i < text.length; ++i)
    if (text[i] != '=' && !is_space(text[i])) return false;
  // A lone character carries six bits, too few for a byte.
  if (count == 1) return false;
  // Two characters hold 12 bits, a byte and 4 spare; three hold 18, two bytes and 2 spare. Spare
  // bits are dropped unchecked.
  if (count == 2) out.put(uint8_t(bits >> 4));
  if (count == 3) {
    out.put(uint8_t(bits >> 10));
    out.put(uint8_t(bits >> 2));
  }
  return true;
}

bool base64_decode(chars text, stream_o<uint8_t>& out) {
  static const reverse_table table;
  uint32_t bits = 0;
  int held = 0;
  for (char c : text) {
    uint8_t v = table.value[uint8_t(c)];
    if (v == 0xFF) continue;
    // At most 12 bits are still needed here, so the mask only sheds spent ones. Over four
    // characters held goes 6, 4, 2, 0, and each of the last three yields a byte.
    bits = (bits << 6 | v) & 0xFFFFFF;
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.put(uint8_t(bits >> held));
    }
  }
  return true;
}

}  // namespace tool
