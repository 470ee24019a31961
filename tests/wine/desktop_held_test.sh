#!/usr/bin/env bash
# The test session's desktop outlives the programs that use it: the desktop process that
# served one program still serves the next one, started after a pause longer than the
# second after which Wine closes a desktop that nobody uses.
#   desktop_held_test.sh BUILD_DIR
set -euo pipefail
BUILD_DIR=${1:?build directory}
WINE_RUN="$BUILD_DIR/wine-run.sh"
. "$(dirname "$0")/../e2e/lib.sh"
e2e_session
owner() { "$WINE_RUN" "$BUILD_DIR/wine/desktopholder.exe" --owner 2>/dev/null | tr -d '\r'; }
first=$(owner) || { echo "FAIL: no desktop process"; exit 1; }
# Nothing to wait for: the desktop must simply still be there afterwards.
sleep 3
second=$(owner) || { echo "FAIL: no desktop process after the pause"; exit 1; }
echo "desktop process before the pause: $first, after: $second"
[ "$first" = "$second" ] || { echo "FAIL: the desktop was closed and another one started"; exit 1; }
