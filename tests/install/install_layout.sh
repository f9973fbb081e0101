#!/usr/bin/env bash
# Installs the build folder given as $1 into a temporary prefix and checks the layout, the
# desktop entry and the service unit.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" > /dev/null

for file in bin/corvale bin/corvale-server; do
  [ -x "$prefix/$file" ] || fail "$file is not an installed executable"
done
for file in share/corvale/pictures/tidewell.gif share/applications/corvale.desktop \
            share/icons/hicolor/256x256/apps/corvale.png share/icons/hicolor/48x48/apps/corvale.png \
            lib/systemd/system/corvale-server.service share/doc/corvale/README.md \
            share/man/man1/corvale.1.gz share/man/man1/corvale-server.1.gz; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
cmp -s "$(dirname "$0")/../../assets/pictures/tidewell.gif" "$prefix/share/corvale/pictures/tidewell.gif" \
  || fail "the installed logo differs from the default logo"

# Each icon is as large as the folder it lies in says.
for size in 256 48; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/corvale.png"
  [ -f "$icon" ] || continue
  actual=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
  [ "$actual" = "${size}x${size}" ] || fail "icon in ${size}x${size} is $actual"
done

desktop="$prefix/share/applications/corvale.desktop"
if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects corvale.desktop"
  grep -qx "Exec=$prefix/bin/corvale" "$desktop" || fail "the desktop entry does not start $prefix/bin/corvale"
  grep -qx "Icon=corvale" "$desktop" || fail "the desktop entry names no corvale icon"
fi

unit="$prefix/lib/systemd/system/corvale-server.service"
if [ -f "$unit" ]; then
  # verify also checks that the command it starts exists and is executable; it only warns
  # about unknown keys, so any remark counts as a failure.
  if ! remarks=$(systemd-analyze verify --man=no "$unit" 2>&1) || [ -n "$remarks" ]; then
    fail "systemd-analyze verify: $remarks"
  fi
  for line in "ExecStart=$prefix/bin/corvale-server --base-folder /var/lib/corvale/site" \
              "DynamicUser=yes" "StateDirectory=corvale" \
              "AmbientCapabilities=CAP_NET_BIND_SERVICE" "KillSignal=SIGTERM" "Restart=on-failure" \
              "NoNewPrivileges=yes" "ProtectSystem=strict" "ProtectHome=yes" "PrivateTmp=yes"; do
    grep -qxF "$line" "$unit" || fail "the unit lacks \"$line\""
  done
  grep -q "^Environment=.*XDG_DATA_HOME=/var/lib/corvale\( \|$\)" "$unit" || fail "the unit sets no XDG_DATA_HOME"
fi

# The installed executables need nothing from the build folder.
"$prefix/bin/corvale-server" --version | grep -q "^corvale-server " || fail "the installed server does not run"

[ "$failures" -eq 0 ] || exit 1
echo "install layout OK"
