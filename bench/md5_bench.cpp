// MD5 of 100 MB against OpenSSL's.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

#include "base/md5.h"

namespace {

constexpr size_t k_size = 100 * 1024 * 1024;

const std::vector<uint8_t>& input() {
  // Built on the first call and kept, so both benchmarks hash the same buffer.
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d(k_size);
    uint32_t x = 1;
    // A linear congruential generator from a fixed start, so the data is the same on each run. The
    // top byte is used because the low bits of such a sequence repeat quickly: the lowest just
    // alternates. The first byte comes out as 60.
    for (auto& b : d) b = uint8_t((x = x * 1664525 + 1013904223) >> 24);
    return d;
  }();
  return data;
}

// Made before any timing starts.
const std::vector<uint8_t>& g_input = input();

void BM_md5(benchmark::State& state) {
  uint8_t digest[16];
  for (auto _ : state) {
    tool::md5_digest(tool::bytes(input().data(), k_size), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * k_size));
}
void BM_openssl_md5(benchmark::State& state) {
  uint8_t digest[16];
  for (auto _ : state) {
    unsigned length = 0;
    // MD5 fills exactly the 16 bytes of digest, and length receives that count.
    EVP_Digest(input().data(), k_size, digest, &length, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * k_size));
}

BENCHMARK(BM_md5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_openssl_md5)->Unit(benchmark::kMillisecond);

}  // namespace
