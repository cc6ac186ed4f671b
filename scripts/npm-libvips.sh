#!/usr/bin/env bash
# Fetches the Linux libvips of the npm packages (the same version as the Windows build's) into a
# prefix outside the repository, for a Linux build with -DTOLVANE_VIPS=npm:
#   ${TOLVANE_LIBVIPS_NPM:-${XDG_CACHE_HOME:-$HOME/.cache}/tolvane/libvips-npm-linux}
# holding lib/ (the one library, with GLib inside), include/ (the headers of libvips and GLib) and
# lib/pkgconfig (vips-cpp, vips, glib-2.0, gobject-2.0, gio-2.0, all naming that library). Made
# once, again only when this script or the pins change; prints the prefix.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=scripts/npm-packages.sh
. "$here/npm-packages.sh"

cache=${TOLVANE_LIBVIPS_NPM:-${XDG_CACHE_HOME:-$HOME/.cache}/tolvane/libvips-npm-linux}
stamp=$(cache_stamp "$here/npm-libvips.sh" "$here/npm-packages.sh" "$npm_pins_file")

if ! cache_is_current "$cache" "$stamp"; then
    cache_lock "$cache"
fi
if ! cache_is_current "$cache" "$stamp"; then
    command -v npm >/dev/null || {
        echo "npm is missing: apt-get install npm" >&2
        exit 1
    }
    partial="$cache.partial.$$"
    mkdir -p "$partial"
    npm_fetch "@img/sharp-libvips-linux-x64@$npm_libvips_release" "$partial/.work/linux"
    npm_fetch "@img/sharp-libvips-dev@$npm_libvips_release" "$partial/.work/dev"

    npm_check_one_libvips "$partial/.work/linux" "$partial/.work/dev"

    mkdir -p "$partial/lib" "$partial/share/doc"
    cp -R "$partial/.work/linux/lib/." "$partial/lib/"
    rm -f "$partial/lib/index.js"
    library=$(cd "$partial/lib" && ls libvips-cpp.so.*)
    ln -s "$library" "$partial/lib/libvips-cpp.so"
    npm_libvips_headers "$partial/.work/dev" "$partial"
    # The licences of the libraries inside.
    cp "$partial/.work/linux/README.md" "$partial/share/doc/README.md"
    cp "$partial/.work/linux/versions.json" "$partial/share/doc/versions.json"

    dev=$partial/.work/dev
    # shellcheck disable=SC2016 # ${libdir} is pkg-config's
    npm_libvips_pc_files "$partial" "$(npm_library_version "$dev" vips)" \
        "$(npm_library_version "$dev" glib)" '-L${libdir} -lvips-cpp' '-L${libdir} -lvips-cpp'
    rm -rf "$partial/.work"
    cache_place "$partial" "$cache" "$stamp"
fi
echo "$cache"
