# shellcheck shell=bash
# Sourced, not run, by scripts/npm-libvips.sh and scripts/windows/deps.sh: npm packages fetched as
# tarballs and unpacked only when they carry the hash pinned in scripts/npm-packages.pins, the
# pkg-config files of the one-library libvips they hold, and a cache folder that is either whole
# or absent.

npm_pins_file="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/npm-packages.pins"
# The release of the libvips packages, for Windows, Linux and the headers alike.
# shellcheck disable=SC2034 # read by the scripts that source this
npm_libvips_release=1.3.3

# The integrity pinned for NAME@VERSION.
npm_pinned_integrity() {
    awk -v wanted="$1" '$1 == wanted { print $2; found = 1 } END { exit !found }' "$npm_pins_file"
}

# A file's sha512 in npm's integrity notation; node is there wherever npm is.
npm_integrity_of() {
    node -e 'const crypto = require("crypto"), fs = require("fs");
        const hash = crypto.createHash("sha512").update(fs.readFileSync(process.argv[1]));
        process.stdout.write("sha512-" + hash.digest("base64") + "\n");' "$1"
}

# npm_fetch NAME@VERSION DEST: the package's files in DEST (the tarball's "package/" folder
# stripped). npm pack fetches the tarball alone: nothing is installed and no script of the
# package runs.
npm_fetch() (
    set -euo pipefail
    local package=$1 dest=$2 pin tarball got
    pin=$(npm_pinned_integrity "$package") || {
        echo "No pinned hash for $package in $npm_pins_file" >&2
        return 1
    }
    local download
    download=$(mktemp -d)
    trap 'rm -rf "$download"' EXIT
    tarball=$(npm pack --silent --pack-destination "$download" "$package" | tail -n 1)
    got=$(npm_integrity_of "$download/$tarball")
    if [ "$got" != "$pin" ]; then
        echo "$package: the tarball's hash is $got, not the pinned $pin" >&2
        return 1
    fi
    mkdir -p "$dest"
    tar -xzf "$download/$tarball" -C "$dest" --strip-components=1 --no-same-owner
)

# npm_libvips_headers DEV_PACKAGE PREFIX: the headers of libvips and GLib from the dev package,
# into PREFIX/include, and those of its JPEG and WebP codecs, whose limits the formats read. Only
# those: the package also carries the headers of zlib-ng, expat and others, which must not shadow
# the ones our own code and Exiv2 are built with.
npm_libvips_headers() {
    mkdir -p "$2/include"
    cp -R "$1/include/vips" "$1/include/glib-2.0" "$1/include/webp" "$2/include/"
    cp "$1"/include/{jpeglib,jconfig,jmorecfg,jerror}.h "$2/include/"
}

# The version of one library of a package, as its versions.json lists it.
npm_library_version() {
    node -e 'process.stdout.write(require(process.argv[1])[process.argv[2]] + "\n")' \
        "$(cd "$1" && pwd)/versions.json" "$2"
}

# npm_check_one_libvips PACKAGE DEV_PACKAGE: the library and the headers are one libvips version
# (a dev package of another release carries other headers).
npm_check_one_libvips() {
    local library headers
    library=$(npm_library_version "$1" vips)
    headers=$(npm_library_version "$2" vips)
    if [ "$library" != "$headers" ]; then
        echo "libvips $library in $1, but the headers of $headers in $2" >&2
        return 1
    fi
}

# npm_libvips_pc_files PREFIX VIPS_VERSION GLIB_VERSION C_LIBS CPP_LIBS: pkg-config files for
# vips, vips-cpp, glib-2.0, gobject-2.0 and gio-2.0 in PREFIX/lib/pkgconfig, so that an unchanged
# pkg_check_modules finds them. The package is one library holding GLib, GObject and GIO too:
# each file names it (C_LIBS), vips-cpp adds the C++ binding (CPP_LIBS). Paths are relative to the
# file, so the folder may move.
# shellcheck disable=SC2016 # ${includedir} and ${libdir} are pkg-config's, not the shell's
npm_libvips_pc_files() {
    local prefix=$1 vips_version=$2 glib_version=$3 c_libs=$4 cpp_libs=$5
    local dir="$prefix/lib/pkgconfig"
    mkdir -p "$dir"
    npm_pc_file "$dir/glib-2.0.pc" glib-2.0 "$glib_version" "" "$c_libs" \
        '-I${includedir}/glib-2.0 -I${libdir}/glib-2.0/include'
    npm_pc_file "$dir/gobject-2.0.pc" gobject-2.0 "$glib_version" glib-2.0 "$c_libs" ""
    npm_pc_file "$dir/gio-2.0.pc" gio-2.0 "$glib_version" gobject-2.0 "$c_libs" ""
    npm_pc_file "$dir/vips.pc" vips "$vips_version" "glib-2.0 gobject-2.0" "$c_libs" '-I${includedir}'
    npm_pc_file "$dir/vips-cpp.pc" vips-cpp "$vips_version" vips "$cpp_libs" '-I${includedir}'
}

# npm_pc_file FILE NAME VERSION REQUIRES LIBS CFLAGS
# shellcheck disable=SC2016 # the variables are pkg-config's
npm_pc_file() {
    {
        echo 'prefix=${pcfiledir}/../..'
        echo 'libdir=${prefix}/lib'
        echo 'includedir=${prefix}/include'
        echo
        echo "Name: $2"
        echo "Description: $2 of the libvips npm package"
        echo "Version: $3"
        [ -n "$4" ] && echo "Requires: $4"
        echo "Libs: $5"
        echo "Cflags: $6"
    } >"$1"
}

# cache_stamp FILE...: one hash of the contents of the files a cache is made from (not of their
# paths: another clone of the repository uses the same cache); the cache is made again when it
# changes.
cache_stamp() {
    local file
    for file in "$@"; do
        sha256sum <"$file"
    done | sha256sum | cut -d ' ' -f 1
}

# cache_is_current DIR STAMP: the cache is whole and made from this recipe. The stamp is the
# last file written before the folder takes its name, so a folder with it is whole.
cache_is_current() {
    [ -f "$1/stamp" ] && [ "$(cat "$1/stamp")" = "$2" ]
}

# cache_lock DIR: holds DIR.lock on descriptor 9 until the shell exits, so that two builds of one
# cache run one after the other; then removes what a killed build left beside DIR.
cache_lock() {
    mkdir -p "$(dirname "$1")"
    exec 9>"$1.lock"
    flock 9
    rm -rf "$1".partial.* "$1".old.*
}

# cache_place PARTIAL DIR STAMP: the finished folder PARTIAL becomes DIR by a rename, an older DIR
# moved aside first and removed after.
cache_place() {
    local partial=$1 dir=$2 old="$2.old.$$"
    echo "$3" >"$partial/stamp"
    if [ -e "$dir" ]; then
        mv "$dir" "$old"
    fi
    mv "$partial" "$dir"
    rm -rf "$old"
}
