#!/usr/bin/env bash
# Gathers into DIR what the Windows installer and the portable zip hold, from the build of
# scripts/windows/build.sh:
#   scripts/windows/stage.sh DIR
# tolvane-batch.exe with the DLLs of build/windows that it loads (followed through their own
# imports; the system's DLLs are not there, the test programs are not imported by anything), the
# licence as COPYING.txt, the icon, and, when build/windows holds tolvane.exe and
# scripts/windows/deploy-window.sh exists, the window with its Qt files as that script lays them.
# The programs and DLLs are stripped of their debugging information. DIR is emptied first.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ $# -eq 1 ] || {
    echo "usage: $0 DIR" >&2
    exit 2
}
dir=$1
build=build/windows
objdump=x86_64-w64-mingw32-objdump
strip=x86_64-w64-mingw32-strip
[ -f "$build/tolvane-batch.exe" ] || {
    echo "No $build/tolvane-batch.exe: run scripts/windows/build.sh first" >&2
    exit 1
}
rm -rf "$dir"
mkdir -p "$dir"

# The DLLs a PE file imports by name, as objdump lists them.
imports() {
    "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}
# copy_with_imports FILE: FILE into DIR, then each DLL it imports that lies in the build folder
# (Windows matches names without regard to case), once.
declare -A copied=()
copy_with_imports() {
    local file=$1 name found
    name=$(basename "$file")
    [ -n "${copied[${name,,}]:-}" ] && return
    copied[${name,,}]=1
    cp "$file" "$dir/$name"
    while read -r name; do
        found=$(find "$build" -maxdepth 1 -iname "$name" -print -quit)
        if [ -n "$found" ]; then
            copy_with_imports "$found"
        fi
    done < <(imports "$file")
}
copy_with_imports "$build/tolvane-batch.exe"

cp COPYING "$dir/COPYING.txt"
cp resources/Tolvane.ico "$dir/"
if [ -f "$build/tolvane.exe" ] && [ -x scripts/windows/deploy-window.sh ]; then
    scripts/windows/deploy-window.sh "$dir"
fi

# The stand-in for a system DLL that only Wine lacks must never reach a user.
if [ -n "$(find "$dir" -iname bcryptprimitives.dll -print -quit)" ]; then
    echo "bcryptprimitives.dll (the Wine-only stand-in) was staged into $dir" >&2
    exit 1
fi

# Only debugging sections and the symbol table go: a DLL's exports live in its export table,
# which stripping leaves alone. Files that carry neither are not rewritten.
find "$dir" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 |
    while IFS= read -r -d '' file; do
        if "$objdump" -h "$file" | grep -q ' \.debug_' || [ "$("$objdump" -t "$file" | grep -c '^\[')" -gt 0 ]; then
            "$strip" --strip-unneeded "$file"
        fi
    done
echo "Staged $(find "$dir" -type f | wc -l) files ($(du -sh "$dir" | cut -f 1)) into $dir"
