#!/usr/bin/python3
"""Registers one _chronex._tcp service with python-zeroconf on loopback, prints "ready"
once the registration (probing included) is done, and keeps answering until SIGTERM.

Usage: zeroconf_responder.py ADDRESS INSTANCE PORT KEY=VALUE...
Only ever run inside the private network namespace of a test.
"""
import signal
import socket
import sys

from zeroconf import ServiceInfo, Zeroconf


def main():
    address, instance, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    properties = {}
    for pair in sys.argv[4:]:
        key, _, value = pair.partition("=")
        properties[key] = value
    zc = Zeroconf(interfaces=["127.0.0.1"])
    info = ServiceInfo(
        "_chronex._tcp.local.",
        instance + "._chronex._tcp.local.",
        addresses=[socket.inet_aton(address)],
        port=port,
        properties=properties,
        server="interop-host.local.",
    )
    zc.register_service(info)
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    print("ready", flush=True)
    while not stop:
        signal.pause()
    zc.unregister_service(info)
    zc.close()


if __name__ == "__main__":
    main()
