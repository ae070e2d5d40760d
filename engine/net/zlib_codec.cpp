#include "net/zlib_codec.h"
#include <zlib.h>
#include <algorithm>
#include "net/response_limit.h"

using html::max_response_size;

namespace tool {

namespace {
constexpr int zlib_bits = 15;
constexpr int gzip_bits = 31;
constexpr unsigned out_piece = 1024;

// zlib takes 32-bit counts: longer input is refused rather than silently cut.
bool fits(bytes in) { return in.length <= size_t(UINT32_MAX); }
}  // namespace

bool gunzip_buffer(bytes in, array<uint8_t>& out) {
  out.clear();
  if (in.length == 0) return true;
  if (!fits(in)) return false;
  z_stream zs{};
  if (inflateInit2(&zs, gzip_bits) != Z_OK) return false;
  const size_t limit = max_response_size();
  zs.next_in = const_cast<Bytef*>(in.start);
  zs.avail_in = uInt(in.length);
  // The output starts as large as the input; each time it is full it grows by half the input or
  // half itself, whichever is more, so that well-compressed bodies are not copied over and over.
  size_t step = std::max<size_t>(in.length / 2, out_piece);
  size_t cap = std::min(std::max<size_t>(in.length, out_piece), limit);
  int rc = Z_OK;
  bool over = false;
  size_t produced = 0;
  if (!out.size(int(std::min<size_t>(cap, INT32_MAX)))) {
    inflateEnd(&zs);
    return false;
  }
  for (;;) {
    if (produced == size_t(out.length())) {
      if (size_t(out.length()) >= limit || size_t(out.length()) >= size_t(INT32_MAX)) {
        over = true;
        break;
      }
      size_t grown =
          std::min({size_t(out.length()) + std::max(step, size_t(out.length()) / 2), limit, size_t(INT32_MAX)});
      if (!out.size(int(grown))) {
        over = true;
        break;
      }
    }
    zs.next_out = out.head() + produced;
    zs.avail_out = uInt(size_t(out.length()) - produced);
    rc = inflate(&zs, Z_SYNC_FLUSH);
    produced = size_t(out.length()) - zs.avail_out;
    if (rc != Z_OK) break;
  }
  inflateEnd(&zs);
  out.size(int(produced));
  // Only a stream that reached its end is a success: damaged, cut or foreign input is a failure,
  // not an empty answer.
  return !over && rc == Z_STREAM_END;
}

bool zlib_transform(bool compress, bytes in, array<uint8_t>& out, bool zlib_framing) {
  out.clear();
  if (!fits(in)) return false;
  z_stream zs{};
  int bits = zlib_framing ? zlib_bits : gzip_bits;
  int rc = compress ? deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY)
                    : inflateInit2(&zs, bits);
  if (rc != Z_OK) return false;
  const size_t limit = max_response_size();
  zs.next_in = const_cast<Bytef*>(in.start);
  zs.avail_in = uInt(in.length);
  uint8_t piece[out_piece];
  bool over = false;
  // Deflate is told to finish once it has all the input; inflate runs until its stream ends. A call
  // that can make no progress (cut input) ends the loop as a failure.
  for (;;) {
    zs.next_out = piece;
    zs.avail_out = out_piece;
    uInt before_in = zs.avail_in;
    int flush = compress && zs.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH;
    rc = compress ? deflate(&zs, flush) : inflate(&zs, flush);
    size_t got = out_piece - zs.avail_out;
    if (got && (size_t(out.length()) + got > limit || !out.push(piece, int(got)))) {
      over = true;
      break;
    }
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && got == 0 && before_in == zs.avail_in) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
  }
  if (compress)
    deflateEnd(&zs);
  else
    inflateEnd(&zs);
  return !over && rc == Z_STREAM_END;
}

}  // namespace tool
