#!/usr/bin/env bash
# Times the photos workload fitted to 1920x1080 JPEG with --max-file-size against the same run
# without it, in interleaved rounds, counting CPU time (user + sys) since the machine may be
# shared, and prints the distribution of the qualities chosen.
#
#   bench/max-file-size.sh [PHOTOS_DIR] [SIZE]     (defaults: the benchmark's photos, 150k)
#   ROUNDS=3 TOLVANE=build/test/tolvane-batch bench/max-file-size.sh
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-3}
size=${2:-150k}
photos=${1:-}
if [ -z "$photos" ]; then
    bench/make-inputs.sh bench/out/inputs/full
    photos=bench/out/inputs/full/photos
fi
tolvane=${TOLVANE:-}
if [ -z "$tolvane" ]; then
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build build/bench >/dev/null
    tolvane=build/bench/tolvane-batch
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A cpu=([without]=0 [with]=0)
for round in $(seq 1 "$rounds"); do
    for run in without with; do
        out=$work/$run-$round
        mkdir -p "$out"
        extra=()
        [ $run = with ] && extra=(--max-file-size "$size")
        TOLVANE_DEBUG_QUALITY=1 /usr/bin/time -f "%U %S %e" -o "$work/time" "$tolvane" \
            --mode fit --max 1920x1080 --format jpg --quality 85 --overwrite "${extra[@]}" \
            "$photos" "$out" >/dev/null 2>"$work/$run-$round.log"
        read -r user sys wall <"$work/time"
        echo "round $round $run: user $user s, sys $sys s, wall $wall s"
        cpu[$run]=$(awk -v a="${cpu[$run]}" -v u="$user" -v s="$sys" 'BEGIN { print a + u + s }')
    done
done
awk -v a="${cpu[with]}" -v b="${cpu[without]}" \
    'BEGIN { printf "CPU time with / without: %.2f s / %.2f s = %.2fx\n", a, b, a / b }'
echo "qualities chosen (count quality):"
grep -h '^quality' "$work"/with-*.log | awk '{ print $2 }' | sort -n | uniq -c
echo "encodings per file (count encodings):"
grep -h '^quality' "$work"/with-*.log | awk '{ print $4 }' | sort -n | uniq -c
