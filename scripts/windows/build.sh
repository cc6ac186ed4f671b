#!/usr/bin/env bash
# Cross-builds Tolvane for Windows into build/windows: tolvane-batch.exe and the tests that need
# no Qt (the window is not part of this build), with the DLLs they need copied beside them.
#   scripts/windows/build.sh [TARGET...]     (no target: everything; names as CMake has them)
# Makes the dependency cache first when it is missing or out of date (scripts/windows/deps.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=scripts/windows/common.sh
. scripts/windows/common.sh

scripts/windows/deps.sh
build=build/windows
# pkg-config's answers stay in CMake's cache: a build folder made against another dependency
# cache, or against this one before it was made again, is configured anew.
made_against="$windows_deps $(cat "$windows_deps/stamp")"
if [ "$(cat "$build/dependencies" 2>/dev/null)" != "$made_against" ]; then
    rm -f "$build/CMakeCache.txt"
fi
cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/windows-toolchain.cmake" \
    -DTOLVANE_WINDOWS_DEPS="$windows_deps" -DTOLVANE_WINEPREFIX="$PWD/$build/wine-prefix" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_WERROR=ON -DTOLVANE_WINDOW=OFF >/dev/null
echo "$made_against" >"$build/dependencies"
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"

# Beside every program, the DLLs of the cache: what a Windows user's folder would hold. (Under
# Wine they are also found through WINEPATH.)
find "$build" \( -path "$build/wine-prefix" -o -name CMakeFiles \) -prune -o -name '*.exe' -printf '%h\n' | sort -u |
    while read -r folder; do
        cp -u "$windows_deps"/bin/*.dll "$folder/"
    done
