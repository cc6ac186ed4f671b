#!/usr/bin/env bash
# Builds what the Windows build links, once, into a cache outside the repository:
#   ${TOLVANE_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/tolvane/windows-deps}
# from this platform's packages and the npm registry alone. The cache is used as it is while its
# stamp (a hash of this recipe: the scripts, the pins, the toolchain file, the stand-in's source
# and the compiler's version) matches, and made again when the recipe changes. It is built in a
# folder beside it that takes its name only once whole, so a killed build leaves no cache that
# looks whole. What lands there:
#   bin/            libvips-42.dll and libexiv2.dll, which a program needs beside it
#   vips/           libvips' and GLib's headers, libvips.lib, libvips-cpp.a (the C++ binding built
#                   here: the DLL's own C++ runtime is not ours, only its C API crosses) and the
#                   pkg-config files vips, vips-cpp, glib-2.0, gobject-2.0, gio-2.0
#   include/, lib/  Exiv2 (a DLL; with expat, static, inside), GoogleTest (static), nlohmann-json
#   wine/           bcryptprimitives.dll, a stand-in for running under Wine only (never shipped)
# Installs the Debian or Ubuntu packages it needs when missing (as root, or through sudo).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
# shellcheck source=scripts/windows/common.sh
. "$here/common.sh"
# shellcheck source=scripts/npm-packages.sh
. "$repo/scripts/npm-packages.sh"

toolchain=$repo/cmake/windows-toolchain.cmake
stand_in_source=$repo/tests/wine/process_prng.c
expat_version=2.5.0
exiv2_version=0.27.6
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# The cross toolchain, Wine, the sources of GoogleTest, nlohmann-json, and the tools the build and
# apt-get source need.
packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
    wine wine64 nsis qt6-base-dev-tools
    cmake ninja-build pkg-config dpkg-dev xz-utils
    googletest nlohmann-json3-dev
)
# npm comes with Node.js where that is installed from elsewhere; Debian's own otherwise.
command -v npm >/dev/null || packages+=(npm)

install_missing "${packages[@]}"

stamp=$({
    cache_stamp "$here/deps.sh" "$repo/scripts/npm-packages.sh" "$npm_pins_file" \
        "$toolchain" "$stand_in_source"
    x86_64-w64-mingw32-g++-posix --version | head -n 1
} | sha256sum | cut -d ' ' -f 1)
if cache_is_current "$windows_deps" "$stamp"; then
    exit 0
fi
cache_lock "$windows_deps"
if cache_is_current "$windows_deps" "$stamp"; then
    exit 0 # made by another build while this one waited
fi
echo "Building the Windows dependencies into $windows_deps"

# A machine without deb-src entries gets one for its release's main component, with the URI and
# keyring of the deb entry that serves it; apt-get source needs it.
deb_src_entry() {
    local release=$1 file entry
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        entry=$(awk -v release="$release" '
            BEGIN { RS = ""; FS = "\n" }
            {
                types = ""; uris = ""; suites = ""; keyring = ""
                for (i = 1; i <= NF; i++) {
                    if ($i ~ /^Types:/) types = " " substr($i, 7) " "
                    if ($i ~ /^URIs:/) uris = substr($i, 6)
                    if ($i ~ /^Suites:/) suites = " " substr($i, 8) " "
                    if ($i ~ /^Signed-By:/) keyring = substr($i, 11)
                }
                if (types ~ / deb / && suites ~ (" " release " ")) {
                    gsub(/^ +| +$/, "", uris); gsub(/^ +| +$/, "", keyring)
                    print "Types: deb-src"; print "URIs: " uris; print "Suites: " release
                    print "Components: main"; if (keyring != "") print "Signed-By: " keyring
                    exit
                }
            }' "$file")
        if [ -n "$entry" ]; then
            echo "$entry"
            return
        fi
    done
}
deb_src_line() {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        awk -v release="$1" '$1 == "deb" {
            options = ""; i = 2
            if ($2 ~ /^\[/) { while ($i !~ /\]$/) { options = options $i " "; i++ }; options = options $i " "; i++ }
            if ($(i + 1) == release) { print "deb-src " options $i " " release " main"; exit }
        }'
}
sources_known() {
    apt-cache showsrc expat 2>/dev/null | grep -q '^Package: expat'
}
if ! sources_known; then
    as_root apt-get update # a deb-src entry may be there with its lists not yet fetched
fi
if ! sources_known; then
    release=$(. /etc/os-release && echo "$VERSION_CODENAME")
    entry=$(deb_src_entry "$release")
    if [ -n "$entry" ]; then
        echo "$entry" | as_root tee /etc/apt/sources.list.d/tolvane-deb-src.sources >/dev/null
    else
        entry=$(deb_src_line "$release")
        [ -n "$entry" ] || {
            echo "No deb entry for $release to add a deb-src entry beside" >&2
            exit 1
        }
        echo "$entry" | as_root tee /etc/apt/sources.list.d/tolvane-deb-src.list >/dev/null
    fi
    as_root apt-get update
fi

partial="$windows_deps.partial.$$"
work=$partial/.work
mkdir -p "$work/logs" "$partial/bin" "$partial/wine"
# quietly NAME COMMAND...: the command's output goes to a log, shown only when it fails.
quietly() {
    local log="$work/logs/$1.log"
    shift
    if ! "$@" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "Failed: $* (whole log: $log)" >&2
        exit 1
    fi
}
# The dependencies' own builds use the same toolchain, finding what is already in the partial
# cache (expat, for Exiv2), and install with the final paths in their pkg-config files.
cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTOLVANE_WINDOWS_DEPS="$partial"
    -DTOLVANE_WINEPREFIX="$work/wine-prefix" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$windows_deps")

# libvips: the DLL, its import library, the headers of the dev package of the same release, and
# the C++ binding compiled here (VImage.cpp includes vips-operators.cpp itself).
npm_fetch "@img/sharp-libvips-win32-x64@$npm_libvips_release" "$work/npm-windows"
npm_fetch "@img/sharp-libvips-dev@$npm_libvips_release" "$work/npm-dev"
npm_check_one_libvips "$work/npm-windows" "$work/npm-dev"
vips=$partial/vips
mkdir -p "$vips/lib" "$vips/share/doc"
cp "$work/npm-windows/lib/libvips-42.dll" "$partial/bin/"
cp "$work/npm-windows/lib/libvips.lib" "$vips/lib/"
cp -R "$work/npm-windows/lib/glib-2.0" "$vips/lib/"
npm_libvips_headers "$work/npm-dev" "$vips"
cp "$work/npm-windows/README.md" "$work/npm-windows/versions.json" "$vips/share/doc/"
mkdir -p "$work/vips-cpp"
printf '%s\n' VConnection VError VImage VInterpolate VRegion |
    xargs -P "$jobs" -I '{}' x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -DNDEBUG \
        -I"$vips/include" -I"$vips/include/glib-2.0" -I"$vips/lib/glib-2.0/include" \
        -c "$work/npm-dev/cplusplus/{}.cpp" -o "$work/vips-cpp/{}.o"
x86_64-w64-mingw32-ar rcs "$vips/lib/libvips-cpp.a" "$work"/vips-cpp/*.o
# shellcheck disable=SC2016 # ${libdir} is pkg-config's
npm_libvips_pc_files "$vips" "$(npm_library_version "$work/npm-dev" vips)" \
    "$(npm_library_version "$work/npm-dev" glib)" '-L${libdir} -lvips' '-L${libdir} -lvips-cpp'

# expat and Exiv2 from Debian's sources (their patches applied), at the versions pinned here.
mkdir -p "$work/src"
(cd "$work/src" && quietly sources apt-get source expat exiv2)
for source in "expat-$expat_version" "exiv2-$exiv2_version"; do
    [ -d "$work/src/$source" ] || {
        echo "apt-get source gave $(cd "$work/src" && ls -d -- */), not $source" >&2
        exit 1
    }
done

quietly expat-configure cmake -S "$work/src/expat-$expat_version/expat" -B "$work/build/expat" "${cross[@]}" \
    -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF
# Debian's patches test "#if XML_DTD == 1", but expat's CMake defines XML_DTD empty: without a
# value those checks (a fix against entity expansion among them) compile to nothing.
config=$work/build/expat/expat_config.h
sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$config"
grep -q '^#define XML_DTD 1$' "$config" || {
    echo "$config: no XML_DTD to give a value" >&2
    exit 1
}
quietly expat-build cmake --build "$work/build/expat" -j "$jobs"
quietly expat-install cmake --install "$work/build/expat" --prefix "$partial"

# Exiv2 as a DLL, with XMP, PNG and BMFF (HEIF, AVIF); expat and zlib static inside it.
quietly exiv2-configure cmake -S "$work/src/exiv2-$exiv2_version" -B "$work/build/exiv2" "${cross[@]}" \
    -DBUILD_SHARED_LIBS=ON -DEXIV2_ENABLE_XMP=ON -DEXIV2_ENABLE_PNG=ON -DEXIV2_ENABLE_BMFF=ON \
    -DEXIV2_ENABLE_NLS=OFF -DEXIV2_ENABLE_WEBREADY=OFF -DEXIV2_ENABLE_CURL=OFF \
    -DEXIV2_ENABLE_SSH=OFF -DEXIV2_ENABLE_VIDEO=OFF -DEXIV2_BUILD_SAMPLES=OFF \
    -DEXIV2_BUILD_EXIV2_COMMAND=OFF -DEXIV2_BUILD_UNIT_TESTS=OFF -DEXIV2_BUILD_DOC=OFF \
    -DCMAKE_CXX_FLAGS=-DXML_STATIC \
    -DEXPAT_INCLUDE_DIR="$partial/include" -DEXPAT_LIBRARY="$partial/lib/libexpat.a"
quietly exiv2-build cmake --build "$work/build/exiv2" -j "$jobs"
quietly exiv2-install cmake --install "$work/build/exiv2" --prefix "$partial" --strip
# Only the DLL is linked: the static XMP helper it installs is inside it already.
rm -f "$partial/lib/libexiv2-xmp.a"

# GoogleTest, static, from Debian's sources of it.
quietly googletest-configure cmake -S /usr/src/googletest -B "$work/build/googletest" "${cross[@]}"
quietly googletest-build cmake --build "$work/build/googletest" -j "$jobs"
quietly googletest-install cmake --install "$work/build/googletest" --prefix "$partial"

# nlohmann-json: headers alone, with its CMake package files (their paths are relative).
cp -R /usr/include/nlohmann "$partial/include/"
mkdir -p "$partial/share/cmake"
cp -R /usr/share/cmake/nlohmann_json "$partial/share/cmake/"

x86_64-w64-mingw32-gcc-posix -std=c11 -O2 -Wall -Wextra -Werror -shared -static \
    -o "$partial/wine/bcryptprimitives.dll" "$stand_in_source" -ladvapi32

rm -rf "$work"
cache_place "$partial" "$windows_deps" "$stamp"
echo "Windows dependencies ready in $windows_deps"
