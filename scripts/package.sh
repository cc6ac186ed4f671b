#!/usr/bin/env bash
# Installs what is missing, builds a release of the two programs and packs it with CPack as
# dist/tolvane_<version>_<arch>.deb (install it with: apt install ./dist/tolvane_..._<arch>.deb).
set -euo pipefail
cd "$(dirname "$0")/.."

# dpkg-dev: dpkg-shlibdeps works out the package's dependencies; file: CPack uses it to find the
# programs among the installed files.
scripts/install-deps.sh dpkg-dev file

# The packaged files get the usual modes whatever the caller's umask.
umask 022
# Debian's hardening and optimisation flags, without debugging information (the package is
# stripped, and leaving it out keeps the build short).
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
export DEB_CFLAGS_MAINT_STRIP="-g" DEB_CXXFLAGS_MAINT_STRIP="-g"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
cmake --build "$build"

rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)
mkdir -p dist
for deb in "$build"/*.deb; do
    cp "$deb" dist/
    echo "Package: dist/$(basename "$deb")"
done
