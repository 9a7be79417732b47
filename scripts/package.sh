#!/usr/bin/env bash
# Makes the Debian package build-package/kestrava_VERSION_amd64.deb and prints its path.
# Usage: scripts/package.sh [build-dir]
#   Without an argument it packages build-package/, configuring and building it (Release, the
#   program and the command line only) when it is not there yet. Given a tree that is already
#   built (scripts/test.sh passes build/), it packages that tree as it is: no second compile.
#   Binaries are stripped on the way into the package.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$PWD/build-package"
tree="${1:-build-package}"
if [ ! -f "$tree/CPackConfig.cmake" ]; then
    scripts/setup.sh --package "$tree"
fi
cmake --build "$tree"  # nothing to do after a build; makes sure of it otherwise
mkdir -p "$out"
rm -f "$out"/kestrava_*.deb
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! cpack --config "$tree/CPackConfig.cmake" -B "$out" >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
rm -rf "$out/_CPack_Packages"
ls "$out"/kestrava_*_*.deb
