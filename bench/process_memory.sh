# Shell helpers the comparison scripts source: peak resident memory of a process tree and medians.

# Peak resident KiB (VmHWM) of a process and all its descendants: the largest one.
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

# The median of the numbers given as arguments.
median() {
  printf "%s\n" "$@" | sort -n | awk '{v[NR] = $1} END {if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'
}
