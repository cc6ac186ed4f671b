#!/usr/bin/env bash
# The libvips command-line peer for the pad workload: vipsthumbnail cannot pad, so each file is
# fitted into 1080x1080 by `vips thumbnail` and centred on white by `vips gravity`.
#
#   bench/vips-pad.sh SRC DST
set -euo pipefail
src=$1 dst=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for f in "$src"/*; do
    name=$(basename "${f%.*}")
    vips thumbnail "$f" "$tmp/t.v" 1080 --height 1080
    vips gravity "$tmp/t.v" "$dst/$name.png[compression=9,strip]" centre 1080 1080 \
        --extend background --background 255
done
