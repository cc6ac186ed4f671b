#!/usr/bin/env bash
# Makes docs/screenshot.png: the real window of a release build, under a virtual X server (Xvfb),
# in English, started the way a file manager starts it on a folder of photos, captured with
# ImageMagick's import. The settings folder is a scratch one, so the user's own stays untouched.
#
#   scripts/screenshot.sh [SCREEN [SCALING [OUTPUT]]]   (default 1280x1024 1 docs/screenshot.png)
#
# SHOT=preview captures the preview window instead, opened with F3 beside the main window once its
# first picture is shown; SHOT=both captures the whole screen with the two windows; SHOT=preset the
# whole screen with the new-preset dialog open over the window. SHOT_LANG=fr starts in French (the
# language is otherwise English).
#
# WM=openbox starts openbox on the virtual display first, so that the windows have the frames a
# user sees (title bars, borders) and are placed by a window manager; a window's shot then takes
# its frame too. Without it (the default) the windows are bare.
#
# The photos are ~/Pictures/Holidays, made with a few pictures when it does not exist, so that the
# source field shows a plain path.
set -euo pipefail
cd "$(dirname "$0")/.."

shot="${SHOT:-main}"
wm="${WM:-}"
[ -z "$wm" ] || [ "$wm" = openbox ] || { echo "WM is openbox or nothing, not $wm" >&2; exit 2; }
extra=()
[ "$shot" != main ] && extra+=(xdotool)
[ -n "$wm" ] && extra+=(openbox)
scripts/install-deps.sh xvfb xauth x11-utils imagemagick "${extra[@]}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build/release --target tolvane -j "${JOBS:-4}"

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
export PROGRAM="$PWD/build/release/tolvane" PHOTOS="$photos" OUT="$out" SHOT="$shot" WM="$wm"
export SHOT_LANG="${SHOT_LANG:-en}"
xvfb-run --auto-servernum --server-args="-screen 0 ${screen}x24" bash -c '
    set -euo pipefail
    manager=
    if [ -n "$WM" ]; then
        openbox --sm-disable 2>/dev/null &
        manager=$!
        # Running once it owns the manager selection of the screen.
        for _ in $(seq 100); do
            [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null || true) == *"window id"* ]] &&
                break
            sleep 0.1
        done
        [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null || true) == *"window id"* ]] ||
            { echo "openbox did not start" >&2; exit 1; }
    fi
    # A window as the screen shows it: under a window manager with its frame, cut from the root.
    capture() {
        local id=$1 extents geometry
        if [ -z "$WM" ] || [ "$id" = root ]; then
            import -window "$id" "$OUT"
            return
        fi
        extents="$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n "s/.*= //p" | tr -d " ")"
        IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
        geometry="$(xwininfo -id "$id" | awk "/Absolute upper-left X/ { x = \$4 }
            /Absolute upper-left Y/ { y = \$4 } /Width:/ { w = \$2 } /Height:/ { h = \$2 }
            END { print w, h, x, y }")"
        read -r w h x y <<<"$geometry"
        import -window root -crop "$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))" \
            +repage "$OUT"
    }
    "$PROGRAM" "$PHOTOS" &
    program=$!
    for _ in $(seq 100); do
        id="$(xwininfo -root -tree | awk "/\"Tolvane\"/ && !found { print \$1; found = 1 }")"
        [ -n "$id" ] && break
        sleep 0.2
    done
    [ -n "$id" ] || { echo "the window did not appear" >&2; kill "$program"; exit 1; }
    sleep 1  # the first paint
    if [ "$SHOT" = preset ]; then
        # The mnemonic of its button in that language ("+ &Add...", "+ A&jouter...").
        letter=a
        [ "$SHOT_LANG" = fr ] && letter=j
        xdotool windowfocus --sync "$id" key --window "$id" "alt+$letter"
        for _ in $(seq 100); do
            # The program'\''s other window, as for the preview below.
            dialog="$(xwininfo -root -tree 2>/dev/null |
                awk "/\\(\"tolvane\" \"tolvane\"\\)/ && !/\"Tolvane\":/ && !found { print \$1; found = 1 }")"
            [ -n "$dialog" ] && break
            sleep 0.2
        done
        [ -n "$dialog" ] || { echo "the dialog did not appear" >&2; kill "$program"; exit 1; }
        sleep 1  # its first paint
        id=root
    elif [ "$SHOT" != main ]; then
        xdotool windowfocus --sync "$id" key --window "$id" F3
        for _ in $(seq 100); do
            # The program'\''s other window; its title is not ASCII in French.
            preview="$(xwininfo -root -tree 2>/dev/null |
                awk "/\\(\"tolvane\" \"tolvane\"\\)/ && !/\"Tolvane\":/ && !found { print \$1; found = 1 }")"
            [ -n "$preview" ] && break
            sleep 0.2
        done
        [ -n "$preview" ] || { echo "the preview did not appear" >&2; kill "$program"; exit 1; }
        sleep 4  # the first picture and the estimate
        [ "$SHOT" = preview ] && id="$preview" || id=root
    fi
    capture "$id"
    kill "$program"
    [ -z "$manager" ] || kill "$manager"
'
echo "Screenshot: $out"
