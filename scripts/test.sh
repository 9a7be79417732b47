#!/usr/bin/env bash
# Sets up everything (packages, configure, build), runs the whole test suite, then makes the
# Debian package from the same build and checks it (scripts/check-package.sh; as root it also
# installs, starts, upgrades and purges it).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2)
scripts/check-package.sh build
