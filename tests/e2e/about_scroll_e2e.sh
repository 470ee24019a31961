#!/usr/bin/env bash
# The About page's credits move, and nothing moves elsewhere: two screenshots of the real
# Grinpad.exe taken a second apart differ on the About page, and are the same on the Main
# page, both before the About page was shown and after the user has left it. The About
# screenshots are kept in BUILD_DIR/artifacts.
#   about_scroll_e2e.sh WINE_RUN GRINPAD_EXE WINTOOL_EXE BUILD_DIR
set -euo pipefail
WINE_RUN=${1:?wine-run.sh}
EXE=${2:?Grinpad.exe}
WINTOOL=${3:?wintool.exe}
BUILD_DIR=${4:?build directory}
. "$(dirname "$0")/lib.sh"
e2e_session
e2e_display

artifacts="$BUILD_DIR/artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d "$BUILD_DIR/about-e2e.XXXXXX")
# On failure the screenshots taken so far are kept for a look.
fail() {
    echo "FAIL: $*" >&2
    mkdir -p "$artifacts/about-e2e-failed"
    cp "$work"/*.png "$artifacts/about-e2e-failed/" 2>/dev/null || true
    exit 1
}
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

e2e_reset_settings
e2e_set_options AutoUpdate=0 StartIconized=0 AlwaysOnTop=0 AutoRun=0 SnapToGrid=0 HideOnMinimize=0
"$WINE_RUN" "$EXE" &
pid=$!
line=$(e2e_wait_window "Grinpad " visible) || fail "Grinpad did not show its window"
read -r _ _ _ _ _ left top right bottom _ <<<"$line"
desktop=$(e2e_desktop_window)
[ -n "$desktop" ] || fail "no Wine desktop window"
board=$("$WINE_RUN" "$WINTOOL" board "Grinpad " | tr -d '\r')
read -r bx by <<<"$board"
[ -n "$by" ] || fail "the board was not found"

shot() { import -window "$desktop" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$1"; }
# Number of pixels that differ between two pictures (compare's status says "differ").
changed() { { compare -metric AE "$1" "$2" null: 2>&1 || true; } | awk '{ printf "%d", $1 }'; }
# The pointer rests outside the window, so nothing there answers to it.
park_pointer() { xdotool mousemove --window "$desktop" 5 5; }
# Two screenshots a second apart; prints how many pixels changed.
two_shots() {
    shot "$1"
    sleep 1
    shot "$2"
    changed "$1" "$2"
}
# Whether the window comes to rest: two shots a second apart that are the same. Painting
# that is merely late (a busy machine, a page change still on its way) settles within a few
# tries; anything that keeps moving never does. Prints the last count of changed pixels.
settles() {
    local n=
    for _ in 1 2 3 4 5 6; do
        n=$(two_shots "$1" "$2")
        [ "$n" = 0 ] && break
    done
    echo "$n"
}
click() { xdotool mousemove --window "$desktop" "$1" "$2" sleep 0.3 mousedown 1 sleep 0.1 mouseup 1; }
# The rows of a screenshot below the tabs: the page itself.
page_rows() { convert "$1" -crop "+0+$((by - top))" +repage "$2"; }

# 1. The Main page at rest.
park_pointer
sleep 1
n=$(settles "$work/main-1.png" "$work/main-2.png")
[ "$n" = 0 ] || fail "the Main page changed by $n pixels while nothing happened"
echo "main page: still"

# 2. The About page: a click on the third tab (the tabs sit just above the board: Main
# from its left edge, then Tools, then About).
click $((bx + 132)) $((by - 12))
park_pointer
sleep 2
n=$(two_shots "$artifacts/about-scroll-1.png" "$artifacts/about-scroll-2.png")
[ "$n" -gt 50 ] || fail "the About page did not move (only $n pixels changed)"
# The page itself (below the tabs) is another picture than the board: most of its pixels
# differ from the Main page's.
page_rows "$work/main-1.png" "$work/main-page.png"
page_rows "$artifacts/about-scroll-1.png" "$work/about-page.png"
area=$(( (right - left) * (bottom - by) ))
shown=$(changed "$work/main-page.png" "$work/about-page.png")
[ "$shown" -gt $((area / 4)) ] || fail "the About page was not shown (only $shown of $area pixels differ from the Main page)"
echo "about page: shown ($shown of $area pixels differ from the Main page), $n pixels changed in a second"

# 3. Back to the Main page: still again, with no trace of the credits.
click $((bx + 15)) $((by - 12))
park_pointer
sleep 1
n=$(settles "$work/back-1.png" "$work/back-2.png")
[ "$n" = 0 ] || fail "the Main page changed by $n pixels after the About page was left"
# Below the tabs (the clicked tab now shows the keyboard focus) it is the board as before.
page_rows "$work/back-1.png" "$work/back-page.png"
n=$(changed "$work/main-page.png" "$work/back-page.png")
[ "$n" = 0 ] || fail "the Main page looks different ($n pixels) after the About page was left"
echo "main page after about: still and unchanged"
echo "about scroll: 3 passed, 0 failed"
