#!/usr/bin/env bash
# The online update check of the real Grinpad.exe, driven from outside: a build whose
# update address is a loopback server, signed at test time with a throwaway certificate,
# checking at start against update information served locally.
#   update_e2e.sh WINE_RUN GRINPAD_EXE SETUP_EXE DRIVER_EXE WININFO_EXE BUILD_DIR PORT KEEPER_EXE
# SETUP_EXE stands in for the setup program: it records how it was started. KEEPER_EXE
# (the drop target) keeps a window open for the whole run, so that Wine's virtual desktop
# does not close between two starts of Grinpad (a start that meets it closing fails).
#
# Wine reports "online" only when the network namespace its server started in has a
# default route. So the shared wineserver is stopped, and the cases run in a namespace of
# their own with loopback and a veth pair whose both ends stay inside it (nothing can
# leave), under a fresh wineserver; the shared one is started again afterwards.
set -euo pipefail
WINE_RUN=$1
EXE=$2
SETUP=$3
DRIVER=$4
WININFO=$5
BUILD_DIR=$6
PORT=$7
KEEPER=$8
HERE=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX="$BUILD_DIR/wine/prefix"

. "$HERE/lib.sh"
e2e_run_online "$0" "$@"

# ---- inside the test's own network namespace
. "$HERE/../net/net_lib.sh"
e2e_display
work="$BUILD_DIR/update-e2e"
rm -rf "$work"
mkdir -p "$work/app" "$BUILD_DIR/artifacts"
gpid=
runs=0
cleanup() {
    [ -n "$gpid" ] && kill "$gpid" 2>/dev/null || true
    "$(e2e_wineserver)" -k 2>/dev/null || true
    net_cleanup
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    # What was on the screen, for the log.
    echo "windows: $("$WINE_RUN" "$WININFO" "" 2>/dev/null | tr -d '\r' | tr '\n' '|')" >&2
    echo "main window texts: $(window_texts | tr '\n' '|')" >&2
    if [ -n "$gpid" ]; then
        if kill -0 "$gpid" 2>/dev/null; then echo "Grinpad is still running" >&2
        else
            local code=0
            wait "$gpid" 2>/dev/null || code=$?
            echo "Grinpad ended with exit code $code" >&2
        fi
    fi
    import -window root "$BUILD_DIR/artifacts/update-failure.png" 2>/dev/null || true
    exit 1
}


net_make_setups "$work" "$SETUP"
net_sign "$work/certs" publisher "$EXE" "$work/app/Grinpad.exe"
app="$work/app/Grinpad.exe"
net_start_server "$work/http" "$work/files" "$PORT" >/dev/null

temp_win=$("$WINE_RUN" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
temp_unix=$("$WINE_RUN" winepath -u "$temp_win" 2>/dev/null | tr -d '\r')
[ -d "$temp_unix" ] || fail "temporary folder $temp_win not found ($temp_unix)"
saved="$temp_unix/GrinpadSetup.exe"
record="$work/started.txt"
record_win=$("$WINE_RUN" winepath -w "$record" 2>/dev/null | tr -d '\r')

write_info() {  # VERSION SETUP_NAME_ON_SERVER
    printf '[CurrentVersions]\r\nGrinpad=%s\r\n[DownloadURL]\r\nGrinpad=http://127.0.0.1:%s/files/%s\r\n[SetupFile]\r\nGrinpad=GrinpadSetup.exe\r\n' \
        "$1" "$PORT" "$2" >"$work/files/version.ini"
}

# A fresh Wine session for each case: its own server, desktop and a window that keeps the
# desktop open. (Under load a long-lived session here lost its desktop after some starts,
# and every later window failed.)
new_session() { e2e_new_session "$work" "$KEEPER" || fail "the window that keeps the desktop open did not start"; }

start_grinpad() {
    new_session
    # The copy of the case before must be gone, or this start would only notify it.
    for _ in $(seq 1 50); do
        "$WINE_RUN" "$WININFO" "Grinpad " >/dev/null 2>&1 || break
        sleep 0.2
    done
    e2e_reset_settings
    e2e_set_options AutoUpdate=1 StartIconized=0 HideOnMinimize=0 AlwaysOnTop=0 AutoRun=0 SnapToGrid=0
    rm -f "$record" "$saved"
    runs=$((runs + 1))
    GRINPAD_RECORD_FILE="$record_win" e2e_start_windowed "Grinpad " "$work/grinpad-$runs.log" "$app"
    gpid=$E2E_PID
}

wait_gone() {
    for _ in $(seq 1 150); do
        if ! kill -0 "$gpid" 2>/dev/null; then
            gpid=
            # Wine finishes removing an ended program's tray icon a moment later; a program
            # started within that moment fails to make its first window.
            sleep 3
            return 0
        fi
        sleep 0.2
    done
    return 1
}

wait_dialog() { e2e_wait_dialog Confirm; }

# The status line lives on the Tools page, whose windows are made when it is first shown:
# turned to first, as a user reading it does.
window_texts() {
    "$WINE_RUN" "$DRIVER" page "Grinpad " 1 >/dev/null 2>&1 || true
    "$WINE_RUN" "$DRIVER" texts "Grinpad " 2>/dev/null | tr -d '\r'
}

main_window_visible() {
    local line
    line=$("$WINE_RUN" "$WININFO" "Grinpad " 2>/dev/null | tr -d '\r' | head -n 1)
    [ "$(echo "$line" | cut -d' ' -f2)" = 1 ]
}

close_grinpad() {
    "$WINE_RUN" "$DRIVER" close "Grinpad " >/dev/null 2>&1 || fail "no window to close"
    wait_dialog >/dev/null || fail "no close question"
    "$WINE_RUN" "$DRIVER" press Confirm Yes >/dev/null 2>&1 || fail "could not answer the close question"
    wait_gone || fail "Grinpad did not end after closing"
}

recorded_command_line() {
    for _ in $(seq 1 ${1:-50}); do
        if [ -s "$record" ]; then
            iconv -f UTF-16LE -t UTF-8 "$record" | sed -n 2p
            return 0
        fi
        sleep 0.2
    done
    return 1
}

question='New  version 1.0.0.116 is available online.\r\rDo you want to update Grinpad now?'
passed=0

# 1. Up to date: no question, the label says so.
write_info 1.0.0.115 setup-signed.exe
start_grinpad
e2e_wait_window "Grinpad " visible >/dev/null || fail "up to date: no window"
texts=$(window_texts)
grep -qx 'Grinpad is up to date.' <<<"$texts" || fail "up to date: label not found in: $texts"
if "$WINE_RUN" "$DRIVER" dialog Confirm >/dev/null 2>&1; then fail "up to date: a question was asked"; fi
close_grinpad
echo "up to date: ok"; passed=$((passed + 1))

# 2. Newer, answered No: asked before the window shows, then the label tells the version.
write_info 1.0.0.116 setup-signed.exe
start_grinpad
dialog=$(wait_dialog) || fail "newer: no question"
grep -qxF "$question" <<<"$dialog" || fail "newer: question text differs: $dialog"
import -window root "$BUILD_DIR/artifacts/update-question.png" 2>/dev/null || true
if main_window_visible; then fail "newer: the window showed before the question was answered"; fi
"$WINE_RUN" "$DRIVER" press Confirm No >/dev/null 2>&1 || fail "newer: could not answer No"
e2e_wait_window "Grinpad " visible >/dev/null || fail "newer/No: no window"
texts=$(window_texts)
grep -qx 'New version 1.0.0.116!' <<<"$texts" || fail "newer/No: label not found in: $texts"
[ ! -e "$saved" ] || fail "newer/No: a setup was saved"
close_grinpad
echo "newer, answered No: ok"; passed=$((passed + 1))

# 3. Newer, answered Yes, setup signed like the program: saved byte-exact, started with
#    /silent, and the program ends.
start_grinpad
wait_dialog >/dev/null || fail "yes: no question"
"$WINE_RUN" "$DRIVER" press Confirm Yes >/dev/null 2>&1 || fail "yes: could not answer Yes"
wait_gone || fail "yes: Grinpad did not end"
cmp -s "$saved" "$work/files/setup-signed.exe" || fail "yes: the saved setup differs from the download"
cmdline=$(recorded_command_line) || fail "yes: the setup was not started"
[ "$cmdline" = "\"$temp_win\\GrinpadSetup.exe\" /silent" ] || fail "yes: started as: $cmdline"
echo "newer, answered Yes, same publisher: ok"; passed=$((passed + 1))

# 4. Setups that must not run: saved, not started, and the program ends all the same.
for setup in setup-other.exe setup-unsigned.exe setup-tampered.exe; do
    write_info 1.0.0.116 "$setup"
    start_grinpad
    wait_dialog >/dev/null || fail "$setup: no question"
    "$WINE_RUN" "$DRIVER" press Confirm Yes >/dev/null 2>&1 || fail "$setup: could not answer Yes"
    wait_gone || fail "$setup: Grinpad did not end"
    cmp -s "$saved" "$work/files/$setup" || fail "$setup: not saved byte-exact"
    if recorded_command_line 15 >/dev/null; then fail "$setup: was started"; fi
    echo "newer, answered Yes, $setup: saved, not started: ok"; passed=$((passed + 1))
done

echo "update e2e: $passed passed, 0 failed"
