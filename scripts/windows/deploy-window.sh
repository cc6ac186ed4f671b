#!/usr/bin/env bash
# Gathers the Windows window program and every file it needs at run time into one folder, in the
# layout it needs there: what an installer copies, or a user's folder that runs as it is.
#   scripts/windows/deploy-window.sh [--build BUILD] DIR
# BUILD is the folder of scripts/windows/build.sh (build/windows by default), where tolvane.exe
# was built with the window. DIR gets:
#   tolvane.exe, Tolvane.ico (the window's icon), qt.conf (Qt's plugins and translations here)
#   libvips-42.dll, libexiv2.dll, Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll
#   platforms/qwindows.dll, styles/qwindowsvistastyle.dll, imageformats/qico.dll
#   translations/qtbase_fr.qm (Qt's own texts in French: its dialogs' buttons)
# Then every DLL that a file there imports is checked to be there or to be Windows' own.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
# shellcheck source=scripts/windows/common.sh
. "$here/common.sh"

build=$repo/build/windows
if [ "${1:-}" = --build ]; then
    build=$2
    shift 2
fi
[ $# -eq 1 ] || {
    echo "usage: $0 [--build BUILD] DIR" >&2
    exit 2
}
dir=$1
program=$build/tolvane.exe
[ -f "$program" ] || {
    echo "$program is missing: scripts/windows/build.sh builds it when Qt for Windows is there" >&2
    exit 1
}

# What the program loads, by where it lies in the caches.
deps_files=(bin/libvips-42.dll bin/libexiv2.dll)
qt_files=(bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll
    plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll
    plugins/imageformats/qico.dll translations/qtbase_fr.qm)

mkdir -p "$dir"
cp "$program" "$repo/resources/Tolvane.ico" "$dir/"
# The build's debugging information stays in the build folder.
x86_64-w64-mingw32-strip "$dir/tolvane.exe"
for file in "${deps_files[@]}"; do
    cp "$windows_deps/$file" "$dir/"
done
for file in "${qt_files[@]}"; do
    # Plugins keep their kind's folder; the DLLs of bin/ sit beside the program.
    target=${file#plugins/}
    target=${target#bin/}
    mkdir -p "$dir/$(dirname "$target")"
    cp "$windows_qt/$file" "$dir/$target"
done
# Qt looks for its plugins and translations from its own prefix, which here is the program's
# folder (a relative path in qt.conf is taken from the folder it lies in).
printf '%s\r\n' '[Paths]' 'Prefix = .' 'Plugins = .' 'Translations = translations' >"$dir/qt.conf"

# Every import is a file here or a DLL of Windows (one the MinGW toolchain has an import library
# for, or bcryptprimitives, Windows 10's, which libvips imports): a missing one would stop the
# program at its start with a box naming it.
system_dll() {
    local name
    name=$(echo "$1" | tr '[:upper:]' '[:lower:]')
    name=${name%.dll}
    [[ $name == api-ms-win-* ]] || [ "$name" = bcryptprimitives ] ||
        [ -f "/usr/x86_64-w64-mingw32/lib/lib$name.a" ]
}
unmet=0
while IFS= read -r -d '' binary; do
    while read -r imported; do
        if [ ! -f "$dir/$imported" ] && ! system_dll "$imported"; then
            echo "${binary#"$dir"/} needs $imported, which is not in $dir" >&2
            unmet=1
        fi
    done < <(x86_64-w64-mingw32-objdump -p "$binary" | awk '/DLL Name:/ { print $3 }')
done < <(find "$dir" \( -name '*.exe' -o -name '*.dll' \) -print0)
[ "$unmet" -eq 0 ] || exit 1
