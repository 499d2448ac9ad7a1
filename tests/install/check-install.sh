#!/bin/sh
# Installs the build into a temporary prefix and checks what the desktop needs: the
# program, a valid menu entry that starts it, and the icon the entry names.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/chronex-discovery.desktop"
test -x "$prefix/bin/chronex-discovery"
desktop-file-validate "$entry"
grep -qx 'Exec=chronex-discovery' "$entry"
icon=$(sed -n 's/^Icon=//p' "$entry")
test -s "$prefix/share/icons/hicolor/32x32/apps/$icon.png"
test -s "$prefix/share/pixmaps/$icon.xpm"
echo "install ok"
