#!/usr/bin/env bash
# Renders tolvane-icon.svg into the PNGs of the icon theme (icons/tolvane-<size>.png, installed as
# the hicolor icons) and the multi-size Tolvane.ico the window falls back on in a build tree.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick; their output is committed, so a build needs
# neither. ImageMagick's own SVG renderer draws a dark outline that the drawing does not have,
# hence librsvg for the rendering.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p icons
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" tolvane-icon.svg -o "icons/tolvane-$size.png"
done
convert icons/tolvane-{256,64,48,32,16}.png Tolvane.ico
