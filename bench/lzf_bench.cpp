// LZF compression and decompression of 10 MB of text and of binary data against the system's
// liblzf. The argument picks the input: 0 text, 1 binary.
#include <benchmark/benchmark.h>
#include <lzf.h>

#include <random>
#include <vector>

#include "base/lzf.h"

namespace {

constexpr size_t k_size = 10 * 1024 * 1024;

// Compressible text of the kind resource archives hold: markup-like text with repeats and noise.
std::vector<uint8_t> make_text() {
  // The fixed seed gives the same bytes on every run, so sizes and ratios can be compared between
  // runs.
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
    // About one piece in eight is 12 random letters, which rarely match anything earlier. The rest
    // come from the word list and give the compressor its repeats.
    if (rng() % 8 == 0) {
      for (int i = 0; i < 12; ++i) d.push_back(uint8_t('a' + rng() % 26));
    } else {
      const char* w = words[rng() % (sizeof words / sizeof words[0])];
      while (*w) d.push_back(uint8_t(*w++));
    }
  }
  // The last piece can run past the target, so the tail is cut: the benchmarks pass k_size as the
  // exact input length.
  d.resize(k_size);
  return d;
}

// Binary data as files and images carry it: fixed-size records of little-endian counters and
// flags, runs of zeros, pixel rows with small deltas, and stretches of noise.
std::vector<uint8_t> make_binary() {
  std::mt19937 rng(2);
  std::vector<uint8_t> d;
  d.reserve(k_size);
  // Writes the low byte first, so 0x3F800000 goes out as 00 00 80 3F.
  auto put32 = [&d](uint32_t v) {
    for (int i = 0; i < 4; ++i) d.push_back(uint8_t(v >> (8 * i)));
  };
  uint32_t counter = 0;
  while (d.size() < k_size) {
    switch (rng() % 4) {
      case 0:  // records
        // One block is 32 records of 12 bytes, 384 bytes in all. The counter carries on between
        // blocks, so its low byte changes from record to record while the high bytes mostly
        // repeat.
        for (int i = 0; i < 32; ++i) {
          put32(counter++);
          put32(rng() % 16);
          // The added value is below 256 and changes only the low byte, so the other three are the
          // same in each record.
          put32(0x3F800000u + (rng() % 256));
        }
        break;
      case 1:  // zeros
        // The run is 64 to 575 bytes long.
        d.insert(d.end(), 64 + rng() % 512, 0);
        break;
      case 2: {  // a pixel row
        uint8_t r = uint8_t(rng()), g = uint8_t(rng()), b = uint8_t(rng());
        for (int i = 0; i < 256; ++i) {
          // The step is -1, 0 or 1. The unsigned arithmetic wraps and the cast keeps the low byte,
          // so a channel at 0 can step to 255.
          r = uint8_t(r + rng() % 3 - 1);
          g = uint8_t(g + rng() % 3 - 1);
          d.push_back(r);
          d.push_back(g);
          // Blue and the fourth byte stay constant along the row, so half of its 1024 bytes repeat
          // at a distance of four.
          d.push_back(b);
          d.push_back(255);
        }
        break;
      }
      default:  // noise
        for (int i = 0; i < 256; ++i) d.push_back(uint8_t(rng()));
    }
  }
  d.resize(k_size);
  return d;
}

// The first call builds both inputs, whichever kind it asks for. They live until the program ends,
// so the returned references stay valid.
const std::vector<uint8_t>& input(int64_t kind) {
  static const std::vector<uint8_t> text = make_text();
  static const std::vector<uint8_t> binary = make_binary();
  return kind == 0 ? text : binary;
}

// Made before any timing starts.
const std::vector<uint8_t>& g_text = input(0);
// The call for g_text has already built this input, so this one only binds a reference.
const std::vector<uint8_t>& g_binary = input(1);

// Half as much again as the input leaves room for stretches of noise, where LZF adds control bytes
// instead of saving space.
std::vector<uint8_t> out_buffer() { return std::vector<uint8_t>(k_size + k_size / 2 + 4); }

void BM_lzf_compress(benchmark::State& state) {
  auto out = out_buffer();
  size_t n = 0;
  for (auto _ : state) {
    n = tool::compress_lzf_block(input(state.range(0)).data(), k_size, out.data(), out.size());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * k_size));
  // Compressed size over original size, so 0.5 means half and lower is better. It comes from the
  // last iteration, and the input is the same in each.
  state.counters["ratio"] = double(n) / k_size;
}
void BM_liblzf_compress(benchmark::State& state) {
  auto out = out_buffer();
  size_t n = 0;
  for (auto _ : state) {
    // liblzf takes its lengths as unsigned int, which both sizes fit. It returns 0 if the output
    // does not fit.
    n = lzf_compress(input(state.range(0)).data(), unsigned(k_size), out.data(), unsigned(out.size()));
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * k_size));
  state.counters["ratio"] = double(n) / k_size;
}

// Both decompress the same block (liblzf's), so only the decoders differ.
const std::vector<uint8_t>& packed(int64_t kind) {
  static std::vector<uint8_t> blocks[2];
  std::vector<uint8_t>& block = blocks[kind ? 1 : 0];
  // An empty block means it has not been made yet. Both decompression benchmarks call this before
  // their loops, so the compression is not timed.
  if (block.empty()) {
    block = out_buffer();
    // The buffer starts at full size to give liblzf room, then shrinks to the length it returned,
    // so block.size() is the exact compressed length the decoders need.
    block.resize(lzf_compress(input(kind).data(), unsigned(k_size), block.data(), unsigned(block.size())));
  }
  return block;
}

void BM_lzf_decompress(benchmark::State& state) {
  std::vector<uint8_t> out(k_size);
  const std::vector<uint8_t>& block = packed(state.range(0));
  for (auto _ : state) {
    size_t n = tool::lzf_decompress(block.data(), block.size(), out.data(), out.size());
    // A complete decode gives exactly k_size bytes. Any other count marks the run as an error.
    if (n != k_size) state.SkipWithError("decompression failed");
    benchmark::DoNotOptimize(out.data());
  }
  // The rate counts decompressed bytes, so it can be set beside the compression rates.
  state.SetBytesProcessed(int64_t(state.iterations() * k_size));
}
void BM_liblzf_decompress(benchmark::State& state) {
  std::vector<uint8_t> out(k_size);
  const std::vector<uint8_t>& block = packed(state.range(0));
  for (auto _ : state) {
    unsigned n = lzf_decompress(block.data(), unsigned(block.size()), out.data(), unsigned(out.size()));
    if (n != k_size) state.SkipWithError("decompression failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * k_size));
}

// Registers each function twice, with argument 0 for text and 1 for binary, and the results carry
// names such as BM_lzf_compress/binary:0.
#define LZF_BENCH(fn) BENCHMARK(fn)->ArgName("binary")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
LZF_BENCH(BM_lzf_compress);
LZF_BENCH(BM_liblzf_compress);
LZF_BENCH(BM_lzf_decompress);
LZF_BENCH(BM_liblzf_decompress);

}  // namespace
