#!/usr/bin/env bash
# Renders tolvane-icon.svg into the multi-size Tolvane.ico the window shows (needs ImageMagick).
set -euo pipefail
cd "$(dirname "$0")"
convert -background none tolvane-icon.svg -depth 8 -define icon:auto-resize=256,64,48,32,16 Tolvane.ico
