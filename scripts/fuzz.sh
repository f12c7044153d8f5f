#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz (clang, every library
# instrumented, ASan and UBSan) and gives each a short smoke run on its seed
# corpus: FUZZ_SECONDS (20) each, JOBS (2) at a time, failing on a crash, a
# leak or a hang.
# Arguments name targets to run (default: all). Inputs that fail are kept in
# build-fuzz/artifacts/. Needs clang: FUZZ=1 scripts/setup.sh installs it.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang++ is not installed (FUZZ=1 scripts/setup.sh installs it)" >&2
    exit 2
fi
seconds=${FUZZ_SECONDS:-20}
# Warnings are held by the gcc builds; clang's own ones do not stop the smoke
# run (FUZZ_WERROR=ON makes them errors here too).
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DTARV_FUZZ=ON -DTARV_WERROR="${FUZZ_WERROR:-OFF}" \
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

# One target on a scratch copy of its corpus (the seed corpus stays as
# committed); its log and "ok" or "failed" go to the work directory.
run_target() {
    local name=$1
    mkdir -p "$work/$name"
    cp fuzz/corpus/"$name"/* "$work/$name"/
    if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        build-fuzz/bin/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts/$name-" "$work/$name" >"$work/$name.log" 2>&1; then
        echo ok >"$work/$name.status"
    else
        echo failed >"$work/$name.status"
    fi
}

# As many targets at a time as there are build jobs.
parallel=${JOBS:-2}
for name in "${targets[@]}"; do
    while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
    run_target "$name" &
done
wait

failed=()
for name in "${targets[@]}"; do
    if [ "$(cat "$work/$name.status" 2>/dev/null)" = ok ]; then
        echo "fuzz_$name: $(grep -E '^#[0-9]+' "$work/$name.log" | tail -n1)"
    else
        echo "fuzz_$name FAILED:"
        tail -n 60 "$work/$name.log"
        failed+=("$name")
    fi
done
if ((${#failed[@]})); then
    echo "Fuzz targets that failed: ${failed[*]} (inputs in $artifacts/)" >&2
    exit 1
fi
