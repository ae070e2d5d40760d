// Decoding one animated GIF (480 x 270, 12 frames of 256 colours, LZW data written by giflib's
// encoder) into BGRA frames: the engine's own decoder against giflib's DGifSlurp followed by the
// same colour-table lookup into 32-bit pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <gif_lib.h>

#include "graphics/image/gif_reader.h"

namespace {

constexpr int k_width = 480, k_height = 270, k_frames = 12;

// giflib takes a count smaller than n as a failed write, so the whole block is stored and n
// returned. UserData is the vector given to EGifOpen.
int write_to(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// Smooth colour fields with some noise, moving from frame to frame, so the LZW strings have the
// lengths of real images rather than of flat fills or of pure noise.
std::vector<uint8_t> make_animation() {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write_to, &error);
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  // Every index gets a different colour: 40, for example, is red 40, green 280 & 255 = 24 and blue
  // 215.
  for (int i = 0; i < 256; ++i)
    map->Colors[i] = GifColorType{GifByteType(i), GifByteType((i * 7) & 255), GifByteType(255 - i)};
  // Selects GIF89a, the version that has the extension blocks written before each frame.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, k_width, k_height, 8, 0, map);
  // The fixed seed gives the same noise in every run.
  std::mt19937 rng(7);
  std::vector<GifPixelType> row(k_width);
  for (int f = 0; f < k_frames; ++f) {
    const unsigned char gce[4] = {0x04, 5, 0, 0};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    EGifPutImageDesc(gif, 0, 0, k_width, k_height, false, nullptr);
    for (int y = 0; y < k_height; ++y) {
      for (int x = 0; x < k_width; ++x) {
        // The waves stay within 128 ± 110, so with noise of 0 to 4 the index lies between 18 and
        // 242 and the mask never wraps it.
        double v = 128 + 60 * std::sin((x + f * 9) / 23.0) + 50 * std::cos((y - f * 5) / 17.0);
        row[size_t(x)] = GifPixelType((int(v) + int(rng() % 5)) & 255);
      }
      EGifPutLine(gif, row.data(), k_width);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

const std::vector<uint8_t>& animation() {
  // Encoded once, at the first call and before the timed loops; both decoders then read the same
  // bytes.
  static const std::vector<uint8_t> data = make_animation();
  return data;
}

struct reader {
  const std::vector<uint8_t>* data;
  size_t at = 0;
};

int read_from(GifFileType* gif, GifByteType* out, int n) {
  auto* r = static_cast<reader*>(gif->UserData);
  // at never passes the size, so the subtraction cannot wrap. Near the end fewer than n bytes are
  // handed out, and at the end 0.
  size_t count = std::min(size_t(n), r->data->size() - r->at);
  std::memcpy(out, r->data->data() + r->at, count);
  r->at += count;
  return int(count);
}

void BM_gif_halvir(benchmark::State& state) {
  const std::vector<uint8_t>& data = animation();
  for (auto _ : state) {
    tool::handle<gool::animated_image> anim;
    bool ok = gool::decode_gif(data.data(), data.size(), anim);
    if (!ok || anim->frames.length() != k_frames) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(anim.ptr());
  }
  // Throughput is counted in bytes of compressed input, not of decoded pixels, in both benchmarks.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_gif_halvir)->Unit(benchmark::kMillisecond);

void BM_gif_giflib(benchmark::State& state) {
  const std::vector<uint8_t>& data = animation();
  for (auto _ : state) {
    // A new reader for each iteration, so that decoding starts at the first byte again.
    reader r{&data};
    int error = 0;
    GifFileType* gif = DGifOpen(&r, read_from, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount != k_frames) state.SkipWithError("decode failed");
    std::vector<std::vector<uint32_t>> frames;
    for (int i = 0; gif && i < gif->ImageCount; ++i) {
      const SavedImage& img = gif->SavedImages[i];
      // A frame's own colour table goes before the global one. The frames made above have none, so
      // they use the global table.
      const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
      // With 256 entries, those beyond the map's colours left at 0, any one-byte index stays
      // inside the table.
      uint32_t colour[256] = {};
      // Pixels are opaque 0xAARRGGBB values, stored as B, G, R, A on a little-endian machine:
      // index 40 becomes 0xFF2818D7.
      for (int c = 0; c < map->ColorCount; ++c)
        colour[c] = 0xFF000000u | uint32_t(map->Colors[c].Red) << 16 | uint32_t(map->Colors[c].Green) << 8 |
                    map->Colors[c].Blue;
      std::vector<uint32_t> px(size_t(img.ImageDesc.Width) * size_t(img.ImageDesc.Height));
      for (size_t p = 0; p < px.size(); ++p) px[p] = colour[img.RasterBits[p]];
      frames.push_back(std::move(px));
    }
    benchmark::DoNotOptimize(frames.data());
    // Frees the rasters that DGifSlurp allocated; the frames hold their own pixels. This cleanup
    // is inside the timed loop.
    DGifCloseFile(gif, &error);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_gif_giflib)->Unit(benchmark::kMillisecond);

}  // namespace
