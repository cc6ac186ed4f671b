#!/usr/bin/env bash
# Runs the window's tests that need a real window manager: for each screen and scaling, a virtual
# X server (Xvfb) of that size with openbox framing the windows, and the tests on it.
#
#   under_window_manager.sh TEST_PROGRAM [SCREEN:SCALING...]
set -euo pipefail
program="$1"
shift
configurations=("$@")
[ ${#configurations[@]} -gt 0 ] || configurations=(1024x768:1 1366x768:1.5 1600x1200:2 1366x768:2)

status=0
for configuration in "${configurations[@]}"; do
    screen="${configuration%%:*}"
    scaling="${configuration##*:}"
    # The server picks a free display and writes its number: no clash with any other one.
    exec {display_fd}<> <(:)
    Xvfb -displayfd "$display_fd" -screen 0 "${screen}x24" -nolisten tcp 2>/dev/null &
    server=$!
    read -r -t 60 number <&"$display_fd" || { echo "Xvfb did not start" >&2; kill "$server"; exit 1; }
    exec {display_fd}<&-
    export DISPLAY=":$number"
    openbox --sm-disable 2>/dev/null &
    manager=$!
    # The window manager is running once it owns the screen's manager selection.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
    echo "== screen $screen, scaling $scaling"
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scaling" "$program" || status=1
    kill "$manager" "$server"
    wait "$manager" "$server" 2>/dev/null || true
done
exit $status
