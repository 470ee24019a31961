#!/usr/bin/env bash
# A second start of Grinpad.exe brings the running copy's window back and ends without a
# window of its own: once while the first window is hidden in the tray, once while it is
# covered by another program's window.
#   single_instance_e2e.sh WINE_RUN GRINPAD_EXE WINTOOL_EXE COVER_EXE BUILD_DIR
set -euo pipefail
WINE_RUN=$1
EXE=$2
WINTOOL=$3
COVER=$4
BUILD_DIR=$5
. "$(dirname "$0")/lib.sh"
e2e_session
e2e_display

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

field() { echo "$1" | cut -d' ' -f"$2"; }
# A second start: it hands its parameters to the running copy and ends by itself, with exit
# code 0 and no crash that Wine reports (a crash can end with 0 under Wine).
second_start() {
    local log rc=0 crash
    log=$(mktemp)
    timeout 60 "$WINE_RUN" "$EXE" "$@" >"$log" 2>&1 || rc=$?
    crash=$(e2e_wine_crash_evidence "$log") || crash=
    cat "$log"
    rm -f "$log"
    [ "$rc" = 0 ] || fail "the second copy did not end cleanly (exit code $rc)"
    [ -z "$crash" ] || fail "the second copy crashed (exit code 0 all the same): $crash"
}
count_windows() { "$WINE_RUN" "$WINTOOL" info "Grinpad " 2>/dev/null | tr -d '\r' | grep -c '^window' || true; }

e2e_reset_settings
e2e_set_options StartIconized=1 AutoUpdate=0 AlwaysOnTop=0 AutoRun=0 HideOnMinimize=1

# 1. The first copy starts hidden in the tray.
"$WINE_RUN" "$EXE" &
pids+=($!)
line=$(e2e_wait_window "Grinpad ") || fail "the first copy made no window"
[ "$(field "$line" 2)" = 0 ] || fail "a start with StartIconized=1 showed the window: $line"

# 2. A second start: it ends by itself, and the first window is shown in front.
second_start some parameters
line=$(e2e_wait_window "Grinpad " visible) || fail "the hidden window was not brought back"
[ "$(field "$line" 3)" = 0 ] || fail "the window came back minimised: $line"
for _ in $(seq 1 25); do
    line=$("$WINE_RUN" "$WINTOOL" info "Grinpad " | tr -d '\r' | head -n 1)
    [ "$(field "$line" 4)" = 1 ] && break
    sleep 0.2
done
[ "$(field "$line" 4)" = 1 ] || fail "the window is not in front after the second start: $line"
[ "$(count_windows)" = 1 ] || fail "more than one Grinpad window"
echo "hidden in tray: brought back and in front"

# 3. Cover it with another program's window, then start again.
read -r _ _ _ _ _ left top right bottom _ <<<"$line"
log=$(mktemp)
"$WINE_RUN" "$COVER" "$log" "$left" "$top" $((right - left)) $((bottom - top)) &
pids+=($!)
for _ in $(seq 1 100); do grep -q READY "$log" 2>/dev/null && break; sleep 0.2; done
grep -q READY "$log" || fail "the covering window did not start"
for _ in $(seq 1 50); do
    line=$("$WINE_RUN" "$WINTOOL" info "Grinpad " | tr -d '\r' | head -n 1)
    [ "$(field "$line" 4)" = 0 ] && break
    sleep 0.2
done
[ "$(field "$line" 4)" = 0 ] || fail "the covering window did not take the front: $line"

second_start
for _ in $(seq 1 25); do
    line=$("$WINE_RUN" "$WINTOOL" info "Grinpad " | tr -d '\r' | head -n 1)
    [ "$(field "$line" 4)" = 1 ] && break
    sleep 0.2
done
[ "$(field "$line" 2)" = 1 ] && [ "$(field "$line" 4)" = 1 ] || fail "the covered window was not brought to the front: $line"
[ "$(count_windows)" = 1 ] || fail "more than one Grinpad window"
rm -f "$log"
echo "covered: brought to the front"
echo "single instance: 2 passed, 0 failed"
