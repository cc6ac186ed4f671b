#!/usr/bin/env bash
# Makes docs/screenshot.png: the real window of a release build, under a virtual X server (Xvfb),
# in English, started the way a file manager starts it on a folder of photos, captured with
# ImageMagick's import. The settings folder is a scratch one, so the user's own stays untouched.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh xvfb xauth x11-utils imagemagick
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build/release --target tolvane

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
photos="$scratch/Pictures/Holidays"
mkdir -p "$photos"
touch "$photos/beach.jpg" "$photos/harbour.png"
mkdir -p docs

unset LC_ALL LC_CTYPE LANGUAGE
export HOME="$scratch" LANG=C.UTF-8
export PROGRAM="$PWD/build/release/tolvane" PHOTOS="$photos" OUT="$PWD/docs/screenshot.png"
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" bash -c '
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
echo "Screenshot: docs/screenshot.png"
