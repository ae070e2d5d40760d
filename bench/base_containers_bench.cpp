// String append/copy and array push/copy against the standard library's containers.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "base/array.h"
#include "base/string.h"

namespace {

// Pairs tool::ustring with std::u16string and tool::array with std::vector on the same work, sized
// by the benchmark argument. The building benchmarks start from an empty container inside the
// timed loop, so growth and release count towards the time. The copying ones fill their source
// before the loop and time only making and dropping the copy. Each iteration hands the buffer
// pointer to DoNotOptimize so the compiler can't discard the work.
constexpr char16_t piece[] = u"segment-";

void BM_ustring_append(benchmark::State& state) {
  for (auto _ : state) {
    tool::ustring s;
    // The length 8 leaves out the terminator of piece, so an argument of 1024 builds 8,192
    // characters.
    for (int i = 0; i < state.range(0); ++i) s.append(tool::wchars(piece, 8));
    benchmark::DoNotOptimize(s.c_str());
  }
}
void BM_u16string_append(benchmark::State& state) {
  for (auto _ : state) {
    std::u16string s;
    for (int i = 0; i < state.range(0); ++i) s.append(piece, 8);
    benchmark::DoNotOptimize(s.data());
  }
}
void BM_ustring_copy(benchmark::State& state) {
  // The character comes first and the count second, the reverse of std::u16string's constructor.
  tool::ustring src(char16_t('x'), size_t(state.range(0)));
  for (auto _ : state) {
    tool::ustring copy = src;
    benchmark::DoNotOptimize(copy.c_str());
  }
}
void BM_u16string_copy(benchmark::State& state) {
  std::u16string src(size_t(state.range(0)), u'x');
  for (auto _ : state) {
    std::u16string copy = src;
    benchmark::DoNotOptimize(copy.data());
  }
}
void BM_array_push(benchmark::State& state) {
  for (auto _ : state) {
    tool::array<int> a;
    for (int i = 0; i < state.range(0); ++i) a.push(i);
    benchmark::DoNotOptimize(a.head());
  }
}
void BM_vector_push(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<int> v;
    // There is no reserve call, so reallocation during growth is part of the figure.
    for (int i = 0; i < state.range(0); ++i) v.push_back(i);
    benchmark::DoNotOptimize(v.data());
  }
}
void BM_array_copy(benchmark::State& state) {
  tool::array<int> src;
  src.size(int(state.range(0)));
  for (auto _ : state) {
    tool::array<int> copy = src;
    benchmark::DoNotOptimize(copy.head());
  }
}
void BM_vector_copy(benchmark::State& state) {
  // Parentheses choose the count constructor and give zeroed ints; braces would choose the
  // initializer-list one.
  std::vector<int> src(size_t(state.range(0)));
  for (auto _ : state) {
    std::vector<int> copy = src;
    benchmark::DoNotOptimize(copy.data());
  }
}

}  // namespace

BENCHMARK(BM_ustring_append)->Arg(16)->Arg(1024);
BENCHMARK(BM_u16string_append)->Arg(16)->Arg(1024);
BENCHMARK(BM_ustring_copy)->Arg(16)->Arg(4096);
BENCHMARK(BM_u16string_copy)->Arg(16)->Arg(4096);
BENCHMARK(BM_array_push)->Arg(16)->Arg(4096);
BENCHMARK(BM_vector_push)->Arg(16)->Arg(4096);
BENCHMARK(BM_array_copy)->Arg(16)->Arg(4096);
BENCHMARK(BM_vector_copy)->Arg(16)->Arg(4096);
