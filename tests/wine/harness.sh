#!/usr/bin/env bash
# Test harness for the Windows build under Wine.
#   harness.sh start STATE_DIR   make the build's prefix (once per build tree, then reused),
#                                start Xvfb, and make sure a Wine session of this prefix runs
#                                in the caller's network namespace with its desktop held open;
#                                idempotent, and cheap when the session is already up
#   harness.sh prepare STATE_DIR make the build's prefix only (the test command makes it while
#                                the build runs, so that start has only the session to bring up)
#   harness.sh stop STATE_DIR    stop everything that start started
#   harness.sh env STATE_DIR     print the environment the tests run with
#   harness.sh prefix DIR        make a plain prefix (no virtual desktop, no display of its
#                                own) for running Grinpad on the user's display
# STATE_DIR lives inside the build tree and holds the prefix, the display number and pids.
# GRINPAD_WINE_DPI (96 when unset) is the screen's DPI the session runs at: the prefix's
# LogPixels setting, which Wine takes only when its session starts, so a session of another
# DPI is stopped and started again at this one (tests/e2e at 144 DPI, the layout at 120, 144
# and 192 DPI).
set -euo pipefail

cmd=${1:?command}
state=${2:?state directory}
mkdir -p "$state"
state=$(cd "$state" && pwd)

export WINEPREFIX="$state/prefix"
export WINEDEBUG=-all
# No Mono or Gecko prompts; no menu entries in the user's Linux desktop for the shortcuts
# that the installer tests create.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win64

. "$(dirname "${BASH_SOURCE[0]}")/wine-commands.sh"

# The Xvfb of this build tree. Its display number is the tree's own (derived from the state
# folder's path) and checked free in the file system: the server's abstract socket is private
# to the network namespace it runs in, but a test that runs in a namespace of its own (the
# update tests, the benchmark's online row) reaches it through /tmp/.X11-unix/X<n>, which all
# namespaces share. A number another X server uses would send those tests to that server.
start_xvfb() {
    if [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; then
        return
    fi
    local base n got pid fifo="$state/xvfb.displayfd" token
    base=$(($(printf '%s' "$state" | cksum | cut -d' ' -f1) % 800 + 100))
    for n in $(seq "$base" $((base + 40))); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        rm -f "$fifo"
        mkfifo "$fifo"
        # -noreset: a server that resets when its last client leaves breaks the clients that
        # connect at that moment.
        Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -ac 3>"$fifo" </dev/null >"$state/xvfb.log" 2>&1 &
        pid=$!
        got=
        read -r -t 20 got <"$fifo" || true
        rm -f "$fifo"
        if [ "$got" != "$n" ]; then
            kill "$pid" 2>/dev/null || true
            continue
        fi
        # Where namespaces can be made, check that the socket file leads to this server.
        if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
            token="$state $pid"
            DISPLAY=":$n" xprop -root -f _GRINPAD_TEST_DISPLAY 8s -set _GRINPAD_TEST_DISPLAY "$token" 2>/dev/null
            if ! unshare -n env DISPLAY=":$n" xprop -root _GRINPAD_TEST_DISPLAY 2>/dev/null | grep -qF "\"$token\""; then
                kill "$pid" 2>/dev/null || true
                continue
            fi
        fi
        echo "$pid" >"$state/xvfb.pid"
        echo ":$n" >"$state/display"
        return
    done
    echo "Xvfb did not start on a display of its own (tried :$base to :$((base + 40)))" >&2
    cat "$state/xvfb.log" >&2
    exit 1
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

# The DPI the caller wants, and the one the running session was started with.
wanted_dpi() {
    local dpi=${GRINPAD_WINE_DPI:-96}
    [[ $dpi =~ ^[0-9]{2,3}$ ]] || { echo "GRINPAD_WINE_DPI is a DPI such as 96, 120, 144 or 192, not \"$dpi\"" >&2; exit 2; }
    echo "$dpi"
}
session_dpi() { cat "$state/session.dpi" 2>/dev/null || echo 96; }

# Sets LogPixels under HKCU\Control Panel\Desktop in the stored registry (no server runs): the
# value for another DPI than 96, none for 96 (Wine's default). Written into user.reg directly,
# which costs no Wine program.
set_prefix_dpi() {
    local dpi=$1 reg="$WINEPREFIX/user.reg" tmp
    [ -f "$reg" ] || return 0
    tmp="$reg.dpi.$$"
    awk -v dpi="$dpi" '
        function flush() { if (pending) printf "\"LogPixels\"=dword:%08x\n", dpi; pending = 0 }
        /^\[/ { flush(); insection = ($0 ~ /^\[Control Panel\\\\Desktop\]/); found = found || insection
                 pending = insection && dpi != 96; print; next }
        pending && !/^#/ { flush() }
        insection && /^"LogPixels"=/ { next }
        { print }
        END { flush(); if (!found && dpi != 96) printf "\n[Control Panel\\\\Desktop] 0\n\"LogPixels\"=dword:%08x\n", dpi }
    ' "$reg" >"$tmp" && mv "$tmp" "$reg"
}

# The session is up when the desktop holder started by this harness still runs, and runs in
# the caller's network namespace (a test that needs Wine "online" runs a session of its own in
# a namespace of its own; one that was stopped half-way may leave that session behind).
# A Wine process of this prefix runs in the caller's network namespace.
runs_here() {
    [ -n "$1" ] && kill -0 "$1" 2>/dev/null || return 1
    [ "$(readlink "/proc/$1/ns/net" 2>/dev/null)" = "$(readlink /proc/self/ns/net)" ] || return 1
    tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"
}
# The prefix's wineserver and the desktop holder both run here. (The holder alone is not
# enough: just after its server was stopped, it still runs for a moment.)
session_up() {
    local pid server
    pid=$(cat "$state/desktop.pid" 2>/dev/null) || return 1
    runs_here "$pid" || return 1
    for server in $(pgrep -f '^[^ ]*wineserver' 2>/dev/null); do
        runs_here "$server" && return 0
    done
    return 1
}

# Starts the desktop holder (desktopholder.exe, built into STATE_DIR) and waits for it to
# report the desktop usable. Bringing up the desktop can fail on a busy machine (Wine waits
# ten seconds for its desktop process); only on Wine's own word for that is it tried again,
# and the retry is noted in the build's artifacts/retries.log. Without the holder (a build
# that has not made it yet) the desktop is left to Wine, which closes it whenever no program
# uses it.
hold_desktop() {
    local holder="$state/desktopholder.exe" log="$state/desktop.log" pid attempt evidence
    rm -f "$state/desktop.pid"
    if [ ! -f "$holder" ]; then
        echo "note: desktopholder.exe is not built, so Wine closes its desktop whenever no program uses it: each program then waits for a new one (build the target desktopholder)" >&2
        return 0
    fi
    for attempt in 1 2 3; do
        # Emptied here: the holder's own redirection empties the log only once its process
        # runs, and until then the READY of the holder before (a session this one replaces)
        # would be read as this one's, and the new holder stopped as one that never came up.
        : >"$log"
        WINEDEBUG=-all,err+winediag "$(wine_cmd)" "$holder" </dev/null >"$log" 2>&1 &
        pid=$!
        for _ in $(seq 1 600); do
            grep -q '^READY' "$log" 2>/dev/null && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.2
        done
        if grep -q '^READY' "$log"; then
            echo "$pid" >"$state/desktop.pid"
            return 0
        fi
        kill "$pid" 2>/dev/null || true
        local status=0
        wait "$pid" 2>/dev/null || status=$?
        echo "desktop holder ended with status $status" >>"$log"
        evidence=$(grep -m1 -E 'err:winediag:nodrv_CreateWindow|explorer process failed to start' "$log") || break
        mkdir -p "$state/../artifacts"
        echo "$(date '+%F %T') harness: retried bringing up the Wine desktop; evidence: $evidence" >>"$state/../artifacts/retries.log"
        echo "note: the Wine desktop did not come up ($evidence); trying again" >&2
        "$(wineserver_cmd)" -k 2>/dev/null || true
        "$(wineserver_cmd)" -w 2>/dev/null || true
        "$(wineserver_cmd)" -p </dev/null >/dev/null 2>&1 || true
    done
    echo "the Wine desktop did not come up:" >&2
    cat "$log" >&2
    exit 1
}

case "$cmd" in
start | prepare)
    # One start at a time (ctest -j may run several tests that each make sure of the session),
    # and none while the prefix is being made ahead; the lock is not handed down to the
    # servers and programs started here.
    if [ -z "${GRINPAD_HARNESS_LOCKED:-}" ]; then
        GRINPAD_HARNESS_LOCKED=1 exec flock -o "$state/harness.lock" "$0" "$cmd" "$state"
    fi
    if [ "$cmd" = prepare ]; then
        # No display is needed to make a prefix (the one made without is the same).
        unset DISPLAY
        make_prefix
        echo "wine prefix ready: $WINEPREFIX"
        exit 0
    fi
    start_xvfb
    export DISPLAY
    DISPLAY=$(cat "$state/display")
    make_prefix
    dpi=$(wanted_dpi)
    if session_up && [ "$(session_dpi)" = "$dpi" ]; then
        echo "wine harness ready on display $DISPLAY, prefix $WINEPREFIX (session already up)"
        exit 0
    fi
    # Whatever runs in this prefix now (a server of another namespace, programs a stopped test
    # left behind) ends here, and the session starts afresh.
    "$(wineserver_cmd)" -k 2>/dev/null || true
    "$(wineserver_cmd)" -w 2>/dev/null || true
    # A program a test registered to run at log-on must not start with this session: take
    # its Run value out of the stored registry before the server loads it.
    if [ -f "$WINEPREFIX/user.reg" ]; then sed -i '/^"Grinpad"=/d' "$WINEPREFIX/user.reg"; fi
    # The screen's DPI for this session.
    set_prefix_dpi "$dpi"
    echo "$dpi" >"$state/session.dpi"
    # One wineserver for the whole run.
    "$(wineserver_cmd)" -p </dev/null >/dev/null 2>&1 || true
    # Start the prefix's background services now, with our output closed: started later by a
    # test, they would inherit the test runner's pipes and hold them open to the end.
    "$(wine_cmd)" wineboot </dev/null >>"$state/wineboot.log" 2>&1 || true
    # And one desktop for the whole run: Wine would close it each time no program uses it.
    hold_desktop
    echo "wine harness ready on display $DISPLAY, prefix $WINEPREFIX, $dpi DPI"
    ;;
stop)
    if [ -d "$WINEPREFIX" ]; then "$(wineserver_cmd)" -k 2>/dev/null || true; fi
    rm -f "$state/desktop.pid" "$state/session.dpi"
    if [ -f "$state/xvfb.pid" ]; then
        pid=$(cat "$state/xvfb.pid")
        kill "$pid" 2>/dev/null || true
        # Gone, with its socket file, before anything starts another.
        for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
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
