#!/bin/sh
# The storage crash tests at length: many more kills of a writing child process, and stops
# between commit steps, than the test suite runs. Usage: tools/storage_crash_soak.sh [kills] [build dir]
set -e
kills=${1:-5000}
build=${2:-build-test}
HALVIR_STORAGE_CRASH_ROUNDS=$kills ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/tests/storage/test_storage" --gtest_filter='CrashTest.*'
