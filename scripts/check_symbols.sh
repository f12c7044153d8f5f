#!/usr/bin/env bash
# Fails when a symbol is defined in more than one of the project's static
# libraries: a second definition would silently lose to whichever the linker
# meets first.
set -euo pipefail
build=${1:-build}
mapfile -t libs < <(find "$build" -name 'libtarv*.a' -not -path '*/CMakeFiles/*' | sort)
if ((${#libs[@]} == 0)); then
    echo "no libraries under $build"
    exit 1
fi
for lib in "${libs[@]}"; do
    # Strong and weak definitions alike; inline and template code (weak, in
    # many objects) is the compiler's business, not a second owner.
    nm --defined-only -P "$lib" 2>/dev/null |
        awk -v lib="$(basename "$lib")" '$2 ~ /^[TDBR]$/ { print lib "\t" $1 }' | sort -u
done | awk -F'\t' '
    { if ($2 in owner && owner[$2] != $1) { print $2 ": " owner[$2] " and " $1; bad = 1 }
      else owner[$2] = $1 }
    END { exit bad }'
