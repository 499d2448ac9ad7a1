#!/bin/sh
# Benchmark of the remote client: key press to display update round trip against the
# simulator on loopback, median and 99th percentile, against the simulator's own answer time.
# Usage: bench/remote/run.sh [BUILD_DIR] [PRESSES]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
presses=${2:-1000}
cmake --build "$build" --target bench_remote_roundtrip chronex-sim -j2 >/dev/null
exec xvfb-run -a -s "-screen 0 1600x1200x24" "$build/bench/remote/bench_remote_roundtrip" \
  "$build/tools/chronex-sim" "$presses" "bench/remote/run.sh $build $presses"
