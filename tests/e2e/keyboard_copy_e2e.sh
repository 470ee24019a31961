#!/usr/bin/env bash
# Uses the real program by keyboard alone: Tab to the board, Home, five times Right, Enter;
# then the typed letters "sk" and Ctrl+C. After each copy a program of the tests' own reads
# the clipboard, both its Unicode and its 8-bit text.
#
#   keyboard_copy_e2e.sh WINE_RUN GRINPAD_EXE CLIPTEXT_EXE WINTOOL_EXE BUILD_DIR
#
# A screenshot of the window after the keys is kept in BUILD_DIR/artifacts.
set -euo pipefail

wine_run=${1:?wine-run.sh}
grinpad_exe=${2:?Grinpad.exe}
cliptext_exe=${3:?cliptext.exe}
wintool_exe=${4:?wintool.exe}
build_dir=${5:?build directory}

fail() { echo "FAIL: $*" >&2; exit 1; }
WINE_RUN=$wine_run
BUILD_DIR=$build_dir
. "$(dirname "$0")/lib.sh"
e2e_session || fail "the Wine session did not start"
e2e_display || fail "no display: is the wine fixture running?"

work=$(mktemp -d "$build_dir/keyboard-e2e.XXXXXX")
artifacts="$build_dir/artifacts"
mkdir -p "$artifacts"

pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

clipboard() { e2e_cliptext "$cliptext_exe"; }

# Waits up to 10 s for the clipboard to hold the text in both formats.
expect_clipboard() {
    local want=$1 got=""
    for _ in $(seq 1 50); do
        got=$(clipboard)
        [ "$got" = "UNICODE $want"$'\n'"TEXT $want" ] && { echo "clipboard holds $want"; return 0; }
        sleep 0.2
    done
    fail "clipboard holds \"$got\", wanted \"$want\" as CF_UNICODETEXT and CF_TEXT"
}

e2e_set_options AutoUpdate=0 StartIconized=0 AlwaysOnTop=0 SnapToGrid=0 HideOnMinimize=0 AutoRun=0 ||
    fail "could not set the options"
"$wine_run" reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Grinpad /f >/dev/null 2>&1 || true
if "$wine_run" "$wintool_exe" board Grinpad >/dev/null 2>&1; then
    fail "a Grinpad window is already open; stop it first"
fi

# Something else on the clipboard first, so the copy is seen to replace it.
e2e_cliptext "$cliptext_exe" set "before" >/dev/null || fail "could not fill the clipboard"
[ "$(clipboard | head -n 1)" = "UNICODE before" ] || fail "the clipboard does not hold the text set"

"$wine_run" "$grinpad_exe" >"$work/grinpad.out" 2>&1 &
pids+=($!)
deadline=$((SECONDS + 90))
until "$wine_run" "$wintool_exe" board Grinpad >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no Grinpad window appeared"
    sleep 0.5
done

# Keys go to the X window that has the input focus.
window=$(xdotool search --name '^Grinpad' | head -n 1)
[ -n "$window" ] || fail "no X window for Grinpad"
sleep 1
xdotool windowfocus "$window"
sleep 0.5

# 1. Tab to the board, Home, Right five times (picture 5 on any width), Enter.
xdotool key --delay 200 Tab Home Right Right Right Right Right Return
expect_clipboard "(wink)"

# 2. Type-ahead: "s" goes on to sweat, "sk" to skype; Ctrl+C copies it.
xdotool type --delay 120 "sk"
sleep 0.3
xdotool key ctrl+c
expect_clipboard "(skype)"

import -window root -display "$DISPLAY" "$artifacts/keyboard-copy.png" 2>/dev/null || echo "note: no screenshot taken" >&2
kill -0 "${pids[0]}" 2>/dev/null || { cat "$work/grinpad.out" >&2; fail "Grinpad ended during the test"; }
echo "PASS"
