#!/usr/bin/env bash
# Test harness for the Windows build under Wine.
#   harness.sh start STATE_DIR   make the throwaway prefix (once per build), start Xvfb and a
#                                persistent wineserver for the tests
#   harness.sh stop STATE_DIR    stop everything that start started
#   harness.sh env STATE_DIR     print the environment the tests run with
#   harness.sh prefix DIR        make a plain prefix (no virtual desktop, no display of its
#                                own) for running Grinpad on the user's display
# STATE_DIR lives inside the build tree and holds the prefix, the display number and pids.
set -euo pipefail

cmd=${1:?command}
state=${2:?state directory}
mkdir -p "$state"
state=$(cd "$state" && pwd)

export WINEPREFIX="$state/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

wine_cmd() {
    if command -v wine64 >/dev/null 2>&1; then echo wine64
    elif [ -x /usr/lib/wine/wine64 ]; then echo /usr/lib/wine/wine64
    else echo wine; fi
}
wineserver_cmd() {
    if command -v wineserver >/dev/null 2>&1; then echo wineserver
    elif [ -x /usr/lib/wine/wineserver64 ]; then echo /usr/lib/wine/wineserver64
    else echo /usr/lib/wine/wineserver; fi
}

start_xvfb() {
    if [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; then
        return
    fi
    # Let Xvfb pick a free display and tell us which one.
    local fifo="$state/xvfb.displayfd"
    rm -f "$fifo"
    mkfifo "$fifo"
    # -noreset: a server that resets when its last client leaves breaks the clients that
    # connect at that moment (a test that restarts Wine meets exactly that).
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -ac 3>"$fifo" </dev/null >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    local n
    read -r -t 20 n <"$fifo" || { echo "Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1; }
    rm -f "$fifo"
    echo ":$n" >"$state/display"
}

# A prefix made by Debian's Wine has none of Wine's own TrueType fonts: frames then draw
# "0 1 r" for their buttons (no Marlett) and controls fall back to bitmap fonts. Give the
# prefix the fonts, as a Windows installation has them.
copy_fonts() {
    local fonts="$WINEPREFIX/drive_c/windows/Fonts" src
    for src in /usr/share/wine/fonts /usr/lib/wine/fonts; do
        [ -d "$src" ] || continue
        mkdir -p "$fonts"
        cp -n "$src"/*.ttf "$fonts"/ 2>/dev/null || true
    done
}

make_prefix() {
    if [ -f "$WINEPREFIX/system.reg" ] && [ -f "$state/prefix.ready" ]; then
        [ -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ] || copy_fonts
        return
    fi
    rm -rf "$WINEPREFIX"
    "$(wine_cmd)" wineboot -i >"$state/wineboot.log" 2>&1 || true
    "$(wineserver_cmd)" -w
    copy_fonts
    # Quiet, predictable prefix: no crash dialog; every program runs in one virtual desktop,
    # which gives a shell with taskbar and tray on a bare X server.
    local reg="$state/prefix-setup.reg"
    cat >"$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="Y"
REG
    "$(wine_cmd)" regedit /S "$reg" >>"$state/wineboot.log" 2>&1
    "$(wineserver_cmd)" -w
    touch "$state/prefix.ready"
}

case "$cmd" in
start)
    start_xvfb
    export DISPLAY
    DISPLAY=$(cat "$state/display")
    make_prefix
    # A program a test registered to run at log-on must not start with this session: take
    # its Run value out of the stored registry before the server loads it.
    if [ -f "$WINEPREFIX/user.reg" ]; then sed -i '/^"Grinpad"=/d' "$WINEPREFIX/user.reg"; fi
    # Keep one wineserver (and with it the desktop) alive for the whole run.
    "$(wineserver_cmd)" -p </dev/null >/dev/null 2>&1 || true
    # Start the prefix's background services now, with our output closed: started later by a
    # test, they would inherit the test runner's pipes and hold them open to the end.
    "$(wine_cmd)" wineboot </dev/null >>"$state/wineboot.log" 2>&1 || true
    echo "wine harness ready on display $DISPLAY, prefix $WINEPREFIX"
    ;;
stop)
    if [ -d "$WINEPREFIX" ]; then "$(wineserver_cmd)" -k 2>/dev/null || true; fi
    if [ -f "$state/xvfb.pid" ]; then
        kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
        rm -f "$state/xvfb.pid" "$state/display"
    fi
    echo "wine harness stopped"
    ;;
prefix)
    export WINEPREFIX="$state"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        "$(wine_cmd)" wineboot -i >/dev/null 2>&1 || true
        "$(wineserver_cmd)" -w
    fi
    copy_fonts
    echo "$WINEPREFIX"
    ;;
env)
    echo "WINEPREFIX=$WINEPREFIX"
    echo "DISPLAY=$(cat "$state/display" 2>/dev/null || true)"
    ;;
*)
    echo "unknown command $cmd" >&2
    exit 2
    ;;
esac
