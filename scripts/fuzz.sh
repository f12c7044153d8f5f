#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz (clang, every library
# instrumented, ASan and UBSan) and gives each a short smoke run on its seed
# corpus: FUZZ_SECONDS (20) each, failing on a crash, a leak or a hang.
# Arguments name targets to run (default: all). Inputs that fail are kept in
# build-fuzz/artifacts/. Needs clang: FUZZ=1 scripts/setup.sh installs it.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang++ is not installed (FUZZ=1 scripts/setup.sh installs it)" >&2
    exit 2
fi
seconds=${FUZZ_SECONDS:-20}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DTARV_FUZZ=ON -DTARV_WERROR="${WERROR:-OFF}" \
    -DTARV_TESTS=OFF -DTARV_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_targets -j"${JOBS:-2}"

targets=("$@")
if ((${#targets[@]} == 0)); then
    for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" _fuzz.cpp)"); done
fi
artifacts=build-fuzz/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=()
for name in "${targets[@]}"; do
    # New inputs go to a scratch copy: the seed corpus stays as committed.
    mkdir -p "$work/$name"
    cp fuzz/corpus/"$name"/* "$work/$name"/
    log="$work/$name.log"
    if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        build-fuzz/bin/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts/$name-" "$work/$name" >"$log" 2>&1; then
        echo "fuzz_$name: $(grep -E '^#[0-9]+' "$log" | tail -n1)"
    else
        echo "fuzz_$name FAILED:"
        tail -n 60 "$log"
        failed+=("$name")
    fi
done
if ((${#failed[@]})); then
    echo "Fuzz targets that failed: ${failed[*]} (inputs in $artifacts/)" >&2
    exit 1
fi
