#!/usr/bin/env bash
# Starts the built Grinpad.exe under Wine on a private Xvfb display, points at one of the
# emoticons so the status bar names it, and writes a PNG of the window.
#   tools/screenshot.sh BUILD_DIR OUTPUT.png [PAGE]
# BUILD_DIR is a Windows build (build/windows); PAGE is "main" (default), "tools" or "about"
# (the credits caught mid-scroll).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD_DIR=$(cd "${1:?build dir}" && pwd)
out=${2:?output png}
page=${3:-main}
WINE_RUN="$BUILD_DIR/wine-run.sh"
WININFO="$BUILD_DIR/tests/e2e/wininfo.exe"
EXE="$BUILD_DIR/src/win/Grinpad.exe"
harness="$here/../tests/wine/harness.sh"
. "$here/../tests/e2e/lib.sh"

started_harness=0
if [ ! -f "$BUILD_DIR/wine/display" ] || ! kill -0 "$(cat "$BUILD_DIR/wine/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
    "$harness" start "$BUILD_DIR/wine" >/dev/null
    started_harness=1
fi
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    if [ "$started_harness" = 1 ]; then "$harness" stop "$BUILD_DIR/wine" >/dev/null; fi
}
trap cleanup EXIT
e2e_display
# A desktop that has only just started may not have drawn itself yet.
[ "$started_harness" = 1 ] && sleep 2

e2e_reset_settings
e2e_set_options AutoUpdate=0 StartIconized=0 AlwaysOnTop=0 AutoRun=0 SnapToGrid=1 HideOnMinimize=1
"$WINE_RUN" "$EXE" &
pid=$!
line=$(e2e_wait_window "Grinpad " visible) || { echo "Grinpad did not show its window" >&2; exit 1; }
read -r _ _ _ _ _ left top right bottom _ <<<"$line"
desktop=$(e2e_desktop_window)
[ -n "$desktop" ] || { echo "no Wine desktop window" >&2; exit 1; }
board=$("$WINE_RUN" "$BUILD_DIR/tests/e2e/boardlocator.exe" "Grinpad " | tr -d '\r')
read -r bx by <<<"$board"
if [ "$page" = tools ]; then
    # The second tab sits right of the first; click it.
    xdotool mousemove --window "$desktop" $((bx + 55)) $((by - 12)) sleep 0.3 mousedown 1 sleep 0.1 mouseup 1
elif [ "$page" = about ]; then
    # The third tab; then the pointer leaves the window and the credits rise for a while.
    xdotool mousemove --window "$desktop" $((bx + 132)) $((by - 12)) sleep 0.3 mousedown 1 sleep 0.1 mouseup 1
    xdotool mousemove --window "$desktop" 5 5
    sleep "${ABOUT_SCROLL_SECONDS:-5}"
else
    # Point at picture 5 of the first row so the status bar names it.
    xdotool mousemove --window "$desktop" $((bx + 5 * 25 + 12)) $((by + 12))
fi
sleep 1
mkdir -p "$(dirname "$out")"
import -window "$desktop" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$out"
echo "wrote $out"
