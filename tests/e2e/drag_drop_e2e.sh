#!/usr/bin/env bash
# Drags the sixth emoticon (column 5, row 0 of the board) out of a running program into
# another program by real mouse input, once to the end and once cancelled with Escape. For
# Grinpad, then once more after a start with InsertAs stored as 1: the emoji U+1F609 as
# Unicode text, and "(wink)" as 8-bit text.
#
#   drag_drop_e2e.sh WINE_RUN SOURCE_EXE DROPTARGET_EXE BUILD_DIR WINTOOL_EXE TITLE EXPECTED [SOURCE_ARGS...]
#
# WINE_RUN runs a Windows program in the build's prefix and display; SOURCE_EXE is the
# program dragged from, found by its window caption starting with TITLE; EXPECTED is the
# text the drop must deliver. Every program runs in the prefix's one virtual desktop, which
# sits on the X display of the Wine session (lib.sh). A screenshot of the finished drag
# is kept in BUILD_DIR/artifacts.
set -euo pipefail

wine_run=${1:?wine-run.sh}
source_exe=${2:?program to drag from}
target_exe=${3:?droptarget.exe}
build_dir=${4:?build directory}
wintool_exe=${5:?wintool.exe}
title=${6:?window caption of the program to drag from}
expected=${7:?expected dropped text}
shift 7
source_args=("$@")

fail() { echo "FAIL: $*" >&2; exit 1; }
WINE_RUN=$wine_run
BUILD_DIR=$build_dir
WINTOOL=$wintool_exe
. "$(dirname "$0")/lib.sh"
e2e_session || fail "the Wine session did not start"

DISPLAY=$(cat "$E2E_WINE_STATE/display" 2>/dev/null) || fail "no display: is the wine fixture running?"
export DISPLAY

name=$(basename "$source_exe" .exe)
work=$(mktemp -d "$build_dir/dragdrop-e2e.$name.XXXXXX")
artifacts="$build_dir/artifacts"
mkdir -p "$artifacts"
log="$work/target.log"
: >"$log"
# The prefix sees the Unix file system as drive Z:.
log_win="Z:$(echo "$log" | tr '/' '\\')"

pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    # A test stopped half-way leaves the code for the tests after it, too.
    [ -z "${emoji_stored:-}" ] || e2e_set_options InsertAs=0 || true
}
trap cleanup EXIT

# Waits up to $1 seconds for a line of the log to match the pattern $2.
wait_for_line() {
    local deadline=$((SECONDS + $1))
    while ! grep -Eq "$2" "$log"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

show_log() { echo "--- drop target log:" >&2; cat "$log" >&2; }

# The main program is told not to check for updates, not to start hidden or on top, not to
# trim its window and not to put itself into the Run key (from where the prefix's next
# start would launch it).
if [ "$name" = "Grinpad" ]; then
    e2e_set_options AutoUpdate=0 StartIconized=0 AlwaysOnTop=0 SnapToGrid=0 HideOnMinimize=0 AutoRun=0 InsertAs=0 ||
        fail "could not set the options"
    "$wine_run" reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Grinpad /f >/dev/null 2>&1 || true
fi

# 1. The drop target, right of and below the board, well clear of it.
target_x=600 target_y=300 target_w=380 target_h=300
"$wine_run" "$target_exe" "$log_win" "$target_x" "$target_y" "$target_w" "$target_h" \
    >"$work/droptarget.out" 2>&1 &
pids+=($!)
wait_for_line 60 '^READY' || { show_log; fail "drop target did not get ready"; }

# 2. The program to drag from; wait until its board can be found. A copy left running in
# this prefix would take the start over (one instance per program) and the test would
# drive the wrong process.
if "$wine_run" "$wintool_exe" board "$title" >/dev/null 2>&1; then
    fail "a window \"$title\" is already open (left running, or started from the Run key when the prefix started); stop it first"
fi
start_source() {
    "$wine_run" "$source_exe" "${source_args[@]}" >"$work/source.out" 2>&1 &
    pids+=($!)
    board=""
    deadline=$((SECONDS + 90))
    while [ -z "$board" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no window with caption \"$title\" appeared"
        sleep 0.5
        board=$("$wine_run" "$wintool_exe" board "$title" 2>/dev/null | tr -d '\r') || board=""
    done
    read -r board_x board_y <<<"$board"
    echo "board of \"$title\" at $board_x,$board_y"
}
start_source

# Windows screen coordinates are relative to the virtual desktop's X window.
desktop=$(xdotool search --name 'Wine desktop' | head -n 1)
[ -n "$desktop" ] || fail "no Wine desktop window on $DISPLAY"
eval "$(xdotool getwindowgeometry --shell "$desktop")"
offset_x=$X offset_y=$Y

# Picture 5: column 5, row 0 of the grid, at its middle. The cell is 25 pixels of the design
# at the session's DPI (GRINPAD_WINE_DPI; 38 at 144), rounded as the program rounds.
cell=$(((25 * ${GRINPAD_WINE_DPI:-96} + 48) / 96))
drag_path() {
    from_x=$((offset_x + board_x + 5 * cell + cell / 2))
    from_y=$((offset_y + board_y + cell / 2))
    to_x=$((offset_x + target_x + target_w / 2))
    to_y=$((offset_y + target_y + target_h / 2))
    path=()
    for step in 1 2 3 4 5 6; do
        path+=(mousemove $((from_x + (to_x - from_x) * step / 6)) $((from_y + (to_y - from_y) * step / 6)) sleep 0.15)
    done
}
drag_path

# Wine turns X key presses into Windows keys through the process that owns the X window
# with the input focus, and the drag loop sees only keys that reach its own thread: so the
# source's X window (named like its caption) is given the X focus before each drag.
focus_source() {
    local window
    window=$(xdotool search --name "^$title" | head -n 1)
    [ -n "$window" ] || fail "no X window for \"$title\""
    xdotool windowfocus "$window"
}

# Let the windows settle before the first press.
sleep 1

# 3. A whole drag: press, move past the five-pixel dead zone and on to the target, release.
whole_drag() {
    focus_source
    xdotool mousemove "$from_x" "$from_y" sleep 0.4 mousedown 1 sleep 0.3 \
        mousemove $((from_x + 8)) $((from_y + 6)) sleep 0.2 "${path[@]}" sleep 0.4 mouseup 1
}
whole_drag
wait_for_line 15 '^TEXT |^NOTEXT ' || { show_log; fail "nothing was dropped"; }
sleep 0.5
import -window root -display "$DISPLAY" "$artifacts/drag-$name.png" 2>/dev/null ||
    echo "note: no screenshot taken" >&2

first_enter=$(grep -m1 '^ENTER' "$log" || true)
[ "$first_enter" = "ENTER CF_UNICODETEXT CF_TEXT ALLOWED COPY" ] ||
    { show_log; fail "offered formats: \"$first_enter\", wanted CF_UNICODETEXT then CF_TEXT only"; }
grep -qx 'DROP' "$log" || { show_log; fail "no DROP"; }
dropped=$(grep -m1 -E '^TEXT |^NOTEXT ' "$log")
[ "$dropped" = "TEXT $expected" ] || { show_log; fail "dropped \"$dropped\", wanted \"TEXT $expected\""; }
echo "drop delivered: $dropped"

# 4. A cancelled drag: Escape while the button is still down; nothing may be dropped.
lines_before=$(wc -l <"$log")
focus_source
xdotool mousemove "$from_x" "$from_y" sleep 0.4 mousedown 1 sleep 0.3 \
    mousemove $((from_x + 8)) $((from_y + 6)) sleep 0.2 "${path[@]}" sleep 0.4 \
    key Escape sleep 0.4 mouseup 1
# The target hears how the drag ended: LEAVE when it was cancelled, DROP when it was not.
for _ in $(seq 1 75); do
    tail -n +"$((lines_before + 1))" "$log" | grep -qE '^(LEAVE|DROP|TEXT |NOTEXT )' && break
    sleep 0.2
done
cancelled=$(tail -n +"$((lines_before + 1))" "$log")
echo "$cancelled" | grep -qx 'ENTER CF_UNICODETEXT CF_TEXT ALLOWED COPY' ||
    { show_log; fail "the second drag never reached the target"; }
if echo "$cancelled" | grep -qE '^(DROP|TEXT |NOTEXT )'; then
    show_log
    fail "Escape did not cancel the drag"
fi
echo "$cancelled" | grep -qx 'LEAVE' || { show_log; fail "the target was not told that the drag left"; }
echo "Escape cancelled the drag"

# Both programs are still running after the two drags.
kill -0 "${pids[0]}" 2>/dev/null || fail "the drop target ended during the test"
kill -0 "${pids[1]}" 2>/dev/null || { cat "$work/source.out" >&2; fail "$name ended during the test"; }

# 5. Grinpad with InsertAs stored as 1: a whole drag drops the emoji as Unicode text and the
# code as 8-bit text (read by the target after the Unicode text, as its UTF-16 units too).
if [ "$name" = "Grinpad" ]; then
    e2e_close_grinpad "${pids[1]}" || { cat "$work/source.out" >&2; fail "Grinpad did not close"; }
    emoji_stored=1
    e2e_set_options InsertAs=1 || fail "could not set InsertAs"
    start_source
    drag_path
    sleep 1
    lines_before=$(wc -l <"$log")
    whole_drag
    for _ in $(seq 1 75); do
        tail -n +"$((lines_before + 1))" "$log" | grep -qE '^(ANSI |NOANSI )' && break
        sleep 0.2
    done
    emoji=$(tail -n +"$((lines_before + 1))" "$log")
    echo "$emoji" | grep -qx 'UNITS D83D DE09' ||
        { show_log; fail "the emoji drop was not U+1F609 as CF_UNICODETEXT"; }
    echo "$emoji" | grep -qx 'ANSI (wink)' || { show_log; fail "the emoji drop's CF_TEXT was not \"(wink)\""; }
    echo "emoji drop delivered: UNITS D83D DE09, ANSI (wink)"
    kill -0 "${pids[2]}" 2>/dev/null || { cat "$work/source.out" >&2; fail "Grinpad ended during the test"; }
    # The tests after this one start with the code again.
    e2e_close_grinpad "${pids[2]}" || { cat "$work/source.out" >&2; fail "Grinpad did not close"; }
    e2e_set_options InsertAs=0 || fail "could not set InsertAs back"
    emoji_stored=
fi
echo "PASS"
