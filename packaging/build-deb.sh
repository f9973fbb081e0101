#!/usr/bin/env bash
# Builds the Debian package from a Release build and checks it: cpack, then lintian (no errors
# allowed), then the package's contents. Usage: packaging/build-deb.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j2 --target corvale corvale-server
(cd "$build" && cpack -G DEB > /dev/null)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
package="$build/corvale_${version}_$(dpkg --print-architecture).deb"
[ -f "$package" ] || { echo "no package $package" >&2; exit 1; }

echo "== lintian"
# Exit status 1 on errors only; the warnings are listed.
lintian --fail-on error --info "$package"

echo "== contents"
dpkg-deb --info "$package"
dpkg-deb --contents "$package"

# What must be in it, and the unit must not be enabled by the package itself.
contents=$(dpkg-deb --contents "$package")
for path in ./usr/bin/corvale ./usr/bin/corvale-server ./usr/share/corvale/pictures/tidewell.gif \
            ./usr/share/applications/corvale.desktop ./usr/share/icons/hicolor/256x256/apps/corvale.png \
            ./usr/lib/systemd/system/corvale-server.service ./usr/share/doc/corvale/copyright; do
  grep -q " $path\$" <<< "$contents" || { echo "missing $path" >&2; exit 1; }
done
if grep -q "/etc/systemd/system/.*wants" <<< "$contents"; then
  echo "the package enables the service" >&2
  exit 1
fi
echo "package OK: $package"
