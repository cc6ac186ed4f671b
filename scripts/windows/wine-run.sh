#!/usr/bin/env bash
# Runs a program of the Windows build under Wine, as the cross-build's CMAKE_CROSSCOMPILING_EMULATOR
# (so ctest and the discovery of the tests start every .exe through it) or by hand:
#   scripts/windows/wine-run.sh [--deps DIR] [--prefix DIR] [--own-dlls] PROGRAM.exe [ARGUMENT...]
# The DLLs of the dependency cache are found through WINEPATH (not with --own-dlls: a program as
# installed or unpacked must find them beside itself, as on a user's machine); the Wine prefix is
# private (by
# default build/windows/wine-prefix), made on first use with the test-only stand-in for
# bcryptprimitives.dll in its system32 and a few Windows variables for Qt; Wine's own messages are off. The program's exit status is
# this script's.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=scripts/windows/common.sh
. "$here/common.sh"
deps=$windows_deps
prefix=${TOLVANE_WINEPREFIX:-$here/../../build/windows/wine-prefix}
own_dlls=no
while [ $# -gt 0 ]; do
    case $1 in
    --deps) deps=$2 && shift 2 ;;
    --prefix) prefix=$2 && shift 2 ;;
    --own-dlls) own_dlls=yes && shift ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || {
    echo "usage: $0 [--deps DIR] [--prefix DIR] [--own-dlls] PROGRAM.exe [ARGUMENT...]" >&2
    exit 2
}
stand_in="$deps/wine/bcryptprimitives.dll"
[ -f "$stand_in" ] || {
    echo "$stand_in is missing: run scripts/windows/deps.sh" >&2
    exit 2
}
mkdir -p "$(dirname "$prefix")"
prefix="$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")"

export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# No installer of Wine's Mono or Gecko is offered: nothing here needs .NET or a browser. Start
# menu entries made inside the prefix do not become menu entries of this machine's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
# Wine reads Unix file names and arguments in the locale's character set: without UTF-8 a folder
# named with accents would not reach the program as it is.
if [ "$(locale charmap 2>/dev/null)" != "UTF-8" ]; then
    if [ -n "${LC_ALL:-}" ]; then
        export LC_ALL=C.UTF-8
    else
        export LC_CTYPE=C.UTF-8
    fi
fi
# Windows folders are Z: and the Unix path (a new prefix maps Z: to /), separated by ';'.
windows_path() {
    local path=${1//\//\\}
    echo "Z:$path"
}
if [ "$own_dlls" = yes ]; then
    unset WINEPATH
else
    WINEPATH=$(windows_path "$deps/bin")
    # Qt for Windows, where the window is built: its DLLs found there, its plugins from its prefix.
    [ -d "$windows_qt/bin" ] && WINEPATH+=";$(windows_path "$windows_qt/bin")"
    export WINEPATH
fi

# The first start of a prefix takes seconds and must not run twice at once (ctest -j starts many
# programs together): one makes it under a lock, the others wait. The mark holds the stand-in's
# hash and the version of the variables, so that a rebuilt cache puts its own into an existing
# prefix.
stand_in_hash=$({
    sha256sum <"$stand_in"
    echo "environment 2" # the Windows variables and fonts set below
} | sha256sum | cut -d ' ' -f 1)
system_fonts=/usr/share/fonts/truetype/dejavu
if [ "$(cat "$prefix/.tolvane-ready" 2>/dev/null)" != "$stand_in_hash" ]; then
    exec 8>"$prefix.lock"
    flock 8
    if [ "$(cat "$prefix/.tolvane-ready" 2>/dev/null)" != "$stand_in_hash" ]; then
        if [ ! -f "$prefix/.tolvane-made" ]; then
            rm -rf "$prefix" # what a killed first start left
            wineboot --init >/dev/null 2>&1
            wineserver --wait
            touch "$prefix/.tolvane-made"
        fi
        cp "$stand_in" "$prefix/drive_c/windows/system32/bcryptprimitives.dll"
        # Wine hands no QT_ variable of Unix to a program: these are Windows' own. Qt's messages
        # (QtTest's among them) go to the standard error rather than the debugger, and the
        # offscreen platform of the window's tests reads its fonts from a folder: the one family
        # the Linux build's "Sans Serif" is, so that every text is measured in it, as there.
        wine reg add 'HKCU\Environment' /f /v QT_FORCE_STDERR_LOGGING /d 1 >/dev/null 2>&1
        mkdir -p "$prefix/test-fonts"
        for font in DejaVuSans DejaVuSans-Bold DejaVuSans-Oblique DejaVuSans-BoldOblique; do
            if [ -f "$system_fonts/$font.ttf" ]; then
                ln -sf "$system_fonts/$font.ttf" "$prefix/test-fonts/"
            fi
        done
        wine reg add 'HKCU\Environment' /f /v QT_QPA_FONTDIR \
            /d "$(windows_path "$prefix/test-fonts")" >/dev/null 2>&1
        wineserver --wait
        echo "$stand_in_hash" >"$prefix/.tolvane-ready"
    fi
    exec 8>&-
fi
exec wine "$@"
