# shellcheck shell=bash
# Sourced by the scripts of scripts/windows.

# Where the Windows dependencies are cached (cmake/windows-toolchain.cmake points at the same).
# shellcheck disable=SC2034 # read by the scripts that source this
windows_deps=${TOLVANE_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/tolvane/windows-deps}

# install_missing PACKAGE...: the Debian or Ubuntu packages not installed yet, as root or through
# sudo, as scripts/install-deps.sh does.
install_missing() {
    local missing=() p
    for p in "$@"; do
        if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != "installed" ]; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Qt for Windows has a cache of its own beside it (scripts/windows/deps-qt.sh): it is built once
# and outlives any change to the other dependencies.
# shellcheck disable=SC2034 # read by the scripts that source this
windows_qt=${TOLVANE_WINDOWS_QT:-${XDG_CACHE_HOME:-$HOME/.cache}/tolvane/windows-qt}
