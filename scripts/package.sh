#!/usr/bin/env bash
# Builds the Debian package build/package/quaymark_<version>_<arch>.deb: a
# release build installed under /usr, packed by CPack, checked by lintian.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_PACKAGE_BUILD:-$here/build/package}
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_SANITIZE=OFF \
  -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/quaymark_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/quaymark_*.deb)
# Errors fail the build; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "$deb"
