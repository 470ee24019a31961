#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   native   the portable core's unit tests, the checks of the committed assets and tools, and
#            a few seconds of each fuzz target, all from one clang build with
#            AddressSanitizer and UndefinedBehaviorSanitizer (the fuzz preset);
#   windows  the mingw-w64 cross build (gcc), the reproducibility check, then the Wine tests:
#            the core's tests again, the in-process and end-to-end tests, the whole update
#            loop, the benchmark's quick run, the fault and load tests, and after them one
#            end-to-end test once more to show that the program is still usable.
# The Wine tests share one Wine session (tests/wine/harness.sh) and run in a network namespace
# that has only loopback, so nothing they do reaches another host.
#
#   scripts/test.sh [--require-root]
#
# Every group of tests runs even when an earlier one fails; the failures are listed at the end
# and the exit status is 1. Each phase prints its time. Retries that a test made (only ever on
# evidence in Wine's own log that the environment failed) are appended to
# build/windows/artifacts/retries.log and printed at the end.
#
# Some tests need root, for network namespaces. In continuous integration (CI set to anything
# but "" or "false", as CI runners set it) or with --require-root, a run that is not root or
# cannot make network namespaces fails at once, and a run in which a test labelled "root" was
# skipped fails. Elsewhere such a run goes on without isolation, and those tests report
# themselves skipped.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

require_root=0
case "${CI:-}" in "" | false | 0) ;; *) require_root=1 ;; esac
inside=0
for arg in "$@"; do
    case $arg in
    --require-root) require_root=1 ;;
    --inside-namespace) inside=1 ;;
    *) echo "usage: scripts/test.sh [--require-root]" >&2; exit 2 ;;
    esac
done

if [ "$inside" = 0 ]; then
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
logs=build/test-logs
mkdir -p "$logs"

# phase NAME COMMAND...: runs the command, prints and keeps its time, and notes a failure.
phase() {
    local name=$1 start rc
    shift
    echo
    echo "==== $name"
    start=$(date +%s)
    "$@"
    rc=$?
    local took=$(($(date +%s) - start))
    phase_lines+=("$(printf '%-34s %4d:%02d  %s' "$name" $((took / 60)) $((took % 60)) "$([ "$rc" = 0 ] && echo ok || echo FAILED)")")
    echo "==== $name: $((took / 60)) min $((took % 60)) s, $([ "$rc" = 0 ] && echo ok || echo FAILED)"
    [ "$rc" = 0 ] || failures+=("$name")
    return "$rc"
}

# ctest_group NAME ARGS...: one ctest run (what it printed kept in build/test-logs/NAME.log,
# and every test's whole output, from ctest's own log, in NAME.tests.log); its failed and
# skipped tests are noted by name.
skipped=()
ctest_group() {
    local name=$1 log="$logs/$1.log" rc test status noted=${#failures[@]}
    shift
    ctest --no-tests=error "$@" 2>&1 | tee "$log"
    rc=${PIPESTATUS[0]}
    local full
    full=$(ls -t build/*/Testing/Temporary/LastTest*.log 2>/dev/null | head -n 1)
    [ -z "$full" ] || cp "$full" "$logs/$name.tests.log"
    # ctest's closing lists: "  14 - dragdrop_e2e (Failed)", "  22 - update_e2e (Skipped)".
    while IFS='|' read -r test status; do
        if [ "$status" = Skipped ]; then skipped+=("$test"); else failures+=("$name: $test ($status)"); fi
    done < <(sed -n -E 's/^[[:space:]]*[0-9]+ - (.+) \(([^()]+)\)$/\1|\2/p' "$log")
    [ "$rc" = 0 ] || [ ${#failures[@]} -gt "$noted" ] || failures+=("$name: ctest ended with status $rc")
    return "$rc"
}

native() {
    cmake --preset fuzz && cmake --build --preset fuzz -j2 && ctest_group native --preset fuzz
}
phase "native: clang build and tests" native

windows_built=0
phase "windows: cross build" bash -c 'cmake --preset windows && cmake --build --preset windows -j2' && windows_built=1

win() { ctest_group "$1" --preset windows "${@:2}"; }
if [ "$windows_built" = 1 ]; then
    # A second build of the program and the setup only, compared byte for byte with this one;
    # nothing else runs meanwhile.
    phase "windows: reproducibility" win reproducible -L repro

    artifacts=build/windows/artifacts
    mkdir -p "$artifacts"
    rm -f "$artifacts/retries.log"
    # One Wine session for every group; the groups only order the tests. -FS/-FC and the
    # label session keep ctest from starting and stopping the session around each group.
    wine_state=build/windows/wine
    if phase "wine: session start" tests/wine/harness.sh start "$wine_state"; then
        group=(-FS wine -FC wine)
        phase "wine: tests" win tests "${group[@]}" -LE 'stress|bench|loop|repro|session'
        phase "wine: whole update loop" win loop "${group[@]}" -L loop
        phase "wine: benchmark quick run" win bench "${group[@]}" -L bench
        phase "wine: faults and load" win stress "${group[@]}" -L stress
        # After the burst of starts and the load cycles, the program is still usable.
        phase "wine: usable after the load" win canary "${group[@]}" -R '^keyboard_copy_e2e$'
    fi
    phase "wine: session stop" tests/wine/harness.sh stop "$wine_state"
else
    failures+=("the Wine tests did not run: the Windows build failed")
fi

echo
echo "==== summary"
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
    if [ "$require_root" = 1 ] && [ "$windows_built" = 1 ]; then
        needs_root=$(ctest --preset windows -N -L root 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: //p')
        for t in "${skipped[@]}"; do
            if grep -qx "$t" <<<"$needs_root"; then failures+=("$t (label root) was skipped in a run that requires root"); fi
        done
    fi
fi
if [ ${#failures[@]} -gt 0 ]; then
    echo "FAILED:"
    printf '  %s\n' "${failures[@]}"
    exit 1
fi
echo "all tests passed"
