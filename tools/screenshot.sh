#!/usr/bin/env bash
# Pictures of the built Grinpad.exe, taken under Wine on the build's private Xvfb display.
#   tools/screenshot.sh BUILD_DIR OUTPUT.png [SHOT]   one picture: SHOT is one of the list below
#                                                     ("main", the default, "tools", "about",
#                                                     "summoned")
#   tools/screenshot.sh --all BUILD_DIR [FOLDER]      every picture of the list, each into the
#                                                     file the list names in FOLDER (by default
#                                                     docs/ of this tree: the README's pictures)
# BUILD_DIR is a Windows build (build/windows) with Grinpad.exe, wintool and desktopholder
# built. Each shot starts Grinpad afresh with settings of its own and ends it afterwards.
# Before it takes its picture it checks what the window shows (the tab captions, the page
# chosen, and the status bar's text where the shot is about it) and fails, writing nothing,
# when that is not so. A picture holds no time stamp, so one that shows the same pixels as
# before is the same file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# The pictures: the shot's name, the file --all writes it to, what it shows. The shot NAME is
# made by the function shot_NAME below. To add one, add its line and its function; for example
# - the emoji choice: a shot that starts Grinpad with the setting that hands over emoji
#   (start_grinpad NAME=VALUE), turns to the Tools page and picks the group that holds the
#   choice, as shot_tools picks the Hotkey group;
# - a window at 144 DPI: a shot that writes LogPixels=144 (REG_DWORD) under
#   HKCU\Control Panel\Desktop, starts a new Wine session (e2e_new_session: a DPI takes effect
#   for programs started after the server was), takes the Main page as shot_main does, and
#   then deletes the value and starts a new session again (both also when it fails).
SHOTS=(
    "main      grinpad.png         the Main page, the status bar naming the picture pointed at"
    "tools     grinpad-tools.png   the Tools page with its Hotkey group"
    "about     grinpad-about.png   the About page, its credits caught mid-scroll"
    "summoned  grinpad-hotkey.png  brought up by the hotkey over Wine's Notepad, a picture chosen"
)

usage() {
    echo "usage: tools/screenshot.sh BUILD_DIR OUTPUT.png [SHOT]" >&2
    echo "       tools/screenshot.sh --all BUILD_DIR [FOLDER]" >&2
    exit 2
}
all=0
if [ "${1:-}" = --all ]; then
    all=1
    shift
    [ $# -ge 1 ] && [ $# -le 2 ] || usage
    folder=${2:-$here/../docs}
    [ -d "$folder" ] || { echo "no such folder: $folder" >&2; exit 2; }
    folder=$(cd "$folder" && pwd)
else
    [ $# -ge 2 ] && [ $# -le 3 ] || usage
    out=$2
    only=${3:-main}
fi
BUILD_DIR=$(cd "$1" && pwd)
WINE_RUN="$BUILD_DIR/wine-run.sh"
WINTOOL="$BUILD_DIR/tests/e2e/wintool.exe"
EXE="$BUILD_DIR/src/win/Grinpad.exe"
harness="$here/../tests/wine/harness.sh"
. "$here/../tests/e2e/lib.sh"

shot_names=()
shot_files=()
for line in "${SHOTS[@]}"; do
    read -r name file _ <<<"$line"
    shot_names+=("$name")
    shot_files+=("$file")
done
if [ "$all" = 0 ] && ! printf '%s\n' "${shot_names[@]}" | grep -qxF "$only"; then
    echo "no such shot: $only (there are: ${shot_names[*]})" >&2
    exit 2
fi
for f in "$EXE" "$WINTOOL"; do
    [ -f "$f" ] || { echo "not built: $f (cmake --build --preset windows --target Grinpad wintool desktopholder)" >&2; exit 1; }
done

started_harness=0
if [ ! -f "$E2E_WINE_STATE/display" ] || ! kill -0 "$(cat "$E2E_WINE_STATE/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
    started_harness=1
fi
e2e_session
work=$(mktemp -d "$BUILD_DIR/screenshot.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
    if [ "$started_harness" = 1 ]; then "$harness" stop "$E2E_WINE_STATE" >/dev/null; fi
}
trap cleanup EXIT
e2e_display
# A desktop that has only just started may not have drawn itself yet.
[ "$started_harness" = 1 ] && sleep 2
desktop=

# ---- helpers --------------------------------------------------------------------------------

# find_desktop: the X window of Wine's desktop, in $desktop, once a program has a window on it
# (without the desktop holder, Wine makes a new one whenever a program needs it).
find_desktop() {
    desktop=$(e2e_desktop_window || true)
    [ -n "$desktop" ] || { echo "no Wine desktop window" >&2; return 1; }
}

# import_reg LINES...: one registry import of REGEDIT4 lines ("[KEY]", "\"Name\"=dword:…").
import_reg() {
    local file="$work/settings.reg"
    { printf 'REGEDIT4\r\n\r\n'; printf '%s\r\n' "$@"; } >"$file"
    "$WINE_RUN" reg import "Z:${file//\//\\}" >/dev/null 2>&1 || { echo "could not import $*" >&2; return 1; }
}
dword() { printf '"%s"=dword:%08x' "$1" "$2"; }

# Lengths of the design at the session's DPI (GRINPAD_WINE_DPI), rounded as the program rounds.
scaled() { echo $((($1 * ${GRINPAD_WINE_DPI:-96} + 48) / 96)); }
cell=$(scaled 25)

# start_grinpad [NAME=VALUE...]: Grinpad with no settings but these options, shown unless
# StartIconized=1 is among them. Sets grinpad_pid, and (when shown) left top right bottom of
# its window and bx by of its board's top-left corner.
start_grinpad() {
    local want=visible line
    e2e_set_options AutoUpdate=0 StartIconized=0 AlwaysOnTop=0 AutoRun=0 SnapToGrid=1 HideOnMinimize=1 "$@" || return 1
    [[ " $* " == *" StartIconized=1 "* ]] && want=any
    # The pointer away from where the window comes up, so that it names no picture.
    xdotool mousemove 0 0 || return 1
    "$WINE_RUN" "$EXE" </dev/null >"$work/grinpad.out" 2>&1 &
    grinpad_pid=$!
    pids+=("$grinpad_pid")
    line=$(e2e_wait_window "Grinpad " "$want") || { echo "Grinpad did not show its window" >&2; return 1; }
    find_desktop || return 1
    [ "$want" = visible ] || return 0
    read -r _ _ _ _ _ left top right bottom _ <<<"$line"
    line=$("$WINE_RUN" "$WINTOOL" board "Grinpad " | tr -d '\r') || { echo "no board in Grinpad's window" >&2; return 1; }
    read -r bx by <<<"$line"
}

# end_grinpad: closes Grinpad as a user does (answering its question) and waits until it ended.
end_grinpad() {
    "$WINE_RUN" "$WINTOOL" close "Grinpad " >/dev/null 2>&1 || return 0
    if e2e_wait_dialog Confirm >/dev/null; then
        "$WINE_RUN" "$WINTOOL" press Confirm Yes >/dev/null 2>&1 || true
    fi
    "$WINE_RUN" "$WINTOOL" wait "Grinpad " gone 20 >/dev/null 2>&1 || { echo "Grinpad did not end" >&2; return 1; }
    wait "$grinpad_pid" 2>/dev/null || true
}

# What the window should show: its three tabs, the page chosen and, when given, the status bar.
want_texts() {
    printf 'tab 0 Main\ntab 1 Tools\ntab 2 About\nselected %s\n' "$1"
    [ -z "${2:-}" ] || printf 'status %s\n' "$2"
}
# shows PAGE [STATUS]: waits up to 10 s for the window to show that; prints what it shows when
# it does not.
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

# click X Y: a real click at a point of the Wine desktop.
click() { xdotool mousemove --window "$desktop" "$1" "$2" sleep 0.3 mousedown 1 sleep 0.1 mouseup 1; }

# capture OUT LEFT TOP RIGHT BOTTOM: that rectangle of the desktop, as a PNG without time stamps.
capture() {
    # Whatever the last change asked for a repaint has had it.
    sleep 1
    import -window "$desktop" -crop "$(($4 - $2))x$(($5 - $3))+$2+$3" +repage -strip \
        -define png:exclude-chunk=date,time "$1" || { echo "no picture taken of the desktop" >&2; return 1; }
}

# ---- the shots: each writes its picture to $1 -----------------------------------------------

shot_main() {
    start_grinpad || return 1
    # Point at picture 5 of the first row so the status bar names it.
    xdotool mousemove --window "$desktop" $((bx + 5 * cell + cell / 2)) $((by + cell / 2)) || return 1
    shows 0 "Drag and drop (wink) emoticon to Skype chat" ||
        { echo "the status bar does not name the picture pointed at" >&2; return 1; }
    capture "$1" "$left" "$top" "$right" "$bottom" || return 1
    end_grinpad || return 1
}

shot_tools() {
    start_grinpad || return 1
    # The second tab sits right of the first; then the list's last item, "Hotkey" (13 pixels
    # an item, below the list's top edge 8 pixels down the page), and the pointer off the window.
    click $((bx + $(scaled 55))) $((by - $(scaled 12))) || return 1
    shows 1 || { echo "the Tools page was not shown" >&2; return 1; }
    click $((bx + $(scaled 30))) $((by + $(scaled $((8 + 5 * 13 + 6))))) || return 1
    xdotool mousemove --window "$desktop" 5 5 || return 1
    capture "$1" "$left" "$top" "$right" "$bottom" || return 1
    end_grinpad || return 1
}

shot_about() {
    start_grinpad || return 1
    # The third tab; then the pointer leaves the window and the credits rise for a while.
    click $((bx + $(scaled 132))) $((by - $(scaled 12))) || return 1
    xdotool mousemove --window "$desktop" 5 5 || return 1
    shows 2 || { echo "the About page was not shown" >&2; return 1; }
    sleep "${ABOUT_SCROLL_SECONDS:-5}"
    capture "$1" "$left" "$top" "$right" "$bottom" || return 1
    end_grinpad || return 1
}

shot_summoned() {
    local note="$work/note.txt" title="note.txt - Notepad" line n_left n_top n_right n_bottom
    local g_left g_top g_right g_bottom margin=16
    # Notepad with a line of a message at the left, and Grinpad's window (hidden in the tray)
    # placed so that it comes up over Notepad's right half.
    printf 'See you at the party tonight! ' >"$note"
    import_reg "[HKEY_CURRENT_USER\\Software\\Microsoft\\Notepad]" "$(dword iWindowPosX 24)" "$(dword iWindowPosY 24)" \
        "$(dword iWindowPosDX 520)" "$(dword iWindowPosDY 330)" \
        "[HKEY_CURRENT_USER\\Software\\Grinpad\\MainForm]" "$(dword Left 300)" "$(dword Top 150)" \
        "$(dword Width 308)" "$(dword Height 295)" || return 1
    e2e_start_windowed "$title" "$work/notepad.out" notepad.exe "Z:${note//\//\\}" || return 1
    pids+=("$E2E_PID")
    line=$(e2e_wait_window "$title" visible) || { echo "Notepad did not open" >&2; return 1; }
    read -r _ _ _ _ _ n_left n_top n_right n_bottom _ <<<"$line"
    find_desktop || return 1
    # Keep the settings just imported: start_grinpad only adds options.
    start_grinpad StartIconized=1 || return 1
    sleep 1
    # Notepad in front, the caret at the end of its text: a real click into it, then Ctrl+End.
    click $(((n_left + n_right) / 2)) $(((n_top + n_bottom) / 2)) || return 1
    xdotool key --clearmodifiers ctrl+End || return 1
    line=$("$WINE_RUN" "$WINTOOL" info "$title" | tr -d '\r' | head -n 1)
    [ "$(cut -d' ' -f4 <<<"$line")" = 1 ] || { echo "Notepad is not in front: $line" >&2; return 1; }
    # The hotkey, then "wi" picks the wink.
    xdotool key --clearmodifiers ctrl+shift+F11 || return 1
    shows 0 "Enter types (smile) into Notepad" || { echo "the hotkey did not bring Grinpad up" >&2; return 1; }
    xdotool type --delay 150 wi || return 1
    shows 0 "Enter types (wink) into Notepad" || { echo "typing did not pick the wink" >&2; return 1; }
    line=$(e2e_wait_window "Grinpad " visible) || return 1
    read -r _ _ _ _ _ g_left g_top g_right g_bottom _ <<<"$line"
    # Both windows, and a margin of the desktop around them.
    capture "$1" $((n_left < g_left ? n_left - margin : g_left - margin)) \
        $((n_top < g_top ? n_top - margin : g_top - margin)) \
        $((n_right > g_right ? n_right + margin : g_right + margin)) \
        $((n_bottom > g_bottom ? n_bottom + margin : g_bottom + margin)) || return 1
    # Esc goes back to Notepad without typing; then both end.
    xdotool key Escape || return 1
    end_grinpad || return 1
    "$WINE_RUN" "$WINTOOL" close "$title" >/dev/null 2>&1 || true
    "$WINE_RUN" "$WINTOOL" wait "$title" gone 20 >/dev/null 2>&1 || { echo "Notepad did not end" >&2; return 1; }
}

# take NAME OUT: one shot, from no settings; the picture is written only when the shot passed.
take() {
    local name=$1 target=$2 picture="$work/$1.png"
    "$WINE_RUN" "$WINTOOL" info "Grinpad " 2>/dev/null | grep -q . &&
        { echo "a Grinpad window is already open in this Wine session; end it first" >&2; return 1; }
    e2e_reset_settings
    if ! "shot_$name" "$picture"; then
        echo "shot $name failed; nothing written" >&2
        end_grinpad || true
        return 1
    fi
    e2e_reset_settings
    mkdir -p "$(dirname "$target")"
    mv "$picture" "$target"
    echo "wrote $target"
}

if [ "$all" = 0 ]; then
    take "$only" "$out"
    exit
fi
for i in "${!shot_names[@]}"; do
    take "${shot_names[i]}" "$folder/${shot_files[i]}"
done
