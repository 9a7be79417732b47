#!/usr/bin/env bash
# Sets up everything (packages, configure, build) and starts the application.
# Arguments are passed on to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
exec build/kestrava "$@"
