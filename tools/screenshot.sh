#!/usr/bin/env bash
# Starts the built Grinpad.exe under Wine on a private Xvfb display, points at one of the
# emoticons so the status bar names it, and writes a PNG of the window.
#   tools/screenshot.sh BUILD_DIR OUTPUT.png [PAGE]
# BUILD_DIR is a Windows build (build/windows); PAGE is "main" (default), "tools" or "about"
# (the credits caught mid-scroll). Before it takes the picture it checks what the window
# shows (the tab captions, the page chosen and, on the Main page, the status bar naming the
# picture pointed at) and fails, writing nothing, when that is not so.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
BUILD_DIR=$(cd "${1:?build dir}" && pwd)
out=${2:?output png}
page=${3:-main}
WINE_RUN="$BUILD_DIR/wine-run.sh"
WINTOOL="$BUILD_DIR/tests/e2e/wintool.exe"
EXE="$BUILD_DIR/src/win/Grinpad.exe"
harness="$here/../tests/wine/harness.sh"
. "$here/../tests/e2e/lib.sh"

started_harness=0
if [ ! -f "$BUILD_DIR/wine/display" ] || ! kill -0 "$(cat "$BUILD_DIR/wine/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
    started_harness=1
fi
e2e_session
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
board=$("$WINE_RUN" "$WINTOOL" board "Grinpad " | tr -d '\r')
read -r bx by <<<"$board"
# Lengths of the design at the session's DPI (GRINPAD_WINE_DPI), rounded as the program rounds.
scaled() { echo $((($1 * ${GRINPAD_WINE_DPI:-96} + 48) / 96)); }
cell=$(scaled 25)
# What the window should show: its three tabs, the page chosen and, on the Main page, the
# status bar naming picture 5 ("wink").
want_texts() {
    printf 'tab 0 Main\ntab 1 Tools\ntab 2 About\nselected %s\n' "$1"
    [ -z "${2:-}" ] || printf 'status %s\n' "$2"
}
# Waits up to 10 s for the window to show that; prints what it shows when it does not.
shows() {
    local want got
    want=$(want_texts "$@" | sort)
    for _ in $(seq 1 50); do
        got=$("$WINE_RUN" "$WINTOOL" bar "Grinpad " 2>/dev/null | tr -d '\r')
        if [ "$(grep -Fxf <(want_texts "$@") <<<"$got" | sort)" = "$want" ]; then return 0; fi
        sleep 0.2
    done
    echo "the window shows:" >&2
    echo "$got" >&2
    echo "wanted:" >&2
    want_texts "$@" >&2
    return 1
}
if [ "$page" = tools ]; then
    # The second tab sits right of the first; click it.
    xdotool mousemove --window "$desktop" $((bx + $(scaled 55))) $((by - $(scaled 12))) sleep 0.3 mousedown 1 sleep 0.1 mouseup 1
    shows 1 || { echo "the Tools page was not shown" >&2; exit 1; }
elif [ "$page" = about ]; then
    # The third tab; then the pointer leaves the window and the credits rise for a while.
    xdotool mousemove --window "$desktop" $((bx + $(scaled 132))) $((by - $(scaled 12))) sleep 0.3 mousedown 1 sleep 0.1 mouseup 1
    xdotool mousemove --window "$desktop" 5 5
    shows 2 || { echo "the About page was not shown" >&2; exit 1; }
    sleep "${ABOUT_SCROLL_SECONDS:-5}"
else
    # Point at picture 5 of the first row so the status bar names it.
    xdotool mousemove --window "$desktop" $((bx + 5 * cell + cell / 2)) $((by + cell / 2))
    shows 0 "Drag and drop (wink) emoticon to Skype chat" ||
        { echo "the status bar does not name the picture pointed at" >&2; exit 1; }
fi
# Whatever the change asked for a repaint has had it.
sleep 1
mkdir -p "$(dirname "$out")"
import -window "$desktop" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$out"
echo "wrote $out"
