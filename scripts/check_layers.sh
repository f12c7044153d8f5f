#!/usr/bin/env bash
# Fails when a file includes a header from a layer above its own, or when the
# form program's subsystems and the print program's reach into each other.
#   platform -> screen -> form -> launch -> subsystems -> shells
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A rank=([platform]=0 [screen]=1 [form]=2 [launch]=3
                 [addendum]=4 [editor]=4 [library]=4 [pak]=4 [print]=4
                 [kor]=5 [pkor]=5)
declare -A side=([addendum]=kor [editor]=kor [library]=kor [kor]=kor
                 [pak]=pkor [print]=pkor [pkor]=pkor)

bad=0
for dir in "${!rank[@]}"; do
    [ -d "$dir" ] || continue
    while IFS= read -r -d '' file; do
        while IFS= read -r line; do
            inc=${line#*\"}
            inc=${inc%%\"*}
            top=${inc%%/*}
            [ "$top" != "$inc" ] || continue          # same-directory include
            [ -n "${rank[$top]+x}" ] || continue      # system or tool header
            if ((rank[$top] > rank[$dir])); then
                echo "$file includes $inc: $top is above $dir"
                bad=1
            elif [ "$top" != "$dir" ] && [ -n "${side[$top]+x}" ] && [ -n "${side[$dir]+x}" ] &&
                 [ "${side[$top]}" != "${side[$dir]}" ]; then
                echo "$file includes $inc: the ${side[$dir]} side does not use the ${side[$top]} side"
                bad=1
            fi
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
    done < <(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done
exit $bad
