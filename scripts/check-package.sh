#!/usr/bin/env bash
# Checks the package scripts/package.sh wrote: the menu entry and the AppStream metadata it holds
# with their validators, the whole .deb with lintian (an error fails, warnings are shown), then
# installs it beside a file manager (pcmanfm), checks that folders still open in that file manager,
# starts both programs from /usr/bin and removes the package again. When a tolvane package is
# installed already, that last step is left out rather than replacing the user's copy.
set -euo pipefail
cd "$(dirname "$0")/.."

# pcmanfm: a file manager, which must stay the program that opens folders; xdg-utils: the
# desktop's own answer to which program that is (xdg-mime).
scripts/install-deps.sh desktop-file-utils appstream lintian pcmanfm xdg-utils

deb="$(ls -t dist/tolvane_*.deb 2>/dev/null | head -n 1 || true)"
if [ -z "$deb" ]; then
    echo "No dist/tolvane_*.deb: run scripts/package.sh first" >&2
    exit 1
fi
echo "== $deb"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

dpkg-deb -x "$deb" "$scratch/root"
echo "== desktop-file-validate"
desktop-file-validate "$scratch"/root/usr/share/applications/*.desktop
echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net "$scratch"/root/usr/share/metainfo/*.metainfo.xml

echo "== lintian"
lintian_status=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.txt" 2>&1 || lintian_status=$?
# Lintian warns when run as root; that warning is about lintian, not the package.
grep -v 'running with root privileges' "$scratch/lintian.txt" || echo "lintian: no error, no warning"
if [ "$lintian_status" -ne 0 ]; then
    echo "lintian found errors (status $lintian_status)" >&2
    exit 1
fi

if [ "$(dpkg-query -W -f='${db:Status-Status}' tolvane 2>/dev/null)" = "installed" ]; then
    echo "== tolvane is installed already: the installation check is left out"
    exit 0
fi
# Which program opens folders for a new user of this machine, as xdg-open chooses it: no user
# settings and no desktop session.
folder_handler() {
    mkdir -p "$scratch/home"
    env -i PATH="$PATH" HOME="$scratch/home" xdg-mime query default inode/directory
}
handler_before="$(folder_handler)"
if [ -z "$handler_before" ] || [[ "$handler_before" == *olvane* ]]; then
    echo "Before installing, folders should open in a file manager, not in '$handler_before'" >&2
    exit 1
fi

echo "== apt install ./$deb"
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "./$deb"
remove() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y tolvane >/dev/null; }
trap 'remove; rm -rf "$scratch"' EXIT

# The window asks the icon theme for its icon under the menu entry's name: they must agree.
desktop_id="$(basename "$scratch"/root/usr/share/applications/*.desktop .desktop)"
if ! grep -qF "$desktop_id" /usr/bin/tolvane; then
    echo "/usr/bin/tolvane does not know its desktop id $desktop_id" >&2
    exit 1
fi
handler_after="$(folder_handler)"
if [ "$handler_after" != "$handler_before" ]; then
    echo "Installing tolvane made '$handler_after' open folders instead of $handler_before" >&2
    exit 1
fi
echo "folders still open with $handler_after: ok"

/usr/bin/tolvane-batch --help >/dev/null
echo "tolvane-batch --help: ok"
version="$(/usr/bin/tolvane-batch --version)"
if [ "$version" != "tolvane-batch $(dpkg-deb -f "$deb" Version)" ]; then
    echo "tolvane-batch --version says '$version', the package is $(dpkg-deb -f "$deb" Version)" >&2
    exit 1
fi
echo "$version: ok"
# The window has no option that ends it: it must still be running after a few seconds, headless,
# with a settings folder of its own.
status=0
HOME="$scratch" QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/tolvane "$scratch" || status=$?
if [ "$status" -ne 124 ]; then
    echo "tolvane ended with status $status instead of running" >&2
    exit 1
fi
echo "tolvane starts: ok"
