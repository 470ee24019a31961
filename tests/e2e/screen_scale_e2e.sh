#!/usr/bin/env bash
# The real program on a scaled screen (the session's DPI, GRINPAD_WINE_DPI; the test command
# runs this at 144 DPI), driven from outside by real input: pointing at the middle of a
# picture's scaled cell names it; Right from the last picture of the first row goes to the
# first of the second, where the scaled grid puts it; a resize by the window's corner with
# Snap To Grid on trims the board to whole scaled cells.
#
#   screen_scale_e2e.sh WINE_RUN GRINPAD_EXE WINTOOL_EXE BUILD_DIR
set -euo pipefail

WINE_RUN=${1:?wine-run.sh}
grinpad_exe=${2:?Grinpad.exe}
WINTOOL=${3:?wintool.exe}
BUILD_DIR=${4:?build directory}
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/lib.sh"
e2e_session || fail "the Wine session did not start"
e2e_display

dpi=${GRINPAD_WINE_DPI:-96}
# The board's cell: 25 pixels of the design at this DPI, rounded as the program rounds.
cell=$(((25 * dpi + 48) / 96))
echo "at $dpi DPI the board's cell is $cell pixels"
work=$(mktemp -d "$BUILD_DIR/screen-scale-e2e.XXXXXX")
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null || true; }
trap cleanup EXIT

e2e_reset_settings
e2e_set_options AutoUpdate=0 StartIconized=0 AlwaysOnTop=0 SnapToGrid=1 HideOnMinimize=0 AutoRun=0 ||
    fail "could not set the options"
e2e_start_windowed "Grinpad " "$work/grinpad" "$grinpad_exe" || fail "Grinpad showed no window"
pid=$E2E_PID
desktop=$(e2e_desktop_window)
[ -n "$desktop" ] || fail "no Wine desktop window"
board_size() { "$WINE_RUN" "$WINTOOL" board "Grinpad " size | tr -d '\r'; }
status() { "$WINE_RUN" "$WINTOOL" bar "Grinpad " | tr -d '\r' | sed -n 's/^status //p'; }
# Waits up to 5 s for the status bar to say $1.
expect_status() {
    local got=
    for _ in $(seq 1 25); do
        got=$(status)
        [ "$got" = "$1" ] && return 0
        sleep 0.2
    done
    fail "the status bar says \"$got\", wanted \"$1\""
}
sleep 1
read -r bx by bw bh <<<"$(board_size)"
echo "board at $bx,$by, $bw x $bh"
[ $((bw % cell)) = 0 ] && [ $((bh % cell)) = 0 ] || fail "the board ($bw x $bh) is not whole $cell-pixel cells at start"

# 1. The middle of column 5, row 0, in scaled pixels: "wink".
xdotool mousemove --window "$desktop" $((bx + 5 * cell + cell / 2)) $((by + cell / 2))
expect_status "Drag and drop (wink) emoticon to Skype chat"
echo "pointing at column 5, row 0 names wink"

# 2. A resize by the bottom-right corner, by a part of a cell each way: the board is trimmed
# to whole scaled cells again, never larger than the user made it.
line=$(e2e_wait_window "Grinpad " visible) || fail "the window is gone"
read -r _ _ _ _ _ left top right bottom _ <<<"$line"
corner_x=$((right - 3)) corner_y=$((bottom - 3))
dx=$((cell * 2 + cell / 3)) dy=$((cell + cell / 2))
xdotool mousemove --window "$desktop" "$corner_x" "$corner_y" sleep 0.4 mousedown 1 sleep 0.3 \
    mousemove --window "$desktop" $((corner_x + dx / 2)) $((corner_y + dy / 2)) sleep 0.2 \
    mousemove --window "$desktop" $((corner_x + dx)) $((corner_y + dy)) sleep 0.4 mouseup 1
sleep 1
read -r _ _ nw nh <<<"$(board_size)"
echo "after the resize the board is $nw x $nh"
[ "$nw" -gt "$bw" ] && [ "$nh" -gt "$bh" ] || fail "the resize did not take (board $nw x $nh, was $bw x $bh)"
[ $((nw % cell)) = 0 ] && [ $((nh % cell)) = 0 ] || fail "the board ($nw x $nh) is not whole $cell-pixel cells"
[ "$nw" -le $((bw + dx)) ] && [ "$nh" -le $((bh + dy)) ] || fail "the board grew past what the resize asked"
echo "Snap To Grid trimmed the board to $((nw / cell)) x $((nh / cell)) cells of $cell pixels"

# 3. Right from the last picture of the first row goes to the first of the second row: the
# picture the pointer finds at column 0, row 1 of the scaled grid.
columns=$((nw / cell))
xdotool mousemove --window "$desktop" $((bx + cell / 2)) $((by + cell + cell / 2))
sleep 0.5
below=$(status)
[ -n "$below" ] || fail "column 0, row 1 names no picture"
xdotool mousemove --window "$desktop" $((bx + (columns - 1) * cell + cell / 2)) $((by + cell / 2)) sleep 0.3 \
    click 1
sleep 0.5
last=$(status)
window=$(xdotool search --name '^Grinpad' | head -n 1)
[ -n "$window" ] && xdotool windowfocus "$window"
sleep 0.3
xdotool key Right
expect_status "$below"
[ "$last" != "$below" ] || fail "the last picture of the row and the first of the next are the same"
echo "Right from the end of row 0 ($last) goes to column 0 of row 1: $below"
import -window "$desktop" -crop "$((right - left + dx))x$((bottom - top + dy))+$left+$top" +repage \
    "$BUILD_DIR/artifacts/screen-scale-${dpi}dpi.png" 2>/dev/null || echo "note: no screenshot taken" >&2
echo "PASS"
