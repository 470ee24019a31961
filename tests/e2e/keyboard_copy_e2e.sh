#!/usr/bin/env bash
# Uses the real program by keyboard alone: Tab to the board, Home, five times Right, Enter;
# then the typed letters "sk" and Ctrl+C. After each copy a program of the tests' own reads
# the clipboard, both its Unicode and its 8-bit text. Then Grinpad starts again with InsertAs
# stored as 1, and the same keys copy the emoji: wink and heart, read back as UTF-16 units.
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
WINTOOL=$wintool_exe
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
    # A test stopped half-way leaves the code for the tests after it, too.
    [ -z "${emoji_stored:-}" ] || e2e_set_options InsertAs=0 || true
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

e2e_set_options AutoUpdate=0 StartIconized=0 AlwaysOnTop=0 SnapToGrid=0 HideOnMinimize=0 AutoRun=0 InsertAs=0 ||
    fail "could not set the options"
"$wine_run" reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Grinpad /f >/dev/null 2>&1 || true
if "$wine_run" "$wintool_exe" board Grinpad >/dev/null 2>&1; then
    fail "a Grinpad window is already open; stop it first"
fi

# Something else on the clipboard first, so the copy is seen to replace it.
e2e_cliptext "$cliptext_exe" set "before" >/dev/null || fail "could not fill the clipboard"
[ "$(clipboard | head -n 1)" = "UNICODE before" ] || fail "the clipboard does not hold the text set"

# Starts Grinpad and gives its window the X input focus, where keys go.
start_grinpad() {
    "$wine_run" "$grinpad_exe" >"$work/grinpad.out" 2>&1 &
    pids+=($!)
    local deadline=$((SECONDS + 90)) window
    until "$wine_run" "$wintool_exe" board Grinpad >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no Grinpad window appeared"
        sleep 0.5
    done
    window=$(xdotool search --name '^Grinpad' | head -n 1)
    [ -n "$window" ] || fail "no X window for Grinpad"
    sleep 1
    xdotool windowfocus "$window"
    sleep 0.5
}
start_grinpad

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

# 3. InsertAs stored as 1: the same keys copy the emoji, read back unit for unit.
expect_units() {
    local want=$1 what=$2 got=""
    for _ in $(seq 1 50); do
        got=$("$wine_run" "$cliptext_exe" units 2>/dev/null | tr -d '\r')
        [ "$got" = "UNITS $want" ] && { echo "clipboard holds $what: $want"; return 0; }
        sleep 0.2
    done
    fail "clipboard holds \"$got\", wanted $what as \"UNITS $want\""
}
e2e_close_grinpad "${pids[0]}" || { cat "$work/grinpad.out" >&2; fail "Grinpad did not close"; }
emoji_stored=1
e2e_set_options InsertAs=1 || fail "could not set InsertAs"
start_grinpad
xdotool key --delay 200 Tab Home Right Right Right Right Right Return
expect_units "D83D DE09" "wink (U+1F609)"
# "hea" goes on to heart, whose emoji keeps its variation selector.
xdotool type --delay 120 "hea"
sleep 0.3
xdotool key ctrl+c
expect_units "2764 FE0F" "heart (U+2764 U+FE0F)"
kill -0 "${pids[1]}" 2>/dev/null || { cat "$work/grinpad.out" >&2; fail "Grinpad ended during the test"; }
# The tests after this one start with the code again.
e2e_close_grinpad "${pids[1]}" || { cat "$work/grinpad.out" >&2; fail "Grinpad did not close"; }
e2e_set_options InsertAs=0 || fail "could not set InsertAs back"
emoji_stored=
echo "PASS"
