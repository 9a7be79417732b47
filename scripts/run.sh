#!/usr/bin/env bash
# Sets up what is missing (packages, configure, build of the program and the command line only,
# in Release, in build-run/) and starts the application. Arguments are passed on to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --run build-run
exec build-run/kestrava "$@"
