#!/usr/bin/env bash
# Makes docs/screenshot.png: the real window of a release build, under a virtual X server (Xvfb),
# in English, started the way a file manager starts it on a folder of photos, captured with
# ImageMagick's import. The settings folder is a scratch one, so the user's own stays untouched.
#
#   scripts/screenshot.sh [SCREEN [SCALING [OUTPUT]]]   (default 1280x1024 1 docs/screenshot.png)
#
# SHOT=preview captures the preview window instead, opened with F3 beside the main window once its
# first picture is shown; SHOT=both captures the whole screen with the two windows. SHOT_LANG=fr
# starts in French (the language is otherwise English).
#
# The photos are ~/Pictures/Holidays, made with a few pictures when it does not exist, so that the
# source field shows a plain path.
set -euo pipefail
cd "$(dirname "$0")/.."

shot="${SHOT:-main}"
extra=()
[ "$shot" != main ] && extra=(xdotool)
scripts/install-deps.sh xvfb xauth x11-utils imagemagick "${extra[@]}"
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
locale=C.UTF-8
[ "${SHOT_LANG:-en}" = fr ] && locale=fr_FR.UTF-8
export APPDATA="$scratch" LANG="$locale" QT_SCALE_FACTOR="$scaling"
export PROGRAM="$PWD/build/release/tolvane" PHOTOS="$photos" OUT="$out" SHOT="$shot"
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
    if [ "$SHOT" != main ]; then
        xdotool windowfocus --sync "$id" key --window "$id" F3
        for _ in $(seq 100); do
            # The program'\''s other window; its title is not ASCII in French.
            preview="$(xwininfo -root -tree 2>/dev/null |
                awk "/\\(\"tolvane\" \"tolvane\"\\)/ && !/\"Tolvane\":/ { print \$1; exit }")"
            [ -n "$preview" ] && break
            sleep 0.2
        done
        [ -n "$preview" ] || { echo "the preview did not appear" >&2; kill "$program"; exit 1; }
        sleep 4  # the first picture and the estimate
        [ "$SHOT" = preview ] && id="$preview" || id=root
    fi
    import -window "$id" "$OUT"
    kill "$program"
'
echo "Screenshot: $out"
