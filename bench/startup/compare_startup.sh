#!/usr/bin/env bash
# Start-up of halrun against Chromium on one page, side by side under one Xvfb: the time from start
# to the first painted frame (the first time the screen differs from the empty root window) and the
# peak resident memory (VmHWM; for Chromium, its largest process) a second after that frame.
#
#   bench/startup/compare_startup.sh [HALRUN] [PAGE] [RUNS]
#
# Run it from a Release build on a quiet machine.
set -euo pipefail
halrun=${1:-build/launcher/halrun}
page=$(realpath "${2:-samples/hello/main.html}")
runs=${3:-9}
# BENCH_DISPLAY names the X display to start (":N"); a random one in :90-:98 otherwise.
display=${BENCH_DISPLAY:-:$((90 + RANDOM % 9))}

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

screen_sum() { xwd -root -silent 2>/dev/null | md5sum; }

. "$(dirname "$0")/../process_memory.sh"

# Runs the command until its first frame; prints "milliseconds peak-KiB".
measure() {
  local blank start end pid peak
  blank=$(screen_sum)
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 &
  pid=$!
  while [ "$(screen_sum)" = "$blank" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "failed"; return; }
    sleep 0.002
  done
  end=$(date +%s%N)
  sleep 1
  peak=$(peak_kib "$pid")
  pkill -P "$pid" 2>/dev/null || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 0.3
  echo "$(((end - start) / 1000000)) $peak"
}

profile=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$profile"' EXIT
printf "%-10s %12s %14s\n" program first-frame peak-memory
h_ms=() h_kib=() c_ms=() c_kib=()
for i in $(seq "$runs"); do
  read -r ms kib <<<"$(measure "$halrun" "$page")"
  printf "%-10s %10s ms %10s MiB\n" halrun "$ms" "$((${kib:-0} / 1024))"
  h_ms+=("$ms") h_kib+=("${kib:-0}")
  read -r ms kib <<<"$(measure chromium --no-sandbox --user-data-dir="$profile/$i" --no-first-run \
    --disable-gpu --window-position=0,0 --window-size=800,600 --app="file://$page")"
  printf "%-10s %10s ms %10s MiB\n" chromium "$ms" "$((${kib:-0} / 1024))"
  c_ms+=("$ms") c_kib+=("${kib:-0}")
done
echo "medians of $runs runs (load: $(cut -d' ' -f1-3 /proc/loadavg))"
printf "%-10s %10s ms %10s MiB\n" halrun "$(median "${h_ms[@]}")" "$(($(median "${h_kib[@]}") / 1024))"
printf "%-10s %10s ms %10s MiB\n" chromium "$(median "${c_ms[@]}")" "$(($(median "${c_kib[@]}") / 1024))"
