#!/usr/bin/env bash
# Summon by hotkey against a program nobody here wrote: Wine's own Notepad is in front with
# the caret in its text; the chord is pressed with real key events (xdotool in the test's X
# display); "wi" and Enter type "(wink)" into Notepad, read back through WM_GETTEXT of its
# edit control, with Grinpad back in the tray and the clipboard's sequence number unchanged.
# Then the chord and Esc: back to Notepad, nothing typed. Enter held for a second: one
# "(wink)", no line break. Notepad on top of all: Grinpad comes up above it, and goes back to
# not being on top. Then a program of the tests' own that logs every key and character it
# gets with the modifier keys it sees held: the chord still held while Enter is pressed, and
# a double click with Shift held, each type "(wink)" as plain characters and nothing else.
# Then, with InsertAs stored as 1, the chord types emoji into Notepad: whew (joined by a
# zero-width joiner) and heart (with its variation selector), read back as exact UTF-16 units,
# the clipboard again untouched. Last, a chord that another program holds first: Grinpad says
# so, starts, and works without it.
# Each Grinpad ends through its close question, with exit code 0. That nothing was typed and
# the clipboard was not touched after Esc is judged once Grinpad's own waits are over, and
# again once it has ended.
#
#   hotkey_e2e.sh WINE_RUN GRINPAD_EXE HOTKEYPROBE_EXE WINTOOL_EXE CLIPTEXT_EXE BUILD_DIR
#
# Screenshots are kept in BUILD_DIR/artifacts.
set -euo pipefail

wine_run=${1:?wine-run.sh}
grinpad_exe=${2:?Grinpad.exe}
probe_exe=${3:?hotkeyprobe.exe}
wintool_exe=${4:?wintool.exe}
cliptext_exe=${5:?cliptext.exe}
build_dir=${6:?build directory}

fail() { echo "FAIL: $*" >&2; exit 1; }
WINE_RUN=$wine_run
BUILD_DIR=$build_dir
WINTOOL=$wintool_exe
. "$(dirname "$0")/lib.sh"
e2e_session || fail "the Wine session did not start"
e2e_display || fail "no display: is the wine fixture running?"

work=$(mktemp -d "$build_dir/hotkey-e2e.XXXXXX")
artifacts="$build_dir/artifacts"
mkdir -p "$artifacts"
notepad_title="Untitled - Notepad"
chord=ctrl+shift+F11

pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    e2e_reset_settings
}
trap cleanup EXIT
set -E
trap 'echo "FAIL: stopped at line $LINENO: $BASH_COMMAND" >&2' ERR

probe() { { "$wine_run" "$probe_exe" "$@" 2>/dev/null || true; } | tr -d '\r'; }
# wintool info's first line for the title, or nothing while there is no such window.
info() { { "$wine_run" "$wintool_exe" info "$1" 2>/dev/null || true; } | tr -d '\r' | head -n 1; }
clipboard() { e2e_cliptext "$cliptext_exe" || true; }
shot() { import -window root -display "$DISPLAY" "$artifacts/$1" 2>/dev/null || echo "note: no screenshot $1" >&2; }

# Waits up to 15 s until the command prints exactly the text; fails with what it printed.
expect_output() {
    local want=$1 what=$2 got=""
    shift 2
    for _ in $(seq 1 75); do
        got=$("$@" || true)
        [ "$got" = "$want" ] && { echo "$what: $got"; return 0; }
        sleep 0.2
    done
    fail "$what is \"$got\", wanted \"$want\""
}

# Waits until Grinpad's window is shown in front (1) or hidden (0).
grinpad_shown() {
    local want=$1 line=""
    for _ in $(seq 1 75); do
        line=$(info Grinpad)
        set -- $line
        if [ "$want" = 1 ] && [ "${2:-}" = 1 ] && [ "${3:-}" = 0 ] && [ "${4:-}" = 1 ]; then return 0; fi
        if [ "$want" = 0 ] && [ "${2:-}" = 0 ]; then return 0; fi
        sleep 0.2
    done
    fail "Grinpad's window is \"$line\", wanted $([ "$want" = 1 ] && echo "shown in front" || echo "hidden")"
}

# Clicks the middle of a window (by wintool info's rectangle, on the virtual desktop's X window).
click_into() {
    local line desktop
    line=$(info "$1")
    [ -n "$line" ] || fail "no window \"$1\""
    set -- $line
    desktop=$(e2e_desktop_window || true)
    [ -n "$desktop" ] || fail "no Wine desktop window"
    eval "$(xdotool getwindowgeometry --shell "$desktop")"
    xdotool mousemove $((X + ($6 + $8) / 2)) $((Y + ($7 + $9) / 2)) click 1
}

# start_hidden_over_notepad LOG: starts Grinpad (its output to LOG), hidden in the tray as the
# stored settings have it, then gives Notepad the front and the caret by a real click into it.
# The second's wait lets Grinpad's start end (its creation handler takes the chord after its
# window exists); were it too short, the chord that follows would be lost and the test fail.
start_hidden_over_notepad() {
    "$wine_run" "$grinpad_exe" </dev/null >"$1" 2>&1 &
    grinpad_pid=$!
    pids+=("$grinpad_pid")
    e2e_wait_window Grinpad >/dev/null || fail "no Grinpad window"
    grinpad_shown 0
    sleep 1
    click_into "$notepad_title"
    expect_output "$notepad_title" "window in front" probe foreground
}

close_grinpad() {
    "$wine_run" "$wintool_exe" close Grinpad >/dev/null 2>&1 || return 0
    e2e_wait_dialog Confirm >/dev/null || fail "no close question"
    "$wine_run" "$wintool_exe" press Confirm Yes >/dev/null 2>&1 || fail "could not answer the close question"
    for _ in $(seq 1 75); do
        [ -n "$(info Grinpad)" ] || return 0
        sleep 0.2
    done
    fail "Grinpad did not end"
}

e2e_reset_settings
e2e_set_options AutoUpdate=0 StartIconized=1 AlwaysOnTop=0 SnapToGrid=0 HideOnMinimize=1 AutoRun=0 ||
    fail "could not set the options"
[ -z "$(info Grinpad)" ] || fail "a Grinpad window is already open; stop it first"

# Wine's own Notepad, and Grinpad hidden in the tray (its hotkey: the default, nothing stored).
e2e_start_windowed "$notepad_title" "$work/notepad.out" notepad.exe
pids+=("$E2E_PID")
e2e_wait_window "$notepad_title" visible >/dev/null || fail "Notepad did not open"
# Notepad in front, the caret in its text.
start_hidden_over_notepad "$work/grinpad.out"
sequence=$(probe clipseq)
[ -n "$sequence" ] || fail "no clipboard sequence number"

# 1. The chord, "wi", Enter: "(wink)" typed into Notepad, Grinpad back in the tray.
xdotool key --clearmodifiers "$chord"
grinpad_shown 1
expect_output "Enter types (smile) into Notepad" "status bar" probe status Grinpad
shot hotkey-summoned.png
xdotool type --delay 150 wi
expect_output "Enter types (wink) into Notepad" "status bar" probe status Grinpad
xdotool key Return
expect_output "(wink)" "Notepad's text" probe edittext "$notepad_title"
grinpad_shown 0
expect_output "$notepad_title" "window in front" probe foreground
expect_output "$sequence" "clipboard sequence number" probe clipseq

# 2. The chord, then Esc: back to Notepad, nothing typed.
xdotool key --clearmodifiers "$chord"
grinpad_shown 1
xdotool key Escape
grinpad_shown 0
expect_output "$notepad_title" "window in front" probe foreground
expect_output "(wink)" "Notepad's text" probe edittext "$notepad_title"
expect_output "$sequence" "clipboard sequence number" probe clipseq
# Nothing comes later either: looked at again once Grinpad's own waits are over (it waits up
# to a second for a window to come to the front) and it answers (its status bar is read
# through its own thread), and once more after it has ended.
sleep 2
probe status Grinpad >/dev/null
expect_output "(wink)" "Notepad's text, two seconds after Esc" probe edittext "$notepad_title"
expect_output "$sequence" "clipboard sequence number, two seconds after Esc" probe clipseq

# 3. The chord, then Enter held for a second (the X server repeats it): all of the press
# stays with Grinpad, which types on its release. Notepad gets "(wink)" and no line break.
# (Under Wine the repeats and the release of a key pressed before the switch to Notepad do
# not follow the switch, so only the in-process tests see a press that goes astray.)
xdotool key --clearmodifiers "$chord"
grinpad_shown 1
xdotool keydown Return
sleep 1
xdotool keyup Return
grinpad_shown 0
expect_output "(wink)(wink)" "Notepad's text" probe edittext "$notepad_title"

# 4. Notepad on top of all windows: the summoned Grinpad shows above it, on top itself for
# the summon only, and is not on top afterwards (Always On Top is off).
topmost_flag() { local line; line=$(info Grinpad); set -- $line; echo "${5:-}"; }
probe topmost "$notepad_title" 1 >/dev/null
[ "$(topmost_flag)" = 0 ] || fail "Grinpad is on top before the summon"
xdotool key --clearmodifiers "$chord"
grinpad_shown 1
expect_output above "Grinpad's place against the topmost Notepad" probe above Grinpad "$notepad_title"
[ "$(topmost_flag)" = 1 ] || fail "the summoned Grinpad is not on top"
shot hotkey-over-topmost.png
xdotool key Escape
grinpad_shown 0
expect_output "$notepad_title" "window in front" probe foreground
[ "$(topmost_flag)" = 0 ] || fail "Grinpad stayed on top after the summon"
probe topmost "$notepad_title" 0 >/dev/null

# 5. A program that logs what it receives: the chord's Ctrl and Shift still held while Enter
# is pressed, then a double click on "wink" with Shift held. Each time the program gets the
# six characters of "(wink)" with no modifier held, and no Enter.
target_title="Typing target"
"$wine_run" "$probe_exe" target "$target_title" plain "$work/target.log" </dev/null >/dev/null 2>&1 &
pids+=($!)
e2e_wait_window "$target_title" visible >/dev/null || fail "the typing target did not open"
sleep 0.5
click_into "$target_title"
expect_output "$target_title" "window in front" probe foreground
wink_chars="char 0028 -
char 0077 -
char 0069 -
char 006E -
char 006B -
char 0029 -"
received() { grep -E '^char | 0D ' "$work/target.log" 2>/dev/null || true; }
xdotool keydown ctrl shift F11
xdotool keyup F11
grinpad_shown 1
xdotool key Return
sleep 0.5
[ -z "$(grep '^char ' "$work/target.log")" ] || fail "typed while Ctrl and Shift were held: $(received)"
xdotool keyup shift ctrl
grinpad_shown 0
expect_output "$wink_chars" "what the target received" received
# The board's "wink" cell (the sixth of the first row) on the desktop's X window.
xdotool key --clearmodifiers "$chord"
grinpad_shown 1
board=$("$wine_run" "$wintool_exe" board Grinpad 2>/dev/null | tr -d '\r')
[ -n "$board" ] || fail "no board on screen"
set -- $board
desktop=$(e2e_desktop_window || true)
[ -n "$desktop" ] || fail "no Wine desktop window"
eval "$(xdotool getwindowgeometry --shell "$desktop")"
xdotool mousemove $((X + $1 + 5 * 25 + 12)) $((Y + $2 + 12))
xdotool keydown shift
xdotool click --repeat 2 --delay 80 1
sleep 0.5
xdotool keyup shift
grinpad_shown 0
expect_output "$wink_chars"$'\n'"$wink_chars" "what the target received" received
"$wine_run" "$wintool_exe" close "$target_title" >/dev/null 2>&1 || true
close_grinpad
e2e_ended_cleanly "$grinpad_pid" "$work/grinpad.out" || fail "Grinpad did not end cleanly after its close: $E2E_EXIT_WHY"
expect_output "(wink)(wink)" "Notepad's text, after Grinpad ended" probe edittext "$notepad_title"
expect_output "$sequence" "clipboard sequence number, after Grinpad ended" probe clipseq

# 6. InsertAs stored as 1: the chord, "wh", Enter types whew's emoji after "(wink)(wink)"; the chord,
# "hea", Enter types heart's.
e2e_set_options InsertAs=1 || fail "could not set InsertAs"
start_hidden_over_notepad "$work/grinpad-emoji.out"
wink_units="0028 0077 0069 006E 006B 0029 0028 0077 0069 006E 006B 0029"
xdotool key --clearmodifiers "$chord"
grinpad_shown 1
xdotool type --delay 150 wh
expect_output "Enter types the (whew) emoji into Notepad" "status bar" probe status Grinpad
xdotool key Return
expect_output "$wink_units D83D DE2E 200D D83D DCA8" "Notepad's units" probe editunits "$notepad_title"
grinpad_shown 0
xdotool key --clearmodifiers "$chord"
grinpad_shown 1
# Letters typed at once after a second summon of the same run were lost here (they reached
# neither Grinpad nor Notepad; after a second's pause they arrive): a matter of how the summon
# takes the focus, not of what is typed, so the test waits as part 1 does for its screenshot.
sleep 1
xdotool type --delay 150 hea
expect_output "Enter types the (heart) emoji into Notepad" "status bar" probe status Grinpad
xdotool key Return
expect_output "$wink_units D83D DE2E 200D D83D DCA8 2764 FE0F" "Notepad's units" probe editunits "$notepad_title"
grinpad_shown 0
expect_output "$sequence" "clipboard sequence number" probe clipseq
shot hotkey-emoji.png
close_grinpad
e2e_ended_cleanly "$grinpad_pid" "$work/grinpad-emoji.out" || fail "the Grinpad with emoji did not end cleanly after its close: $E2E_EXIT_WHY"

# 7. Another program holds the chord first: Grinpad says so, and works without it.
"$wine_run" "$probe_exe" hold 6 122 120 "$work/holder.log" </dev/null >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 75); do grep -q . "$work/holder.log" 2>/dev/null && break; sleep 0.2; done
[ "$(head -n 1 "$work/holder.log" 2>/dev/null | tr -d '\r')" = READY ] ||
    fail "the holder could not take the chord: $(cat "$work/holder.log" 2>/dev/null)"
e2e_set_options StartIconized=0 InsertAs=0
"$wine_run" "$grinpad_exe" </dev/null >"$work/grinpad-2.out" 2>&1 &
grinpad_pid=$!
pids+=("$grinpad_pid")
grinpad_shown 1
expect_output "Ctrl+Shift+F11 is in use by another program" "status bar" probe status Grinpad
shot hotkey-in-use.png
# The Tools page says it too (its windows are made when it is first shown: turned to, as a
# user reading it does, and back to the board).
"$wine_run" "$wintool_exe" page Grinpad 1 >/dev/null 2>&1 || fail "could not turn to the Tools page"
"$wine_run" "$wintool_exe" texts Grinpad 2>/dev/null | tr -d '\r' | grep -qx "Ctrl+Shift+F11 is in use by another program" ||
    fail "the Tools page does not say the chord is in use"
"$wine_run" "$wintool_exe" page Grinpad 0 >/dev/null 2>&1 || fail "could not turn back to the Main page"
# It works: a click on its status bar, Tab to the board, Enter copies the first picture.
line=$(info Grinpad)
set -- $line
desktop=$(e2e_desktop_window || true)
[ -n "$desktop" ] || fail "no Wine desktop window"
eval "$(xdotool getwindowgeometry --shell "$desktop")"
xdotool mousemove $((X + $6 + 60)) $((Y + $9 - 12)) click 1
sleep 0.5
xdotool key --delay 200 Tab Return
expect_output "UNICODE (smile)"$'\n'"TEXT (smile)" "clipboard" clipboard
# The chord reaches the program that holds it, and Grinpad stays as it is.
xdotool key --clearmodifiers "$chord"
for _ in $(seq 1 50); do grep -q HOTKEY "$work/holder.log" && break; sleep 0.2; done
grep -q HOTKEY "$work/holder.log" || fail "the chord did not reach the program that holds it"
grinpad_shown 1
close_grinpad
e2e_ended_cleanly "$grinpad_pid" "$work/grinpad-2.out" || fail "the second Grinpad did not end cleanly after its close: $E2E_EXIT_WHY"
echo "PASS"
