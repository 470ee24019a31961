#!/usr/bin/env bash
# Saving fails as the program ends (the proxy password cannot be protected because the
# system's cryptography provider is unavailable): the error is shown, the program still
# ends, with exit code 0, and a later start shows its window like any other.
#   failed_save_e2e.sh WINE_RUN GRINPAD_EXE WINTOOL_EXE BUILD_DIR
set -euo pipefail
WINE_RUN=$1
EXE=$2
WINTOOL=$3
BUILD_DIR=$4
. "$(dirname "$0")/lib.sh"
e2e_session
e2e_display

work=$(mktemp -d "$BUILD_DIR/failed-save-e2e.XXXXXX")
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; e2e_reset_settings; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Answers the message box with CAPTION by button ID once it is there; prints its text.
answer() {
    local caption=$1 id=$2 text
    for _ in $(seq 1 100); do
        if text=$("$WINE_RUN" "$WINTOOL" answer "$caption" "$id" 2>/dev/null); then
            echo "$text" | tr -d '\r'
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# Closes the running window through its close question.
close_window() {
    "$WINE_RUN" "$WINTOOL" close "Grinpad " || fail "no window to close"
    [ "$(answer Confirm 6)" = "Do you want to close Grinpad now?" ] || fail "the close question did not come"
}

e2e_reset_settings
e2e_set_options StartIconized=0 AutoUpdate=0 AlwaysOnTop=0 AutoRun=0 HideOnMinimize=1 UseProxy=1

# 1. A copy without the cryptography provider: the password cannot be protected on the way out.
GRINPAD_EXTRA_DLLOVERRIDES="rsaenh=d" "$WINE_RUN" "$EXE" >"$work/first.out" 2>&1 &
pid=$!
pids+=("$pid")
e2e_wait_window "Grinpad " visible >/dev/null || fail "the first copy showed no window"
close_window
text=$(answer Grinpad 1) || fail "the failed save was not reported"
[ "$text" = 'Failed to set data for value "ProxyPass"' ] || fail "unexpected error text: $text"
e2e_ended_cleanly "$pid" "$work/first.out" 20 || { cat "$work/first.out" >&2; fail "after the failed save: $E2E_EXIT_WHY"; }
echo "failed save: reported, and the program ended"

# 2. A later start is a first copy again: it shows its window instead of notifying a dead one.
"$WINE_RUN" "$EXE" >"$work/later.out" 2>&1 &
pid=$!
pids+=("$pid")
e2e_wait_window "Grinpad " visible >/dev/null || fail "a later start showed no window"
close_window
e2e_ended_cleanly "$pid" "$work/later.out" 20 || { cat "$work/later.out" >&2; fail "the later copy, after its close: $E2E_EXIT_WHY"; }
echo "later start: window shown"
echo "failed save at exit: 2 passed, 0 failed"
