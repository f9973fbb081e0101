#!/usr/bin/env bash
# The real corvale-server against nginx serving the same bytes: "/about", and the list page of
# a directory of 1,000 and of 10,000 entries (a tenth with photos). Each server runs from a base
# folder of its own in a temporary folder, as a copy of the built executable with its log on
# standard output going to a file, as a service manager would run it.
#   bash bench/server_vs_nginx.sh <build-dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A base folder (executable, pictures, photos) and a data home holding the seeded data file.
prepare() {
  local entries=$1 base=$work/base$1
  mkdir -p "$base/pictures" "$work/data$entries"
  cp "$build/corvale-server" "$base/"
  cp "$build"/pictures/* "$base/pictures/"
  "$build/bench/bench_web_seeddirectory" --entries "$entries" --base-folder "$base" \
    --data-file "$work/data$entries/Corvale/Corvale.zwb"
}

# The command that starts the server of one base folder on {port}, its log going to a file.
server_command() {
  local base=$work/base$1
  echo "printf '[Corvale]\\r\\nport={port}\\r\\n' > '$base/Corvale.config' &&" \
    "XDG_DATA_HOME='$work/data$1' exec '$base/corvale-server' > '$work/log$1.txt'"
}

run() {
  local entries=$1 path=$2 label=$3
  bash "$here/lib/wrk_vs_nginx.sh" "$(server_command "$entries")" "$path" - "$label"
}

prepare 1000
prepare 10000
run 1000 /about "about page"
# "/index" names no file, so it is the list page, and nginx serves the same bytes as a file.
run 1000 /index "list page, 1000 entries"
run 10000 /index "list page, 10000 entries"
