#!/usr/bin/env bash
# Runs tolvane-batch on each hostile sample alone in its own folder (small files declaring huge
# images, small files whose metadata the metadata library parses at a great cost), with a memory
# limit of 1024 MiB (or the row's own) and with the default one, and prints a Markdown table of
# exit status, peak resident memory, wall time and the first error line.
#
# A cut-* row converts a large source of that format after a small image, and cuts a copy of the
# source down to 1 MiB while it is converted: that file must fail alone, and the run go on. The
# large sources are made once into bench/out/hostile/cut-sources (remove it to make them again).
#
#   bench/hostile.sh [SAMPLE...]      (default: all samples)
#
# Knobs: TIMEOUT=seconds per run (default 300; a run stopped by it shows "timeout").
#        CUT_AT=share of a cut-* source read by the run when it is cut (default 0.5).
#        MAX_VM=GiB of address space a run may take (default 8): on a shared machine, a run
#        gone wild fails instead of taking all the memory.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
out="$root/bench/out/hostile"
cut_sources="$out/cut-sources"
timeout_s=${TIMEOUT:-300}
cut_at=${CUT_AT:-0.5}
max_vm_kib=$((${MAX_VM:-8} * 1024 * 1024))

# Sample, the options that make it hostile (default mode is percent 50), and the smaller memory
# limit where it is not 1024.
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
    "ciff-nested-100000|--metadata keep"
    "webp-exif-240-shared-2m|--metadata keep|256"
    "png-xmp-100000|--metadata keep"
    "jpeg-iptc-100000|--metadata keep-no-location"
    "jpeg-iptc-100000|--metadata keep"
    "webp-canon-note-250|--metadata keep|256"
    "tiff-canon-note-far|--metadata keep|256"
    "cut-webp|--metadata strip"
    "cut-tiff|--metadata strip"
    "cut-tiff|--metadata keep"
    "cut-png|--metadata strip"
    "cut-jpg|--metadata strip"
)

command -v /usr/bin/time > /dev/null || { echo "needs GNU time (apt-get install time)" >&2; exit 2; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BENCH=ON \
    -DBUILD_TESTING=OFF > /dev/null
cmake --build "$build" -j2 --target tolvane-batch tolvane-hostile-samples > /dev/null

# The samples are made again when a row's is missing (a sample added since they were made).
made=true
[ -e "$out/samples/.made" ] || made=false
for run in "${runs[@]}"; do
    sample=${run%%|*}
    [[ $sample == cut-* ]] || [ -d "$out/samples/$sample" ] || made=false
done
if [ "$made" = false ]; then
    rm -rf "$out/samples"
    "$build/tolvane-hostile-samples" "$out/samples" > /dev/null
    touch "$out/samples/.made"
fi

# The large sources take a minute to make: only for the cut-* rows, and once.
make_cut_sources() {
    [ -e "$cut_sources/.made" ] && return
    rm -rf "$cut_sources"
    "$build/tolvane-hostile-samples" --cut-sources "$cut_sources" > /dev/null
    touch "$cut_sources/.made"
}

log_of() {
    local name="$1 ${2//[ -]/_} $3"
    echo "$out/logs/${name// /.}"
}

limit_args() {
    [ "$1" = default ] || echo "--memory-limit $1"
}

# exec_batch LOG OPTIONS LIMIT SRC DST: replaces the (sub)shell that calls it with tolvane-batch
# under the time and address-space caps, timed into LOG.time; its process tree is then timeout,
# time, tolvane-batch.
exec_batch() {
    local log=$1 options=$2 limit=$3 src=$4 dst=$5
    ulimit -v "$max_vm_kib" || exit
    # shellcheck disable=SC2046,SC2086
    exec timeout -s KILL "$timeout_s" /usr/bin/time -f "%x %M %e" -o "$log.time" \
        "$build/tolvane-batch" $options $(limit_args "$limit") "$src" "$dst"
}

# "exit | peak | time" of a run that has ended, from its log; `note` follows the time.
figures() {
    local log=$1 status=$2 note=${3:-} code peak_kb seconds
    if [ "$status" = 137 ] && ! [ -s "$log.time" ]; then
        echo "timeout | - | >${timeout_s} s$note"
        return
    fi
    read -r code peak_kb seconds < <(tail -1 "$log.time" | sed 's/Command exited with non-zero status //; s/Command terminated by signal /signal:/')
    # Signals show as "signal:N"; GNU time then prints the rest on its last line.
    [ "$status" -gt 128 ] && code="signal $((status - 128))"
    printf '%s | %s MB | %s s%s\n' "$code" "$((peak_kb / 1024))" "$seconds" "$note"
}

# The first line of the summary's list of errors, fit for a table cell.
first_error() {
    awk 'listed { print; exit } /^(Errors:|Erreurs :)$/ { listed = 1 }' "$1.out" 2> /dev/null |
        sed 's/|/\\|/g; s/^ *//'
}

# One run: prints "exit | peak | time" and keeps the output in $out/logs.
measure() {
    local sample=$1 options=$2 limit=$3 log dst status
    log=$(log_of "$sample" "$options" "$limit")
    dst=$(mktemp -d)
    set +e
    (exec_batch "$log" "$options" "$limit" "$out/samples/$sample" "$dst") > "$log.out" 2>&1
    status=$?
    set -e
    rm -rf "$dst"
    figures "$log" "$status"
}

# How much the process `pid` has read so far, in MB: nearly all of it the large source.
read_so_far() {
    awk '/^rchar:/ { print int($2 / 1000000) }' "/proc/$1/io" 2> /dev/null
}

# One run over a copy of a large source and a small image before it. Once the small one is done
# and the process has read CUT_AT of the source's size, the copy is cut down to 1 MiB: a cut at a
# fixed time came before the decoder began on one run and after it had read all on the next.
# Prints "exit | peak | time", the time followed by when the cut came, how much had been read by
# then, and how many outputs the run left.
measure_cut() {
    local sample=$1 options=$2 limit=$3 log src dst source size runner batch status started note
    log=$(log_of "$sample" "$options" "$limit")
    src=$(mktemp -d)
    dst=$(mktemp -d)
    source="$src/b-cut.${sample#cut-}"
    cp "$cut_sources/a-first.jpg" "$src/"
    cp "$cut_sources/${source##*/}" "$source"
    size=$(stat -c %s "$source")
    set +e
    (exec_batch "$log" "$options" "$limit" "$src" "$dst") > "$log.out" 2>&1 &
    runner=$!
    started=$(date +%s.%N)
    # timeout runs time, which runs tolvane-batch.
    while kill -0 "$runner" 2> /dev/null && [ -z "${batch:-}" ]; do
        batch=$(pgrep -P "$(pgrep -P "$runner" | head -1)" 2> /dev/null | head -1)
        sleep 0.01
    done
    while kill -0 "$runner" 2> /dev/null &&
        ! { [ -e "$dst/a-first.jpg" ] &&
            awk -v size="$size" -v at="$cut_at" '/^rchar:/ { exit !($2 >= size * at) }' \
                "/proc/$batch/io" 2> /dev/null; }; do
        sleep 0.01
    done
    if kill -0 "$batch" 2> /dev/null; then
        note=" (cut at $(awk -v from="$started" -v now="$(date +%s.%N)" \
            'BEGIN { printf "%.2f", now - from }') s, $(read_so_far "$batch") of $((size / 1000000))"
        note+=" MB read"
        truncate -s 1M "$source"
    else
        note=" (over before the cut"
    fi
    wait "$runner"
    status=$?
    set -e
    note+="; outputs: $(find "$dst" -type f | wc -l))"
    rm -rf "$src" "$dst"
    figures "$log" "$status" "$note"
}

mkdir -p "$out/logs"
echo "| sample | options | limited (1024 or the row's): exit | peak | time | default limit: exit | peak | time | first error line (default limit) |"
echo "|---|---|---|---|---|---|---|---|---|"
for run in "${runs[@]}"; do
    IFS='|' read -r sample options limit <<< "$run"
    if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$sample"; then
        continue
    fi
    shown="\`$options\`"
    [ -n "$limit" ] && shown+=", limit $limit"
    run_one=measure
    if [[ $sample == cut-* ]]; then
        make_cut_sources
        run_one=measure_cut
    fi
    limited=$($run_one "$sample" "$options" "${limit:-1024}")
    unlimited=$($run_one "$sample" "$options" default)
    echo "| $sample | $shown | $limited | $unlimited | $(first_error "$(log_of "$sample" "$options" default)") |"
done
echo
echo "Logs: $out/logs"
