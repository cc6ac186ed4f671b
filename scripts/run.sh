#!/usr/bin/env bash
# Installs what is missing, builds a release and starts Tolvane. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build/release
if [ -x build/release/tolvane ]; then
    exec build/release/tolvane "$@"
fi
exec build/release/tolvane-batch "${@:---help}"
