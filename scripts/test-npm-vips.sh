#!/usr/bin/env bash
# Builds the command, the core and their tests against the npm package's libvips (the one the
# Windows build ships) in build/npm-vips, and runs the core and command tests with it, as they are
# and with many and with one libvips thread per image.
#   TOLVANE_LIBVIPS_NPM=<prefix> scripts/test-npm-vips.sh
# The prefix defaults to the fetch's cache (${XDG_CACHE_HOME:-$HOME/.cache}/tolvane/libvips-npm-linux);
# where scripts/npm-libvips.sh is there and no prefix is given, it fetches into that cache first.
set -euo pipefail
cd "$(dirname "$0")/.."

prefix=${TOLVANE_LIBVIPS_NPM:-}
if [ -z "$prefix" ]; then
    if [ -x scripts/npm-libvips.sh ]; then
        prefix=$(scripts/npm-libvips.sh | tail -n 1)
    else
        prefix=${XDG_CACHE_HOME:-$HOME/.cache}/tolvane/libvips-npm-linux
    fi
fi
if [ ! -f "$prefix/lib/pkgconfig/vips-cpp.pc" ]; then
    echo "No npm libvips in $prefix (lib/pkgconfig/vips-cpp.pc is missing): fetch it there first," \
        "or name another prefix with TOLVANE_LIBVIPS_NPM" >&2
    exit 1
fi

# As root, the command tests about permissions run it as an unprivileged user, who must be able
# to load its libraries: a prefix in a private home folder is copied beside the build.
if [ "$(id -u)" = 0 ] && ! setpriv --reuid=65534 --regid=65534 --clear-groups \
    test -r "$prefix/lib/pkgconfig/vips-cpp.pc" 2>/dev/null; then
    mkdir -p build
    rm -rf build/libvips-npm-linux
    cp -a "$prefix" build/libvips-npm-linux
    chmod -R a+rX build/libvips-npm-linux
    prefix=$PWD/build/libvips-npm-linux
fi

jobs=$(nproc)
cmake -S . -B build/npm-vips -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_WERROR=ON \
    -DTOLVANE_WINDOW=OFF -DTOLVANE_VIPS=npm -DTOLVANE_VIPS_PREFIX="$prefix"
cmake --build build/npm-vips
ctest --test-dir build/npm-vips --output-on-failure -j "$jobs" -L 'core|batch'
# A decoder's failure was once lost only with many libvips threads, whatever the machine's cores.
VIPS_CONCURRENCY=16 ctest --test-dir build/npm-vips --output-on-failure -j "$jobs" -L 'core|batch'
VIPS_CONCURRENCY=1 ctest --test-dir build/npm-vips --output-on-failure -j "$jobs" -L 'core|batch'
