#!/usr/bin/env bash
# Runs the window's tests that need a real window manager: for each screen and scaling, a virtual
# X server (Xvfb) of that size with openbox framing the windows, and the tests on it.
#
#   under_window_manager.sh TEST_PROGRAM [SCREEN:SCALING...]
set -euo pipefail
program="$1"
shift
configurations=("$@")
[ ${#configurations[@]} -gt 0 ] || configurations=(1024x768:1 1366x768:1.5 1600x1200:2 1366x768:2 1920x1080:1)

# Starts Xvfb of the given size and openbox on it, setting DISPLAY, server and manager; false
# when either did not come up. The display must then be this server's own: a client once reached
# another server of the machine under the number Xvfb chose (an 800x600 screen in place of the one
# asked for), so the screen's size is checked before anything is run there.
start_display() {
    local screen=$1 number=
    # The server picks a free display and writes its number: no clash with any other one.
    exec {display_fd}<> <(:)
    Xvfb -displayfd "$display_fd" -screen 0 "${screen}x24" -nolisten tcp 2>/dev/null &
    server=$!
    read -r -t 60 number <&"$display_fd" || number=
    exec {display_fd}<&-
    [ -n "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$number"
    # (Read whole before matching: with pipefail, grep -q leaving early fails the pipe.)
    local about
    about=$(xdpyinfo 2>/dev/null || true)
    [[ $about =~ dimensions:\ *${screen}\ pixels ]] ||
        { echo "display $DISPLAY is not the ${screen} server just started" >&2; return 1; }
    openbox --sm-disable 2>/dev/null &
    manager=$!
    # The window manager is running once it owns the screen's manager selection.
    for _ in $(seq 100); do
        [[ $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null || true) == *"window id"* ]] && return 0
        kill -0 "$manager" 2>/dev/null || break
        sleep 0.1
    done
    echo "openbox did not take $DISPLAY" >&2
    return 1
}

stop_display() {
    kill "${manager:-}" "${server:-}" 2>/dev/null || true
    wait "${manager:-}" "${server:-}" 2>/dev/null || true
    manager= server=
}

status=0
for configuration in "${configurations[@]}"; do
    screen="${configuration%%:*}"
    scaling="${configuration##*:}"
    started=no
    for _ in 1 2 3; do
        if start_display "$screen"; then
            started=yes
            break
        fi
        stop_display
    done
    [ "$started" = yes ] || { echo "no display of ${screen} with a window manager" >&2; exit 1; }
    echo "== screen $screen, scaling $scaling"
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scaling" "$program" || status=1
    stop_display
done
exit $status
