# Shared helpers of the end-to-end scripts. Source it after setting WINE_RUN (the build's
# wine-run.sh) and BUILD_DIR.

# DISPLAY of the build's Xvfb, for xdotool and ImageMagick.
e2e_display() {
    DISPLAY=$(cat "$BUILD_DIR/wine/display")
    export DISPLAY
}

# Writes the options a test run starts with (REG_DWORD values under the program's key).
e2e_set_options() {
    local name value
    for pair in "$@"; do
        name=${pair%%=*}
        value=${pair#*=}
        "$WINE_RUN" reg add 'HKCU\Software\Grinpad\Options' /v "$name" /t REG_DWORD /d "$value" /f >/dev/null 2>&1 ||
            { echo "could not set $name" >&2; return 1; }
    done
}

e2e_reset_settings() {
    "$WINE_RUN" reg delete 'HKCU\Software\Grinpad' /f >/dev/null 2>&1 || true
}

# Waits until wininfo reports a window for the title (and, with a second argument "visible",
# a visible one). Prints its line.
e2e_wait_window() {
    local title=$1 want=${2:-any} line
    for _ in $(seq 1 150); do
        line=$("$WINE_RUN" "$WININFO" "$title" 2>/dev/null | tr -d '\r' | head -n 1)
        if [ -n "$line" ]; then
            if [ "$want" != visible ] || [ "$(echo "$line" | cut -d' ' -f2)" = 1 ]; then
                echo "$line"
                return 0
            fi
        fi
        sleep 0.2
    done
    return 1
}

# The X window of Wine's virtual desktop.
e2e_desktop_window() {
    xdotool search --name 'Wine desktop' 2>/dev/null | head -n 1
}

# ---- Wine "online": the update tests -------------------------------------------------------
E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

e2e_wineserver() {
    if command -v wineserver >/dev/null 2>&1; then echo wineserver
    elif [ -x /usr/lib/wine/wineserver64 ]; then echo /usr/lib/wine/wineserver64
    else echo /usr/lib/wine/wineserver; fi
}

# e2e_run_online "$0" "$@": Wine reports "online" only when the network namespace its server
# started in has a default route. Called first in a script, this stops the shared wineserver,
# runs the script again in a network namespace of its own (loopback, and a veth pair whose both
# ends stay inside it, so nothing can leave) and starts the shared server again afterwards; it
# returns only in that second run, with the namespace's network set up.
e2e_run_online() {
    if [ "${GRINPAD_E2E_ONLINE_INNER:-}" = 1 ]; then
        ip link set lo up
        ip link add v0 type veth peer name v1
        ip addr add 192.0.2.1/24 dev v0
        ip addr add 192.0.2.2/24 dev v1
        ip link set v0 up
        ip link set v1 up
        ip route add default via 192.0.2.2
        return 0
    fi
    # An X server resets when its last client leaves, and Wine's clients that meet the reset
    # lose their connection or their windows: one client stays connected throughout.
    DISPLAY=$(cat "$BUILD_DIR/wine/display") xprop -root -spy >/dev/null 2>&1 &
    local holder=$! rc=0
    sleep 1
    "$(e2e_wineserver)" -k 2>/dev/null || true
    "$(e2e_wineserver)" -w 2>/dev/null || true
    GRINPAD_E2E_ONLINE_INNER=1 unshare -n "$@" || rc=$?
    # Back to the shared server for the tests that follow.
    "$E2E_LIB_DIR/../wine/harness.sh" start "$BUILD_DIR/wine" >/dev/null
    kill "$holder" 2>/dev/null || true
    exit $rc
}

# e2e_new_session WORK KEEPER_EXE: a fresh Wine session (its own server and desktop) with a
# window of KEEPER_EXE (the drop target) that keeps the desktop open, so that a program
# started as another ends does not meet the desktop closing. Its log goes to WORK/keeper.log.
# Needs WININFO.
e2e_new_session() {
    local work=$1 keeper_exe=$2 keeper attempt
    "$(e2e_wineserver)" -k 2>/dev/null || true
    "$(e2e_wineserver)" -w 2>/dev/null || true
    rm -f "$work/keeper.log"
    "$(e2e_wineserver)" -p </dev/null >/dev/null 2>&1 || true
    "$WINE_RUN" wineboot </dev/null >/dev/null 2>&1 || true
    # A loaded machine may take a while to bring up the new session's desktop; a window made
    # before it is there cannot be created.
    for _ in $(seq 1 100); do
        "$WINE_RUN" "$WININFO" "" >/dev/null 2>&1 && break
        sleep 0.3
    done
    # The first window of a new session may fail while its desktop comes up: try again.
    for attempt in 1 2 3; do
        "$WINE_RUN" "$keeper_exe" "$work/keeper.log" 900 700 100 50 </dev/null >"$work/keeper-$attempt.out" 2>&1 &
        keeper=$!
        for _ in $(seq 1 150); do
            grep -q READY "$work/keeper.log" 2>/dev/null && break
            kill -0 "$keeper" 2>/dev/null || break
            sleep 0.2
        done
        grep -q READY "$work/keeper.log" 2>/dev/null && return 0
        kill "$keeper" 2>/dev/null || true
    done
    return 1
}

# e2e_start_windowed TITLE LOG EXE [ARGS...]: starts EXE in the background (its process id in
# E2E_PID) and waits for a window whose title starts with TITLE. Under load Wine sometimes
# fails a new process's first window (seen as "Failed to create window" or an X error at
# once): that start is made again, and noted. Fails only when no start got that far.
e2e_start_windowed() {
    local title=$1 log=$2 attempt
    shift 2
    for attempt in 1 2 3; do
        "$WINE_RUN" "$@" </dev/null >"$log.$attempt" 2>&1 &
        E2E_PID=$!
        for _ in $(seq 1 50); do
            "$WINE_RUN" "$WININFO" "$title" >/dev/null 2>&1 && return 0
            kill -0 "$E2E_PID" 2>/dev/null || break
            sleep 0.2
        done
        if kill -0 "$E2E_PID" 2>/dev/null; then return 0; fi
        if grep -q "Failed to create window\|X Error" "$log.$attempt"; then
            echo "note: a start of $1 failed to make its window under Wine; starting again" >&2
            sleep 3
            continue
        fi
        return 0
    done
}

# e2e_wait_dialog TITLE: waits for a message box titled TITLE and prints its text. Needs DRIVER
# (updatedriver).
e2e_wait_dialog() {
    local out
    for _ in $(seq 1 150); do
        if out=$("$WINE_RUN" "$DRIVER" dialog "$1" 2>/dev/null | tr -d '\r'); then
            echo "$out"
            return 0
        fi
        sleep 0.2
    done
    return 1
}
