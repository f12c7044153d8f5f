#!/usr/bin/env bash
# Sets up and builds, creates the demo installation (once) and starts the
# launcher on it. Extra arguments go to tarvrun: -C DIR names the
# installation (for init as well), the rest is the command line to run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
tarvrun="$root/build/bin/tarvrun"
# DIR is taken from where the script was started, not from the checkout.
if [ "${1-}" = "-C" ]; then
    "$tarvrun" init -C "${2-}" >/dev/null
else
    "$tarvrun" init >/dev/null
fi
exec "$tarvrun" "$@"
