#!/usr/bin/env bash
# Installs what is missing, builds everything including the tests, and runs every test:
# unit tests directly, window tests under Xvfb, multicast tests inside a private network
# namespace, and each fuzz target briefly. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qtn_ensure_packages "${QTN_BUILD_PACKAGES[@]}" "${QTN_TEST_PACKAGES[@]}"

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"

status=0
if command -v clang++ >/dev/null 2>&1; then
  cmake -S . -B build/fuzz -DQTN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build/fuzz -j"$jobs"
  echo "== fuzz targets (brief runs) =="
  (cd build/fuzz && ctest --output-on-failure -j"$jobs") || status=1
else
  echo "clang++ not found: fuzz targets skipped"
fi

echo "== tests =="
(cd build && ctest --output-on-failure -j"$jobs") || status=1
exit $status
