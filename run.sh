#!/usr/bin/env bash
# Installs what is missing, builds and starts Qualtern CHRONEX Discovery.
#   ./run.sh          the program on this desktop
#   ./run.sh --demo   simulated devices and the program, together in a private network namespace
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qtn_ensure_packages "${QTN_BUILD_PACKAGES[@]}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY is not set); Qualtern CHRONEX Discovery needs an X11 desktop." >&2
  exit 1
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target chronex-discovery chronex-sim

if [ "${1:-}" = "--demo" ]; then
  exec scripts/demo.sh
fi
exec build/chronex-discovery
