# Shared helpers of the end-to-end scripts. Source it after setting WINE_RUN (the build's
# wine-run.sh) and BUILD_DIR. It also reads BUILD_DIR/test-settings.sh, where the build states
# the values the tests share with it (GRINPAD_VERSION, GRINPAD_NEXT_VERSION,
# GRINPAD_E2E_UPDATE_PORT).
E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The Wine session's state folder (prefix, display): the build's own, or the one that
# GRINPAD_WINE_STATE names (the test command runs a second session beside the first).
E2E_WINE_STATE=${GRINPAD_WINE_STATE:-${BUILD_DIR:-}/wine}
if [ -n "${BUILD_DIR:-}" ] && [ -f "$BUILD_DIR/test-settings.sh" ]; then
    . "$BUILD_DIR/test-settings.sh"
fi

# The first step of every end-to-end script: the build's Wine session is up in this network
# namespace, with its desktop held open (tests/wine/harness.sh start; quick when it already
# is). A test that was stopped half-way, for instance by a time-out, may have left a session
# of its own behind; this replaces it.
e2e_session() {
    "$E2E_LIB_DIR/../wine/harness.sh" start "$E2E_WINE_STATE" >/dev/null ||
        { echo "FAIL: the Wine session did not start" >&2; return 1; }
}

# e2e_note_retry WHAT EVIDENCE: every retry in the tests is written here, with its evidence, to
# BUILD_DIR/artifacts/retries.log, which the test command prints at its end.
e2e_note_retry() {
    local file="$BUILD_DIR/artifacts/retries.log"
    mkdir -p "$(dirname "$file")"
    echo "$(date '+%F %T') $(basename "$0" .sh): retried $1; evidence: $2" >>"$file"
    echo "note: retried $1; evidence: $2 (noted in $file)" >&2
}

# e2e_cliptext CLIPTEXT_EXE [set TEXT]: runs the tests' clipboard program (tests/e2e/cliptext)
# and prints what it printed, without carriage returns; its exit status is its own. A wait of
# its for the clipboard, which another window had open, is a retry: noted here with the
# evidence it gives (e2e_note_retry).
e2e_cliptext() {
    local err out line rc=0
    err=$(mktemp "${TMPDIR:-/tmp}/grinpad-cliptext.XXXXXX")
    out=$("$WINE_RUN" "$@" 2>"$err") || rc=$?
    while IFS= read -r line; do
        line=${line%$'\r'}
        case $line in
        "retried OpenClipboard "*) e2e_note_retry "cliptext's OpenClipboard" "$line" ;;
        esac
    done <"$err"
    rm -f "$err"
    printf '%s\n' "${out//$'\r'/}"
    return "$rc"
}

# Wine's own words for "no window can be made in this session" (its desktop process or display
# driver did not come up): the environment failed, not the program. Prints the first such line
# of the log FILE; fails when there is none.
e2e_wine_failed_evidence() {
    grep -m1 -E 'err:winediag:nodrv_CreateWindow|explorer process failed to start' "$1" 2>/dev/null
}

# Wine's own report of an unhandled exception in a program's output (FILE): prints its first
# line; fails when there is none.
e2e_wine_crash_evidence() {
    grep -m1 -E '^wine: Unhandled |^Unhandled exception: ' "$1" 2>/dev/null | tr -d '\r'
}

# e2e_ended_cleanly PID LOG [SECONDS]: a program that this shell started in the background
# (PID; its output, with Wine's own diagnostics, in LOG) and that is meant to end by itself now
# ends within SECONDS (default 30) with exit code 0, and Wine reports no unhandled exception in
# LOG: under Wine a program that crashed can still end with code 0 (seen here). Otherwise
# fails, with the reason in E2E_EXIT_WHY. Call it in this shell, not in $(...), which could
# not wait for the program.
e2e_ended_cleanly() {
    local pid=$1 log=$2 tries=$((${3:-30} * 5)) code=0 crash
    E2E_EXIT_WHY=
    while [ "$tries" -gt 0 ] && kill -0 "$pid" 2>/dev/null; do
        sleep 0.2
        tries=$((tries - 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        E2E_EXIT_WHY="it is still running after ${3:-30} s"
        return 1
    fi
    wait "$pid" 2>/dev/null || code=$?
    if [ "$code" != 0 ]; then
        E2E_EXIT_WHY="it ended with exit code $code"
    elif crash=$(e2e_wine_crash_evidence "$log"); then
        E2E_EXIT_WHY="it crashed, exit code 0 all the same: $crash"
    else
        return 0
    fi
    return 1
}

# A test that needs root (network namespaces) ends here as skipped (exit status 77, which its
# CMake properties report as "Skipped") when it is not root or cannot make a namespace.
e2e_require_root() {
    if [ "$(id -u)" -ne 0 ] || ! unshare -n true 2>/dev/null; then
        echo "SKIPPED: $(basename "$0" .sh) needs root and network namespaces"
        exit 77
    fi
}

# DISPLAY of the build's Xvfb, for xdotool and ImageMagick.
e2e_display() {
    DISPLAY=$(cat "$E2E_WINE_STATE/display")
    export DISPLAY
}

# e2e_set_options NAME=NUMBER...: writes the options a test run starts with (REG_DWORD values
# under the program's key), all in one import (each start of a Wine program costs about a quarter
# of a second of processor time).
e2e_set_options() {
    local pair name value file rc=0 lines=
    for pair in "$@"; do
        name=${pair%%=*}
        value=${pair#*=}
        if ! [[ $value =~ ^[0-9]{1,10}$ ]] || [ "$value" -gt 4294967295 ]; then
            echo "could not set $name: $value is no DWORD" >&2
            return 1
        fi
        printf -v pair '"%s"=dword:%08x\r\n' "$name" "$((10#$value))"
        lines+=$pair
    done
    file=$(mktemp "${TMPDIR:-/tmp}/grinpad-options.XXXXXX")
    printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Grinpad\\Options]\r\n%s' "$lines" >"$file"
    "$WINE_RUN" reg import "Z:${file//\//\\}" >/dev/null 2>&1 || { echo "could not set $*" >&2; rc=1; }
    rm -f "$file"
    return "$rc"
}

e2e_reset_settings() {
    "$WINE_RUN" reg delete 'HKCU\Software\Grinpad' /f >/dev/null 2>&1 || true
}

# e2e_close_grinpad PID: closes the running Grinpad as a user does, answering Yes to the close
# question (so it saves its settings as it ends), and waits up to 15 s for PID, the Wine program
# it runs in, to end. Needs WINTOOL.
e2e_close_grinpad() {
    local pid=$1
    "$WINE_RUN" "$WINTOOL" close Grinpad >/dev/null 2>&1 || return 1
    e2e_wait_dialog Confirm >/dev/null || return 1
    "$WINE_RUN" "$WINTOOL" press Confirm Yes >/dev/null 2>&1 || return 1
    for _ in $(seq 1 75); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.2
    done
    return 1
}

# Waits until wintool info reports a window for the title (and, with a second argument
# "visible", a visible one): its first window, as info lists them. Prints its line. One
# wintool looks, for up to a minute (about as long as the loop of 150 looks 0.2 s apart,
# each a new Wine program, that it replaces took on a quiet machine).
e2e_wait_window() {
    local title=$1 want=${2:-any} line
    [ "$want" = visible ] || want=any
    line=$("$WINE_RUN" "$WINTOOL" wait "$title" "$want" 60 2>/dev/null) || return 1
    echo "${line//$'\r'/}"
}

# The X window of Wine's virtual desktop.
e2e_desktop_window() {
    xdotool search --name 'Wine desktop' 2>/dev/null | head -n 1
}

# ---- Wine "online": the update tests -------------------------------------------------------

. "$(dirname "${BASH_SOURCE[0]}")/../wine/wine-commands.sh"

# e2e_online_network: inside a network namespace of its own (unshare -n), gives it loopback
# and a veth pair whose both ends stay inside it, with the default route through it: Wine
# then reports "online", and nothing can leave.
e2e_online_network() {
    ip link set lo up
    ip link add v0 type veth peer name v1
    ip addr add 192.0.2.1/24 dev v0
    ip addr add 192.0.2.2/24 dev v1
    ip link set v0 up
    ip link set v1 up
    ip route add default via 192.0.2.2
}

# e2e_run_online "$0" "$@": Wine reports "online" only when the network namespace its server
# started in has a default route. Called first in a script, this stops the shared Wine
# session, runs the script again in a network namespace of its own (loopback, and a veth pair
# whose both ends stay inside it, so nothing can leave) with a session of its own, and brings
# the shared session back afterwards; it returns only in that second run, with the namespace's
# network and session set up. Without root it ends the test as skipped.
e2e_run_online() {
    if [ "${GRINPAD_E2E_ONLINE_INNER:-}" = 1 ]; then
        e2e_online_network
        e2e_session
        return 0
    fi
    e2e_require_root
    local rc=0
    "$(wineserver_cmd)" -k 2>/dev/null || true
    "$(wineserver_cmd)" -w 2>/dev/null || true
    GRINPAD_E2E_ONLINE_INNER=1 unshare -n "$@" || rc=$?
    # Back to the shared session for the tests that follow.
    e2e_session || rc=1
    exit $rc
}

# e2e_new_session: a fresh Wine session (its own server, and a desktop that the harness
# holds open).
e2e_new_session() {
    "$(wineserver_cmd)" -k 2>/dev/null || true
    "$(wineserver_cmd)" -w 2>/dev/null || true
    e2e_session
}

# e2e_start_windowed TITLE LOG EXE [ARGS...]: starts EXE in the background (its process id in
# E2E_PID, its output with Wine's own diagnostics in E2E_LOG, which is LOG.1, or LOG.2 after a
# retry) and waits up to a minute for a window
# whose title starts with TITLE. A start that gets no window fails, with the log shown; it is
# made once more only when Wine's own log says that the session could not make windows at all
# (and that retry is noted, see e2e_note_retry).
e2e_start_windowed() {
    local title=$1 log=$2 attempt evidence
    shift 2
    for attempt in 1 2; do
        GRINPAD_WINEDEBUG="${GRINPAD_WINEDEBUG:--all},err+winediag" "$WINE_RUN" "$@" </dev/null >"$log.$attempt" 2>&1 &
        E2E_PID=$!
        E2E_LOG=$log.$attempt
        # Two seconds at a time, to see between them whether the program is still there.
        for _ in $(seq 1 30); do
            "$WINE_RUN" "$WINTOOL" wait "$title" any 2 >/dev/null 2>&1 && return 0
            kill -0 "$E2E_PID" 2>/dev/null || break
        done
        kill "$E2E_PID" 2>/dev/null || true
        wait "$E2E_PID" 2>/dev/null || true
        if [ "$attempt" = 1 ] && evidence=$(e2e_wine_failed_evidence "$log.$attempt"); then
            e2e_note_retry "a start of $(basename "$1") that got no window" "$evidence"
            e2e_new_session
            continue
        fi
        echo "no window \"$title\" from $*; its output:" >&2
        cat "$log.$attempt" >&2
        return 1
    done
    return 1
}

# e2e_wait_dialog TITLE: waits up to a minute for a message box titled TITLE and prints its
# text. Needs WINTOOL.
e2e_wait_dialog() {
    local out
    out=$("$WINE_RUN" "$WINTOOL" dialog "$1" 60 2>/dev/null) || return 1
    echo "${out//$'\r'/}"
}
