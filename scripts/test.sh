#!/usr/bin/env bash
# Builds and runs every test: the unit tests, the whole-program runs and the
# terminal journeys (tmux). With SANITIZE=1 it builds build-asan with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the suite there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir build --output-on-failure -j"${JOBS:-2}"
if [ "${SANITIZE:-0}" = 1 ]; then
    cmake -S . -B build-asan -DTARV_SANITIZE=ON -DTARV_WERROR="${WERROR:-OFF}" -DTARV_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build build-asan -j"${JOBS:-2}"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir build-asan --output-on-failure -j"${JOBS:-2}"
fi
