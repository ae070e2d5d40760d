// The engine's printf against the C library's snprintf, into a fixed buffer and into a new string.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include "base/format.h"
#include "base/string.h"

namespace {

// The counter changes the arguments each time, and the last one needs 64 bits. BM_snprintf_ints
// must keep the same format and values to stay comparable.
void BM_format_ints(benchmark::State& state) {
  char buffer[1024];
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tool::format_fixed(buffer, "%d %5d %-8x|%lld", i, -i, i * 7, 1234567890123LL + i));
    ++i;
  }
}
void BM_snprintf_ints(benchmark::State& state) {
  char buffer[1024];
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        std::snprintf(buffer, sizeof buffer, "%d %5d %-8x|%lld", i, -i, i * 7, 1234567890123LL + i));
    ++i;
  }
}

// The value moves by 0.001 a step, so the digits to be produced keep changing.
void BM_format_doubles(benchmark::State& state) {
  char buffer[1024];
  double v = 3.14159;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tool::format_fixed(buffer, "%f %.2f %10.4f", v, -v * 100, v / 7));
    v += 0.001;
  }
}
void BM_snprintf_doubles(benchmark::State& state) {
  char buffer[1024];
  double v = 3.14159;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%f %.2f %10.4f", v, -v * 100, v / 7));
    v += 0.001;
  }
}

const char* const url = "http://example.com/styles/main.css";

void BM_format_message(benchmark::State& state) {
  for (auto _ : state) {
    tool::string s =
        tool::string::format("%s while media expression evaluation at (%s(%d))\n", "unknown unit", url, 42);
    benchmark::DoNotOptimize(s.c_str());
  }
}
// Formats on the stack, then copies n characters into a new string, to match the string that
// tool::string::format returns.
void BM_snprintf_message(benchmark::State& state) {
  for (auto _ : state) {
    char buffer[1024];
    int n = std::snprintf(buffer, sizeof buffer, "%s while media expression evaluation at (%s(%d))\n",
                          "unknown unit", url, 42);
    std::string s(buffer, size_t(n));
    benchmark::DoNotOptimize(s.data());
  }
}

// In this UTF-16 format %s takes the wide text and %S the narrow url, so the conversion is timed
// too.
void BM_format_wide_message(benchmark::State& state) {
  for (auto _ : state) {
    tool::ustring s =
        tool::ustring::format(u"%s while media expression evaluation at (%S(%d))\n", u"unknown unit", url, 42);
    benchmark::DoNotOptimize(s.c_str());
  }
}

// For 4096 characters the result is 4098 long, well past the 1024-byte buffers used above.
void BM_format_long_text(benchmark::State& state) {
  std::string text(size_t(state.range(0)), 'x');
  for (auto _ : state) {
    tool::string s = tool::string::format("<%s>", text.c_str());
    benchmark::DoNotOptimize(s.c_str());
  }
}
void BM_snprintf_long_text(benchmark::State& state) {
  std::string text(size_t(state.range(0)), 'x');
  for (auto _ : state) {
    // With a null buffer and size 0 snprintf only returns the length, so the text is formatted
    // twice: once to measure, once to write.
    int n = std::snprintf(nullptr, 0, "<%s>", text.c_str());
    // One more than the length, for the terminator: 4099 bytes for 4096 characters of text.
    std::string s(size_t(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), "<%s>", text.c_str());
    benchmark::DoNotOptimize(s.data());
  }
}

}  // namespace

BENCHMARK(BM_format_ints);
BENCHMARK(BM_snprintf_ints);
BENCHMARK(BM_format_doubles);
BENCHMARK(BM_snprintf_doubles);
BENCHMARK(BM_format_message);
BENCHMARK(BM_snprintf_message);
BENCHMARK(BM_format_wide_message);
BENCHMARK(BM_format_long_text)->Arg(4096);
BENCHMARK(BM_snprintf_long_text)->Arg(4096);
