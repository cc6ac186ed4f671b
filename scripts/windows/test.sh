#!/usr/bin/env bash
# Runs the Windows build of scripts/windows/build.sh under Wine: every test through ctest (each
# program started by scripts/windows/wine-run.sh, the cross-build's emulator; the window's tests
# on Qt's offscreen platform), then tolvane-batch.exe on generated images in
# C:\users\me\Pictures\Été 2026, into JPEG, WebP, PNG and AVIF, each output checked
# (scripts/windows/check-conversions.sh), and, where the window was built, tolvane.exe on a
# virtual display, its window pictured in English, French and at 150 % into build/windows/screens
# and checked not to be blank (scripts/windows/check-window.sh).
#   scripts/windows/test.sh [--tests-only] [CTEST ARGUMENT...]
# --tests-only leaves out the two programs; ctest's arguments (-R, -L, -E ...) choose the tests.
# Needs ImageMagick, libvips' tools and Xvfb for the images and their checks; installs them when
# missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=scripts/windows/common.sh
. scripts/windows/common.sh
build=build/windows
[ -f "$build/CTestTestfile.cmake" ] || {
    echo "No Windows build in $build: run scripts/windows/build.sh first" >&2
    exit 1
}
batch=yes
if [ "${1:-}" = --tests-only ]; then
    batch=no
    shift
fi

# What Wine cannot do (tests/wine/not-under-wine.txt, each with its reason) is left out.
excluded=$(grep -v -e '^#' -e '^$' tests/wine/not-under-wine.txt | paste -sd '|' -)
status=0
# One Wine server for the whole run: each program otherwise starts one, which leaves a few seconds
# after its last client; a program started as it leaves found no server and failed at once,
# printing nothing. The first start makes the prefix (under wine-run.sh's lock); the second starts
# Wine's own services under that server with no output of a test to hold open, since ctest waits
# for a test's output to close.
prefix=$PWD/$build/wine-prefix
wine_start=(scripts/windows/wine-run.sh --deps "$windows_deps" --prefix "$prefix" cmd /c exit 0)
"${wine_start[@]}" </dev/null >/dev/null 2>&1
WINEPREFIX=$prefix wineserver --wait
WINEPREFIX=$prefix wineserver --persistent </dev/null >/dev/null 2>&1
"${wine_start[@]}" </dev/null >/dev/null 2>&1
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null || true' EXIT
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -E "^(${excluded})\$" "$@" || status=1

if [ "$batch" = yes ]; then
    install_missing imagemagick libvips-tools
    program=$build/tolvane-batch.exe
    wine=(scripts/windows/wine-run.sh --deps "$windows_deps" --prefix "$PWD/$build/wine-prefix")
    if [ ! -f "$program" ]; then
        echo "FAILED: $program was not built" >&2
        status=1
    elif ! "${wine[@]}" "$program" --version; then
        echo "FAILED: $program does not start under Wine" >&2
        status=1
    else
        # A user's own pictures folder, as Windows names it; the prefix exists from the first
        # start above.
        pictures=$build/wine-prefix/drive_c/users/me/Pictures
        scripts/windows/check-conversions.sh "$pictures" 'C:\users\me\Pictures' \
            "${wine[@]}" "$program" || status=1
    fi
fi

if [ "$batch" = yes ]; then
    if [ -f "$build/window/tolvane.exe" ]; then
        scripts/windows/check-window.sh "$build/window" "$PWD/$build/wine-window-prefix" \
            "$build/screens" || status=1
    else
        echo "The window was not built (no Qt for Windows): its check under Wine is left out"
    fi
fi

# Last, the installer and the portable zip of this build (scripts/windows/package.sh), installed,
# run and removed in a prefix of their own by scripts/windows/check-installer.sh; --tests-only
# leaves them out too.
if [ "$batch" = yes ]; then
    if scripts/windows/package.sh; then
        version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
        scripts/windows/check-installer.sh "dist/tolvane-$version-setup.exe" \
            "dist/tolvane-$version-windows-x64.zip" || status=1
    else
        echo "FAILED: scripts/windows/package.sh" >&2
        status=1
    fi
fi
exit "$status"
