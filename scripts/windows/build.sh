#!/usr/bin/env bash
# Cross-builds Tolvane for Windows into build/windows: tolvane-batch.exe, tolvane.exe (the window)
# and every test, with the DLLs they need copied beside them, and the window gathered with what it
# needs at run time into build/windows/window (scripts/windows/deploy-window.sh).
#   scripts/windows/build.sh [TARGET...]     (no target: everything; names as CMake has them)
# Makes the dependency caches first when they are missing or out of date (scripts/windows/deps.sh,
# then Qt's, scripts/windows/deps-qt.sh). Without Qt for Windows, which could not be built, or
# with TOLVANE_WINDOWS_QT=none, the window and its tests are left out and the rest is built.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=scripts/windows/common.sh
. scripts/windows/common.sh

scripts/windows/deps.sh
window=ON
if [ "$windows_qt" = none ]; then
    window=OFF
elif ! scripts/windows/deps-qt.sh; then
    echo "The window is left out of this build: Qt for Windows is not in $windows_qt and could not be built" >&2
    window=OFF
fi
qt_options=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/windows-toolchain.cmake")
if [ "$window" = ON ]; then
    # Qt's toolchain file finds Qt and its host tools, and reads ours first.
    qt_options=(-DCMAKE_TOOLCHAIN_FILE="$windows_qt/lib/cmake/Qt6/qt.toolchain.cmake"
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/windows-toolchain.cmake")
fi
build=build/windows
# pkg-config's answers stay in CMake's cache: a build folder made against another dependency
# cache, or against this one before it was made again, is configured anew; so is one made with
# or without the window, whose toolchain file differs.
made_against="$windows_deps $(cat "$windows_deps/stamp") window=$window"
[ "$window" = ON ] && made_against+=" $windows_qt $(cat "$windows_qt/stamp")"
if [ "$(cat "$build/dependencies" 2>/dev/null)" != "$made_against" ]; then
    rm -f "$build/CMakeCache.txt"
fi
cmake -S . -B "$build" -G Ninja "${qt_options[@]}" \
    -DTOLVANE_WINDOWS_DEPS="$windows_deps" -DTOLVANE_WINEPREFIX="$PWD/$build/wine-prefix" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_WERROR=ON -DTOLVANE_WINDOW="$window" >/dev/null
echo "$made_against" >"$build/dependencies"
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"

# Beside every program, the DLLs of the cache: what a Windows user's folder would hold. (Under
# Wine they are also found through WINEPATH.) Qt's DLLs are found there alone, so that Qt finds its
# plugins from its own prefix; the window's own folder has them all.
find "$build" \( -path "$build/wine-prefix" -o -name CMakeFiles \) -prune -o -name '*.exe' -printf '%h\n' | sort -u |
    while read -r folder; do
        cp -u "$windows_deps"/bin/*.dll "$folder/"
    done

# The window's folder is made again each time, and is not left over from a build with the window.
rm -rf "$build/window"
if [ "$window" = ON ] && [ -f "$build/tolvane.exe" ]; then
    scripts/windows/deploy-window.sh --build "$build" "$build/window"
fi
