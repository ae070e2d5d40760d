/*
 * Decodes a GIF held in memory into an animated_image. One cursor is passed by reference through
 * all the helpers, so each block must leave it at the start of the next one. decode_gif reads the
 * header and the screen's colour table, then loops over blocks: a graphic control extension fills
 * a state that the next image uses up, and an image goes through decode_gif_image, which gets
 * colour indices from the LZW decoder and maps them to 32-bit pixels. gif_reader::read unwraps an
 * animation of one frame into its bitmap.
 */
#include "graphics/image/gif_reader.h"

#include <cstring>
#include <memory>
#include <vector>
#include "graphics/image/image_limits.h"

namespace gool {

namespace {

// The unread bytes run from `at` up to `end`; readers check left() before they take any.
struct cursor {
  const uint8_t* at;
  const uint8_t* end;
  size_t left() const { return size_t(end - at); }
};

struct screen {
  int32_t width = 0, height = 0;
  int32_t table_size = 0;
  uint8_t table[256][3] = {};
};

// -1 stands for a value the file has not given. reset() leaves the position alone, because
// decode_gif_image sets it anew for each image it places.
struct graphic_control {
  int32_t transparent = -1, delay = -1, user_input = -1, disposal = 0, left = 0, top = 0;
  void reset() {
    transparent = delay = user_input = -1;
    disposal = 0;
  }
};

// Expects n of at most 256. Entries past n are zeroed, so the table is defined for any byte used
// as an index. When the data is too short, neither the cursor nor the table changes.
bool read_color_table(cursor& c, int32_t n, uint8_t (&table)[256][3]) {
  if (c.left() < size_t(n) * 3) return false;
  std::memcpy(table, c.at, size_t(n) * 3);
  c.at += size_t(n) * 3;
  if (n < 256) std::memset(table[n], 0, size_t(256 - n) * 3);
  return true;
}

// The length byte of the next sub-block and its bytes copied out; -1 when the data ends.
int read_sub_block(cursor& c, uint8_t* buffer, bool& end) {
  // The buffer needs room for 255 bytes, the most a length byte can announce. A zero length sets
  // `end`, after which the caller must not read or skip further sub-blocks of this chain.
  if (!c.left()) return -1;
  int n = *c.at++;
  if (n == 0) {
    end = true;
    return 0;
  }
  if (c.left() < size_t(n)) return -1;
  std::memcpy(buffer, c.at, size_t(n));
  c.at += n;
  return n;
}

// Skips sub-blocks up to and including the terminator; false when the data ends first.
bool skip_sub_blocks(cursor& c) {
  while (c.left()) {
    int n = *c.at++;
    if (n == 0) return true;
    if (c.left() < size_t(n)) {
      // Moving to the end makes the block loop see that nothing is left, rather than take leftover
      // bytes for a block.
      c.at = c.end;
      return false;
    }
    c.at += n;
  }
  return false;
}

// LZW state of one image.
struct lzw {
  cursor& c;
  uint8_t buffer[2 + 255 + 4] = {};  // the last two bytes of the previous sub-block, then the current one
  // Both bit counters are offsets into buffer. The two carried bytes are there from the start,
  // though empty, and the first fill puts bit_pos at 16, just past them.
  int32_t bit_pos = 0, bit_count = 0, byte_count = 2;
  bool end = false, fresh = true;
  int32_t code_size = 0, initial = 0, clear = 0, end_code = 0, limit = 0, next_free = 0;
  int32_t first = 0, prev = 0;
  uint16_t prefix[4096];
  uint16_t suffix[4096];
  uint16_t stack[8192];
  int32_t sp = 0;

  explicit lzw(cursor& cur) : c(cur) {}

  int32_t next_code() {
    // The first code is always a made-up clear code, so the table gets set up even if the data
    // does not begin with one.
    if (fresh) {
      fresh = false;
      return clear;
    }
    // A code may span several short sub-blocks, so fill until it is whole.
    while (bit_pos + code_size > bit_count) {
      if (end) return -1;
      // A code has at most 12 bits, so at most 11 are still unread, and they lie in the last two
      // bytes. With bit_pos 2050 of 2056, the new position is 2050 - 2056 + 16 = 10, the same bit
      // in its new place.
      buffer[0] = buffer[byte_count - 2];
      buffer[1] = buffer[byte_count - 1];
      int n = read_sub_block(c, buffer + 2, end);
      if (n < 0) return -1;
      byte_count = n + 2;
      bit_pos = bit_pos - bit_count + 16;
      bit_count = (n + 2) * 8;
      std::memset(buffer + byte_count, 0, 3);
    }
    const uint8_t* p = buffer + (bit_pos >> 3);
    // Up to 12 bits starting at bit 0-7 of a byte span at most 19 bits, hence three bytes; the
    // zeros put after the data keep old bytes out of this read.
    uint32_t bits = (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) >> (bit_pos & 7);
    bit_pos += code_size;
    return int32_t(bits & ((1u << code_size) - 1));
  }

  void push(int32_t v) {
    if (sp < 8192) stack[sp++] = uint16_t(v);
  }

  // Gives the next colour index, or a negative number at the end code, on damaged data or when the
  // data ends. A code stands for a string of indices: the first is returned and the others stay on
  // the stack, which the caller must empty before calling again.
  int32_t next_index() {
    int32_t code = next_code();
    if (code < 0) return code;
    if (code == clear) {
      if (clear > 4095) return -2;
      for (int32_t i = 0; i < clear; ++i) prefix[i] = 0, suffix[i] = uint16_t(i);
      std::memset(prefix + clear, 0, sizeof(prefix[0]) * size_t(4096 - clear));
      std::memset(suffix + clear, 0, sizeof(suffix[0]) * size_t(4096 - clear));
      code_size = initial + 1;
      limit = 2 * clear;
      next_free = clear + 2;
      sp = 0;
      // Repeated clear codes are swallowed. The code after them stands for itself and adds no
      // table entry, as there is no previous string to extend.
      do code = next_code();
      while (code == clear);
      first = prev = code;
      return code;
    }
    if (code == end_code) {
      if (!end) skip_sub_blocks(c), end = true;
      return -2;
    }
    const int32_t incoming = code;
    // A code not in the table yet means the previous string followed by its own first index. With
    // clear = 4, the codes 1, 6 give 1 and then 1, 1: 6 is the next free entry, so `first` is
    // pushed and the walk starts from code 1.
    if (code >= next_free) {
      push(first);
      code = prev;
    }
    while (code >= clear) {
      if (code > 4095) return -2;
      push(suffix[code]);
      int32_t p = prefix[code];
      // The walk follows prefixes from the last index to the first; this ends it even when damaged
      // entries form a ring.
      if (p == code || sp >= 8192) return p;
      code = p;
    }
    first = suffix[code];
    push(first);
    // The new entry is the previous string plus the first index of this one. Codes widen when the
    // entries reach the limit: with clear = 4, filling entry 7 takes the width from 3 to 4 bits. A
    // full table stays as it is, at 12 bits, until a clear code.
    if (next_free < 4096) {
      prefix[next_free] = uint16_t(prev < 0 ? 0 : prev);
      suffix[next_free] = uint16_t(first);
      if (++next_free >= limit && limit < 4096) {
        ++code_size;
        limit *= 2;
      }
    }
    prev = incoming;
    return stack[--sp];
  }
};

bool decode_gif_lzw(std::vector<uint8_t>& indices, cursor& c, int32_t colours, int32_t width, int32_t height,
                    bool interlaced) {
  indices.resize(size_t(width) * size_t(height));
  if (!c.left()) return false;
  int32_t min_size = *c.at++;
  if (min_size > 11) return false;  // the clear code would not fit the 12-bit table
  auto st = std::make_unique<lzw>(c);
  st->initial = min_size;
  st->code_size = min_size + 1;
  st->clear = 1 << min_size;
  st->end_code = st->clear + 1;
  st->limit = 2 * st->clear;
  st->next_free = st->clear + 2;

  static const int32_t pass_start[] = {0, 4, 2, 1}, pass_step[] = {8, 8, 4, 2};
  int32_t row = 0, pass = 0;
  for (int32_t i = 0; i < height; ++i) {
    if (row < height) {
      uint8_t* out = indices.data() + size_t(row) * size_t(width);
      for (int32_t x = 0; x < width; ++x) {
        int32_t v = st->sp > 0 ? st->stack[--st->sp] : st->next_index();
        // An index outside the colour table fails the whole image.
        if (v < 0 || v >= colours) return false;
        out[x] = uint8_t(v);
      }
    }
    if (!interlaced) {
      ++row;
    } else {
      // Interlaced rows come in four passes; for a height of 10 the order is 0, 8, 4, 2, 6, 1, 3,
      // 5, 7, 9.
      row += pass_step[pass];
      while (row >= height && pass < 3) row = pass_start[++pass];
    }
  }
  // Reading on to the end code lets the decoder skip the remaining sub-blocks, which leaves the
  // cursor at the next block.
  while (st->next_index() >= 0) {
  }
  return true;
}

tool::handle<bitmap> decode_gif_image(cursor& c, const screen& s, graphic_control& gc) {
  if (c.left() < 9) return nullptr;
  const uint8_t* d = c.at;
  int32_t left = d[0] | d[1] << 8, top = d[2] | d[3] << 8, width = d[4] | d[5] << 8, height = d[6] | d[7] << 8;
  uint8_t packed = d[8];
  c.at += 9;
  int32_t colours = packed & 0x80 ? 1 << ((packed & 7) + 1) : s.table_size;
  left = std::min(left, s.width);
  top = std::min(top, s.height);
  gc.left = left;
  gc.top = top;
  if (left + width > s.width) width = s.width - left;
  if (top + height > s.height) height = s.height - top;
  if (width <= 0 || height <= 0) return nullptr;
  if (!image_size_allowed(width, height, "GIF")) return nullptr;
  uint8_t local[256][3];
  const uint8_t(*table)[3] = s.table;
  if (packed & 0x80) {
    if (!read_color_table(c, colours, local)) return nullptr;
    table = local;
  }
  std::vector<uint8_t> indices;
  if (!decode_gif_lzw(indices, c, colours, width, height, (packed & 0x40) != 0)) return nullptr;

  uint32_t colour[256];
  for (int i = 0; i < 256; ++i)
    colour[i] = 0xFF000000u | uint32_t(table[i][0]) << 16 | uint32_t(table[i][1]) << 8 | table[i][2];
  const bool transparent = gc.transparent >= 0;
  // Zero is fully transparent in premultiplied form; the other entries are opaque.
  if (transparent) colour[gc.transparent & 0xFF] = 0;
  tool::handle<bitmap> b = new bitmap(gool::size(width, height), transparent, false);
  tool::array<uint32_t> pixels;
  if (!pixels.size(width * height)) return nullptr;
  uint32_t* p = pixels.target().start;
  for (uint8_t i : indices) *p++ = colour[i];
  b->set_pixels(std::move(pixels), width, height);
  return b;
}

void make_default_table(screen& s) {
  static const uint8_t selector[8] = {0, 7, 1, 2, 4, 3, 5, 6};
  for (int i = 0; i < 256; ++i) {
    uint8_t sel = selector[i % 8];
    // Each run of eight entries shares one brightness, 248 for 0-7, 240 for 8-15 and so on down to
    // 8; the last eight use 4. The selector's bits choose which channels get it.
    uint8_t v = i < 248 ? uint8_t((255 - i) & 0xF8) : 4;
    for (int ch = 0; ch < 3; ++ch) s.table[i][ch] = sel & (1 << ch) ? v : 0;
  }
}

}  // namespace

bool decode_gif(const uint8_t* data, size_t length, tool::handle<animated_image>& out) {
  out = nullptr;
  if (length < 6 || std::memcmp(data, "GIF", 3) != 0 ||
      (std::memcmp(data + 3, "87a", 3) != 0 && std::memcmp(data + 3, "89a", 3) != 0))
    return false;
  if (length < 13) return false;
  cursor c{data + 13, data + length};
  auto s = std::make_unique<screen>();
  s->width = data[6] | data[7] << 8;
  s->height = data[8] | data[9] << 8;
  uint8_t packed = data[10];
  s->table_size = 2 << (packed & 7);
  if (packed & 0x80) {
    if (!read_color_table(c, s->table_size, s->table)) return false;
  } else {
    make_default_table(*s);
  }

  int32_t loop_count = -1, frames = 0;
  graphic_control gc, prev;
  tool::handle<animated_image> anim;
  uint8_t block[256];
  for (;;) {
    // Data that stops between blocks still gives the frames decoded so far.
    if (!c.left()) return frames > 0 ? (out = anim, true) : false;
    uint8_t kind = *c.at++;
    if (kind == 0x21) {
      if (!c.left()) break;
      uint8_t label = *c.at++;
      bool end = false;
      if (label == 0xFF) {
        int n = read_sub_block(c, block, end);
        if (n == 11 && std::memcmp(block, "NETSCAPE2.0", 11) == 0) {
          n = read_sub_block(c, block, end);
          if (n == 3 && block[0] == 1) loop_count = block[1] | block[2] << 8;
        }
        // Once the terminator has been read, another skip would eat into the next block.
        if (!end && n > 0) skip_sub_blocks(c);
      } else if (label == 0x01) {
        gc.reset();
        skip_sub_blocks(c);
      } else if (label == 0xF9) {
        int n = read_sub_block(c, block, end);
        if (n >= 4) {
          // For example, 9 in the first byte means disposal 2 with a transparent index.
          gc.disposal = (block[0] >> 2) & 7;
          gc.user_input = (block[0] >> 1) & 1;
          gc.delay = block[1] | block[2] << 8;
          if (block[0] & 1) gc.transparent = block[3];
        }
        if (!end && n > 0) skip_sub_blocks(c);
      } else if (label == 0xFE) {
        skip_sub_blocks(c);
      } else {
        skip_sub_blocks(c);
        break;
      }
    } else if (kind == 0x2C) {
      if (anim && c.left() >= 9) {
        // Peeks at the size without moving the cursor, so a frame that does not fit is refused
        // before it is decoded.
        int64_t w = c.at[4] | c.at[5] << 8, h = c.at[6] | c.at[7] << 8;
        if (!anim->frame_fits(std::min<int64_t>(w, s->width), std::min<int64_t>(h, s->height), "GIF"))
          return false;
      }
      tool::handle<bitmap> b = decode_gif_image(c, *s, gc);
      if (!b || !b->is_valid()) return false;
      // GIF delays are in hundredths of a second, so 5 becomes 50 ms; zero or no delay becomes 100
      // ms.
      int32_t delay = (gc.delay > 0 ? gc.delay : 10) * 10;
      if (!anim) {
        if (!image_size_allowed(s->width, s->height, "GIF")) return false;
        anim = new animated_image(s->width, s->height, 0);
        anim->add_frame(b, delay, 0, point(gc.left, gc.top), 0);
      } else {
        // A frame is added with the disposal of the one before it, so `prev` has to be saved
        // before gc is reset.
        anim->add_frame(b, delay, prev.disposal, point(gc.left, gc.top), 0);
      }
      prev = gc;
      gc.reset();
      ++frames;
    } else {
      break;
    }
  }
  // Set only now because the loop extension usually precedes the first image, when there is no
  // animation yet.
  if (anim && loop_count >= 0) anim->loop_count = loop_count;
  if (frames == 0) return false;
  out = anim;
  return true;
}

tool::handle<image> gif_reader::read() {
  tool::handle<animated_image> anim;
  if (!decode_gif(at, left, anim)) {
    // Data without the GIF signature gives null with no report.
    if (left >= 6 && std::memcmp(at, "GIF", 3) == 0) image_failure("GIF", url, "damaged or unsupported data");
    return nullptr;
  }
  if (anim->frames.length() == 1) return anim->first_frame_bitmap().ptr();
  return anim.ptr();
}

}  // namespace gool
