#!/usr/bin/env bash
# The demo: simulated CHRONEX devices and the program, together in a private network
# namespace, so discovery, probes and the remote display work at once and nothing leaves
# this machine. Started by `./run.sh --demo` after the build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${QTN_BUILD_DIR:-$top/build}"
sim="$build/tools/chronex-sim"
prog="$build/chronex-discovery"
conf="$top/scripts/demo-devices.conf"

if [ "${1:-}" != "--inside" ]; then
  # The demo keeps its own settings and device file, away from the user's.
  export QTN_DEMO_HOME="${QTN_DEMO_HOME:-$build/demo-home}"
  mkdir -p "$QTN_DEMO_HOME"
  [ -f "$QTN_DEMO_HOME/.chronex-discovery.conf" ] || printf 'FirstBoot=1\nInitialSearch=1\n' > "$QTN_DEMO_HOME/.chronex-discovery.conf"
  export XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}"
  echo "Demo: 4 simulated CHRONEX devices (127.0.0.2-5, one with the remote display) and Qualtern CHRONEX Discovery in a private network namespace; close the window or press Ctrl-C to stop both."
  if [ "$(id -u)" -eq 0 ]; then
    exec unshare --net "$0" --inside
  fi
  # Without root, a user namespace gives the namespace's own root (needed for ports 22, 80, 443).
  exec unshare --user --map-root-user --net "$0" --inside
fi

ip link set lo up
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo src 127.0.0.1

export HOME="$QTN_DEMO_HOME"
simlog="$HOME/chronex-sim.log"
coproc SIM { exec "$sim" --config "$conf" 2>"$simlog"; }
sim_pid=$SIM_PID
trap 'kill "$sim_pid" 2>/dev/null || true' EXIT INT TERM
if ! read -r -t 10 line <&"${SIM[0]}" || [ "$line" != ready ]; then
  echo "demo: the simulator did not start (see $simlog)" >&2
  exit 1
fi
"$prog"
