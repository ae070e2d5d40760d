// StackBlur and source-over blending of a 1920 x 1080 bitmap, against straightforward reference
// implementations written here: a direct triangular-kernel convolution and a per-byte blend loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "graphics/image/bitmap.h"
#include "graphics/image/pixels.h"

namespace {

constexpr int k_width = 1920;
constexpr int k_height = 1080;

tool::handle<gool::bitmap> noise_bitmap(uint32_t seed) {
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::size(k_width, k_height), true, true);
  // The same seed gives both sides of a comparison the same input: 1 for the blurs, 2 and 3 for
  // the blends.
  std::mt19937 rng(seed);
  gool::pixel_view v = b->view();
  for (size_t i = 0; i < v.count(); ++i) {
    uint8_t a = uint8_t(rng());
    v.pixels[i] = gool::argb_premultiply(gool::argb(uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), a));
  }
  return b;
}

// Reference blur: for each output pixel, the weighted sum of its 2r + 1 neighbours (ends repeated),
// weights 1 .. r + 1 .. 1, divided by (r + 1)^2; a horizontal then a vertical pass.
void reference_blur(std::vector<uint8_t>& px, int w, int h, int r) {
  // The first pass writes here, as its neighbours still need the unblurred values in px; the
  // second reads from here and leaves the result in px.
  std::vector<uint8_t> tmp(px.size());
  // The sum of the weights: for r = 2 they are 1, 2, 3, 2, 1, which gives 9.
  const uint32_t div = uint32_t(r + 1) * uint32_t(r + 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        uint32_t sum = 0;
        for (int k = -r; k <= r; ++k) {
          // At x = 0 with r = 2 the columns read are 0, 0, 0, 1, 2, so the edge pixel carries 6 of
          // the 9 parts.
          int xx = std::clamp(x + k, 0, w - 1);
          // The largest sum at r = 30 is 255 * 961 = 245,055, well within 32 bits.
          sum += px[(size_t(y) * w + xx) * 4 + c] * uint32_t(r + 1 - std::abs(k));
        }
        tmp[(size_t(y) * w + x) * 4 + c] = uint8_t(sum / div);
      }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        uint32_t sum = 0;
        for (int k = -r; k <= r; ++k) {
          int yy = std::clamp(y + k, 0, h - 1);
          sum += tmp[(size_t(yy) * w + x) * 4 + c] * uint32_t(r + 1 - std::abs(k));
        }
        px[(size_t(y) * w + x) * 4 + c] = uint8_t(sum / div);
      }
}

void reference_blend(std::vector<uint8_t>& dst, const std::vector<uint8_t>& src) {
  for (size_t i = 0; i < dst.size(); i += 4) {
    // The fourth byte of a pixel is its alpha. src must be at least as long as dst, whose length
    // must be a multiple of 4.
    uint32_t inv = 255 - src[i + 3];
    // The source is added unscaled, as premultiplied colour requires. With source 100, alpha 128
    // and destination 200: 200 * 127 / 255 = 99, and the result is 199.
    for (int c = 0; c < 3; ++c) dst[i + c] = uint8_t(std::min(255u, src[i + c] + dst[i + c] * inv / 255));
    // The uncovered part shrinks by the source's: alpha 100 under alpha 128 gives 255 - 155 * 127
    // / 255 = 178, and an opaque destination stays at 255.
    dst[i + 3] = uint8_t(255 - (255 - dst[i + 3]) * inv / 255);
  }
}

std::vector<uint8_t> bytes_of(gool::bitmap* b) {
  gool::pixel_view v = b->view();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(v.pixels);
  // A copy, so the reference loops never write to the bitmap.
  return std::vector<uint8_t>(p, p + v.count() * 4);
}

void BM_StackBlur(benchmark::State& state) {
  int r = int(state.range(0));
  auto src = noise_bitmap(1);
  for (auto _ : state) {
    // The blur works in place, so each iteration gets a fresh copy of the noise, made while the
    // clock is stopped.
    state.PauseTiming();
    tool::handle<gool::bitmap> b = new gool::bitmap(*src);
    state.ResumeTiming();
    gool::stack_blur(b, r, r);
    benchmark::DoNotOptimize(b->view().pixels);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * k_width * k_height);
}
BENCHMARK(BM_StackBlur)->Arg(2)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_ReferenceBlur(benchmark::State& state) {
  int r = int(state.range(0));
  auto src = noise_bitmap(1);
  std::vector<uint8_t> original = bytes_of(src);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<uint8_t> px = original;
    state.ResumeTiming();
    reference_blur(px, k_width, k_height, r);
    benchmark::DoNotOptimize(px.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * k_width * k_height);
}
BENCHMARK(BM_ReferenceBlur)->Arg(2)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_BlendPixels(benchmark::State& state) {
  auto dst = noise_bitmap(2);
  auto src = noise_bitmap(3);
  // dst is not restored between iterations, so each blend goes over the result of the last; the
  // reference loop does the same.
  for (auto _ : state) {
    gool::blend_pixels(dst, gool::point(0, 0), src, gool::rect(0, 0, k_width, k_height));
    benchmark::DoNotOptimize(dst->view().pixels);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * k_width * k_height);
}
BENCHMARK(BM_BlendPixels)->Unit(benchmark::kMillisecond);

void BM_ReferenceBlend(benchmark::State& state) {
  auto d = noise_bitmap(2);
  auto s = noise_bitmap(3);
  std::vector<uint8_t> dst = bytes_of(d), src = bytes_of(s);
  for (auto _ : state) {
    reference_blend(dst, src);
    benchmark::DoNotOptimize(dst.data());
  }
  // Items are pixels, so the rates of all four benchmarks can be compared directly.
  state.SetItemsProcessed(int64_t(state.iterations()) * k_width * k_height);
}
BENCHMARK(BM_ReferenceBlend)->Unit(benchmark::kMillisecond);

}  // namespace
