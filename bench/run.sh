#!/usr/bin/env bash
# shellcheck disable=SC2016  # tool command lines are single-quoted on purpose, see below
# Times tolvane-batch against the command-line tools a user would pick instead, on the same files
# in the same run, and measures peak memory on very large single images.
#
#   bench/run.sh                 full inputs, 3 rounds
#   QUICK=1 bench/run.sh         few small inputs and one round, a fast check that all works
#   ROUNDS=5 bench/run.sh        rounds per tool (default 3, or 1 with QUICK)
#   JOBS=2 bench/run.sh          passes --jobs 2 to tolvane-batch (when the build has --jobs)
#   ONLY="modern pad" bench/run.sh   runs only these workloads (names as in the table's list)
#   TOLVANE=path/to/tolvane-batch bench/run.sh   times that build instead of building one
#   NO_SHARP=1 bench/run.sh      leaves sharp out (it is installed with npm on first use)
#   TOOLS="tolvane sharp" bench/run.sh   runs only these tools in each workload
#   BEFORE=path/to/tolvane-batch bench/run.sh   also times that older build, interleaved, as
#                                "before" in every workload tolvane-batch runs in
#   TOLVANE_NPM=path/to/tolvane-batch bench/run.sh   also times that build (the one against the
#                                npm package's libvips), interleaved, as "npm libvips"
#   CORES=2 bench/run.sh         runs every tool under taskset on the last 2 cores this shell may
#                                use, as on a machine of 2 cores
#
# The table goes to standard output and, with every round's numbers and logs, to
# bench/out/results/<time>/. Progress goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

quick=${QUICK:-}
[ "$quick" = 0 ] && quick=
rounds=${ROUNDS:-$([ -n "$quick" ] && echo 1 || echo 3)}
case "$rounds" in '' | *[!0-9]* | 0) echo "ROUNDS must be a positive whole number" >&2; exit 2 ;; esac
if [ -n "${JOBS:-}" ]; then
    case "$JOBS" in *[!0-9]* | 0) echo "JOBS must be a positive whole number" >&2; exit 2 ;; esac
fi
if [ -n "${CORES:-}" ]; then
    case "$CORES" in *[!0-9]* | 0) echo "CORES must be a positive whole number" >&2; exit 2 ;; esac
fi

say() { echo "bench: $*" >&2; }

# The cores the tools run on: with CORES=N, the last N of those this shell may use (a shared
# machine's other jobs tend to sit on the first ones), every tool started under taskset on them.
# Without it, every core this shell may use.
allowed_cores() { # the CPU numbers of this shell's affinity mask, one a line
    local list part
    list=$(taskset -pc $$ | sed 's/.*: //')
    for part in ${list//,/ }; do
        if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
    done
}
pin=()
cores=$(nproc)
core_list=
if [ -n "${CORES:-}" ]; then
    mapfile -t allowed < <(allowed_cores)
    if [ "$CORES" -gt "${#allowed[@]}" ]; then
        echo "CORES=$CORES: this shell may use only ${#allowed[@]} cores" >&2
        exit 2
    fi
    core_list=$(printf '%s\n' "${allowed[@]}" | tail -n "$CORES" | paste -sd, -)
    cores=$CORES
    pin=(taskset -c "$core_list")
    say "every tool runs on cores $core_list"
fi

scripts/install-deps.sh libvips-tools imagemagick time python3
if [ -n "${TOLVANE:-}" ]; then
    tolvane=$(realpath "$TOLVANE")
    say "timing $tolvane as it is"
else
    say "building a release"
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build build/bench >/dev/null
    tolvane=$repo/build/bench/tolvane-batch
fi

# sharp, the peer scripted users pick, comes from the npm registry with its own libvips; where it
# cannot be installed the other peers still run, and the table says why sharp is missing.
sharp_dir=$repo/bench/out/sharp
sharp_missing=
if [ -n "${NO_SHARP:-}" ]; then
    sharp_missing="left out (NO_SHARP)"
elif ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    sharp_missing="no node or npm on this machine"
elif [ ! -d "$sharp_dir/node_modules/sharp" ]; then
    say "installing sharp with npm into $sharp_dir"
    mkdir -p "$sharp_dir"
    if ! npm install --prefix "$sharp_dir" sharp >"$sharp_dir/install.log" 2>&1; then
        sharp_missing="npm install failed: $(grep -m1 -i 'err' "$sharp_dir/install.log" || tail -1 "$sharp_dir/install.log")"
    fi
fi
[ -z "$sharp_missing" ] || say "sharp: $sharp_missing"
sharp_version=
if [ -z "$sharp_missing" ]; then
    sharp_version=$(node -e 'const s = require(process.argv[1]); console.log(`sharp ${s.versions.sharp} (libvips ${s.versions.vips})`)' "$sharp_dir/node_modules/sharp")
fi

inputs=$repo/bench/out/inputs/$([ -n "$quick" ] && echo quick || echo full)
bench/make-inputs.sh "$inputs" ${quick:+quick}

stamp=$(date +%Y%m%d-%H%M%S)
results=$repo/bench/out/results/$stamp
scratch=$repo/bench/out/run
mkdir -p "$results/logs"
tsv=$results/rounds.tsv
printf 'workload\ttool\tround\tseconds\tmax_rss_kb\tstatus\tbytes\tcpu_seconds\tfiles\n' >"$tsv"

# Lanes: when the build takes --jobs, JOBS is passed through and the photo workload also times a
# single lane, which is what the lane speed-up is measured against. Older builds, which convert
# one file at a time, still run: JOBS is then ignored with a note.
tolvane_jobs=
has_jobs=
default_lanes_note=
if "$tolvane" --help 2>&1 | grep -q -- '--jobs'; then
    has_jobs=1
fi
if [ -n "${JOBS:-}" ]; then
    if [ -n "$has_jobs" ]; then
        tolvane_jobs="--jobs $JOBS"
    else
        say "JOBS=$JOBS ignored: this tolvane-batch has no --jobs option"
    fi
elif [ -n "${CORES:-}" ] && [ -n "$has_jobs" ]; then
    # Its default lane count counts the machine's cores, not the affinity mask taskset sets, so
    # on CORES it is given the lanes it would take on a machine of that many cores.
    tolvane_jobs="--jobs $CORES"
    default_lanes_note="--jobs $CORES, its default on a machine of $CORES cores"
fi
export TOLVANE=$tolvane TOLVANE_JOBS=$tolvane_jobs PAD_HELPER=$repo/bench/vips-pad.sh
if [ -n "${BEFORE:-}" ]; then
    export TOLVANE_BEFORE
    TOLVANE_BEFORE=$(realpath "$BEFORE")
fi
if [ -n "${TOLVANE_NPM:-}" ]; then
    TOLVANE_NPM=$(realpath "$TOLVANE_NPM")
    export TOLVANE_NPM
fi
# The tuned sharp sizes libuv's pool, which runs one image per thread, to the cores.
export SHARP=$sharp_dir/node_modules/sharp SHARP_BATCH=$repo/bench/sharp-batch.js BENCH_CORES=$cores

# Each tool is a bash -c command line with $1 = source folder and $2 = an empty output folder,
# so every tool pays the same tiny shell start-up and /usr/bin/time sees the whole tree.
# (Single quotes on purpose: the lines expand inside that bash, not here.)
declare -A cmd
cmd[photos-tolvane]='"$TOLVANE" $TOLVANE_JOBS --mode fit --max 1920x1080 --format jpg --quality 85 --overwrite "$1" "$2"'
cmd[photos-tolvane-1lane]='"$TOLVANE" --jobs 1 --mode fit --max 1920x1080 --format jpg --quality 85 --overwrite "$1" "$2"'
cmd[photos-tolvane-1lane-1thread]='"$TOLVANE" --jobs 1 --threads 1 --mode fit --max 1920x1080 --format jpg --quality 85 --overwrite "$1" "$2"'
cmd[photos-vipsthumbnail]='vipsthumbnail --size "1920x1080>" -o "$2/%s.jpg[Q=85,optimize_coding,strip]" "$1"/*'
cmd[photos-sharp]='node "$SHARP_BATCH" jpeg "$1" "$2"'
cmd[photos-sharp-tuned]='UV_THREADPOOL_SIZE=$BENCH_CORES SHARP_CONCURRENCY=1 node "$SHARP_BATCH" jpeg "$1" "$2"'
cmd[photos-sharp-exact]='node "$SHARP_BATCH" jpeg-exact "$1" "$2"'
cmd[photos-mogrify]='mogrify -path "$2" -filter Lanczos -resize "1920x1080>" -quality 85 -strip -format jpg "$1"/*'
# WebP encoder effort is matched to tolvane's (effort 6) so the pipelines are compared, not
# the encoders' speed presets.
cmd[webp-tolvane]='"$TOLVANE" $TOLVANE_JOBS --mode fit --max 1920x1080 --format webp --quality 85 --overwrite "$1" "$2"'
cmd[webp-vipsthumbnail]='vipsthumbnail --size "1920x1080>" -o "$2/%s.webp[Q=85,effort=6,strip]" "$1"/*'
cmd[webp-sharp]='node "$SHARP_BATCH" webp "$1" "$2"'
cmd[webp-sharp-tuned]='UV_THREADPOOL_SIZE=$BENCH_CORES SHARP_CONCURRENCY=1 node "$SHARP_BATCH" webp "$1" "$2"'
cmd[webp-mogrify]='mogrify -path "$2" -filter Lanczos -resize "1920x1080>" -quality 85 -define webp:method=6 -strip -format webp "$1"/*'
# vipsthumbnail cannot pad, so its peer is vips thumbnail + vips gravity per file. PNG
# compression is matched to tolvane's (level 9).
cmd[pad-tolvane]='"$TOLVANE" $TOLVANE_JOBS --mode pad --exact 1080x1080 --format png --background "#FFFFFF" --overwrite "$1" "$2"'
cmd[pad-vips]='"$PAD_HELPER" "$1" "$2"'
cmd[pad-sharp]='node "$SHARP_BATCH" pad "$1" "$2"'
cmd[pad-sharp-tuned]='UV_THREADPOOL_SIZE=$BENCH_CORES SHARP_CONCURRENCY=1 node "$SHARP_BATCH" pad "$1" "$2"'
cmd[pad-sharp-exact]='node "$SHARP_BATCH" pad-exact "$1" "$2"'
cmd[pad-mogrify]='mogrify -path "$2" -filter Lanczos -resize 1080x1080 -background white -gravity center -extent 1080x1080 -define png:compression-level=9 -strip -format png "$1"/*'
# The written-only formats against JPEG on the same photos: the AVIF run is held to 3× the JPEG one.
cmd[modern-tolvane]=${cmd[photos-tolvane]}
cmd[modern-avif]='"$TOLVANE" $TOLVANE_JOBS --mode fit --max 1920x1080 --format avif --quality 85 --overwrite "$1" "$2"'
cmd[modern-jxl]='"$TOLVANE" $TOLVANE_JOBS --mode fit --max 1920x1080 --format jxl --quality 85 --overwrite "$1" "$2"'
# AVIF against sharp at the same encoder effort (0).
cmd[avif-tolvane]=${cmd[modern-avif]}
cmd[avif-sharp]='node "$SHARP_BATCH" avif "$1" "$2"'
cmd[avif-sharp-tuned]='UV_THREADPOOL_SIZE=$BENCH_CORES SHARP_CONCURRENCY=1 node "$SHARP_BATCH" avif "$1" "$2"'
cmd[avif-sharp-exact]='node "$SHARP_BATCH" avif-exact "$1" "$2"'
# Many small files: the cost per file, not per pixel.
cmd[small-tolvane]='"$TOLVANE" $TOLVANE_JOBS --mode fit --max 230x130 --format jpg --quality 85 --overwrite "$1" "$2"'
cmd[small-vipsthumbnail]='vipsthumbnail --size "230x130>" -o "$2/%s.jpg[Q=85,optimize_coding,strip]" "$1"/*'
cmd[small-sharp]='node "$SHARP_BATCH" small "$1" "$2"'
cmd[small-sharp-tuned]='UV_THREADPOOL_SIZE=$BENCH_CORES SHARP_CONCURRENCY=1 node "$SHARP_BATCH" small "$1" "$2"'
cmd[small-sharp-exact]='node "$SHARP_BATCH" small-exact "$1" "$2"'
cmd[memory-jpeg-tolvane]='"$TOLVANE" $TOLVANE_JOBS --mode fit --max 1920x1080 --format jpg --quality 85 --overwrite "$1" "$2"'
cmd[memory-png-tolvane]='"$TOLVANE" $TOLVANE_JOBS --mode fit --max 1920x1080 --format keep --overwrite "$1" "$2"'

# run_one WORKLOAD TOOL ROUND SRC: times one tool on one fresh output folder and checks that
# every input produced an output, so a tool that fails fast never looks fast.
run_one() {
    local workload=$1 tool=$2 round=$3 src=$4
    local dst=$scratch/$workload/$tool
    local log=$results/logs/$workload-$tool-$round.log
    local tf=$results/logs/$workload-$tool-$round.time
    # The older build and the npm one run tolvane-batch's own command line.
    local line=${cmd[$workload-$tool]:-} build=$TOLVANE
    case "$tool" in
        before) line=${cmd[$workload-tolvane]} build=$TOLVANE_BEFORE ;;
        tolvane-npm) line=${cmd[$workload-tolvane]} build=$TOLVANE_NPM ;;
    esac
    rm -rf "$dst" && mkdir -p "$dst"
    local start end rc=0
    start=$(date +%s%N)
    TOLVANE=$build "${pin[@]}" /usr/bin/time -v -o "$tf" bash -c "$line" _ "$src" "$dst" >"$log" 2>&1 || rc=$?
    end=$(date +%s%N)
    local want got status=ok
    want=$(find "$src" -maxdepth 1 -type f | wc -l)
    got=$(find "$dst" -maxdepth 1 -type f ! -name '.*' | wc -l)
    if [ "$rc" -ne 0 ]; then
        status="exit-$rc"
    elif [ "$got" -ne "$want" ]; then
        status="outputs-$got-of-$want"
    fi
    local rss bytes cpu
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$tf")
    # User and system time of the whole tree: what the run cost the machine, whatever else ran.
    cpu=$(awk -F': ' '/User time \(seconds\)|System time \(seconds\)/ { n += $2 } END { printf "%.3f", n }' "$tf")
    bytes=$(find "$dst" -maxdepth 1 -type f ! -name '.*' -printf '%s\n' | awk '{ n += $1 } END { print n + 0 }')
    local secs
    secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$workload" "$tool" "$round" "$secs" "${rss:-0}" "$status" "$bytes" "$cpu" "$want" >>"$tsv"
    [ "$status" = ok ] || say "$workload/$tool round $round: $status (see $log)"
    say "$workload $tool round $round: ${secs}s (CPU ${cpu}s), $((${rss:-0} / 1024)) MiB"
    rm -rf "$dst"
}

# workload NAME SRC TOOL...: one untimed warm-up pass of each tool (the page cache cannot be
# dropped, so everyone starts warm), then ROUNDS interleaved rounds. With ONLY, the workloads not
# named there are left out.
workload() {
    local name=$1 src=$2
    shift 2
    if [ -n "${ONLY:-}" ] && [[ " $ONLY " != *" $name "* ]]; then
        return 0
    fi
    local round tool tools=()
    for tool in "$@"; do
        if [ -z "${TOOLS:-}" ] || [[ " $TOOLS " == *" $tool "* ]]; then
            tools+=("$tool")
            [ "$tool" != tolvane ] || [ -z "${BEFORE:-}" ] || tools+=(before)
            [ "$tool" != tolvane ] || [ -z "${TOLVANE_NPM:-}" ] || tools+=(tolvane-npm)
        fi
    done
    for round in $(seq 0 "$rounds"); do
        for tool in "${tools[@]}"; do
            run_one "$name" "$tool" "$round" "$src"
        done
    done
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
sharp=()
sharp_photos=()
# sharp three ways: its defaults, tuned for batches (one libvips thread per image, as many
# images at once as cores), and without shrink-on-load where the sources are JPEGs.
[ -n "$sharp_missing" ] || sharp=(sharp sharp-tuned) sharp_photos=(sharp sharp-tuned sharp-exact)
photo_tools=(tolvane vipsthumbnail mogrify)
# The one-lane run is only a useful reference when the other run uses more than one lane.
if [ -n "$has_jobs" ] && [ "${JOBS:-}" != 1 ]; then
    photo_tools=(tolvane tolvane-1lane tolvane-1lane-1thread vipsthumbnail mogrify)
fi
workload photos "$inputs/photos" "${photo_tools[@]}" "${sharp_photos[@]}"
workload avif "$inputs/photos" tolvane "${sharp_photos[@]}"
workload small "$inputs/small" tolvane vipsthumbnail "${sharp_photos[@]}"
workload webp "$inputs/pngs" tolvane vipsthumbnail mogrify "${sharp[@]}"
workload pad "$inputs/photos" tolvane vips mogrify "${sharp_photos[@]}"
workload modern "$inputs/photos" tolvane avif jxl
workload memory-jpeg "$inputs/huge-jpeg" tolvane
workload memory-png "$inputs/large-png" tolvane
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

linked_vips() { # BUILD: the libvips-cpp it loads, "libvips-cpp.so.8.18.6"
    ldd "$1" | awk '/libvips-cpp/ { print $1; found = 1 } END { if (!found) print "libvips linked in" }'
}

describe() { # FOLDER: "12 × 6000x4000 JPG"
    local files=("$1"/*)
    local first=${files[0]}
    local size
    size=$(vipsheader -f width "$first")x$(vipsheader -f height "$first")
    local kind=${first##*.}
    echo "${#files[@]} × $size ${kind^^}"
}

{
    echo "# tolvane-batch benchmark, $stamp"
    echo
    echo "- commit $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- src 2>/dev/null || echo ' (src modified)'), nproc $(nproc), load average $load_before before, $load_after after"
    echo "- cores: $cores$([ -n "$core_list" ] && echo " (CORES: every tool under taskset -c $core_list)")"
    echo "- $(vips --version), $(convert -version | head -1 | cut -d' ' -f2-3), ${sharp_version:-sharp: $sharp_missing}, rounds: $rounds (median), one warm-up pass each$([ -n "$quick" ] && echo ', QUICK inputs')"
    [ -z "${BEFORE:-}" ] || echo "- before: $TOLVANE_BEFORE, $("$TOLVANE_BEFORE" --version 2>&1 | head -1)"
    [ -z "${TOLVANE_NPM:-}" ] || echo "- npm libvips: $TOLVANE_NPM, $(linked_vips "$TOLVANE_NPM"); tolvane-batch: $(linked_vips "$TOLVANE")"
    echo "- tolvane-batch lanes: ${default_lanes_note:-$([ -n "$tolvane_jobs" ] && echo "$tolvane_jobs" || echo 'its default')}"
    echo "- photos: $(describe "$inputs/photos"), fit 1920x1080 → JPEG Q85"
    echo "- avif: the photos, fit 1920x1080 → AVIF Q85, encoder effort 0"
    echo "- small: $(describe "$inputs/small"), fit 230x130 → JPEG Q85"
    echo "- webp: $(describe "$inputs/pngs") (every other one with alpha), fit 1920x1080 → WebP Q85 effort 6"
    echo "- pad: the photos, fit and pad to 1080x1080 on white → PNG compression 9"
    echo "- modern: the photos, fit 1920x1080 → JPEG, AVIF and JPEG XL, all Q85"
    echo "- memory-jpeg: $(describe "$inputs/huge-jpeg"), fit 1920x1080 → JPEG Q85"
    echo "- memory-png: $(describe "$inputs/large-png") with alpha, fit 1920x1080 → PNG"
    echo
    python3 bench/report.py "$tsv" --cores "$cores" ${quick:+--quick}
} | tee "$results/table.md"
