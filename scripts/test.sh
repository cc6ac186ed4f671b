#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_WERROR=ON
cmake --build build/test
ctest --test-dir build/test --output-on-failure -j "$(nproc)"
# Once more with many libvips threads per image, whatever this machine's cores: a decoder's failure
# was once lost only there.
VIPS_CONCURRENCY=16 ctest --test-dir build/test --output-on-failure -j "$(nproc)" -L 'core|batch'
