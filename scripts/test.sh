#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   native   the portable core's unit tests, the checks of the committed assets and tools, and
#            a few seconds of each fuzz target, all from one clang build with
#            AddressSanitizer and UndefinedBehaviorSanitizer (the fuzz preset);
#   windows  the mingw-w64 cross build (gcc), the reproducibility check, then the Wine tests:
#            the core's tests again, the in-process and end-to-end tests, the whole update
#            loop, the benchmark's quick run, the fault and load tests, and after them one
#            end-to-end test once more to show that the program is still usable.
# The reproducibility check runs when what it depends on (the toolchain, the CMake files,
# resources and installer: tools/check_reproducible.sh --inputs) changed since a check that
# passed on this machine, whose record is kept outside the clone; otherwise its phase says
# "skipped" and since when the inputs are verified. GRINPAD_REPRO=always runs it every time.
# The Wine tests run in a network namespace that has only loopback, so nothing they do reaches
# another host.
#
#   scripts/test.sh [--require-root]
#
# What only computes (the native build and its tests, the reproducibility check's second build)
# runs at the lowest priority beside the Windows build and the Wine tests; the Wine tests run
# in three Wine sessions at once (tests/wine/harness.sh), each with its own prefix and X display,
# since most of their time is spent waiting on windows. Each of these lanes writes what it
# prints to build/test-logs/lane-NAME.out, printed whole when it ends.
#
# Every group of tests runs even when an earlier one fails; the failures are listed at the end
# and the exit status is 1. Each phase prints its time, and when it ended from the start. Retries that a test made (only ever on
# evidence in Wine's own log that the environment failed) are appended to
# build/windows/artifacts/retries.log and printed at the end.
#
# Some tests need root, for network namespaces. In continuous integration (CI set to anything
# but "" or "false", as CI runners set it) or with --require-root, a run that is not root or
# cannot make network namespaces fails at once, and a run in which any test was skipped fails.
# Elsewhere such a run goes on without isolation, and those tests report themselves skipped.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

require_root=0
case "${CI:-}" in "" | false | 0) ;; *) require_root=1 ;; esac
case "${GRINPAD_REPRO:-auto}" in
auto | always) ;;
*) echo "GRINPAD_REPRO is \"auto\" (the default) or \"always\", not \"$GRINPAD_REPRO\"" >&2; exit 2 ;;
esac
inside=0
lane_name=
while [ $# -gt 0 ]; do
    case $1 in
    --require-root) require_root=1 ;;
    --inside-namespace) inside=1 ;;
    # One lane of a run (below), started by the run itself.
    --lane) lane_name=${2:?lane}; inside=1; shift ;;
    *) echo "usage: scripts/test.sh [--require-root]" >&2; exit 2 ;;
    esac
    shift
done

if [ -n "$lane_name" ]; then
    :
elif [ "$inside" = 0 ]; then
    scripts/install-deps.sh || exit 1
    # Everything after the installs runs in a network namespace with loopback only: the
    # builds need nothing from outside, and the tests must reach nothing outside.
    if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
        args=(--inside-namespace)
        [ "$require_root" = 1 ] && args+=(--require-root)
        exec unshare -n "$root/scripts/test.sh" "${args[@]}"
    fi
    if [ "$require_root" = 1 ]; then
        echo "FAIL: the tests need root and network namespaces here (CI or --require-root); this run has neither" >&2
        exit 1
    fi
    echo "note: not root or no network namespaces here; running the tests without isolation, and the tests that need root report themselves skipped" >&2
else
    ip link set lo up
fi

failures=()
phase_lines=()
skipped=()
logs=build/test-logs
mkdir -p "$logs"
run_start=${GRINPAD_TEST_RUN_START:-$(date +%s)}
# The builds use every processor the machine has.
jobs=$(nproc 2>/dev/null || echo 2)
export GRINPAD_TEST_RUN_START=$run_start

# phase NAME COMMAND...: runs the command, prints and keeps its time (and when it ended, from
# the start of the run), and notes a failure.
phase() {
    local name=$1 start rc now took
    shift
    echo
    echo "==== $name"
    start=$(date +%s)
    "$@"
    rc=$?
    now=$(date +%s)
    took=$((now - start))
    phase_lines+=("$(printf '%-34s %3d:%02d  (ended at %2d:%02d)  %s' "$name" $((took / 60)) $((took % 60)) \
        $(((now - run_start) / 60)) $(((now - run_start) % 60)) "$([ "$rc" = 0 ] && echo ok || echo FAILED)")")
    echo "==== $name: $((took / 60)) min $((took % 60)) s, $([ "$rc" = 0 ] && echo ok || echo FAILED)"
    [ "$rc" = 0 ] || failures+=("$name")
    return "$rc"
}

# ctest_group NAME ARGS...: one ctest run (what it printed kept in build/test-logs/NAME.log,
# and every test's whole output in NAME.tests.log); its failed and skipped tests are noted by
# name. Groups run at once in the same build tree, so the whole output comes from the run's
# own JUnit report, not from ctest's shared LastTest.log.
ctest_group() {
    local name=$1 log="$logs/$1.log" rc test status noted=${#failures[@]}
    shift
    ctest --no-tests=error --output-junit "$root/$logs/$name.junit.xml" --test-output-size-passed 4194304 \
        --test-output-size-failed 4194304 "$@" 2>&1 | tee "$log"
    rc=${PIPESTATUS[0]}
    junit_text "$logs/$name.junit.xml" >"$logs/$name.tests.log" || true
    # ctest's closing lists: "  14 - dragdrop_e2e (Failed)", "  22 - update_e2e (Skipped)".
    while IFS='|' read -r test status; do
        if [ "$status" = Skipped ]; then skipped+=("$test"); else failures+=("$name: $test ($status)"); fi
    done < <(sed -n -E 's/^[[:space:]]*[0-9]+ - (.+) \(([^()]+)\)$/\1|\2/p' "$log")
    [ "$rc" = 0 ] || [ ${#failures[@]} -gt "$noted" ] || failures+=("$name: ctest ended with status $rc")
    return "$rc"
}

# junit_text FILE: every test of a JUnit report with its result, time and whole output.
junit_text() {
    python3 - "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    print(f"==== {case.get('name')} ({case.get('status')}, {case.get('time')} s)")
    out = case.find("system-out")
    print(out.text if out is not None and out.text else "")
PY
}

native() {
    cmake --preset fuzz && cmake --build --preset fuzz -j"$jobs" && ctest_group native --preset fuzz -j"$jobs"
}
win() { ctest_group "$1" --preset windows "${@:2}"; }

# The Wine sessions: the build's own (build/windows/wine) and, beside it, two more, each in a
# network namespace of its own (the test servers of their tests take the same ports as the
# first one's). The first takes the main group and the whole update loop; the second the
# end-to-end tests of label second, the fault and load tests, and after them one end-to-end
# test once more, to show that the program is still usable after the burst of starts and the
# load cycles; the third the benchmark's quick run, the end-to-end tests of label third and
# the screen-scale cases. The three take about as long. Without network namespaces the first
# session runs them all, one after the other.
group=(-FS wine -FC wine)
wine_first() {
    local state=build/windows/wine
    if phase "wine: session start" tests/wine/harness.sh start "$state"; then
        phase "wine: tests" win tests "${group[@]}" -LE 'stress|bench|loop|repro|session|second|third|dpi'
        phase "wine: whole update loop" win loop "${group[@]}" -L loop
        if [ "$sessions" = 1 ]; then
            wine_load "wine"
            wine_scales "wine"
        fi
    fi
    phase "wine: session stop" tests/wine/harness.sh stop "$state"
}
wine_load() {
    phase "$1: end-to-end tests (label second)" win second "${group[@]}" -L second
    phase "$1: faults and load" win stress "${group[@]}" -L stress
    phase "$1: usable after the load" win canary "${group[@]}" -R '^keyboard_copy_e2e$'
}
wine_scales() {
    phase "$1: benchmark quick run" win bench "${group[@]}" -L bench
    phase "$1: end-to-end tests (label third)" win third "${group[@]}" -L third
    # The screen-scale cases, one DPI after the other in this session (the harness starts it
    # again at each, GRINPAD_WINE_DPI): the layout and a screenshot at each, and at 144 the
    # real program by real input (label dpi144).
    phase "$1: screen scale 120 DPI" dpi_group 120 '^dpi$'
    phase "$1: screen scale 144 DPI" dpi_group 144 '^dpi'
    phase "$1: screen scale 192 DPI" dpi_group 192 '^dpi$'
}
dpi_group() { GRINPAD_WINE_DPI=$1 win "dpi-$1" "${group[@]}" -L "$2"; }
# wine_other N WORK: session N (build/windows/wine-N) in this lane's own network namespace.
wine_other() {
    ip link set lo up
    export GRINPAD_WINE_STATE=$root/build/windows/wine-$1
    mkdir -p "$GRINPAD_WINE_STATE"
    cp build/windows/wine/desktopholder.exe "$GRINPAD_WINE_STATE/"
    if phase "wine $1: session start" tests/wine/harness.sh start "$GRINPAD_WINE_STATE"; then
        "$2" "wine $1"
    fi
    phase "wine $1: session stop" tests/wine/harness.sh stop "$GRINPAD_WINE_STATE"
}

# phase_skipped NAME REASON DETAIL: a phase that did not run, in the table as "skipped
# (REASON)", never as a pass.
phase_skipped() {
    local now
    now=$(date +%s)
    echo
    echo "==== $1"
    echo "$3"
    phase_lines+=("$(printf '%-34s %3d:%02d  (ended at %2d:%02d)  %s' "$1" 0 0 \
        $(((now - run_start) / 60)) $(((now - run_start) % 60)) "skipped ($2)")")
    echo "==== $1: skipped ($2)"
}

# What only computes, at the lowest priority: the native build and its tests, then (once the
# Windows build is configured) the reproducibility check's second build, when its inputs
# changed since a check that passed on this machine (tools/check_reproducible.sh --verified).
computing() {
    local verified
    phase "native: clang build and tests" native
    if verified=$(tools/check_reproducible.sh --verified 2>"$logs/reproducible-inputs.log"); then
        phase_skipped "windows: reproducibility" "inputs unchanged since a verified run of ${verified#* }" \
            "The compared build's inputs (toolchain, CMake files, resources, installer; fingerprint ${verified%% *}) are those of a check that passed on ${verified#* }, so it is not run again. GRINPAD_REPRO=always runs it."
        return
    fi
    cat "$logs/reproducible-inputs.log"
    while [ ! -f "$logs/.windows-configured" ]; do
        # The run that started this lane says when the Windows build is configured, or that
        # it could not be; a run that ended without either ends this wait too.
        [ -f "$logs/.windows-failed" ] && return
        kill -0 "$PPID" 2>/dev/null || return
        sleep 1
    done
    phase "windows: reproducibility" win reproducible -L repro
}

# The Wine prefixes, made while the Windows build runs: making one takes Wine a quarter of a
# minute, much of it waiting, and needs nothing of the build. The sessions' starts then find
# them ready.
wine_prefixes() {
    phase "wine: prefix made beside the build" tests/wine/harness.sh prepare build/windows/wine
    if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
        phase "wine 2: prefix made beside the build" tests/wine/harness.sh prepare build/windows/wine-2
        phase "wine 3: prefix made beside the build" tests/wine/harness.sh prepare build/windows/wine-3
    fi
}

# A lane runs as this script with --lane NAME and hands its phase lines, failures and skips
# back through build/test-logs/lane-NAME.state.
if [ -n "$lane_name" ]; then
    case $lane_name in
    computing) computing ;;
    prefixes) wine_prefixes ;;
    wine-2) sessions=3 wine_other 2 wine_load ;;
    wine-3) sessions=3 wine_other 3 wine_scales ;;
    *) echo "unknown lane $lane_name" >&2; exit 2 ;;
    esac
    declare -p phase_lines failures skipped | sed 's/^declare -a /declare -ga lane_/' >"$logs/lane-$lane_name.state"
    exit 0
fi
declare -A lane_pids=()
lane() {  # NAME COMMAND...: starts the lane, its output to build/test-logs/lane-NAME.out
    rm -f "$logs/lane-$1.state"
    "${@:2}" "$root/scripts/test.sh" --lane "$1" >"$logs/lane-$1.out" 2>&1 &
    lane_pids[$1]=$!
}
lane_join() {
    local state="$logs/lane-$1.state"
    wait "${lane_pids[$1]}"
    echo
    echo "######## lane $1 (its output, also in $logs/lane-$1.out)"
    cat "$logs/lane-$1.out"
    if [ -f "$state" ]; then
        lane_phase_lines=() lane_failures=() lane_skipped=()
        . "$state"
        phase_lines+=("${lane_phase_lines[@]}")
        failures+=("${lane_failures[@]}")
        skipped+=("${lane_skipped[@]}")
    else
        failures+=("lane $1 ended without handing back its results")
    fi
}

sessions=1
if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then sessions=3; fi
rm -f "$logs/.windows-configured" "$logs/.windows-failed"
lane computing nice -n 19

windows_built=0
if phase "windows: configure" cmake --preset windows; then
    touch "$logs/.windows-configured"
    lane prefixes
    phase "windows: cross build" cmake --build --preset windows -j"$jobs" && windows_built=1
    lane_join prefixes
else
    touch "$logs/.windows-failed"
fi

if [ "$windows_built" = 1 ]; then
    mkdir -p build/windows/artifacts
    rm -f build/windows/artifacts/retries.log
    if [ "$sessions" = 3 ]; then
        lane wine-2 unshare -n
        lane wine-3 unshare -n
    fi
    wine_first
    if [ "$sessions" = 3 ]; then
        lane_join wine-2
        lane_join wine-3
    fi
else
    failures+=("the Wine tests did not run: the Windows build failed")
fi
lane_join computing
rm -f "$logs/.windows-configured" "$logs/.windows-failed"

echo
echo "==== summary (whole run $(( ($(date +%s) - run_start) / 60 )) min $(( ($(date +%s) - run_start) % 60 )) s)"
printf '%s\n' "${phase_lines[@]}"
echo
if [ -s build/windows/artifacts/retries.log ]; then
    echo "retries ($(wc -l <build/windows/artifacts/retries.log)), from build/windows/artifacts/retries.log:"
    sed 's/^/  /' build/windows/artifacts/retries.log
else
    echo "no retries"
fi
if [ ${#skipped[@]} -gt 0 ]; then
    echo "skipped: ${skipped[*]}"
    # A run that requires root has what every test needs (root, network namespaces, a
    # loopback-only network with free ports), so no skip in it is explained by the machine:
    # each one fails the run, whatever its label.
    if [ "$require_root" = 1 ]; then
        for t in "${skipped[@]}"; do failures+=("$t was skipped in a run that requires every test to run"); done
    fi
fi
if [ ${#failures[@]} -gt 0 ]; then
    echo "FAILED:"
    printf '  %s\n' "${failures[@]}"
    exit 1
fi
echo "all tests passed"
