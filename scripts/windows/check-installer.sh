#!/usr/bin/env bash
# Checks the installer and the portable zip of scripts/windows/package.sh under Wine, in a fresh
# prefix made under /tmp and removed afterwards:
#   scripts/windows/check-installer.sh INSTALLER [ZIP]
# (ZIP: by default the zip of the same version beside INSTALLER.) The installer runs silently
# (/S), twice, the second over the first as an update would; then the files it wrote are compared with the zip's, its uninstall entry, Start menu
# entry and Explorer verb are read back, and the installed tolvane-batch.exe, finding its DLLs
# beside it alone, converts generated images (scripts/windows/check-conversions.sh). The
# uninstaller then runs silently as "Apps" would start it (its QuietUninstallString), and no
# file or registry key of ours may be left but the settings folder made in %APPDATA% before,
# which must be left as it was. Last, the zip is unpacked elsewhere and its tolvane-batch.exe
# converts one image. Exits 1 when any check fails.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=scripts/windows/common.sh
. "$here/common.sh"
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 INSTALLER [ZIP]" >&2
    exit 2
fi
installer=$(realpath "$1")
version=$(basename "$installer")
version=${version#tolvane-}
version=${version%-setup.exe}
archive=$(realpath "${2:-$(dirname "$installer")/tolvane-$version-windows-x64.zip}")
for file in "$installer" "$archive"; do
    [ -f "$file" ] || {
        echo "No $file: run scripts/windows/package.sh" >&2
        exit 2
    }
done
install_missing imagemagick libvips-tools unzip

work=$(mktemp -d /tmp/tolvane-installer-check.XXXXXX)
prefix=$work/prefix
cleanup() {
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    rm -rf "$work" "$prefix.lock"
}
trap cleanup EXIT
# Nothing is found through WINEPATH: an installed program must find its DLLs beside itself.
run=("$here/wine-run.sh" --deps "$windows_deps" --prefix "$prefix" --own-dlls)
# Every process of the prefix has ended and the registry is written to its files.
settle() {
    WINEPREFIX=$prefix wineserver --wait
}
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
# A folder of the user's, as Windows names it, then the same as a path of this machine.
windows_variable() {
    "${run[@]}" cmd /c "echo %$1%" | tr -d '\r'
}
unix_path() {
    "${run[@]}" winepath.exe -u "$1" | tr -d '\r'
}
# reg_value KEY NAME: the value's data, empty when there is none; (Default) is the key's own.
reg_value() {
    local which=(/v "$2")
    [ "$2" = '(Default)' ] && which=(/ve)
    "${run[@]}" reg query "$1" "${which[@]}" 2>/dev/null | tr -d '\r' |
        awk -v name="$2" '$1 == name { sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print; exit }'
}
reg_key_exists() {
    "${run[@]}" reg query "$1" >/dev/null 2>&1
}
# What a check compares: the files of the prefix's drive C:, and the keys of the user's and the
# machine's registry (as Wine writes them, without the time of each).
snapshot() {
    settle
    (cd "$prefix/drive_c" && find . | sort) >"$work/$1.files"
    {
        sed -n 's/^\(\[.*\]\) [0-9]*$/HKCU\\\1/p' "$prefix/user.reg"
        sed -n 's/^\(\[.*\]\) [0-9]*$/HKLM\\\1/p' "$prefix/system.reg"
    } | sort >"$work/$1.keys"
    # Values naming Tolvane that the test prefix itself holds (its own paths) are not ours to remove.
    grep -hi tolvane "$prefix/user.reg" "$prefix/system.reg" | sort >"$work/$1.named" || true
}
elapsed() {
    echo "$(($(date +%s%N) / 1000000 - $1))"
}
now_ms() {
    echo "$(($(date +%s%N) / 1000000))"
}

local_app_data=$(windows_variable LOCALAPPDATA)
app_data=$(windows_variable APPDATA)
start_menu="$app_data\\Microsoft\\Windows\\Start Menu\\Programs"
install_dir="$local_app_data\\Programs\\Tolvane"
installed=$(unix_path "$install_dir")
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvane'
verb_key='HKCU\Software\Classes\Directory\shell\Tolvane'
# Every Windows has the user's own classes key (the root of a hive of its own); a new Wine prefix
# has none until something writes below it, and an uninstaller must not remove it.
"${run[@]}" reg add 'HKCU\Software\Classes' /f >/dev/null
snapshot before

started=$(now_ms)
"${run[@]}" "$installer" /S || fail "the installer exited with $?"
settle
echo "Installed in $(elapsed "$started") ms"
# Once more over itself, as an update installs: the first install's uninstaller runs first.
"${run[@]}" "$installer" /S || fail "installing a second time exited with $?"
settle

# The files: those of the zip, the same bytes, and the uninstaller.
mkdir -p "$work/zip"
unzip -q "$archive" -d "$work/zip"
unpacked="$work/zip/Tolvane-$version"
[ -d "$unpacked" ] || fail "the zip holds no folder Tolvane-$version"
expected=$( (cd "$unpacked" && find . -type f && echo ./uninstall.exe) | sort)
got=$( (cd "$installed" 2>/dev/null && find . -type f) | sort)
[ "$got" = "$expected" ] || fail "installed files differ from the zip's:
$(diff <(echo "$expected") <(echo "$got"))"
while IFS= read -r file; do
    [ "$file" = ./uninstall.exe ] || cmp -s "$unpacked/$file" "$installed/$file" ||
        fail "$file installed is not the zip's"
done <<<"$expected"
for file in tolvane-batch.exe libvips-42.dll COPYING.txt Tolvane.ico; do
    [ -f "$installed/$file" ] || fail "no $file installed"
done
[ -z "$(find "$installed" -iname bcryptprimitives.dll)" ] || fail "the Wine-only stand-in was installed"
window=no
[ -f "$installed/tolvane.exe" ] && window=yes

# The entry in "Apps".
expect_value() {
    local got
    got=$(reg_value "$1" "$2")
    [ "$got" = "$3" ] || fail "$1 $2 is \"$got\", not \"$3\""
}
expect_value "$uninstall_key" DisplayName Tolvane
expect_value "$uninstall_key" DisplayVersion "$version"
expect_value "$uninstall_key" Publisher "The Tolvane developers"
expect_value "$uninstall_key" InstallLocation "$install_dir"
expect_value "$uninstall_key" DisplayIcon "$install_dir\\Tolvane.ico"
expect_value "$uninstall_key" UninstallString "\"$install_dir\\uninstall.exe\""
expect_value "$uninstall_key" QuietUninstallString "\"$install_dir\\uninstall.exe\" /S"
size=$(reg_value "$uninstall_key" EstimatedSize)
size_kb=$((size)) # 0x... as reg prints a DWORD
files_kb=$(du -sk --exclude=uninstall.exe "$installed" | cut -f 1)
if [ "$size_kb" -lt $((files_kb * 9 / 10)) ] || [ "$size_kb" -gt $((files_kb * 11 / 10)) ]; then
    fail "EstimatedSize is $size_kb kB, the files take $files_kb kB"
fi
"${run[@]}" "$installed/tolvane-batch.exe" --version >"$work/version.txt" 2>&1 ||
    fail "the installed tolvane-batch.exe does not start: $(cat "$work/version.txt")"
grep -q " $version\$" <(tr -d '\r' <"$work/version.txt") ||
    fail "tolvane-batch.exe --version says \"$(cat "$work/version.txt")\", not $version"

# The window's entries: there with the window, absent without it.
shortcut=$(unix_path "$start_menu\\Tolvane.lnk")
if [ "$window" = yes ]; then
    [ -f "$shortcut" ] || fail "no Start menu entry ($start_menu\\Tolvane.lnk)"
    [ -n "$(reg_value "$verb_key" '(Default)')" ] || fail "$verb_key has no text"
    expect_value "$verb_key\\command" '(Default)' "\"$install_dir\\tolvane.exe\" \"%1\""
    verb_icon=$(reg_value "$verb_key" Icon)
    [ -f "$(unix_path "$verb_icon")" ] || fail "the verb's icon \"$verb_icon\" is not there"
else
    [ ! -e "$shortcut" ] || fail "a Start menu entry without the window"
    ! reg_key_exists "$verb_key" || fail "an Explorer verb without the window"
fi

# The installed program at work, in the user's pictures.
pictures=$(unix_path "$(windows_variable USERPROFILE)\\Pictures")
"$here/check-conversions.sh" "$pictures" "$(windows_variable USERPROFILE)\\Pictures" \
    "${run[@]}" "$installed/tolvane-batch.exe" || fail "the installed tolvane-batch.exe"
rm -rf "$pictures/Été 2026"

# Settings of the user's, which uninstalling must leave.
settings=$(unix_path "$app_data\\Tolvane")
mkdir -p "$settings"
echo '{"language": "fr"}' >"$settings/config.json"
cp "$settings/config.json" "$work/config.json"

uninstall=$(reg_value "$uninstall_key" QuietUninstallString)
started=$(now_ms)
# The command line as "Apps" runs it: the quoted program, then its arguments.
uninstaller=${uninstall#\"}
uninstaller=${uninstaller%%\"*}
# shellcheck disable=SC2086 # the arguments after the program, split as Windows would
"${run[@]}" "$uninstaller" ${uninstall#\"*\"} || fail "the uninstaller exited with $?"
settle # the uninstaller runs from a copy of itself in %TEMP%, started before it exits
echo "Uninstalled in $(elapsed "$started") ms"
cmp -s "$settings/config.json" "$work/config.json" || fail "the settings in $app_data\\Tolvane were not left as they were"
rm -rf "$settings"
# That copy is removed at the next start of Windows: a restart runs the removals queued.
"${run[@]}" wineboot.exe --restart
snapshot after
[ ! -e "$installed" ] || fail "$install_dir is still there"
# Wine's restart removes the copy but not its queued empty folder (Windows removes both).
left=$(comm -13 "$work/before.files" "$work/after.files" | grep -v -E '/Temp/~nsu[^/]*\.tmp$' || true)
[ -z "$left" ] || fail "files left after uninstalling:
$left"
left=$(comm -13 "$work/before.keys" "$work/after.keys")
[ -z "$left" ] || fail "registry keys left after uninstalling:
$left"
left=$(comm -13 "$work/before.named" "$work/after.named")
[ -z "$left" ] || fail "the registry still names Tolvane:
$left"

# The portable zip, from a folder of its own, with nothing installed: one image converted.
images="$work/zip/images"
mkdir -p "$images"
convert -size 300x200 gradient:navy-orange "$images/photo.jpg"
"${run[@]}" "$unpacked/tolvane-batch.exe" --mode percent --percent 50 --format png \
    "Z:${images//\//\\}" >"$work/zip.log" 2>&1 ||
    fail "the zip's tolvane-batch.exe exited with an error: $(cat "$work/zip.log")"
out="$images/resized/photo.png"
if [ -f "$out" ]; then
    got="$(vipsheader -f width "$out")x$(vipsheader -f height "$out")"
    [ "$got" = 150x100 ] || fail "the zip's tolvane-batch.exe wrote $got, not 150x100"
else
    fail "the zip's tolvane-batch.exe wrote no $out"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures checks of $(basename "$installer") failed" >&2
    exit 1
fi
echo "Checked $(basename "$installer") (installed, ran, uninstalled, nothing left) and $(basename "$archive")"
