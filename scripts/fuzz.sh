#!/usr/bin/env bash
# Builds the fuzzers with clang and runs each from its seed corpus for a bounded time.
# Usage: scripts/fuzz.sh [seconds per fuzzer, default 60]
# New inputs go to build/fuzz/corpus/<name>, so the seeds of fuzz/corpus stay as written; an input
# that crashes a fuzzer or breaks one of its properties is kept in build/fuzz/findings/<name>.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

scripts/install-deps.sh clang-14 libclang-rt-14-dev

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTOLVANE_FUZZ=ON -DTOLVANE_WERROR=ON -DBUILD_TESTING=OFF
cmake --build build/fuzz --target fuzzers

mkdir -p build/fuzz/logs
for name in settings_file presets_file job_number bmp_file; do
    mkdir -p "build/fuzz/corpus/$name" "build/fuzz/findings/$name"
    log="build/fuzz/logs/$name.log"
    echo "== $name: $seconds s"
    # An input taking more than 10 s is a hang as far as the program is concerned.
    if ! "build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="build/fuzz/findings/$name/" "build/fuzz/corpus/$name" "fuzz/corpus/$name" \
        >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz_$name failed: its input is in build/fuzz/findings/$name, its output in $log" >&2
        exit 1
    fi
    grep '^stat::' "$log"
done
