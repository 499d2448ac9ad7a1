#!/bin/sh
# Runs a command inside a private network namespace: only loopback exists, with multicast
# on and 224.0.0.0/4 routed to it, so the multicast DNS query never leaves the test.
# A test that cannot get its namespace fails; it never falls back to the real network.
set -eu
if [ "${QTN_IN_NETNS:-}" != 1 ]; then
  if ! unshare -n true 2>/dev/null; then
    echo "in-netns: cannot create a network namespace (needs root or user namespaces); failing" >&2
    exit 1
  fi
  QTN_IN_NETNS=1 exec unshare -n "$0" "$@"
fi
ip link set lo up
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo
exec "$@"
