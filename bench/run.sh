#!/usr/bin/env bash
# Measures Grinpad against the floor (a window with a status bar and a tray icon, nothing
# else), side by side under the same Wine and Xvfb, and prints figures and ratios.
#   bench/run.sh [--quick] [BUILD_DIR]
# BUILD_DIR is a Windows build (default build/windows; built here when missing). --quick
# runs 3 pairs with short idle periods, to check that the benchmark works; the full run
# takes 10 pairs with 10-second idle periods. The last lines have one figure each:
#   NAME: grinpad=… baseline=… ratio=…
# with the medians of each program and the median of the pairwise ratios. Nothing here
# asserts a figure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
pairs=10
idle=10
if [ "${1:-}" = --quick ]; then
    pairs=3
    idle=2
    shift
fi
BUILD_DIR=${1:-$root/build/windows}
if [ ! -f "$BUILD_DIR/bench/benchmeasure.exe" ] || [ ! -f "$BUILD_DIR/src/win/Grinpad.exe" ]; then
    (cd "$root" && cmake --preset windows >/dev/null &&
        cmake --build --preset windows --target Grinpad grinpad_floor benchmeasure boardpaint >/dev/null)
fi
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
UPDATER="$BUILD_DIR/tests/e2e/update-build/Grinpad.exe"
UPDATE_PORT=48231

# The Auto Update row needs Wine to report "online", which it does only when the network
# namespace its server started in has a default route. As root, the run goes into a
# namespace of its own with loopback and a veth pair whose both ends stay inside it, under a
# fresh Wine server: nothing can leave, and the update address is a loopback server here.
# Elsewhere the Auto Update row is left out.
wineserver_cmd() {
    if command -v wineserver >/dev/null 2>&1; then echo wineserver
    elif [ -x /usr/lib/wine/wineserver64 ]; then echo /usr/lib/wine/wineserver64
    else echo /usr/lib/wine/wineserver; fi
}
online=0
if [ -z "${GRINPAD_BENCH_INNER:-}" ] && [ "$(id -u)" = 0 ] && [ -f "$UPDATER" ] && unshare -n true 2>/dev/null; then
    shared=0
    if [ -f "$BUILD_DIR/wine/display" ] && kill -0 "$(cat "$BUILD_DIR/wine/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
        shared=1
    fi
    WINEPREFIX="$BUILD_DIR/wine/prefix" "$(wineserver_cmd)" -k 2>/dev/null || true
    WINEPREFIX="$BUILD_DIR/wine/prefix" "$(wineserver_cmd)" -w 2>/dev/null || true
    rc=0
    args=()
    [ "$pairs" = 3 ] && args+=(--quick)
    GRINPAD_BENCH_INNER=1 unshare -n "$0" "${args[@]}" "$BUILD_DIR" || rc=$?
    # Back to the shared Wine server for whatever runs next.
    if [ "$shared" = 1 ]; then "$root/tests/wine/harness.sh" start "$BUILD_DIR/wine" >/dev/null; fi
    exit $rc
fi
if [ -n "${GRINPAD_BENCH_INNER:-}" ]; then
    ip link set lo up
    ip link add v0 type veth peer name v1
    ip addr add 192.0.2.1/24 dev v0
    ip addr add 192.0.2.2/24 dev v1
    ip link set v0 up
    ip link set v1 up
    ip route add default via 192.0.2.2
    online=1
    export WINEPREFIX="$BUILD_DIR/wine/prefix"
fi
WINE_RUN="$BUILD_DIR/wine-run.sh"
MEASURE="$BUILD_DIR/bench/benchmeasure.exe"
GRINPAD="$BUILD_DIR/src/win/Grinpad.exe"
FLOOR="$BUILD_DIR/bench/grinpad_floor.exe"
harness="$root/tests/wine/harness.sh"
. "$root/tests/e2e/lib.sh"

started_harness=0
if [ ! -f "$BUILD_DIR/wine/display" ] || ! kill -0 "$(cat "$BUILD_DIR/wine/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
    "$harness" start "$BUILD_DIR/wine" >/dev/null
    started_harness=1
fi
results=$(mktemp)
keeper=
server=
feed=
cleanup() {
    [ -n "$keeper" ] && kill "$keeper" 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    [ -n "$feed" ] && rm -rf "$feed"
    if [ "$online" = 1 ]; then "$(wineserver_cmd)" -k 2>/dev/null || true; fi
    "$WINE_RUN" reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Grinpad /f >/dev/null 2>&1 || true
    e2e_reset_settings
    rm -f "$results"
    if [ "$started_harness" = 1 ]; then "$harness" stop "$BUILD_DIR/wine" >/dev/null; fi
}
trap cleanup EXIT

# Keep the virtual desktop running between the programs measured, as Windows' own shell
# always is: otherwise every start would also pay for starting the desktop.
"$WINE_RUN" explorer /desktop=Default,1024x768 >/dev/null 2>&1 &
keeper=$!
sleep 3

# Processor time (user and kernel, in clock ticks) that the system counts for the Wine
# process running the Windows program at PATH (the newest one).
ticks_of() {
    local pid
    pid=$(ps -eo pid=,args= | grep -F -- "$1" | grep -v -e benchmeasure -e grep -e wine-run | awk 'END {print $1}')
    [ -n "$pid" ] && awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo ""
}

# One measurement: ROW NAME, then the program and its arguments. Appends "ROW key=value…".
# Under Wine, GetProcessTimes of another process does not follow what the process uses
# after its start, so the idle and About figures also come from the system's own count for
# the program's process, read at the measuring program's marks (os_* fields).
# A measurement that gets no window (Wine sometimes fails a start while its session is
# busy) is made once more.
measure() {
    measure_once "$@" || { echo "$1: measured again" >&2; measure_once "$@"; }
}

measure_once() {
    local row=$1 name line result="" t0="" idle_os="" about_os="" hz
    hz=$(getconf CLK_TCK)
    shift
    name=$1
    while IFS= read -r line; do
        line=${line%$'\r'}
        case $line in
        "mark idle_start" | "mark about_start") t0=$(ticks_of "$name") ;;
        "mark idle_end")
            t1=$(ticks_of "$name")
            [ -n "$t0" ] && [ -n "$t1" ] && idle_os=$(( (t1 - t0) * 1000 / hz ))
            ;;
        "mark about_end")
            t1=$(ticks_of "$name")
            [ -n "$t0" ] && [ -n "$t1" ] && about_os=$(awk -v t=$(( t1 - t0 )) -v hz="$hz" -v s="$idle" \
                'BEGIN {printf "%.2f", t / hz / s * 100}')
            ;;
        startup_ms=*) result=$line ;;
        esac
    done < <("$WINE_RUN" "$MEASURE" --about --idle "$idle" "$@")
    [ -n "$result" ] || { echo "$row: no measurement" >&2; return 1; }
    [ -n "$idle_os" ] && result="$result os_idle_cpu_ms=$idle_os"
    [ -n "$about_os" ] && result="$result os_about_cpu_percent=$about_os"
    echo "$row $result" | tee -a "$results"
}

if [ "$online" = 1 ]; then
    # The fresh server of this namespace, and a loopback server whose update information
    # says "up to date".
    "$(wineserver_cmd)" -p </dev/null >/dev/null 2>&1 || true
    "$WINE_RUN" wineboot </dev/null >/dev/null 2>&1 || true
    feed=$(mktemp -d)
    mkdir -p "$feed/files"
    printf '[CurrentVersions]\r\nGrinpad=1.0.0.115\r\n[DownloadURL]\r\nGrinpad=http://127.0.0.1:%s/files/GrinpadSetup.exe\r\n[SetupFile]\r\nGrinpad=GrinpadSetup.exe\r\n' \
        "$UPDATE_PORT" >"$feed/files/version.ini"
    /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory "$feed" "$UPDATE_PORT" >/dev/null 2>&1 &
    server=$!
fi

# One start of each program first, unmeasured: a new Wine session brings up its services
# and desktop with the first program it runs.
e2e_reset_settings
e2e_set_options AutoUpdate=0
"$WINE_RUN" "$MEASURE" --idle 1 "$FLOOR" >/dev/null 2>&1 || true
"$WINE_RUN" "$MEASURE" --idle 1 "$GRINPAD" >/dev/null 2>&1 || true

echo "Grinpad against the floor: $pairs pairs, ${idle}-second idle periods"
for pair in $(seq 1 "$pairs"); do
    # The settings of a first start, with Auto Update off.
    e2e_reset_settings
    e2e_set_options AutoUpdate=0
    measure grinpad "$GRINPAD"
    measure baseline "$FLOOR"
    if [ "$online" = 1 ]; then
        # The same, with Auto Update on: the check at start finds the program up to date.
        e2e_reset_settings
        e2e_set_options AutoUpdate=1
        measure grinpad_update "$UPDATER"
    fi
done

board=$("$WINE_RUN" "$BUILD_DIR/bench/boardpaint.exe" $([ "$pairs" -lt 10 ] && echo 300) | tr -d '\r' | tail -n 1)
echo "board: $board"

/usr/bin/python3 - "$results" "$(stat -c %s "$GRINPAD")" "$(stat -c %s "$FLOOR")" "$board" <<'PY'
import statistics, sys
rows = {}
pairs = {}
for line in open(sys.argv[1]):
    row, *fields = line.split()
    values = dict(f.split("=", 1) for f in fields)
    rows.setdefault(row, []).append({k: float(v) for k, v in values.items()})

def fmt(v):
    return "n/a" if v is None else (f"{v:.0f}" if abs(v) >= 100 else f"{v:.2f}")

def line(name, key, grinpad_row="grinpad", base_key=None):
    g = [r[key] for r in rows.get(grinpad_row, []) if key in r]
    b = [r[base_key or key] for r in rows.get("baseline", []) if (base_key or key) in r]
    if not g or not b:
        return
    ratios = [x / y for x, y in zip(g, b) if y > 0]
    ratio = statistics.median(ratios) if ratios else None
    print(f"{name}: grinpad={fmt(statistics.median(g))} baseline={fmt(statistics.median(b))} ratio={fmt(ratio)}")

line("startup_ms", "startup_ms")
line("startup_ms_auto_update", "startup_ms", grinpad_row="grinpad_update")
line("working_set_kib", "working_set_kib")
line("private_kib", "private_kib")
# The system's own count where there is one (see measure() in the script), else the
# measuring program's GetProcessTimes.
def cpu_key(key):
    return "os_" + key if all("os_" + key in r for rs in rows.values() for r in rs) else key
line("idle_cpu_ms_10s", cpu_key("idle_cpu_ms"))
line("about_cpu_percent", cpu_key("about_cpu_percent"))
exe, floor = int(sys.argv[2]), int(sys.argv[3])
print(f"exe_bytes: grinpad={exe} baseline={floor} ratio={exe / floor:.2f}")
board = dict(f.split("=", 1) for f in sys.argv[4].split())
print(f"board_repaint_vs_bitblt: grinpad={board['board_repaint_us']} baseline={board['bitblt_us']} ratio={board['ratio']}")
PY
