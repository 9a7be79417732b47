#!/usr/bin/env bash
# Renders the committed PNG icons from kestrava.svg (needs rsvg-convert from librsvg2-bin).
# Run after changing the SVG; the package takes the PNGs as they are committed.
set -euo pipefail
cd "$(dirname "$0")"
for size in 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" kestrava.svg -o "kestrava-$size.png"
done
