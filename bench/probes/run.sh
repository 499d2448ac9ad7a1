#!/bin/sh
# Probing N = 10, 100, 250 devices from the main window against nmap -sT over the same
# addresses and ports, and the list rebuild with 1000 devices. Everything runs inside a
# private network namespace (simulated devices on loopback, silent hosts on a veth pair),
# under a virtual display.
# Usage: bench/probes/run.sh [BUILD_DIR] [REPETITIONS]   (root: it makes a network namespace)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
reps=${2:-3}
if ! command -v nmap >/dev/null 2>&1; then
  apt-get install -y nmap >/dev/null
fi
cmake --build "$build" --target bench_probes chronex-sim -j2 >/dev/null
exec "$root/tests/net/in-netns.sh" xvfb-run -a -s "-screen 0 1600x1200x24" \
  "$build/bench/probes/bench_probes" "$build/tools/chronex-sim" "$reps" "bench/probes/run.sh $build $reps"
