#!/usr/bin/env bash
# Pictures of the console for the README: runs the built console (scripts/build.sh) on an X
# server of its own, without a notification area so its window shows, in temporary folders with
# a small sample directory, and saves docs/console.png; then opens the About dialog and runs an
# update against a small update server of its own, and saves docs/about.png and docs/update.png.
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
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"

# A port nothing answers on, from 8081 up, so the port field shows a usual value.
port=8081
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done

# An update server that offers the next build, change notes and a 3.20 MB installer; it
# writes its port once it listens and logs each request's command and argument.
build=$("$console" --version | sed 's/.*\.//')
perl -MIO::Socket::INET -e '
  my ($build, $log) = @ARGV;
  my $server = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Listen => 5, ReuseAddr => 1)
    or die "update server: $!";
  $| = 1;
  print $server->sockport, "\n";
  my $notes = "Corvale build $build\r\n\r\n- Faster list pages\r\n- Photos keep their orientation\r\n";
  my $installer = "\0" x 3355443;
  while (my $client = $server->accept) {
    my @lines;
    while (@lines < 3 and defined(my $line = <$client>)) { $line =~ s/\r?\n$//; push @lines, $line; }
    my ($header, $command, $argument) = @lines;
    open(my $out, ">>", $log); print $out "$command $argument\n"; close $out;
    if ($header ne "UpdateAtQuenby") { print $client "HDR\r\n"; }
    elsif ($command eq "GETBUILD") { print $client "YES\r\n$build\r\n"; }
    elsif ($argument =~ /changes\.txt$/) { print $client "YES\r\n", length($notes), "\r\n", $notes; }
    elsif ($argument =~ /CorvaleInstall\.exe$/) { print $client "YES\r\n", length($installer), "\r\n", $installer; }
    else { print $client "FNF\r\n"; }
    close $client;
  }' "$((build + 1))" "$work/update-requests.log" >"$work/update-port" 2>"$work/update-server.log" &
pids+=($!)
wait_for test -s "$work/update-port"

# The console in homes and a base folder of its own.
home="$work/home"
base="$work/Corvale"
mkdir -p "$home/runtime" "$base"
chmod 700 "$home/runtime"
printf '[Corvale]\r\nport=%s\r\n' "$port" > "$base/Corvale.config"
CORVALE_UPDATE_SERVER="127.0.0.1:$(cat "$work/update-port")" HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/runtime" \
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

# A window by its exact title, once it shows.
window_named() { xdotool search --onlyvisible --name "^$1\$" | head -n 1; }
# Succeeds once no window of that title shows; asked afresh on every try.
window_gone() { [ -z "$(window_named "$1")" ]; }
# Clicks the console's button at this height on its right edge (About, Update, Import).
click_console_button() {
  eval "$(xdotool getwindowgeometry --shell "$(window_id)")"
  xdotool mousemove --window "$(window_id)" $((WIDTH - 56)) "$1" click 1
}
# Gives the window the keyboard (there is no window manager) and presses the keys.
press() {
  local window=$1
  shift
  xdotool windowfocus --sync "$window" key --clearmodifiers "$@"
}
About_top=24
Update_top=58

click_console_button "$About_top"
wait_for window_named About
sleep 0.5
import -window "$(window_named About)" "$out/about.png"
echo "saved $out/about.png"
press "$(window_named About)" Escape
wait_for window_gone About

# The update: the change notes are read, the installer goes into the work folder, and the
# offer to run it is declined, which leaves the dialog showing the finished run.
click_console_button "$Update_top"
wait_for window_named Information
press "$(window_named Information)" Return
wait_for window_named 'Save As'
save=$(window_named 'Save As')
press "$save" ctrl+a
xdotool type --window "$save" "$work/CorvaleInstall.exe"
press "$save" Return
wait_for window_named Confirm
press "$(window_named Confirm)" Escape
wait_for window_gone Confirm
sleep 0.5
[ -s "$work/CorvaleInstall.exe" ] || { echo "the installer was not downloaded" >&2; exit 1; }
import -window "$(window_named 'Internet Update')" "$out/update.png"
echo "saved $out/update.png"
