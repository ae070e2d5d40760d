#!/usr/bin/env bash
# A large document against headless Chromium: the page of N paragraphs (default 160,000; each a div
# holding a p with bold text and a link, about 17.5 MB) rendered to a PNG of its first screen by
# htmlpaint and by Chromium's screenshot, several runs: the wall time of each and its peak resident
# memory (VmHWM; for Chromium, its largest process), then the medians.
#
#   bench/large_document/compare_large_document.sh [HTMLPAINT] [PARAGRAPHS] [RUNS]
#
# Run it from a Release build on a quiet machine.
set -euo pipefail
htmlpaint=${1:-build/tools/htmlpaint}
paragraphs=${2:-160000}
runs=${3:-3}
# The project's tools beside the checkout: ../shared/tools from the root.
chromium_render=${CHROMIUM_RENDER:-$(dirname "$0")/../../../shared/tools/chromium-render}
. "$(dirname "$0")/../process_memory.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
page=$work/large.html
{
  echo "<!DOCTYPE html><html><head><title>large</title></head><body>"
  awk -v n="$paragraphs" 'BEGIN {
    for (i = 0; i < n; ++i)
      printf "<div class=\"item\"><p>Paragraph %d of the large document: <b>bold words in it</b> " \
             "and plain text around a <a href=\"#p%d\">link to the next one</a> that closes it.</p></div>\n", i, i + 1
  }'
  echo "</body></html>"
} >"$page"
echo "page: $paragraphs paragraphs, $(($(stat -c %s "$page") / 1024 / 1024)) MiB"

# Runs the command to its end, sampling its process tree's peak memory; prints "milliseconds KiB".
measure() {
  local start end pid peak=0 kib
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    kib=$(peak_kib "$pid")
    [ "${kib:-0}" -gt "$peak" ] && peak=$kib
    sleep 0.1
  done
  wait "$pid" || true
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $peak"
}

printf "%-10s %12s %14s\n" program time peak-memory
h_ms=() h_kib=() c_ms=() c_kib=()
for _ in $(seq "$runs"); do
  read -r ms kib <<<"$(measure "$htmlpaint" 1280x800 "$work/halvir.png" "$page")"
  printf "%-10s %10s ms %10s MiB\n" htmlpaint "$ms" "$((kib / 1024))"
  h_ms+=("$ms") h_kib+=("$kib")
  read -r ms kib <<<"$(measure "$chromium_render" "$page" "$work/chromium.png" 1280 800)"
  printf "%-10s %10s ms %10s MiB\n" chromium "$ms" "$((kib / 1024))"
  c_ms+=("$ms") c_kib+=("$kib")
done
echo "medians of $runs runs (load: $(cut -d' ' -f1-3 /proc/loadavg))"
printf "%-10s %10s ms %10s MiB\n" htmlpaint "$(median "${h_ms[@]}")" "$(($(median "${h_kib[@]}") / 1024))"
printf "%-10s %10s ms %10s MiB\n" chromium "$(median "${c_ms[@]}")" "$(($(median "${c_kib[@]}") / 1024))"
