#!/usr/bin/env bash
# Packs the Windows build of scripts/windows/build.sh for users, into dist/:
#   tolvane-<version>-setup.exe        the installer (NSIS, packaging/windows/tolvane.nsi): for the
#                                      current user, silent with /S
#   tolvane-<version>-windows-x64.zip  the same files in a folder Tolvane-<version>, to run from
#                                      wherever it is unpacked
#   scripts/windows/package.sh
# The files are those of scripts/windows/stage.sh; the version is the one the build was made
# with. Installs NSIS and zip when missing. scripts/windows/check-installer.sh checks the result.
set -euo pipefail
cd "$(dirname "$0")/../.."
# shellcheck source=scripts/windows/common.sh
. scripts/windows/common.sh
build=build/windows
[ -f "$build/CMakeCache.txt" ] || {
    echo "No Windows build in $build: run scripts/windows/build.sh first" >&2
    exit 1
}
install_missing nsis zip
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || {
    echo "$build/CMakeCache.txt names no project version" >&2
    exit 1
}

work=build/windows-package
stage=$work/Tolvane-$version
rm -rf "$work"
mkdir -p "$work" dist
scripts/windows/stage.sh "$stage"

# What NSIS installs and removes: each staged file by name, so that uninstalling removes exactly
# these and nothing else a user put in the folder.
windows_name() {
    local name=${1//\//\\}
    echo "${name//\$/\$\$}"
}
files=()
while IFS= read -r -d '' file; do
    files+=("$file")
done < <(cd "$stage" && find . -type f -printf '%P\0' | sort -z)
folders=()
while IFS= read -r -d '' folder; do
    folders+=("$folder")
done < <(cd "$stage" && find . -mindepth 1 -type d -printf '%P\0' | sort -rz)
{
    last=
    for file in "${files[@]}"; do
        folder=$(dirname "$file")
        if [ "$folder" != "$last" ]; then
            if [ "$folder" = . ]; then
                # shellcheck disable=SC2016 # $INSTDIR is NSIS's
                echo 'SetOutPath "$INSTDIR"'
            else
                echo "SetOutPath \"\$INSTDIR\\$(windows_name "$folder")\""
            fi
            last=$folder
        fi
        echo "File \"\${STAGE}\\$(windows_name "$file")\""
    done
} >"$work/install-files.nsh"
{
    for file in "${files[@]}"; do
        echo "Delete \"\$INSTDIR\\$(windows_name "$file")\""
    done
    for folder in "${folders[@]}"; do
        echo "RMDir \"\$INSTDIR\\$(windows_name "$folder")\""
    done
} >"$work/uninstall-files.nsh"

defines=(
    -DVERSION="$version"
    -DSTAGE="$(realpath "$stage")"
    -DFILES_INSTALL="$(realpath "$work/install-files.nsh")"
    -DFILES_UNINSTALL="$(realpath "$work/uninstall-files.nsh")"
    -DESTIMATED_SIZE_KB="$(du -sk "$stage" | cut -f 1)"
    -DOUTFILE="$PWD/dist/tolvane-$version-setup.exe"
)
[ -f "$stage/tolvane.exe" ] && defines+=(-DWINDOW)
installer=dist/tolvane-$version-setup.exe
rm -f "$installer"
makensis -V2 -WX -NOCD "${defines[@]}" packaging/windows/tolvane.nsi
echo "Installer: $installer ($(du -h "$installer" | cut -f 1))"

archive=dist/tolvane-$version-windows-x64.zip
rm -f "$archive"
(cd "$work" && zip -q -r -X "$OLDPWD/$archive" "Tolvane-$version")
echo "Portable zip: $archive ($(du -h "$archive" | cut -f 1))"
