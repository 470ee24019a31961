#!/usr/bin/env bash
# Grinpad's start-up profile under the benchmark's conditions: the same Wine, Xvfb and
# virtual desktop as bench/run.sh, settings of a first start with Auto Update off, one
# unmeasured start first. Each run starts Grinpad with GRINPAD_PROFILE set, waits for its
# painted window, turns to the Tools page and then to the About page as a user does, and
# ends it; the program writes the time of each step itself.
#   bench/profile.sh [--runs N] [--keep DIR] [BUILD_DIR]
# Prints one table (Markdown): for each step, the median over the runs of its end (ms since
# the process was created) and of its own length, and how many runs recorded it. The lists
# of DLLs loaded at entry and at the first idle are printed from the first run. --keep
# keeps the runs' profiles in DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
runs=10
keep=
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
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
harness="$root/tests/wine/harness.sh"
. "$root/tests/e2e/lib.sh"

work=$(mktemp -d)
started_harness=0
keeper=
cleanup() {
    [ -n "$keeper" ] && kill "$keeper" 2>/dev/null || true
    e2e_reset_settings
    if [ -n "$keep" ]; then mkdir -p "$keep" && cp "$work"/run-*.txt "$keep"/ 2>/dev/null || true; fi
    rm -rf "$work"
    if [ "$started_harness" = 1 ]; then "$harness" stop "$BUILD_DIR/wine" >/dev/null; fi
}
trap cleanup EXIT
if [ ! -f "$BUILD_DIR/wine/display" ] || ! kill -0 "$(cat "$BUILD_DIR/wine/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
    "$harness" start "$BUILD_DIR/wine" >/dev/null
    started_harness=1
fi

# The virtual desktop stays up between the runs, as in bench/run.sh.
"$WINE_RUN" explorer /desktop=Default,1024x768 >/dev/null 2>&1 &
keeper=$!
sleep 3

e2e_reset_settings
e2e_set_options AutoUpdate=0
"$WINE_RUN" "$TURN" "$GRINPAD" >/dev/null 2>&1 || true

for run in $(seq 1 "$runs"); do
    e2e_reset_settings
    e2e_set_options AutoUpdate=0
    GRINPAD_PROFILE="Z:$(echo "$work/run-$run.txt" | tr / '\\')" "$WINE_RUN" "$TURN" "$GRINPAD" 1 2 >/dev/null 2>&1 ||
        echo "run $run: the window was not painted" >&2
done

echo "Start-up profile: $runs runs, load $(cut -d' ' -f1-3 /proc/loadavg)"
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
