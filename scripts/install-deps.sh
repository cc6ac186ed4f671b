#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages Tolvane needs to build and test, and only those missing.
# Runs as root, or through sudo when started by another user.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libvips-dev libexiv2-dev zlib1g-dev nlohmann-json3-dev
    qt6-base-dev qt6-translations-l10n fonts-dejavu-core
    dbus-daemon  # a session bus of their own for the tests of what the desktop is told
    libgtest-dev libimage-exiftool-perl
    fusefat dosfstools  # a FAT destination through FUSE, for the tests
    imagemagick  # the BMP variants it writes, which the tests decode against its own reader
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != "installed" ]; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
