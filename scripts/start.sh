#!/usr/bin/env bash
# Sets up and builds, creates the demo installation (once) and starts the
# launcher on it. Extra arguments go to tarvrun (for example: -C DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build/bin/tarvrun init "$@" >/dev/null
exec build/bin/tarvrun "$@"
