#!/usr/bin/env bash
# Installs what building, testing and running need (Debian 12), then configures and builds.
# Usage: scripts/setup.sh [build-dir]            everything: the program, the command line, the
#                                                tests and the benchmarks (built, not run), and
#                                                the tools that check the package; in build/
#        scripts/setup.sh --run [build-dir]      only the program and the command line, in
#                                                Release, in build-run/
#        scripts/setup.sh --package [build-dir]  as --run, plus the tools that make the package
set -euo pipefail
cd "$(dirname "$0")/.."

mode=full
case "${1:-}" in
    --run | --package) mode="${1#--}"; shift ;;
esac

packages=(g++ cmake ninja-build ccache pkg-config
    qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-svg-dev qt6-qpa-plugins libxkbcommon-dev
    libsqlite3-dev libssl-dev nlohmann-json3-dev libgtest-dev libbenchmark-dev
    fonts-dejavu-core xvfb xauth poppler-utils qtkeychain-qt6-dev openssl
    libxlsxwriter-dev)
# Making the Debian package (dependencies from the binaries) and checking it.
package_tools=(dpkg-dev file)
package_checks=(lintian desktop-file-utils appstream x11-utils man-db)
# The Windows branches' syntax check (scripts/check_windows.sh, run by the tests).
windows_check=(g++-mingw-w64-x86-64)
case "$mode" in
    full) packages+=("${package_tools[@]}" "${package_checks[@]}" xlsx2csv "${windows_check[@]}") ;;
    package) packages+=("${package_tools[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [ "$mode" = full ]; then
    build_dir="${1:-build}"
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKESTRAVA_WERROR="$werror" -DKESTRAVA_BUILD_TESTS=ON -DKESTRAVA_BUILD_BENCH=ON >/dev/null
    cmake --build "$build_dir"
else
    # A tree of its own, so switching between running and testing never rebuilds everything.
    build_dir="${1:-build-run}"
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DKESTRAVA_WERROR="$werror" -DKESTRAVA_BUILD_TESTS=OFF -DKESTRAVA_BUILD_BENCH=OFF >/dev/null
    cmake --build "$build_dir"
fi
