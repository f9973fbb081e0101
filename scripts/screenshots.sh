#!/usr/bin/env bash
# Pictures of the console for the README: runs the built console (scripts/build.sh) on an X
# server of its own, without a notification area so its window shows, in temporary folders with
# a small sample directory, and saves docs/console.png.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
console="$repo/build/corvale"
out="$repo/docs"
[ -x "$console" ] || { echo "build the console first: scripts/build.sh" >&2; exit 1; }
mkdir -p "$out"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 60 s for a command to succeed.
wait_for() {
  for _ in $(seq 600); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "gave up waiting for: $*" >&2
  return 1
}

# An X server on a display it picks itself; it writes the number once it takes connections.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"

# A port nothing answers on, from 8081 up, so the port field shows a usual value.
port=8081
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done

# The console in homes and a base folder of its own.
home="$work/home"
base="$work/Corvale"
mkdir -p "$home/runtime" "$base"
chmod 700 "$home/runtime"
printf '[Corvale]\r\nport=%s\r\n' "$port" > "$base/Corvale.config"
HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/runtime" \
  QT_QPA_PLATFORM=xcb "$console" --base-folder "$base" >"$work/console.log" 2>&1 &
pids+=($!)
wait_for grep -qi "corvale server .* port $port" "$work/console.log"
if ! grep -q "Corvale server started on port $port" "$work/console.log"; then
  cat "$work/console.log" >&2
  exit 1
fi

# One request on the console's port, answered and read to its end.
request() {
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1:%s\r\n\r\n' "$1" "$port" >&3
  cat <&3 >/dev/null
  exec 3<&-
}

# A small sample directory, added as a browser would; the log view shows each request.
request "/?newname=Ada+Lindqvist&title=Head+of+Finance&email=ada.lindqvist%40example.org&phone=2104&gsm=0701234567"
request "/?newname=Bruno+Okafor&title=Network+Engineer&email=bruno.okafor%40example.org&phone=2231&gsm=0702345678"
request "/?newname=Chiara+Rossi&title=Reception&email=chiara.rossi%40example.org&phone=2000&gsm="
request "/?newname=Dmitri+Volkov&title=Facilities&email=dmitri.volkov%40example.org&phone=2317&gsm=0703456789"
request "/?searchfor=o&sortby=phone"
request "/"

# The console's window, once it shows and has drawn the lines.
window_id() { xdotool search --onlyvisible --name '^Corvale$' | head -n 1; }
wait_for window_id
sleep 1
import -window "$(window_id)" "$out/console.png"
echo "saved $out/console.png"
