#!/usr/bin/env bash
# Runs the libFuzzer targets of the core for a bounded time each, one after another.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]     (default: 600 seconds, every target)
#
# Builds the fuzz preset first. New inputs that widen coverage go to build/fuzz/grown/TARGET
# (copy the good ones into tests/fuzz/corpus/TARGET to keep them); a finding stops the
# target, leaves its reproducer in build/fuzz/findings/TARGET and makes the script fail.
# Each target's log, with libFuzzer's final statistics (executions counted), is
# build/fuzz/logs/TARGET.log.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2

bin=build/fuzz/tests/fuzz
if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for f in "$bin"/fuzz_*; do [ -x "$f" ] && targets+=("${f##*/fuzz_}"); done
fi

status=0
for t in "${targets[@]}"; do
    grown=build/fuzz/grown/$t findings=build/fuzz/findings/$t log=build/fuzz/logs/$t.log
    mkdir -p "$grown" "$findings" "$(dirname "$log")"
    echo "== $t: ${seconds}s"
    if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$grown" "tests/fuzz/corpus/$t" >"$log" 2>&1; then
        grep -E '^stat::number_of_executed_units|^Done' "$log" | sed "s/^/   /"
    else
        echo "   FINDING in $t: see $log and $findings" >&2
        tail -n 30 "$log" >&2
        status=1
    fi
done
exit $status
