#!/usr/bin/env bash
# Takes the README's screenshots from the demo under Xvfb: the main window with the
# simulated devices, the settings dialog, and the remote client showing a device's display.
# Usage: scripts/screenshots.sh [build-dir]   (writes docs/*.png)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/deps.sh"
qtn_ensure_packages xvfb xauth xdotool imagemagick
build=$(cd "${1:-$top/build}" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# Double-click opens the remote client (action 8), so the demo needs no menus to get there.
printf 'FirstBoot=1\nInitialSearch=1\nLeftDBClick=8\n' > "$home/.chronex-discovery.conf"

shoot() {  # window-name-pattern output
  local id
  id=$(xdotool search --sync --onlyvisible --name "$1" | head -n 1)
  import -window "$id" "$2"
}

export QTN_DEMO_HOME="$home" QTN_BUILD_DIR="$build"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -euo pipefail
  "$0/scripts/demo.sh" >/dev/null &
  sleep 8
  shoot() { id=$(xdotool search --sync --onlyvisible --name "$1" | head -n 1); import -window "$id" "$2"; }
  main=$(xdotool search --sync --onlyvisible --name "^Qualtern CHRONEX Discovery$" | head -n 1)
  import -window "$main" "$0/docs/main-window.png"
  # No window manager: the keyboard goes to the window under the pointer.
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove $((X + 400)) $((Y + 350)) click 1
  xdotool key ctrl+u
  shoot "User Settings" "$0/docs/settings.png"
  dlg=$(xdotool search --onlyvisible --name "User Settings" | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$dlg")"
  xdotool mousemove $((X + WIDTH / 2 + 50)) $((Y + HEIGHT - 28)) click 1   # Close
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$main")"
  # The first row of the list: a double-click opens the remote client for it.
  xdotool mousemove $((X + 200)) $((Y + 95)) click --repeat 2 --delay 80 1
  client=$(xdotool search --sync --onlyvisible --name "Remote Client" | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$client")"
  xdotool mousemove $((X + 120)) $((Y + 40)) click 1
  xdotool key Return
  sleep 3
  import -window "$client" "$0/docs/remote-client.png"
  pkill -f "$QTN_BUILD_DIR/chronex-discovery" || true
  wait
' "$top"
echo "screenshots written to $top/docs/"
