// LZF compression and decompression of 10 MB against the system's liblzf.
#include <benchmark/benchmark.h>
#include <lzf.h>

#include <random>
#include <vector>

#include "base/lzf.h"

namespace {

constexpr size_t k_size = 10 * 1024 * 1024;

// Compressible data of the kind resource archives hold: markup-like text with repeats and noise.
const std::vector<uint8_t>& input() {
  static const std::vector<uint8_t> data = [] {
    std::mt19937 rng(1);
    static const char* words[] = {"<div class=\"item\">",
                                  "</div>\n",
                                  "background: #fff;",
                                  " color: red;",
                                  "function(e) { return e; }",
                                  "the ",
                                  "engine ",
                                  "window ",
                                  "\n  "};
    std::vector<uint8_t> d;
    d.reserve(k_size);
    while (d.size() < k_size) {
      if (rng() % 8 == 0) {
        for (int i = 0; i < 12; ++i) d.push_back(uint8_t('a' + rng() % 26));
      } else {
        const char* w = words[rng() % (sizeof words / sizeof words[0])];
        while (*w) d.push_back(uint8_t(*w++));
      }
    }
    d.resize(k_size);
    return d;
  }();
  return data;
}

// Made before any timing starts.
const std::vector<uint8_t>& g_input = input();

std::vector<uint8_t> out_buffer() { return std::vector<uint8_t>(k_size + k_size / 2 + 4); }

void BM_lzf_compress(benchmark::State& state) {
  auto out = out_buffer();
  size_t n = 0;
  for (auto _ : state) {
    n = tool::compress_lzf_block(input().data(), k_size, out.data(), out.size());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * k_size));
  state.counters["ratio"] = double(n) / k_size;
}
void BM_liblzf_compress(benchmark::State& state) {
  auto out = out_buffer();
  size_t n = 0;
  for (auto _ : state) {
    n = lzf_compress(input().data(), unsigned(k_size), out.data(), unsigned(out.size()));
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * k_size));
  state.counters["ratio"] = double(n) / k_size;
}

// Both decompress the same block (liblzf's), so only the decoders differ.
const std::vector<uint8_t>& packed() {
  static const std::vector<uint8_t> block = [] {
    auto out = out_buffer();
    out.resize(lzf_compress(input().data(), unsigned(k_size), out.data(), unsigned(out.size())));
    return out;
  }();
  return block;
}

void BM_lzf_decompress(benchmark::State& state) {
  std::vector<uint8_t> out(k_size);
  for (auto _ : state) {
    size_t n = tool::lzf_decompress(packed().data(), packed().size(), out.data(), out.size());
    if (n != k_size) state.SkipWithError("decompression failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * k_size));
}
void BM_liblzf_decompress(benchmark::State& state) {
  std::vector<uint8_t> out(k_size);
  for (auto _ : state) {
    unsigned n = lzf_decompress(packed().data(), unsigned(packed().size()), out.data(), unsigned(out.size()));
    if (n != k_size) state.SkipWithError("decompression failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * k_size));
}

BENCHMARK(BM_lzf_compress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_liblzf_compress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lzf_decompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_liblzf_decompress)->Unit(benchmark::kMillisecond);

}  // namespace
