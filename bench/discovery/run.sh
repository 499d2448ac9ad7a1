#!/bin/sh
# Benchmark of the discovery query: K simulated devices answer at once and the search asks
# for K results; prints how long the search took to return after the K-th reply, against
# how long the simulator took to send the K replies, for K = 1, 10, 100.
# Usage: bench/discovery/run.sh [BUILD_DIR] [REPETITIONS]   (root: it makes a network namespace)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
reps=${2:-30}
cmake --build "$build" --target bench_find_services chronex-sim -j2 >/dev/null
exec "$root/tests/net/in-netns.sh" "$build/bench/discovery/bench_find_services" "$build/tools/chronex-sim" "$reps" \
  "bench/discovery/run.sh $build $reps"
