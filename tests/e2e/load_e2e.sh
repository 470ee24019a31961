#!/usr/bin/env bash
# Load on the real Grinpad.exe:
#   1. a burst of 30 starts within a few seconds while the first copy is hidden in the tray:
#      afterwards exactly one Grinpad process and one window, shown, and every later copy
#      ended by itself without a crash;
#   2. malformed notices sent to the running copy's listener are refused and change nothing;
#   3. 200 show/hide cycles through the tray icon's notice: the handle count and private
#      bytes end within a small margin of where they started. (GDI objects cannot be
#      counted from outside under Wine; the in-process load tests count them.)
#   4. afterwards a real second start still brings the hidden window back.
# The counts are printed (and kept in BUILD_DIR/artifacts/load_e2e.txt).
#   load_e2e.sh WINE_RUN GRINPAD_EXE WINTOOL_EXE BUILD_DIR
set -euo pipefail
WINE_RUN=${1:?wine-run.sh}
EXE=${2:?Grinpad.exe}
WINTOOL=${3:?wintool.exe}
BUILD_DIR=${4:?build directory}
. "$(dirname "$0")/lib.sh"
e2e_session
e2e_display

mkdir -p "$BUILD_DIR/artifacts"
report="$BUILD_DIR/artifacts/load_e2e.txt"
: >"$report"
say() { echo "$*" | tee -a "$report"; }

pid=
later=()
work=$(mktemp -d "$BUILD_DIR/load-e2e.XXXXXX")
cleanup() {
    for p in "${later[@]}"; do kill "$p" 2>/dev/null || true; done
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
    # The tests after this one start from settings of their own.
    e2e_reset_settings
    rm -rf "$work"
}
trap cleanup EXIT
fail() { say "FAIL: $*" >&2; exit 1; }
field() { echo "$1" | cut -d' ' -f"$2"; }
count_windows() { "$WINE_RUN" "$WINTOOL" info "Grinpad " 2>/dev/null | tr -d '\r' | grep -c '^window' || true; }
# Grinpad processes of this build's Wine prefix (other builds on the machine are not ours).
prefix="$E2E_WINE_STATE/prefix"
grinpad_pids() {
    local p
    for p in /proc/[0-9]*; do
        tr '\0' '\n' <"$p/cmdline" 2>/dev/null | grep -qi 'Grinpad\.exe$' || continue
        tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$prefix" || continue
        echo "${p#/proc/}"
    done
}
count_processes() { grinpad_pids | wc -l; }
# Private bytes: the anonymous memory the kernel holds for the one Grinpad process (under
# Wine the Windows counter reads 0).
private_bytes() { awk '/^RssAnon:/ { print $2 * 1024 }' "/proc/$(grinpad_pids | head -n 1)/status"; }
counts() { echo "$("$WINE_RUN" "$WINTOOL" counts "Grinpad " | tr -d '\r' | cut -d' ' -f1-2) private $(private_bytes)"; }
within() {  # within WHAT BEFORE AFTER MARGIN
    local what=$1 before=$2 after=$3 margin=$4
    [ "$after" -le $((before + margin)) ] || fail "$what grew from $before to $after (margin $margin)"
}

e2e_reset_settings
e2e_set_options StartIconized=1 AutoUpdate=0 AlwaysOnTop=0 AutoRun=0 HideOnMinimize=1
[ "$(count_processes)" = 0 ] || fail "a Grinpad of this prefix is already running"

# 1. The first copy, hidden in the tray; then 30 starts at once.
"$WINE_RUN" "$EXE" &
pid=$!
line=$(e2e_wait_window "Grinpad ") || fail "the first copy made no window"
[ "$(field "$line" 2)" = 0 ] || fail "StartIconized=1 showed the window: $line"
say "first copy hidden: $(counts)"

start=$(date +%s)
for i in $(seq 1 30); do
    timeout 120 "$WINE_RUN" "$EXE" "burst $i" >"$work/burst-$i.out" 2>&1 &
    later+=($!)
done
launched=$(($(date +%s) - start))
crashed=0
for i in "${!later[@]}"; do
    # An exit code of 0 and no crash that Wine reported (a crash can end with 0 under Wine).
    if ! wait "${later[$i]}" || e2e_wine_crash_evidence "$work/burst-$((i + 1)).out" >&2; then
        crashed=$((crashed + 1))
    fi
done
later=()
say "burst: 30 starts launched in ${launched}s, all ended after $(($(date +%s) - start))s, $crashed with an error status"
[ "$crashed" = 0 ] || fail "$crashed later copies did not end cleanly"
sleep 1
processes=$(count_processes)
windows=$(count_windows)
line=$(e2e_wait_window "Grinpad " visible) || fail "the window was not shown after the burst"
say "after the burst: $processes process(es), $windows window(s), shown: $line"
[ "$processes" = 1 ] || fail "$processes Grinpad processes after the burst"
[ "$windows" = 1 ] || fail "$windows Grinpad windows after the burst"
[ "$(field "$line" 3)" = 0 ] || fail "the window came back minimised: $line"
kill -0 "$pid" || fail "the first copy is gone"

# 2. Malformed notices: each refused, nothing shown or changed.
"$WINE_RUN" "$WINTOOL" junk grinpad.exe | tr -d '\r' | tee -a "$report" || fail "a malformed notice was taken"
kill -0 "$pid" || fail "the first copy ended on a malformed notice"
[ "$(count_windows)" = 1 ] || fail "a malformed notice left another window"

# 3. 200 show/hide cycles.
p0=$(private_bytes)
out=$("$WINE_RUN" "$WINTOOL" cycles "Grinpad " 200 | tr -d '\r') || { say "$out"; fail "the show/hide cycles stopped"; }
p1=$(private_bytes)
read -r _ _ h0 _ w0 <<<"$(echo "$out" | grep '^before')"
read -r _ _ h1 _ w1 <<<"$(echo "$out" | grep '^after')"
# Where Windows counts private bytes itself, its figures stand.
if [ "${w0:-0}" != 0 ]; then p0=$w0 p1=$w1; fi
say "200 show/hide cycles: handles $h0 -> $h1, private bytes $p0 -> $p1"
[ "$h0" -gt 0 ] && [ "$p0" -gt 0 ] || fail "the counts see nothing (handles $h0, private bytes $p0)"
within "the handle count" "$h0" "$h1" 10
within "private bytes" "$p0" "$p1" $((2 * 1024 * 1024))
kill -0 "$pid" || fail "the first copy is gone after the cycles"
[ "$(count_processes)" = 1 ] || fail "stray processes after the cycles"

# 4. After all that, a real second start still brings the hidden window back.
"$WINE_RUN" "$WINTOOL" hide "Grinpad " || fail "the window did not hide"
timeout 60 "$WINE_RUN" "$EXE" || fail "a later start did not end cleanly"
e2e_wait_window "Grinpad " visible >/dev/null || fail "a real second start no longer brings the window back"
[ "$(count_processes)" = 1 ] || fail "stray processes after the last start"
say "load: passed"
