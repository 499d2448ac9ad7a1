#!/bin/sh
# Runs a command inside a private network namespace: only loopback exists, with multicast
# on and 224.0.0.0/4 routed to it, so the multicast DNS query never leaves the test.
# A test that cannot get its namespace fails; it never falls back to the real network.
#
# The route names 127.0.0.1 as source: without it a datagram sent to the group from an
# unbound socket leaves with source 0.0.0.0, and responders cannot tell where to answer.
set -eu
# The marker argument (not an environment variable, which the command would inherit) tells
# the second run that it is inside the new namespace; a command may call this script again
# and gets a namespace of its own.
if [ "${1:-}" != "--qtn-inside-netns" ]; then
  if [ $# -eq 0 ]; then
    echo "usage: in-netns.sh COMMAND [ARG]..." >&2
    exit 2
  fi
  if ! unshare -n true 2>/dev/null; then
    echo "in-netns: cannot create a network namespace (needs root or user namespaces); failing" >&2
    exit 1
  fi
  exec unshare -n "$0" --qtn-inside-netns "$@"
fi
shift
# A fresh namespace has nothing but lo; anything else means we are not where we think.
if ip -o link show | grep -qv ': lo:'; then
  echo "in-netns: this network namespace has interfaces besides lo; refusing" >&2
  exit 1
fi
ip link set lo up
ip link set lo multicast on
ip route add 224.0.0.0/4 dev lo src 127.0.0.1
exec "$@"
