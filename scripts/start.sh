#!/usr/bin/env bash
# Installs what is missing, builds the Windows program and starts it under Wine. Without a
# display it starts a private Xvfb instead, runs Grinpad there and writes a screenshot to
# artifacts/grinpad.png.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset windows
# desktopholder keeps the Wine desktop of the screenshot's private display open.
cmake --build --preset windows --target Grinpad wintool desktopholder

exe=build/windows/src/win/Grinpad.exe
if [ -n "${DISPLAY:-}" ]; then
    # A prefix of the build's own, with Wine's fonts in it.
    WINEPREFIX=$(tests/wine/harness.sh prefix "$PWD/build/windows/wine-display" | tail -n 1)
    export WINEPREFIX WINEDLLOVERRIDES="mscoree,mshtml="
    echo "Starting $exe"
    exec wine "$exe"
fi

echo "No display: running Grinpad on a private Xvfb and taking a screenshot."
tools/screenshot.sh build/windows artifacts/grinpad.png
