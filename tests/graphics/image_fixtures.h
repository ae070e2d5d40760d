// Inputs of the image decoding and encoding tests: committed fixture files, GIF and animated PNG
// files built in memory (GIF with uncompressed LZW codes, so any index layout can be written), and
// ImageMagick as an independent decoder.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "base/array.h"
#include "graphics/image/apng_stream.h"
#include "graphics/image/bitmap.h"
#include "graphics/image/png_writer.h"
#include "support/temp_dir.h"

namespace image_test {

using byte_vector = std::vector<uint8_t>;

inline std::string fixture_path(const std::string& name) {
  const char* dir = std::getenv("HALVIR_TEST_DATA");
  return std::string(dir ? dir : "tests/data") + "/images/" + name;
}

inline byte_vector read_fixture(const std::string& name) {
  std::ifstream in(fixture_path(name), std::ios::binary);
  return byte_vector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline tool::bytes as_bytes(const byte_vector& v) { return tool::bytes(v.data(), v.size()); }

inline void put16(byte_vector& out, unsigned v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

// Image data (minimum code size, sub-blocks, terminator) coding every index as a literal; the
// clear code comes often enough that the code size never grows.
inline byte_vector gif_lzw(const std::vector<uint8_t>& indices, int min_size, size_t block = 255) {
  const int clear = 1 << min_size, code_size = min_size + 1, per_clear = clear - 2 > 0 ? clear - 2 : 1;
  std::vector<uint8_t> bits;
  uint32_t acc = 0;
  int n = 0;
  auto emit = [&](int code) {
    acc |= uint32_t(code) << n;
    n += code_size;
    while (n >= 8) {
      bits.push_back(uint8_t(acc));
      acc >>= 8;
      n -= 8;
    }
  };
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i % size_t(per_clear) == 0) emit(clear);
    emit(indices[i]);
  }
  emit(clear + 1);
  if (n > 0) bits.push_back(uint8_t(acc));
  byte_vector out{uint8_t(min_size)};
  for (size_t at = 0; at < bits.size(); at += block) {
    size_t len = std::min(block, bits.size() - at);
    out.push_back(uint8_t(len));
    out.insert(out.end(), bits.begin() + long(at), bits.begin() + long(at + len));
  }
  out.push_back(0);
  return out;
}

struct gif_frame {
  gif_frame(int l, int t, int w, int h, std::vector<uint8_t> idx, int delay_cs = -1, int transparent_index = -1)
      : left(l),
        top(t),
        width(w),
        height(h),
        indices(std::move(idx)),
        delay(delay_cs),
        transparent(transparent_index) {}
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> indices;
  int delay = -1;  // no graphic control extension when negative
  int transparent = -1;
  int disposal = 0;
  bool interlaced = false;
  std::vector<uint8_t> local_table;  // RGB triples; none when empty
  int min_size = 8;
  size_t block = 255;
};

// A GIF89a file; `global_table` of RGB triples (none when empty; its size a power of two).
inline byte_vector make_gif(int width, int height, const std::vector<uint8_t>& global_table,
                            const std::vector<gif_frame>& frames, int loop_count = -1, bool trailer = true) {
  byte_vector out{'G', 'I', 'F', '8', '9', 'a'};
  put16(out, unsigned(width));
  put16(out, unsigned(height));
  auto table_bits = [](size_t entries) {
    int b = 0;
    while ((2u << b) < entries) ++b;
    return b;
  };
  out.push_back(global_table.empty() ? 0 : uint8_t(0x80 | table_bits(global_table.size() / 3)));
  out.push_back(0);
  out.push_back(0);
  out.insert(out.end(), global_table.begin(), global_table.end());
  if (loop_count >= 0) {
    const char* app = "NETSCAPE2.0";
    out.insert(out.end(), {0x21, 0xFF, 11});
    out.insert(out.end(), app, app + 11);
    out.insert(out.end(), {3, 1, uint8_t(loop_count), uint8_t(loop_count >> 8), 0});
  }
  for (const gif_frame& f : frames) {
    if (f.delay >= 0 || f.transparent >= 0) {
      out.insert(out.end(), {0x21, 0xF9, 4, uint8_t((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0))});
      put16(out, unsigned(f.delay < 0 ? 0 : f.delay));
      out.push_back(uint8_t(f.transparent < 0 ? 0 : f.transparent));
      out.push_back(0);
    }
    out.push_back(0x2C);
    put16(out, unsigned(f.left));
    put16(out, unsigned(f.top));
    put16(out, unsigned(f.width));
    put16(out, unsigned(f.height));
    uint8_t packed = f.interlaced ? 0x40 : 0;
    if (!f.local_table.empty()) packed |= uint8_t(0x80 | table_bits(f.local_table.size() / 3));
    out.push_back(packed);
    out.insert(out.end(), f.local_table.begin(), f.local_table.end());
    byte_vector data = gif_lzw(f.indices, f.min_size, f.block);
    out.insert(out.end(), data.begin(), data.end());
  }
  if (trailer) out.push_back(0x3B);
  return out;
}

// A premultiplied bitmap filled with one straight colour.
inline tool::handle<gool::bitmap> solid(int w, int h, gool::argb straight) {
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::size(w, h), true, true);
  b->fill(straight);
  return b;
}

// The chunks of a PNG file after the signature, as (type, data) pairs.
inline std::vector<std::pair<std::string, byte_vector>> png_chunks(const tool::array<uint8_t>& png) {
  std::vector<std::pair<std::string, byte_vector>> chunks;
  for (int at = 8; at + 12 <= png.length();) {
    const uint8_t* p = png.head() + at;
    uint32_t n = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    chunks.push_back({std::string(reinterpret_cast<const char*>(p + 4), 4), byte_vector(p + 8, p + 8 + n)});
    at += int(n) + 12;
  }
  return chunks;
}

inline void put_be32(byte_vector& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

inline void put_chunk(byte_vector& out, const char* type, const byte_vector& data) {
  put_be32(out, uint32_t(data.size()));
  size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, gool::png_crc(out.data() + at, data.size() + 4));
}

struct apng_frame_def {
  tool::handle<gool::bitmap> bmp;
  uint32_t x = 0, y = 0;
  uint16_t delay_num = 0, delay_den = 0;
  uint8_t dispose_op = 0, blend_op = 0;
  bool zero_size = false;  // an fcTL of width and height 0
};

// An animated PNG of width x height (the frames encoded as RGBA). With `default_in_animation`
// false the first frame's image is the default image only and the rest are the animation.
inline byte_vector make_apng(uint32_t width, uint32_t height, const std::vector<apng_frame_def>& frames,
                             uint32_t num_plays = 0, bool default_in_animation = true, int num_frames = -1) {
  byte_vector out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  uint32_t seq = 0;
  bool first = true;
  for (const apng_frame_def& f : frames) {
    tool::array<uint8_t> png;
    gool::encode_png(f.bmp->view(), true, png);
    auto chunks = png_chunks(png);
    if (first) {
      byte_vector ihdr = chunks[0].second;
      for (int i = 0; i < 4; ++i) ihdr[size_t(i)] = uint8_t(width >> (24 - 8 * i));
      for (int i = 0; i < 4; ++i) ihdr[size_t(4 + i)] = uint8_t(height >> (24 - 8 * i));
      put_chunk(out, "IHDR", ihdr);
      byte_vector actl;
      put_be32(actl, num_frames >= 0 ? uint32_t(num_frames)
                                     : uint32_t(frames.size() - (default_in_animation ? 0 : 1)));
      put_be32(actl, num_plays);
      put_chunk(out, "acTL", actl);
    }
    if (!first || default_in_animation) {
      byte_vector fctl;
      put_be32(fctl, seq++);
      put_be32(fctl, f.zero_size ? 0 : uint32_t(f.bmp->width()));
      put_be32(fctl, f.zero_size ? 0 : uint32_t(f.bmp->height()));
      put_be32(fctl, f.x);
      put_be32(fctl, f.y);
      fctl.insert(fctl.end(), {uint8_t(f.delay_num >> 8), uint8_t(f.delay_num), uint8_t(f.delay_den >> 8),
                               uint8_t(f.delay_den), f.dispose_op, f.blend_op});
      put_chunk(out, "fcTL", fctl);
    }
    for (auto& [type, data] : chunks) {
      if (type != "IDAT") continue;
      if (first) {
        put_chunk(out, "IDAT", data);
      } else {
        byte_vector fdat;
        put_be32(fdat, seq++);
        fdat.insert(fdat.end(), data.begin(), data.end());
        put_chunk(out, "fdAT", fdat);
      }
    }
    first = false;
  }
  put_chunk(out, "IEND", {});
  return out;
}

// The path of ImageMagick's convert, or empty when it is not installed.
inline std::string find_convert() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/usr/local/bin";
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(at, end - at) + "/convert";
    if (std::ifstream(candidate).good()) return candidate;
    at = end + 1;
  }
  return std::string();
}

// What ImageMagick reads from the bytes, as straight RGBA rows from the top; empty when convert is
// missing or fails.
inline std::vector<uint8_t> imagemagick_rgba(const std::string& convert, tool::bytes encoded,
                                             const char* extension) {
  test_support::temp_dir dir;
  std::string in = dir / (std::string("image.") + extension), out = dir / "pixels.rgba";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(encoded.start), long(encoded.length));
  std::string command = convert + " " + in + " -depth 8 rgba:" + out + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream file(out, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace image_test
