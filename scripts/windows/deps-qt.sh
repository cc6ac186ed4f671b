#!/usr/bin/env bash
# Builds Qt for Windows, once, into a cache of its own beside the other Windows dependencies:
#   ${TOLVANE_WINDOWS_QT:-${XDG_CACHE_HOME:-$HOME/.cache}/tolvane/windows-qt}
# from Debian's qt6-base source, with Debian's Qt host tools of the same release (moc, rcc, uic)
# doing the host's part. It has a stamp of its own (a hash of this recipe, the toolchain file,
# the source's and host tools' versions and the compiler's), so that a change to the other
# dependencies (scripts/windows/deps.sh) never builds Qt again, and Qt never makes theirs stale.
# Like them it is built in a folder beside it that takes its name only once whole. What lands:
#   bin/            Qt6Core, Qt6Gui, Qt6Widgets, Qt6Test (DLLs)
#   plugins/        platforms/qwindows.dll (and qminimal, qoffscreen for tests),
#                   styles/qwindowsvistastyle.dll, imageformats/qico.dll among others
#   translations/   qtbase_fr.qm, from Debian's translations of Qt (the same on every architecture)
#   lib/, include/  what a program builds against (lib/cmake/Qt6/qt.toolchain.cmake chains ours)
# Installs the Debian or Ubuntu packages it needs when missing (as root, or through sudo).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
# shellcheck source=scripts/windows/common.sh
. "$here/common.sh"
# shellcheck source=scripts/npm-packages.sh
. "$repo/scripts/npm-packages.sh"

toolchain=$repo/cmake/windows-toolchain.cmake
qt_version=6.4.2
# The Qt build alone may use more jobs than the rest (it is a thousand steps).
jobs=${TOLVANE_QT_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}

install_missing g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools \
    qt6-base-dev-tools qt6-translations-l10n cmake ninja-build dpkg-dev xz-utils

host_tools=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
translations=$(dpkg-query -W -f='${Version}' qt6-translations-l10n)
case $host_tools in
"$qt_version"*) ;;
*)
    echo "Qt's host tools are $host_tools, not $qt_version: they must match the Qt built" >&2
    exit 1
    ;;
esac
stamp=$({
    cache_stamp "$here/deps-qt.sh" "$toolchain"
    echo "qt6-base-dev-tools $host_tools qt6-translations-l10n $translations"
    x86_64-w64-mingw32-g++-posix --version | head -n 1
} | sha256sum | cut -d ' ' -f 1)
if cache_is_current "$windows_qt" "$stamp"; then
    exit 0
fi
cache_lock "$windows_qt"
if cache_is_current "$windows_qt" "$stamp"; then
    exit 0 # made by another build while this one waited
fi
echo "Building Qt $qt_version for Windows into $windows_qt (minutes)"

# apt-get source needs a deb-src entry: deps.sh adds one when missing, and has run before this.
if ! apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package: qt6-base'; then
    echo "No source package qt6-base known to apt: run scripts/windows/deps.sh first" >&2
    exit 1
fi

partial="$windows_qt.partial.$$"
work=$partial/.work
mkdir -p "$work/logs" "$work/src"
quietly() {
    local log="$work/logs/$1.log"
    shift
    if ! "$@" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "Failed: $* (whole log: $log)" >&2
        exit 1
    fi
}

(cd "$work/src" && quietly source apt-get source "qt6-base=$host_tools")
source_dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "qt6-base-$qt_version*" | head -n 1)
[ -n "$source_dir" ] || {
    echo "apt-get source gave $(cd "$work/src" && ls -d -- */), not qt6-base $qt_version" >&2
    exit 1
}

# Core, Gui, Widgets and Test with the Windows platform plugin and style; the bundled copies of
# the libraries Qt carries (Debian's source keeps them), nothing that reaches a network, a
# database or OpenGL. FreeType (bundled) only brings the offscreen platform the tests run on.
# OpenGL needs dynamicgl off as well, or the platform plugin does not compile; without Direct2D
# Qt leaves out the DirectWrite 3 font database its platform plugin still calls (it is not the
# default one), so that goes too.
features=(
    pkg_config=OFF
    system_zlib=OFF system_pcre2=OFF system_doubleconversion=OFF system_harfbuzz=OFF
    system_freetype=OFF system_libpng=OFF system_jpeg=OFF system_textmarkdownreader=OFF
    freetype=ON fontconfig=OFF icu=OFF zstd=OFF
    sql=OFF network=OFF dbus=OFF xml=OFF concurrent=OFF printsupport=OFF
    opengl=OFF dynamicgl=OFF vulkan=OFF direct2d=OFF directwrite3=OFF tabletevent=OFF androiddeployqt=OFF
    gui=ON widgets=ON testlib=ON style_windowsvista=ON
)
feature_options=()
for feature in "${features[@]}"; do
    feature_options+=("-DFEATURE_${feature%%=*}=${feature#*=}")
done
quietly qt-configure cmake -S "$source_dir" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTOLVANE_WINEPREFIX="$work/wine-prefix" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DCMAKE_INSTALL_PREFIX="$windows_qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    "${feature_options[@]}"
started=$(date +%s)
quietly qt-build cmake --build "$work/build" -j "$jobs"
echo "Qt built in $(($(date +%s) - started)) s with $jobs jobs"
quietly qt-install cmake --install "$work/build" --prefix "$partial" --strip

for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll; do
    [ -f "$partial/plugins/$plugin" ] || {
        echo "The Qt build made no plugins/$plugin" >&2
        exit 1
    }
done
mkdir -p "$partial/translations"
cp /usr/share/qt6/translations/qtbase_fr.qm "$partial/translations/"

rm -rf "$work"
cache_place "$partial" "$windows_qt" "$stamp"
echo "Qt for Windows ready in $windows_qt"
