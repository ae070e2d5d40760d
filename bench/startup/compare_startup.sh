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
runs=${3:-5}
display=:$((90 + RANDOM % 9))

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

screen_sum() { xwd -root -silent 2>/dev/null | md5sum; }

# Peak resident KiB of a process and all its descendants: the largest one.
peak_kib() {
  local pids="$1" all="" max=0 kib
  while [ -n "$pids" ]; do
    all="$all $pids"
    pids=$(for p in $pids; do pgrep -P "$p" || true; done)
  done
  for p in $all; do
    kib=$(awk '/VmHWM/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 0)
    [ "${kib:-0}" -gt "$max" ] && max=$kib
  done
  echo "$max"
}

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
for i in $(seq "$runs"); do
  read -r ms kib <<<"$(measure "$halrun" "$page")"
  printf "%-10s %10s ms %10s MiB\n" halrun "$ms" "$((${kib:-0} / 1024))"
  read -r ms kib <<<"$(measure chromium --no-sandbox --user-data-dir="$profile/$i" --no-first-run \
    --disable-gpu --window-position=0,0 --window-size=800,600 --app="file://$page")"
  printf "%-10s %10s ms %10s MiB\n" chromium "$ms" "$((${kib:-0} / 1024))"
done
