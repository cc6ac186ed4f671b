#!/usr/bin/env bash
# Builds and runs the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer, then
# the run and threading tests under ThreadSanitizer; each build keeps its own folder under build/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLVANE_SANITIZE=ON -DTOLVANE_WERROR=ON
cmake --build build/asan
UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp" \
    ctest --test-dir build/asan --output-on-failure --no-tests=error -j "$(nproc)"

# The run and threading tests live in these two programs; building the rest would only cost time.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLVANE_TSAN=ON -DTOLVANE_WERROR=ON
cmake --build build/tsan --target core_tests window_tests
# Without address randomisation: on kernels with more random bits than this runtime expects,
# ThreadSanitizer refuses to start ("unexpected memory mapping").
TSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/tsan.supp second_deadlock_stack=1" \
    setarch "$(uname -m)" -R \
    ctest --test-dir build/tsan --output-on-failure --no-tests=error -j "$(nproc)" \
    -R '^(Batch\.|BatchWorkerProcesses\.|JobSettings\.ConcurrentReadsSeeWholeValues$|WindowRun\.)'
