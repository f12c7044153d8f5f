#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (through sudo
# when not root), then configures and builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake make pkg-config libncurses-dev libinih-dev libgtest-dev libgmock-dev
          libbenchmark-dev tmux)
# Printing: Ghostscript turns the PostScript printer's output into PDF,
# poppler-utils reads the PDF back and cups-daemon/cups-client give the
# print server and lp the printing tests start. Their recommendations
# (desktop services, printer drivers) are not needed.
print_packages=(ghostscript poppler-utils cups-daemon cups-client)
# FUZZ=1: clang and its sanitizer and libFuzzer runtimes, for scripts/fuzz.sh.
if [ "${FUZZ:-0}" = 1 ]; then packages+=(clang); fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
missing_print=()
for p in "${print_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing_print+=("$p")
done
if ((${#missing[@]} + ${#missing_print[@]})); then
    echo "Installing: ${missing[*]} ${missing_print[*]}"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq || true
    if ((${#missing[@]})); then $sudo apt-get install -y -qq "${missing[@]}"; fi
    if ((${#missing_print[@]})); then
        $sudo apt-get install -y -qq --no-install-recommends "${missing_print[@]}"
    fi
fi
# The libFuzzer runtime is only a recommendation of clang: install the one of
# the clang that is there when it is missing.
if [ "${FUZZ:-0}" = 1 ] && [ ! -e "$(clang -print-file-name="libclang_rt.fuzzer-$(uname -m).a")" ]; then
    clang_major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n1)
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get install -y -qq "libclang-rt-${clang_major}-dev" || {
        $sudo apt-get update -qq || true
        $sudo apt-get install -y -qq "libclang-rt-${clang_major}-dev"
    }
fi

build_type=${BUILD_TYPE:-RelWithDebInfo}
cmake -S . -B build -DCMAKE_BUILD_TYPE="$build_type" ${CMAKE_EXTRA:-} >/dev/null
cmake --build build -j"${JOBS:-2}"
