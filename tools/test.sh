#!/usr/bin/env bash
# Sets up, builds the engine and its tests with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test; also builds the engine, its tools and benchmarks with clang (not run).
set -euo pipefail
cd "$(dirname "$0")/.."
# Compile-cache entries are keyed on paths relative to the checkout, so clones share them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
tools/install-deps.sh
build_dir=${HALVIR_TEST_BUILD_DIR:-build-test}
# The benchmarks are built once, by clang below: they are not run here.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHALVIR_SANITIZE=ON -DHALVIR_BENCH=OFF
cmake --build "$build_dir"
# The engine, its tools and benchmarks must build with clang too (the fuzzing targets need it):
# a second build dir, compiled only and without debug information; the tests are built and run
# once, from the first.
clang_dir=${HALVIR_CLANG_BUILD_DIR:-build-clang}
cmake -S . -B "$clang_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DHALVIR_TESTS=OFF -DCMAKE_CXX_FLAGS_DEBUG=-g0 -DCMAKE_C_FLAGS_DEBUG=-g0
cmake --build "$clang_dir"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build_dir"
ctest --output-on-failure --timeout 300 -j "$(nproc)"
