#!/usr/bin/env bash
# Regenerates engine/base/unicode_tables.inc from the installed ICU (libicu-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra tools/gen_unicode_tables.cpp -o "$tmp/gen" $(pkg-config --cflags --libs icu-uc)
"$tmp/gen" engine/base/unicode_tables.inc
