#!/usr/bin/env bash
# Runs tolvane-batch on each hostile sample (small files declaring huge images), alone in its own
# folder, with a memory limit of 1024 MiB and with the default one, and prints a Markdown table of
# exit status, peak resident memory and wall time.
#
#   bench/hostile.sh [SAMPLE...]      (default: all samples)
#
# Knobs: TIMEOUT=seconds per run (default 300; a run stopped by it shows "timeout").
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
out="$root/bench/out/hostile"
timeout_s=${TIMEOUT:-300}

command -v /usr/bin/time > /dev/null || { echo "needs GNU time (apt-get install time)" >&2; exit 2; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BENCH=ON \
    -DBUILD_TESTING=OFF > /dev/null
cmake --build "$build" -j2 --target tolvane-batch tolvane-hostile-samples > /dev/null
if [ ! -e "$out/samples/.made" ]; then
    rm -rf "$out/samples"
    "$build/tolvane-hostile-samples" "$out/samples" > /dev/null
    touch "$out/samples/.made"
fi

# Sample, then the options that make it hostile (the issue's runs; default mode is percent 50).
runs=(
    "gif-65535|--mode fit"
    "bmp-sparse|--mode fit"
    "webp-16383|--mode fit"
    "jpeg-progressive-30000|--mode fit"
    "jpeg-progressive-30000|--mode none"
    "png-interlaced-30000|--mode fit"
    "png-interlaced-30000|--mode none"
    "png-plain-30000|--mode none --format jpg"
    "gif-20000|--mode fit"
    "gif-20000|--mode none --format keep"
    "tiff-tiled-65536|--mode fit"
    "tiff-tiled-28672|--mode fit"
    "tiff-icc-1g|--mode fit"
    "tiff-1000000|--mode fit"
)

# One run: prints "exit | peak | time" and keeps the output in $out/logs.
measure() {
    local sample=$1 options=$2 limit=$3 name log dst status
    name="$sample ${options//[ -]/_} $limit"
    log="$out/logs/${name// /.}"
    dst=$(mktemp -d)
    local limit_args=()
    [ "$limit" != default ] && limit_args=(--memory-limit "$limit")
    set +e
    # shellcheck disable=SC2086
    timeout -s KILL "$timeout_s" /usr/bin/time -f "%x %M %e" -o "$log.time" \
        "$build/tolvane-batch" $options "${limit_args[@]}" "$out/samples/$sample" "$dst" \
        > "$log.out" 2>&1
    status=$?
    set -e
    rm -rf "$dst"
    if [ "$status" = 137 ] && ! [ -s "$log.time" ]; then
        echo "timeout | - | >${timeout_s} s"
        return
    fi
    read -r code peak_kb seconds < <(tail -1 "$log.time" | sed 's/Command exited with non-zero status //; s/Command terminated by signal /signal:/')
    # Signals show as "signal:N"; GNU time then prints the rest on its last line.
    [ "$status" -gt 128 ] && code="signal $((status - 128))"
    printf '%s | %s MB | %s s\n' "$code" "$((peak_kb / 1024))" "$seconds"
}

mkdir -p "$out/logs"
echo "| sample | options | --memory-limit 1024: exit | peak | time | default limit: exit | peak | time |"
echo "|---|---|---|---|---|---|---|---|"
for run in "${runs[@]}"; do
    sample=${run%%|*}
    options=${run#*|}
    if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$sample"; then
        continue
    fi
    echo "| $sample | \`$options\` | $(measure "$sample" "$options" 1024) | $(measure "$sample" "$options" default) |"
done
echo
echo "Error lines and logs: $out/logs"
