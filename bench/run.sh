#!/usr/bin/env bash
# Measures Grinpad against the floor (a window with a status bar and a tray icon, nothing
# else), side by side under the same Wine and Xvfb, and prints figures and ratios.
#   bench/run.sh [--quick] [--dpi DPI] [BUILD_DIR]
# BUILD_DIR is a Windows build (default build/windows; built here when missing). --quick
# runs 3 pairs with 2-second idle periods, to check that the benchmark works; the full run
# takes 10 pairs with 10-second idle periods. --dpi runs both programs on a screen of that DPI
# (144 for 150 %): the Wine session is started at it (GRINPAD_WINE_DPI, tests/wine/harness.sh).
# Besides the start, the memory, the idle and About figures and the board's repaint, it measures
# a start with Auto Update on (as root) against the plain floor and against a floor that makes
# the same https request before it shows its window; summon by hotkey from Wine's Notepad and
# the typing into it, against a floor that does the least that job needs (bench/MeasureHotKey.cpp);
# and, unless the whole run is at another DPI, the start and memory at 144 DPI against the
# floor at 144 DPI. The last lines have one figure each:
#   NAME: grinpad=… baseline=… ratio=…
# with the medians of each program and the median of the pairwise ratios (the About page's
# share also with its range), then "retries: grinpad=N baseline=M".
#
# No figure is judged here. The run fails when a program gets no window, ends before the
# measuring program ends it, or a figure is missing (a processor figure is the system's own
# count for the program's process, never another counter in its place); a start that got no
# window is measured once more only when Wine's own log says
# that the session could not make windows (each such retry is counted per side and noted in
# BUILD_DIR/artifacts/retries.log), and the run fails when Grinpad needed more retries than
# the floor. Without root the Auto Update row cannot be measured (it needs a network
# namespace): everything else is, and the run ends as skipped (exit status 77).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
pairs=10
idle=10
quick=0
if [ "${1:-}" = --quick ]; then
    pairs=3
    idle=2
    quick=1
    shift
fi
if [ "${1:-}" = --dpi ]; then
    export GRINPAD_WINE_DPI=${2:?--dpi takes a DPI, such as 144}
    shift 2
fi
BUILD_DIR=${1:-$root/build/windows}
if [ ! -f "$BUILD_DIR/bench/benchmeasure.exe" ] || [ ! -f "$BUILD_DIR/bench/benchhotkey.exe" ] ||
    [ ! -f "$BUILD_DIR/src/win/Grinpad.exe" ]; then
    (cd "$root" && cmake --preset windows >/dev/null &&
        cmake --build --preset windows --target Grinpad GrinpadUpdateE2E grinpad_floor grinpad_floor_checking \
            grinpad_floor_hotkey benchmeasure benchhotkey boardpaint desktopholder wintool >/dev/null)
fi
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
WINE_RUN="$BUILD_DIR/wine-run.sh"
WINTOOL="$BUILD_DIR/tests/e2e/wintool.exe"
# The version and the update test port, as the build states them (test-settings.sh).
. "$root/tests/e2e/lib.sh"
: "${GRINPAD_VERSION:?no test-settings.sh in $BUILD_DIR: configure the build again}"
UPDATER="$BUILD_DIR/tests/e2e/update-build/Grinpad.exe"

# The Auto Update row needs Wine to report "online", which it does only when the network
# namespace its server started in has a default route. As root, the run goes into a
# namespace of its own with loopback and a veth pair whose both ends stay inside it, under a
# Wine session of its own: nothing can leave, and the update address is a loopback server here.
online=0
if [ -z "${GRINPAD_BENCH_INNER:-}" ] && [ "$(id -u)" = 0 ] && [ -f "$UPDATER" ] && unshare -n true 2>/dev/null; then
    shared=0
    if [ -f "$E2E_WINE_STATE/display" ] && kill -0 "$(cat "$E2E_WINE_STATE/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
        shared=1
    fi
    rc=0
    args=()
    [ "$quick" = 1 ] && args+=(--quick)
    GRINPAD_BENCH_INNER=1 unshare -n "$0" "${args[@]}" "$BUILD_DIR" || rc=$?
    # Back to the shared Wine session for whatever runs next.
    if [ "$shared" = 1 ]; then e2e_session || rc=1; fi
    exit $rc
fi
if [ -n "${GRINPAD_BENCH_INNER:-}" ]; then
    e2e_online_network
    online=1
fi
MEASURE="$BUILD_DIR/bench/benchmeasure.exe"
MEASURE_HOTKEY="$BUILD_DIR/bench/benchhotkey.exe"
GRINPAD="$BUILD_DIR/src/win/Grinpad.exe"
FLOOR="$BUILD_DIR/bench/grinpad_floor.exe"
CHECKING_FLOOR="$BUILD_DIR/bench/grinpad_floor_checking.exe"
HOTKEY_FLOOR="$BUILD_DIR/bench/grinpad_floor_hotkey.exe"
harness="$root/tests/wine/harness.sh"

started_harness=0
if [ ! -f "$E2E_WINE_STATE/display" ] || ! kill -0 "$(cat "$E2E_WINE_STATE/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
    started_harness=1
fi
# The build's Wine session (in the namespace, one of its own), with its desktop held open as
# Windows' own shell always is: no start pays for bringing up the desktop.
e2e_session
work=$(mktemp -d)
results="$work/results"
: >"$results"
cleanup() {
    if [ -n "${NET_PIDS_FILE:-}" ]; then net_cleanup; fi
    "$WINE_RUN" reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Grinpad /f >/dev/null 2>&1 || true
    e2e_reset_settings
    # The namespace's own session ends with it.
    if [ "$online" = 1 ]; then "$(wineserver_cmd)" -k 2>/dev/null || true; fi
    rm -rf "$work"
    if [ "$started_harness" = 1 ]; then "$harness" stop "$E2E_WINE_STATE" >/dev/null; fi
}
trap cleanup EXIT

# Processor time (user and kernel, in clock ticks) that the system counts for the Wine
# process running the Windows program at PATH (the newest one).
ticks_of() {
    local pid
    pid=$(ps -eo pid=,args= | grep -F -- "$1" | grep -v -e benchmeasure -e grep -e wine-run | awk 'END {print $1}')
    [ -n "$pid" ] && awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo ""
}

# measure_once ROW LOG EXE...: one measurement; appends "ROW key=value…" to the results (a
# row named warmup is a start alone: no idle period and no About page, and nothing kept; a
# row named …_update or …_144dpi is a start alone that is kept) and writes the measuring
# program's errors, with
# Wine's own diagnostics, to LOG. Under Wine, GetProcessTimes of another process does not
# follow what the process uses after its start, so the idle and About figures come from the
# system's own count for the program's process, read at the measuring program's marks (os_*
# fields). Fails when the measuring program fails (the program showed no window, or ended
# by itself) or a count could not be read at a mark.
measure_once() {
    local row=$1 log=$2 name line result="" t0="" idle_os="" about_os="" hz status="" periods=(--about --idle "$idle")
    hz=$(getconf CLK_TCK)
    shift 2
    name=$1
    local start_only=0
    case $row in warmup | *_update | *_144dpi) start_only=1 periods=(--idle 0) ;; esac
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
        "measuring program's exit status "*) status=${line##* } ;;
        esac
    done < <(GRINPAD_WINEDEBUG=-all,err+winediag "${RUNNER:-$WINE_RUN}" "$MEASURE" "${periods[@]}" "$@" 2>"$log" &&
        echo "measuring program's exit status 0" || echo "measuring program's exit status $?")
    if [ "$status" != 0 ] || [ -z "$result" ]; then
        echo "the measuring program ended with status ${status:-unknown}" >>"$log"
        return 1
    fi
    if [ "$start_only" = 0 ] && { [ -z "$idle_os" ] || [ -z "$about_os" ]; }; then
        echo "the system's count of the program's processor time could not be read at a mark (idle: ${idle_os:-none}, About page: ${about_os:-none})" >>"$log"
        return 1
    fi
    [ -n "$idle_os" ] && result="$result os_idle_cpu_ms=$idle_os"
    [ -n "$about_os" ] && result="$result os_about_cpu_percent=$about_os"
    if [ "$row" = warmup ]; then
        echo "warm-up start of $(basename "$name"): ${result%% *}"
    else
        echo "$row $result" | tee -a "$results"
    fi
}

# hotkey_once ROW LOG EXE [--pick KEYS]: one measurement of summon by hotkey (benchhotkey),
# appended to the results as "ROW summon_ms=… type_ms=… summon_again_ms=…". Fails when the
# measuring program fails (no window came up, Notepad did not get "(wink)").
hotkey_once() {
    local row=$1 log=$2 exe=$3 result
    shift 3
    result=$(GRINPAD_WINEDEBUG=-all,err+winediag "$WINE_RUN" "$MEASURE_HOTKEY" "$@" "$exe" 2>"$log" | tr -d '\r') ||
        { echo "the measuring program ended with status $?" >>"$log"; return 1; }
    [[ $result == summon_ms=* ]] || { echo "the measuring program gave no figures" >>"$log"; return 1; }
    echo "$row $result" | tee -a "$results"
}

# measure ROW SIDE EXE...: measure_once (hotkey_once for a row named hotkey_…), and once more
# only on Wine's own evidence that the session could not make windows; SIDE (grinpad or
# baseline) is the side the retry counts for.
declare -A retries=([grinpad]=0 [baseline]=0)
measure() {
    local row=$1 side=$2 log="$work/measure.log" evidence how=measure_once
    shift 2
    [[ $row == hotkey_* ]] && how=hotkey_once
    "$how" "$row" "$log" "$@" && return 0
    if evidence=$(e2e_wine_failed_evidence "$log"); then
        retries[$side]=$((retries[$side] + 1))
        e2e_note_retry "the $row measurement of $(basename "$1")" "$evidence"
        "$how" "$row" "$log" "$@" && return 0
    fi
    echo "FAIL: $row: $(basename "$1") was not measured; the measuring program said:" >&2
    cat "$log" >&2
    exit 1
}

update_runner=
if [ "$online" = 1 ]; then
    # The update address of this build is https://localhost:PORT/files/version.ini: nginx
    # answers there over https with a certificate from a throwaway test root, and the Auto
    # Update row runs in a mount namespace in which that root is trusted (as in the update
    # tests), so that each measured start makes the whole check a user's start makes: the
    # connection state, the TLS handshake with its chain check, the request and the answer.
    # The information says "up to date".
    . "$root/tests/net/net_lib.sh"
    net_serve_up_to_date "$work" "$GRINPAD_E2E_UPDATE_PORT" "$GRINPAD_VERSION" "$WINE_RUN"
    update_runner="$work/tls/run-trusting.sh"
fi

# measure_update ROW SIDE EXE: one start of an Auto Update build (or of the floor that makes
# the same request), which counts only when its check really got the update information: the
# server must have answered it once more with 200 (it writes the line just after the answer has
# gone out). A check that failed (no TLS, no answer) would be a different, shorter start than a
# user's.
measure_update() {
    local before
    before=$(net_answered "$work")
    RUNNER=$update_runner measure "$1" "$2" "$3"
    net_wait_answered "$work" "$before" && return 0
    echo "FAIL: $1: the start of $(basename "$3") did not get the update information from the server" >&2
    exit 1
}

# One start of each program first, unmeasured: the first start of a program in a session
# loads its DLLs from disk.
e2e_reset_settings
e2e_set_options AutoUpdate=0
measure warmup baseline "$FLOOR"
measure warmup grinpad "$GRINPAD"
if [ "$online" = 1 ]; then
    e2e_set_options AutoUpdate=1
    measure_update warmup grinpad "$UPDATER"
    measure_update warmup baseline "$CHECKING_FLOOR"
fi

echo "Grinpad against the floor: $pairs pairs, ${idle}-second idle periods"
for pair in $(seq 1 "$pairs"); do
    # The settings of a first start, with Auto Update off.
    e2e_reset_settings
    e2e_set_options AutoUpdate=0
    measure grinpad grinpad "$GRINPAD"
    measure baseline baseline "$FLOOR"
    if [ "$online" = 1 ]; then
        # The same, with Auto Update on: the check at start finds the program up to date; and
        # the floor that makes the same request before it shows its window.
        e2e_reset_settings
        e2e_set_options AutoUpdate=1
        measure_update grinpad_update grinpad "$UPDATER"
        measure_update baseline_update baseline "$CHECKING_FLOOR"
    fi
done

# Summon by hotkey, started hidden in the tray as a user who uses the hotkey has it: from Wine's
# Notepad, the chord, "wi" for the wink (Grinpad only: the floor always types "(wink)"), Enter.
echo "Summon by hotkey against its floor: $pairs pairs"
for pair in $(seq 1 "$pairs"); do
    e2e_reset_settings
    e2e_set_options AutoUpdate=0 StartIconized=1 AlwaysOnTop=0
    measure hotkey_grinpad grinpad "$GRINPAD" --pick wi
    measure hotkey_baseline baseline "$HOTKEY_FLOOR"
done

# The start at 150 % (144 DPI), both programs: a session started at that DPI, then back.
dpi144=0
if [ -z "${GRINPAD_WINE_DPI:-}" ] || [ "$GRINPAD_WINE_DPI" = 96 ]; then
    dpi144=1
    GRINPAD_WINE_DPI=144 e2e_session
    e2e_reset_settings
    e2e_set_options AutoUpdate=0
    measure warmup baseline "$FLOOR"
    measure warmup grinpad "$GRINPAD"
    echo "The start at 144 DPI: $pairs pairs"
    for pair in $(seq 1 "$pairs"); do
        e2e_reset_settings
        e2e_set_options AutoUpdate=0
        measure grinpad_144dpi grinpad "$GRINPAD"
        measure baseline_144dpi baseline "$FLOOR"
    done
    e2e_session
fi

board=$("$WINE_RUN" "$BUILD_DIR/bench/boardpaint.exe" $([ "$pairs" -lt 10 ] && echo 300) | tr -d '\r' | tail -n 1)
echo "board: $board"

/usr/bin/python3 - "$results" "$(stat -c %s "$GRINPAD")" "$(stat -c %s "$FLOOR")" "$board" "$idle" "$pairs" "$online" "$dpi144" <<'PY'
import statistics, sys
results, exe, floor, board, idle, pairs, online, dpi144 = sys.argv[1:9]
rows = {}
for line in open(results):
    row, *fields = line.split()
    values = dict(f.split("=", 1) for f in fields)
    rows.setdefault(row, []).append({k: float(v) for k, v in values.items()})
missing = []
expected = ["grinpad", "baseline", "hotkey_grinpad", "hotkey_baseline"]
expected += ["grinpad_update", "baseline_update"] if online == "1" else []
expected += ["grinpad_144dpi", "baseline_144dpi"] if dpi144 == "1" else []
for row in expected:
    if len(rows.get(row, [])) != int(pairs):
        missing.append(f"{row}: {len(rows.get(row, []))} of {pairs} measurements")

def fmt(v):
    return "n/a" if v is None else (f"{v:.0f}" if abs(v) >= 100 else f"{v:.2f}")

def line(name, key, grinpad_row="grinpad", base_row="baseline", spread=False):
    g = [r[key] for r in rows.get(grinpad_row, []) if key in r]
    b = [r[key] for r in rows.get(base_row, []) if key in r]
    # Every measurement gives the figure, or it is missing: none is left out.
    if not g or not b or len(g) != len(rows[grinpad_row]) or len(b) != len(rows[base_row]):
        missing.append(f"{name} ({len(g)} of {len(rows.get(grinpad_row, []))} and {len(b)} of {len(rows.get(base_row, []))} measurements)")
        return
    # A ratio needs a floor that was counted: pairs whose floor figure is 0 give none, and
    # with fewer than half the pairs giving one the ratio says nothing (n/a).
    ratios = [x / y for x, y in zip(g, b) if y > 0]
    ratio = statistics.median(ratios) if ratios and 2 * len(ratios) >= len(g) else None
    if spread:
        print(f"{name}: grinpad={fmt(statistics.median(g))} ({fmt(min(g))} to {fmt(max(g))})"
              f" baseline={fmt(statistics.median(b))} ({fmt(min(b))} to {fmt(max(b))}) ratio={fmt(ratio)}")
    else:
        print(f"{name}: grinpad={fmt(statistics.median(g))} baseline={fmt(statistics.median(b))} ratio={fmt(ratio)}")

line("startup_ms", "startup_ms")
if online == "1":
    line("startup_ms_auto_update", "startup_ms", grinpad_row="grinpad_update")
    line("startup_ms_auto_update_vs_checking_floor", "startup_ms", grinpad_row="grinpad_update",
         base_row="baseline_update")
else:
    print("startup_ms_auto_update: not measured (it needs root, for a network namespace)")
if dpi144 == "1":
    line("startup_ms_144dpi", "startup_ms", grinpad_row="grinpad_144dpi", base_row="baseline_144dpi")
    line("working_set_kib_144dpi", "working_set_kib", grinpad_row="grinpad_144dpi", base_row="baseline_144dpi")
line("summon_ms", "summon_ms", grinpad_row="hotkey_grinpad", base_row="hotkey_baseline")
line("summon_again_ms", "summon_again_ms", grinpad_row="hotkey_grinpad", base_row="hotkey_baseline")
line("type_ms", "type_ms", grinpad_row="hotkey_grinpad", base_row="hotkey_baseline")
line("working_set_kib", "working_set_kib")
line("private_kib", "private_kib")
# The system's own count (see measure_once in the script); the measuring program's
# GetProcessTimes stands still under Wine, so it never stands in.
line(f"idle_cpu_ms_{idle}s", "os_idle_cpu_ms")
line(f"about_cpu_percent_{idle}s", "os_about_cpu_percent", spread=True)
exe, floor = int(exe), int(floor)
print(f"exe_bytes: grinpad={exe} baseline={floor} ratio={exe / floor:.2f}")
try:
    b = dict(f.split("=", 1) for f in board.split())
    print(f"board_repaint_vs_bitblt: grinpad={b['board_repaint_us']} baseline={b['bitblt_us']} ratio={b['ratio']}")
except (KeyError, ValueError):
    missing.append(f"board_repaint_vs_bitblt (boardpaint said: {board!r})")
if missing:
    print("FAIL: not measured: " + "; ".join(missing), file=sys.stderr)
    sys.exit(1)
PY

echo "retries: grinpad=${retries[grinpad]} baseline=${retries[baseline]}"
if [ "${retries[grinpad]}" -gt "${retries[baseline]}" ]; then
    echo "FAIL: Grinpad needed more retries than the floor" >&2
    exit 1
fi
if [ "$online" = 0 ] && [ "$quick" = 1 ]; then
    echo "SKIPPED: the Auto Update row needs root and network namespaces"
    exit 77
fi
