#!/usr/bin/env bash
# Grinpad's start-up profile under the benchmark's conditions: the same Wine, Xvfb and
# virtual desktop as bench/run.sh, settings of a first start with Auto Update off, one
# unmeasured start first. Each run starts Grinpad with GRINPAD_PROFILE set, waits for its
# painted window, turns to the Tools page and then to the About page as a user does, and
# ends it; the program writes the time of each step itself.
#   bench/profile.sh [--runs N] [--keep DIR] [--auto-update | --floor] [BUILD_DIR]
# Prints one table (Markdown): for each step, the median over the runs of its end (ms since
# the process was created) and of its own length, and how many runs recorded it. The lists
# of DLLs loaded at entry and at the first idle are printed from the first run. --keep
# keeps the runs' profiles in DIR. --auto-update profiles the start with Auto Update on, as
# the benchmark's second row does: the build of Grinpad whose update address is a loopback
# server over https (nginx, a throwaway test root trusted for the run), which answers "up to date", in a network namespace of its own (as root).
# --floor profiles the benchmark's floor the same way (its start-up steps, no pages), for a
# step-by-step comparison.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=10
keep=
update=0
floor=0
args=("$@")
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --auto-update) update=1; shift ;;
    --floor) floor=1; shift ;;
    *) break ;;
    esac
done
BUILD_DIR=${1:-$root/build/windows}
if [ ! -f "$BUILD_DIR/bench/benchpageturn.exe" ] || [ ! -f "$BUILD_DIR/src/win/Grinpad.exe" ]; then
    (cd "$root" && cmake --preset windows >/dev/null && cmake --build --preset windows --target Grinpad benchpageturn >/dev/null)
fi
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
WINE_RUN="$BUILD_DIR/wine-run.sh"
TURN="$BUILD_DIR/bench/benchpageturn.exe"
GRINPAD="$BUILD_DIR/src/win/Grinpad.exe"
pages=(1 2)
if [ "$floor" = 1 ]; then
    [ "$update" = 0 ] || { echo "--floor and --auto-update: choose one" >&2; exit 2; }
    GRINPAD="$BUILD_DIR/bench/grinpad_floor.exe"
    [ -f "$GRINPAD" ] || (cd "$root" && cmake --build --preset windows --target grinpad_floor >/dev/null)
    pages=()
fi
harness="$root/tests/wine/harness.sh"
. "$root/tests/e2e/lib.sh"
# The version and the update test port, as the build states them (test-settings.sh).
: "${GRINPAD_VERSION:?no test-settings.sh in $BUILD_DIR: configure the build again}"
UPDATE_PORT=$GRINPAD_E2E_UPDATE_PORT

# With Auto Update, Wine must report "online", which it does only when the network namespace
# its server started in has a default route: the run goes into a namespace of its own with
# loopback and a veth pair whose both ends stay inside it, under a fresh Wine server, as in
# bench/run.sh. Nothing can leave it.
if [ "$update" = 1 ] && [ -z "${GRINPAD_PROFILE_INNER:-}" ]; then
    [ "$(id -u)" = 0 ] || { echo "--auto-update needs root (a network namespace of its own)" >&2; exit 2; }
    GRINPAD="$BUILD_DIR/tests/e2e/update-build/Grinpad.exe"
    [ -f "$GRINPAD" ] || (cd "$root" && cmake --build --preset windows --target GrinpadUpdateE2E >/dev/null)
    shared=0
    if [ -f "$BUILD_DIR/wine/display" ] && kill -0 "$(cat "$BUILD_DIR/wine/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
        shared=1
    fi
    "$(wineserver_cmd)" -k 2>/dev/null || true
    "$(wineserver_cmd)" -w 2>/dev/null || true
    rc=0
    GRINPAD_PROFILE_INNER=1 WINEPREFIX="$BUILD_DIR/wine/prefix" unshare -n "$0" "${args[@]}" || rc=$?
    if [ "$shared" = 1 ]; then "$harness" start "$BUILD_DIR/wine" >/dev/null; fi
    exit $rc
fi
if [ -n "${GRINPAD_PROFILE_INNER:-}" ]; then
    GRINPAD="$BUILD_DIR/tests/e2e/update-build/Grinpad.exe"
    e2e_online_network
fi

work=$(mktemp -d)
started_harness=0
cleanup() {
    if [ -n "${NET_PIDS_FILE:-}" ]; then net_cleanup; fi
    if [ -n "${GRINPAD_PROFILE_INNER:-}" ]; then "$(wineserver_cmd)" -k 2>/dev/null || true; fi
    "$WINE_RUN" reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Grinpad /f >/dev/null 2>&1 || true
    e2e_reset_settings
    if [ -n "$keep" ]; then mkdir -p "$keep" && cp "$work"/run-*.txt "$keep"/ 2>/dev/null || true; fi
    rm -rf "$work"
    if [ "$started_harness" = 1 ]; then "$harness" stop "$BUILD_DIR/wine" >/dev/null; fi
}
trap cleanup EXIT
if [ ! -f "$BUILD_DIR/wine/display" ] || ! kill -0 "$(cat "$BUILD_DIR/wine/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
    started_harness=1
fi
# The build's Wine session (in the namespace, one of its own), with its desktop held open as
# Windows' own shell always is, as in bench/run.sh.
e2e_session

runner=$WINE_RUN
if [ -n "${GRINPAD_PROFILE_INNER:-}" ]; then
    # The build's update address is https://localhost:PORT/files/version.ini: nginx answers
    # there with a certificate from a throwaway test root, which Grinpad trusts in a mount
    # namespace of its own, as in bench/run.sh. The information says "up to date".
    . "$root/tests/net/net_lib.sh"
    net_serve_up_to_date "$work" "$UPDATE_PORT" "$GRINPAD_VERSION" "$WINE_RUN"
    runner="$work/tls/run-trusting.sh"
fi
answered() { if [ "$update" = 1 ]; then net_answered "$work"; else echo 0; fi; }
# Each start with Auto Update on must have got the update information; a failed check is a
# different, shorter start.
check_answered() {  # COUNT_BEFORE WHAT
    [ "$update" = 1 ] || return 0
    net_wait_answered "$work" "$1" && return 0
    echo "$2: the update check did not get the update information from the server" >&2
    exit 1
}

e2e_reset_settings
e2e_set_options AutoUpdate="$update"
# One start first, not measured.
before=$(answered)
"$runner" "$TURN" "$GRINPAD" >/dev/null 2>&1 || echo "the first start, not measured: the window was not painted" >&2
check_answered "$before" "the first start"

for run in $(seq 1 "$runs"); do
    e2e_reset_settings
    e2e_set_options AutoUpdate="$update"
    before=$(answered)
    GRINPAD_PROFILE="Z:$(echo "$work/run-$run.txt" | tr / '\\')" "$runner" "$TURN" "$GRINPAD" "${pages[@]}" >/dev/null 2>&1 ||
        echo "run $run: the window was not painted" >&2
    check_answered "$before" "run $run"
done

echo "Start-up profile$([ "$update" = 1 ] && echo ", Auto Update on")$([ "$floor" = 1 ] && echo " of the floor"): $runs runs, load $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/python3 - "$work"/run-*.txt <<'PY'
import statistics, sys
order, ends, steps, modules = [], {}, {}, []
for n, path in enumerate(sys.argv[1:]):
    seen = {}
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.rstrip("\r\n")
        if line.startswith("# modules") and n == 0:
            modules.append(line[2:])
        if line.startswith("#") or not line.strip():
            continue
        at, step, name = line.split(None, 2)
        # A step met twice in one run (a page turned to again) is counted by its first time.
        if name in seen:
            continue
        seen[name] = True
        if name not in ends:
            order.append(name)
            ends[name], steps[name] = [], []
        ends[name].append(float(at))
        steps[name].append(float(step))
print("| step | ends at (ms) | takes (ms) | runs |")
print("|---|---:|---:|---:|")
for name in order:
    print(f"| {name} | {statistics.median(ends[name]):.1f} | {statistics.median(steps[name]):.1f} | {len(ends[name])} |")
for m in modules:
    print(m)
PY
