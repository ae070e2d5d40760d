#!/usr/bin/env bash
# Sets up and builds everything, then runs halrun on the bundled sample application when it exists.
set -euo pipefail
cd "$(dirname "$0")/.."
# Compile-cache entries are keyed on paths relative to the checkout, so clones share them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
tools/install-deps.sh
build_dir=${HALVIR_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir"
if [ -x "$build_dir/launcher/halrun" ] && [ -d samples/hello ]; then
  if [ -n "${DISPLAY:-}" ]; then
    "$build_dir/launcher/halrun" samples/hello/main.html
  else
    echo "Built. There is no display (DISPLAY is unset); to see the sample, run on one:"
    echo "  $build_dir/launcher/halrun samples/hello/main.html"
    echo "or under a virtual one: xvfb-run $build_dir/launcher/halrun samples/hello/main.html"
  fi
else
  echo "Built. (The launcher is not part of the engine yet: nothing to run.)"
fi
