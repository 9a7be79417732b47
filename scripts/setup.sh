#!/usr/bin/env bash
# Installs what building, testing and running need (Debian 12), then configures and builds
# (the program, the command line, the tests and the benchmarks; benchmarks are built, not run).
# Usage: scripts/setup.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build ccache pkg-config
    qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-svg-dev qt6-qpa-plugins libxkbcommon-dev
    libsqlite3-dev libssl-dev nlohmann-json3-dev libgtest-dev libbenchmark-dev
    fonts-dejavu-core xvfb xauth poppler-utils qtkeychain-qt6-dev openssl
    libxlsxwriter-dev xlsx2csv)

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

build_dir="${1:-build}"
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRAVA_WERROR="$werror" -DKESTRAVA_BUILD_TESTS=ON -DKESTRAVA_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir"
