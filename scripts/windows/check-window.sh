#!/usr/bin/env bash
# Starts the Windows window program under Wine on a virtual X server (Xvfb, with openbox for the
# frames where it is installed) and takes a picture of its window, found by its title, "Tolvane":
# in English, in French (through the Windows locale Wine takes from LANG) and in English at
# 150 % display scale. Each picture must show a window, not a blank or single-coloured one. First,
# a run as a user starts one: a folder's path typed, Control+Return, its images written.
#   scripts/windows/check-window.sh WINDOW_DIR PREFIX OUT_DIR
# WINDOW_DIR is the folder of scripts/windows/deploy-window.sh; PREFIX a Wine prefix of this
# check's own, made here with the display already there (Wine keeps the display driver of a
# prefix's first start); OUT_DIR gets window-en.png, window-fr.png and window-en-150.png, and
# typed-run.png (the screen at the end of the typed run).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=scripts/windows/common.sh
. "$here/common.sh"
[ $# -eq 3 ] || {
    echo "usage: $0 WINDOW_DIR PREFIX OUT_DIR" >&2
    exit 2
}
window_dir=$(cd "$1" && pwd)
prefix=$2
out=$3
install_missing xvfb x11-utils imagemagick locales xdotool
mkdir -p "$out" "$(dirname "$prefix")"
prefix="$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")"
export WINEPREFIX=$prefix

# A display of our own: Xvfb picks a free number and tells it.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
window_manager=
locales=
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    # The prefix is this check's alone: its Wine processes are the ones started here.
    wineserver -k 2>/dev/null || true
    [ -n "$window_manager" ] && kill "$window_manager" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    rm -rf "$display_file" "$locales"
}
trap cleanup EXIT
for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
[ -s "$display_file" ] || {
    echo "FAILED: Xvfb did not start" >&2
    exit 1
}
DISPLAY=:$(head -n 1 "$display_file")
export DISPLAY
if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    window_manager=$!
fi

wine=("$here/wine-run.sh" --prefix "$prefix")
# The first start makes the prefix, now with the display.
"${wine[@]}" cmd /c exit 0
user_folder=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
pictures="$user_folder/Pictures/Été 2026"
mkdir -p "$pictures"
for name in beach harbour market sunset; do
    [ -f "$pictures/$name.jpg" ] || convert -size 640x480 plasma:fractal "$pictures/$name.jpg"
done

# Wine takes the Windows locale from the Unix one, which must exist: a French one of our own where
# the system has none (glibc reads it from LOCPATH).
french=fr_FR.UTF-8
if ! locale -a 2>/dev/null | grep -qix 'fr_FR.utf-\?8'; then
    locales=$(mktemp -d)
    localedef -i fr_FR -f UTF-8 "$locales/$french"
fi

# The id of the window titled Tolvane once it appears, or nothing after a minute.
window_of_tolvane() {
    local id
    for _ in $(seq 300); do
        id=$(xwininfo -root -tree 2>/dev/null | awk '/"Tolvane"/ { print $1; exit }')
        [ -n "$id" ] && echo "$id" && return
        sleep 0.2
    done
}

# shot NAME LANG SCALE: the window's picture into OUT_DIR/NAME.png, started on a folder named
# with accents and with no settings yet (so the language is the locale's).
shot() {
    local name=$1 lang=$2 scale=$3 id='' file="$out/$1.png" colours
    rm -rf "$user_folder/AppData/Roaming/Tolvane"
    if [ "$scale" = 1 ]; then
        wine reg delete 'HKCU\Environment' /f /v QT_SCALE_FACTOR >/dev/null 2>&1 || true
    else
        wine reg add 'HKCU\Environment' /f /v QT_SCALE_FACTOR /d "$scale" >/dev/null 2>&1
    fi
    wineserver --wait
    local environment=(LANG="$lang")
    [ -n "$locales" ] && [ "$lang" = "$french" ] && environment+=(LOCPATH="$locales")
    env "${environment[@]}" "${wine[@]}" "$window_dir/tolvane.exe" "C:\\users\\$(basename "$user_folder")\\Pictures\\Été 2026" \
        >"$out/$name.log" 2>&1 &
    # Ended by wineserver -k below; the shell need not tell it was killed.
    disown
    id=$(window_of_tolvane)
    if [ -z "$id" ]; then
        echo "FAILED: no window titled Tolvane appeared ($name; the program said: $(tail -n 3 "$out/$name.log"))" >&2
        wineserver -k 2>/dev/null || true
        return 1
    fi
    # Painted once it has more than a few colours (text, frames, the icon); bounded.
    colours=0
    for _ in $(seq 50); do
        sleep 0.2
        import -window "$id" "$file" 2>/dev/null || continue
        colours=$(convert "$file" -format '%k' info:)
        [ "$colours" -ge 64 ] && break
    done
    wineserver -k 2>/dev/null || true
    if [ "$colours" -lt 64 ]; then
        echo "FAILED: the window looks blank in $file ($colours colours)" >&2
        return 1
    fi
    echo "Window under Wine: $file ($(identify -format '%wx%h' "$file"), $colours colours)"
}
# typed_run: the window started with no folder, a folder's path typed into the source field (which
# has the keyboard at the start) and the run started with Control+Return; every image of the
# folder must come out in its default destination, the 'resized' subfolder.
typed_run() {
    local id='' typed="$user_folder/Pictures/Typed" done_count=0
    rm -rf "$user_folder/AppData/Roaming/Tolvane" "$typed"
    mkdir -p "$typed"
    for name in one two three; do
        convert -size 320x240 plasma:fractal "$typed/$name.jpg"
    done
    wine reg delete 'HKCU\Environment' /f /v QT_SCALE_FACTOR >/dev/null 2>&1 || true
    wineserver --wait
    env LANG=C.UTF-8 "${wine[@]}" "$window_dir/tolvane.exe" >"$out/typed-run.log" 2>&1 &
    disown
    id=$(window_of_tolvane)
    if [ -z "$id" ]; then
        echo "FAILED: no window titled Tolvane appeared for the typed run" >&2
        wineserver -k 2>/dev/null || true
        return 1
    fi
    sleep 1
    xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
    xdotool type --delay 30 "C:\\users\\$(basename "$user_folder")\\Pictures\\Typed"
    # The completion list, if it opened, closes first; then the run starts from the keyboard.
    xdotool key Escape
    xdotool key ctrl+Return
    for _ in $(seq 300); do
        done_count=$(find "$typed/resized" -maxdepth 1 -name '*.jpg' 2>/dev/null | wc -l)
        [ "$done_count" -ge 3 ] && break
        sleep 0.2
    done
    import -window root "$out/typed-run.png" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    if [ "$done_count" -lt 3 ]; then
        echo "FAILED: the run started by typing the folder wrote $done_count of 3 images (see $out/typed-run.png)" >&2
        return 1
    fi
    local size
    size=$(identify -format '%wx%h' "$typed/resized/one.jpg")
    [ "$size" = 160x120 ] || {
        echo "FAILED: the typed run wrote one.jpg at $size, not 160x120" >&2
        return 1
    }
    echo "Window under Wine: a folder typed, Control+Return, 3 of 3 images written at 50 %"
}
status=0
typed_run || status=1
shot window-en C.UTF-8 1 || status=1
shot window-fr "$french" 1 || status=1
shot window-en-150 C.UTF-8 1.5 || status=1
exit "$status"
