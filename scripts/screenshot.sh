#!/usr/bin/env bash
# Makes docs/screenshot.png: the real window of a release build, under a virtual X server (Xvfb),
# in English, started the way a file manager starts it on a folder of photos, captured with
# ImageMagick's import. The settings folder is a scratch one, so the user's own stays untouched.
#
#   scripts/screenshot.sh [SCREEN [SCALING [OUTPUT]]]   (default 1280x1024 1 docs/screenshot.png)
#
# The photos are ~/Pictures/Holidays, made with a few pictures when it does not exist, so that the
# source field shows a plain path.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh xvfb xauth x11-utils imagemagick
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build/release --target tolvane

screen="${1:-1280x1024}"
scaling="${2:-1}"
out="$(realpath -m "${3:-docs/screenshot.png}")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
photos="$HOME/Pictures/Holidays"
if [ ! -d "$photos" ]; then
    mkdir -p "$photos"
    for name in beach harbour market sunset; do
        convert -size 640x480 plasma:fractal "$photos/$name.jpg"
    done
fi
mkdir -p "$(dirname "$out")"

unset LC_ALL LC_CTYPE LANGUAGE
export APPDATA="$scratch" LANG=C.UTF-8 QT_SCALE_FACTOR="$scaling"
export PROGRAM="$PWD/build/release/tolvane" PHOTOS="$photos" OUT="$out"
xvfb-run --auto-servernum --server-args="-screen 0 ${screen}x24" bash -c '
    set -euo pipefail
    "$PROGRAM" "$PHOTOS" &
    program=$!
    for _ in $(seq 100); do
        id="$(xwininfo -root -tree | awk "/\"Tolvane\"/ { print \$1; exit }")"
        [ -n "$id" ] && break
        sleep 0.2
    done
    [ -n "$id" ] || { echo "the window did not appear" >&2; kill "$program"; exit 1; }
    sleep 1  # the first paint
    import -window "$id" "$OUT"
    kill "$program"
'
echo "Screenshot: $out"
