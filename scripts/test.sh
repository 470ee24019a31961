#!/usr/bin/env bash
# Installs what is missing, builds the presets and runs every test: the portable core
# natively (with AddressSanitizer and UndefinedBehaviorSanitizer) and the asset checks, a
# few seconds of each fuzz target, then the Windows build under Wine. The Wine tests run in
# a network namespace that has only loopback, so nothing they do reaches another host.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake --preset native
cmake --build --preset native
ctest --preset native

# A short pass of every fuzz target over its seed corpus (tools/fuzz.sh runs them longer).
cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz

cmake --preset windows
cmake --build --preset windows

# The whole update loop, the benchmark's quick run, and the fault and load tests come last,
# each group in a Wine session and X display of its own (a ctest run starts and stops its
# own).
wine_tests='ctest --preset windows -LE "stress|bench|loop" && ctest --preset windows -L loop && ctest --preset windows -L bench && ctest --preset windows -L stress'
if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
    unshare -n bash -c "ip link set lo up && $wine_tests"
else
    echo "note: not root or no network namespaces here; running the Wine tests without isolation" >&2
    bash -c "$wine_tests"
fi
